/*
 * Times two pieces of work on one block of 2048 pseudo-random samples, a single KivFFT spectrum
 * and an IRResponse analysis with its 600-point display curve, with all setup kept outside the
 * timed loops.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/KivFFT.h"

namespace
{
std::vector<float> randomBlock()
{
    // The fixed seed gives the same samples in both benchmarks, so their timings rest on equal
    // input.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> block (2048);
    for (auto& v : block)
        v = dist (rng);
    return block;
}

void BM_KivFFT16384 (benchmark::State& state)
{
    KivFFT fft;
    const auto block = randomBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize (fft.fft_spectrum (block.data()));
}
BENCHMARK (BM_KivFFT16384);
} // namespace

#include "dsp/IRResponse.h"

namespace
{
// The IR import path: a new block's response and its 600-point display curve.
void BM_IRDisplayCurve (benchmark::State& state)
{
    KivFFT fft;
    IRResponse response;
    const auto block = randomBlock();
    for (auto _ : state)
    {
        response.analyse (block.data(), fft);
        benchmark::DoNotOptimize (response.displayCurve (600));
    }
}
BENCHMARK (BM_IRDisplayCurve);
} // namespace
