#pragma once

#include <array>
#include <functional>
#include <string>

namespace nam { class DSP; }

/** The measurement of a neural amp model and the design of its capture filter pair.

    The model is driven with a low-level multisine (its small-signal response) and with 94
    full-scale sine tones (the level a full-scale note reaches); G1 takes, at each tone, the
    small-signal gain over the full-scale output level, and G2 the small-signal response over
    G1, so that G1 then G2 has the model's small-signal magnitude response. Both are minimum
    phase, 1024 taps, last tap first as the device takes them.

    Runs on any thread (the conversion worker); the model must have been Reset with a maximum
    block of at least namConversion::maxBlock and is used by nothing else meanwhile. */
namespace namConversion
{
constexpr int blockSize = 8192;       ///< transform size; bins of 48000 / 8192 Hz
constexpr int toneLength = 10240;     ///< samples of one tone; the first 2048 let the model settle
constexpr int maxBlock = toneLength;
constexpr int toneCount = 94;
constexpr int thirdCount = 83;
constexpr int taps = 1024;

/** Transform bins of the test tones (58.6 Hz to 14578 Hz). */
extern const std::array<int, toneCount> ToneTest_FftBins;

/** One period of the multisine: every bin below 4096 excited, a_k = 1e-5 / sqrt(max(f_k, 40)),
    phases drawn once with a fixed seed (the same table in every run). */
const std::array<float, blockSize>& BLA_x();

/** The second-order high-pass at 50 Hz that removes the model's DC offset; `state` holds
    last input, input before it, last output, output before it. */
void dcRemove (float* samples, int count, std::array<float, 4>& state);

struct Result
{
    /** Why a run gave no filters. */
    enum class Failure
    {
        none,
        cancelled,
        silent,     ///< the model gives no output for a test tone
        notFinite   ///< a filter tap is not a finite number
    };

    std::array<float, taps> g1 {}, g2 {};   ///< last tap first
    std::string error;                      ///< empty on success; what went wrong, for developers
    Failure failure = Failure::none;
    bool cancelled = false;
};

/** Measures `model` and designs the pair. `progress` (may be empty) gets 0..1 after each tone;
    `shouldStop` (may be empty) is asked before each tone: when it answers true the run ends
    with `cancelled` set. A tone whose output level is zero (or not finite) ends the run with an
    error, as does a filter tap that is not finite. */
Result convert (nam::DSP& model, const std::function<void (float)>& progress = {},
                const std::function<bool()>& shouldStop = {});

} // namespace namConversion
