#pragma once

#include <filesystem>
#include <memory>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

/** The loader and runner of neural amp model files (".nam", format version 0.5.x) that the
    capture conversion measures: WaveNet and LSTM models, run in float32, streaming (one sample
    in, one sample out, state kept from call to call, no latency); ConvNet models as well.

    A file this runner cannot read (another version, another architecture, a configuration whose
    shapes do not fit, a wrong number of weights) is refused with nam::ModelError and a message
    that says why. Any thread; one model is used by one thread at a time. */
namespace nam
{
/** Why a model file was refused. */
class ModelError : public std::runtime_error
{
public:
    enum class Kind
    {
        unreadable,   ///< no file, or not a JSON document (empty, cut short, another kind of file)
        unsupported,  ///< a model of an architecture, version or option this runner does not build
        damaged,      ///< a model whose description and weights do not fit together, or of values of the wrong kind
        tooLarge,     ///< a model beyond the limits below
        sampleRate    ///< a model made at a sample rate outside the limits below (too low as well as too high)
    };

    explicit ModelError (const std::string& why, Kind k = Kind::unsupported) : std::runtime_error (why), kind (k) {}
    Kind kind;
};

/** The largest models this runner builds. Every published architecture lies well inside them
    (the standard WaveNet reaches back 4092 samples with about 13,000 multiplications a sample);
    a file beyond them is refused before any of its weights are read or any state is allocated,
    so that no file can hold the program up for long or fill its memory. */
namespace limits
{
constexpr size_t fileBytes = 32 * 1024 * 1024;   ///< a model file's size
constexpr size_t weights = 4 * 1024 * 1024;      ///< weights in a file
constexpr int layerArrays = 16;                  ///< WaveNet layer arrays
constexpr int layers = 64;                       ///< dilations of one layer array or ConvNet
constexpr int channels = 128;                    ///< WaveNet channels and head sizes, ConvNet channels
constexpr int kernelSize = 64;                   ///< WaveNet kernel size
constexpr int dilation = 16384;                  ///< one dilation, samples
constexpr long receptiveField = 131072;          ///< how far back a model reaches, samples
constexpr int lstmHidden = 128;                  ///< LSTM hidden size
constexpr int lstmLayers = 16;                   ///< LSTM layers
constexpr long multipliesPerSample = 1L << 18;   ///< the work of one sample
/** Values a model keeps between blocks and for its blocks: each layer's history and two blocks
    of the largest the conversion runs (workingFrames). */
constexpr long stateValues = 1L << 25;
constexpr long workingFrames = 2 * 10240;
constexpr double lowestSampleRate = 8000.0, highestSampleRate = 384000.0;   ///< Hz, when the file gives one
} // namespace limits

class DSP
{
public:
    virtual ~DSP() = default;

    /** Sets the largest block a process call may take (the host rate is not used: nothing is
        resampled) and then prewarms: feeds blocks of silence until the model's settling length has
        passed, so that silence leaves the state it leaves in steady use. Does not restore any
        stored initial state. */
    void Reset (double sampleRate, int maxBufferSize);

    /** Runs `frames` samples. `input` is left unchanged; a call longer than the maximum block is
        run in pieces of the maximum block. */
    void process (const float* input, float* output, int frames);

    /** The rate the model was trained for, in Hz, or -1 when the file names none. */
    double GetExpectedSampleRate() const noexcept { return expectedSampleRate; }

    /** The three metadata values a host may use (absent when the file gives none or null). */
    std::optional<double> loudness, inputLevelDbu, outputLevelDbu;

    /** The samples of silence a prewarm must feed at least. */
    virtual long prewarmSamples() const = 0;

protected:
    explicit DSP (double expectedRate) : expectedSampleRate (expectedRate) {}

    /** Runs one block of at most the frames the last setMaxBlock prepared for. */
    virtual void processBlock (const float* input, float* output, int frames) = 0;
    /** Sizes the working buffers for blocks of up to `maxBufferSize` frames. */
    virtual void setMaxBlock (int maxBufferSize) = 0;

    void prewarm();
    /** Sets the maximum block (at least 1) and sizes the buffers. */
    void applyMaxBlock (int maxBufferSize);

private:
    double expectedSampleRate = -1.0;
    int maxBlock = 0;

    friend std::unique_ptr<DSP> get_dsp (const nlohmann::json&);
};

/** Builds and prewarms (blocks of 4096) the model of a ".nam" file. Throws ModelError when the
    file cannot be read, is not a model this runner accepts or lies beyond the limits. */
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& modelFile);

/** The same from a parsed document. */
std::unique_ptr<DSP> get_dsp (const nlohmann::json& document);
} // namespace nam
