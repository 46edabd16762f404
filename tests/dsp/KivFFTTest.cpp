#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "dsp/KivFFT.h"

namespace
{
constexpr int N = 16384;
constexpr int M = 2048;

// Reference: double-precision DFT of the block in time order, zero padded to N.
std::vector<std::complex<double>> referenceDft (const std::vector<float>& block)
{
    std::vector<std::complex<double>> roots (N);
    for (int i = 0; i < N; ++i)
        roots[(size_t) i] = std::polar (1.0, -2.0 * M_PI * i / N);

    std::vector<std::complex<double>> out (N);
    for (int k = 0; k < N; ++k)
    {
        std::complex<double> sum;
        for (int n = 0; n < M; ++n)
            sum += (double) block[(size_t) (M - 1 - n)] * roots[(size_t) (((long) k * n) % N)];
        out[(size_t) k] = sum;
    }
    return out;
}

double maxError (const float* spectrum, const std::vector<std::complex<double>>& expected)
{
    double worst = 0;
    for (int k = 0; k < N; ++k)
        worst = std::max (worst, std::abs (std::complex<double> (spectrum[2 * k], spectrum[2 * k + 1]) - expected[(size_t) k]));
    return worst;
}
} // namespace

TEST (KivFFT, MatchesDoublePrecisionDftOnRandomBlocks)
{
    KivFFT fft;
    std::mt19937 rng (7);

    for (float amplitude : { 1.0f, 0.01f })
    {
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        std::vector<float> block (M);
        for (auto& v : block)
            v = dist (rng);

        const auto expected = referenceDft (block);
        // Rounding grows with the block's energy: bound the error relative to its L2 norm.
        double norm = 0;
        for (auto v : block)
            norm += (double) v * v;
        norm = std::sqrt (norm);

        EXPECT_LT (maxError (fft.fft_spectrum (block.data()), expected), 1e-5 * norm) << amplitude;
    }
}

TEST (KivFFT, KnownBlocks)
{
    KivFFT fft;
    std::vector<float> block (M, 0.0f);

    // All zeros.
    auto* s = fft.fft_spectrum (block.data());
    for (int i = 0; i < 2 * N; ++i)
        ASSERT_EQ (s[i], 0.0f) << i;

    // Impulse at the first sample in time (held last): flat, zero phase.
    block[M - 1] = 1.0f;
    s = fft.fft_spectrum (block.data());
    for (int k = 0; k < N; ++k)
    {
        ASSERT_NEAR (s[2 * k], 1.0f, 1e-6f) << k;
        ASSERT_NEAR (s[2 * k + 1], 0.0f, 1e-6f) << k;
    }

    // Impulse at the last sample in time: magnitude 1, linear phase of delay 2047.
    block[M - 1] = 0.0f;
    block[0] = 1.0f;
    s = fft.fft_spectrum (block.data());
    for (int k = 0; k < N; k += 97)
    {
        const auto expected = std::polar (1.0, -2.0 * M_PI * (double) ((long) k * 2047 % N) / N);
        EXPECT_NEAR (s[2 * k], expected.real(), 2e-5) << k;
        EXPECT_NEAR (s[2 * k + 1], expected.imag(), 2e-5) << k;
    }

    // Constant block: DC bin is the sum, Nyquist bin real.
    std::fill (block.begin(), block.end(), 1.0f);
    s = fft.fft_spectrum (block.data());
    EXPECT_NEAR (s[0], 2048.0f, 1e-3f);
    EXPECT_NEAR (s[1], 0.0f, 1e-3f);
    EXPECT_NEAR (s[2 * (N / 2) + 1], 0.0f, 1e-3f);
}

TEST (KivFFT, RepeatedCallsReuseTheBufferAndOverwriteIt)
{
    KivFFT fft;
    std::vector<float> a (M, 0.0f), b (M, 0.0f);
    a[M - 1] = 1.0f;
    b[M - 1] = 2.0f;

    auto* first = fft.fft_spectrum (a.data());
    std::vector<float> copy (first, first + 2 * N);
    auto* second = fft.fft_spectrum (a.data());
    EXPECT_EQ (first, second);
    EXPECT_TRUE (std::equal (copy.begin(), copy.end(), second));

    fft.fft_spectrum (b.data());
    EXPECT_FLOAT_EQ (second[0], 2.0f);
}
