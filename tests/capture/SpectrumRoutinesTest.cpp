/*
 * Checks the spectrum routines against results known from theory: a transform summed from its
 * definition, the spectra of a constant and a sine, the analytic signal of a cosine, and filters
 * whose minimum-phase form is known. Complex data is interleaved, the real part at 2k and the
 * imaginary part at 2k + 1. The minimum-phase test takes magnitudes from the forward transform, so
 * it relies on the routine that the first test checks.
 */
#include "capture/SpectrumRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Sums n x n terms with no scaling, which is slow but plain; sign -1 is the forward transform.
std::vector<std::complex<double>> dft (const std::vector<float>& x, int n, int sign)
{
    std::vector<std::complex<double>> y ((size_t) n);
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < n; ++m)
            y[(size_t) k] += std::complex<double> (x[(size_t) (2 * m)], x[(size_t) (2 * m + 1)])
                             * std::polar (1.0, sign * 2.0 * pi * k * m / n);
    return y;
}
} // namespace

TEST (SpectrumRoutines, FftPairMatchesTheDefinitionAndItsScaling)
{
    for (int n : { 8, 64 })
    {
        std::mt19937 random ((unsigned) n);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> x ((size_t) (2 * n)), y ((size_t) (2 * n)), z ((size_t) (2 * n));
        for (auto& v : x)
            v = value (random);
        // The transform gets a writable x, so the input is kept for both comparisons. The seed is
        // n, which makes the values repeat from run to run.
        const auto original = x;
        DSPF_sp_fftSPxSP_natural (n, x.data(), nullptr, y.data(), 2, n);
        const auto expected = dft (original, n, -1);
        for (int k = 0; k < n; ++k)
        {
            EXPECT_NEAR (y[(size_t) (2 * k)], expected[(size_t) k].real(), 1e-4) << n << " bin " << k;
            EXPECT_NEAR (y[(size_t) (2 * k + 1)], expected[(size_t) k].imag(), 1e-4) << n << " bin " << k;
        }
        DSPF_sp_ifftSPxSP_natural (n, y.data(), nullptr, z.data(), 2, n);
        for (size_t i = 0; i < z.size(); ++i)
            EXPECT_NEAR (z[i], original[i], 1e-5) << "inverse is scaled by 1/n";
    }
}

TEST (SpectrumRoutines, GetSpectrumOfAConstantAndOfAFullScaleSine)
{
    // out starts at -1 so that a bin left unwritten fails.
    std::vector<float> samples (8192, -0.25f), out (4096, -1.0f);
    // With 1 the result is a magnitude: 8192 x -0.25 sums to -2048 and must come out as +2048.
    getSpectrum (samples.data(), out.data(), 1);
    EXPECT_NEAR (out[0], 8192.0f * 0.25f, 1e-2f);
    for (int k = 1; k < 4096; ++k)
        ASSERT_NEAR (out[(size_t) k], 0.0f, 1e-2f) << k;

    const int b = 170;
    for (int n = 0; n < 8192; ++n)
        samples[(size_t) n] = (float) std::sin (2.0 * pi * b * n / 8192.0);
    // With 0 the result is a squared magnitude. A unit sine of 170 whole cycles puts 8192 / 2 =
    // 4096 into its bin and next to nothing into the neighbour.
    getSpectrum (samples.data(), out.data(), 0);
    EXPECT_NEAR (out[b] / (4096.0f * 4096.0f), 1.0f, 1e-4f);
    EXPECT_LT (out[b + 1], 1e-2f);
}

TEST (SpectrumRoutines, Hilbert2GivesTheAnalyticSignalOfACosine)
{
    const int n = 256, q = 5;
    std::vector<float> x ((size_t) (2 * n), 0.0f), y ((size_t) (2 * n));
    for (int m = 0; m < n; ++m)
        x[(size_t) (2 * m)] = (float) std::cos (2.0 * pi * q * m / n);
    hilbert2 (n, x.data(), y.data());
    for (int m = 0; m < n; ++m)
    {
        ASSERT_NEAR (y[(size_t) (2 * m)], std::cos (2.0 * pi * q * m / n), 1e-5) << m;
        ASSERT_NEAR (y[(size_t) (2 * m + 1)], std::sin (2.0 * pi * q * m / n), 1e-5) << m;
    }
}

TEST (SpectrumRoutines, MinimumPhaseOfKnownMagnitudes)
{
    const int n = 8192;
    // Pads the taps with zeros and returns all n bins, the mirrored upper half included.
    auto magnitudesOf = [n] (std::vector<float> taps)
    {
        taps.resize ((size_t) n, 0.0f);
        std::vector<float> x ((size_t) (2 * n), 0.0f), y ((size_t) (2 * n)), mag ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) (2 * i)] = taps[(size_t) i];
        DSPF_sp_fftSPxSP_natural (n, x.data(), nullptr, y.data(), 2, n);
        for (int k = 0; k < n; ++k)
            mag[(size_t) k] = std::hypot (y[(size_t) (2 * k)], y[(size_t) (2 * k + 1)]);
        return mag;
    };
    struct Case { const char* what; std::vector<float> magnitudes; };
    // The taps 1, -0.5 have their zero at 0.5, inside the unit circle; -0.5, 1 have it at 2, with
    // the same magnitudes from 0.5 at DC to 1.5 at Nyquist. No phase is passed in, so both must
    // come back as 1, -0.5.
    const Case cases[] = {
        { "flat", std::vector<float> ((size_t) n, 1.0f) },
        { "1, -0.5", magnitudesOf ({ 1.0f, -0.5f }) },
        { "-0.5, 1 (its maximum-phase twin)", magnitudesOf ({ -0.5f, 1.0f }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> h ((size_t) n);
        Magnitude2MinPhase (n, c.magnitudes.data(), h.data());
        // The expected second tap hangs on the label's first letter, so a case that is not flat
        // must not have a name beginning with f.
        const bool flat = c.what[0] == 'f';
        EXPECT_NEAR (h[0], 1.0f, 1e-4f);
        EXPECT_NEAR (h[1], flat ? 0.0f : -0.5f, 1e-4f);
        for (int i = 2; i < n; ++i)
            ASSERT_NEAR (h[(size_t) i], 0.0f, 1e-4f) << i;
    }

    std::vector<float> withZeros ((size_t) n, 1.0f), h ((size_t) n);
    // Bins k and n - k are cleared together, as a real filter's magnitudes are symmetric. Minimum
    // phase is usually found through the logarithm, which is minus infinity at 0, and that must
    // not reach the taps.
    for (int k = 1000; k < 2000; ++k)
        withZeros[(size_t) k] = withZeros[(size_t) (n - k)] = 0.0f;
    Magnitude2MinPhase (n, withZeros.data(), h.data());
    for (float v : h)
        ASSERT_TRUE (std::isfinite (v));
}
