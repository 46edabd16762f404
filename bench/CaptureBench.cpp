#include <benchmark/benchmark.h>

#include "capture/NamConversion.h"
#include "capture/NamDsp.h"

#include <juce_core/juce_core.h>
#include <sys/resource.h>

#include <cstdlib>
#include <vector>

namespace
{
juce::File namFixture (const char* name)
{
    const char* env = std::getenv ("LUMEN_FIXTURES_DIR");
    return juce::File (juce::String (env != nullptr ? env : LUMEN_FIXTURES_DIR)).getChildFile ("nam").getChildFile (name);
}

/** Peak resident size of the process so far, in MB (run one benchmark per process to read it
    for that benchmark alone). */
double peakResidentMB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

std::unique_ptr<nam::DSP> loadFixture (benchmark::State& state, const char* name)
{
    const auto file = namFixture (name);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("fixture missing: set LUMEN_FIXTURES_DIR");
        return {};
    }
    return nam::get_dsp (std::filesystem::path (file.getFullPathName().toStdString()));
}

// One second of 48 kHz audio through a model after its prewarm, in blocks of 4096.
void runOneSecond (benchmark::State& state, const char* name)
{
    auto model = loadFixture (state, name);
    if (model == nullptr)
        return;
    model->Reset (48000.0, 4096);
    std::vector<float> in (48000), out (48000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.25f * std::sin (2.0f * 3.14159265f * 110.0f * (float) i / 48000.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < 48000; i += 4096)
            model->process (in.data() + i, out.data() + i, std::min (4096, 48000 - i));
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["peak_MB"] = peakResidentMB();
}

void BM_NamWaveNetStandardOneSecond (benchmark::State& state) { runOneSecond (state, "wavenet_a1_standard.nam"); }
void BM_NamLstmOneSecond (benchmark::State& state) { runOneSecond (state, "lstm.nam"); }

// The whole measurement and design of a standard-size WaveNet: the multisine and 94 tones of
// 10240 samples through the model, the spectra and both minimum-phase designs.
void BM_NamConversionStandardWaveNet (benchmark::State& state)
{
    auto model = loadFixture (state, "wavenet_a1_standard.nam");
    if (model == nullptr)
        return;
    for (auto _ : state)
    {
        model->Reset (model->GetExpectedSampleRate(), namConversion::maxBlock);
        auto result = namConversion::convert (*model);
        benchmark::DoNotOptimize (result.g1.data());
    }
    state.counters["peak_MB"] = peakResidentMB();
}
} // namespace

BENCHMARK (BM_NamWaveNetStandardOneSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_NamLstmOneSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_NamConversionStandardWaveNet)->Unit (benchmark::kMillisecond)->Iterations (2);
