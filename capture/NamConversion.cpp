/*
 * Measures a model with two kinds of signal and turns the answers into two minimum-phase filters.
 * One block of multisine gives the small-signal gain K and its smoothed form S; the sine tones
 * then give a curve L of output levels. The first filter takes S over L at the tone bins, and the
 * second takes what the first leaves of K. The model and the high-pass carry their state from one
 * signal to the next, so the order of the measurements is part of the result.
 */
#include "capture/NamConversion.h"
#include "capture/NamDsp.h"
#include "capture/SpectrumRoutines.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace namConversion
{
// The bins must ascend, because interpolateOverBins walks them in neighbouring pairs. The third
// harmonic stays below bin 4096 for the first 83 tones only: 3 x 1317 = 3951, but 3 x 1395 = 4185.
const std::array<int, toneCount> ToneTest_FftBins {
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 27, 28, 30, 32, 34, 36, 38, 41, 43,
    46, 48, 51, 54, 58, 61, 65, 69, 73, 77, 82, 86, 92, 97, 103, 109, 116, 123, 130, 138, 146, 155,
    164, 174, 184, 195, 207, 219, 232, 246, 260, 276, 292, 310, 328, 348, 369, 391, 414, 439, 465,
    492, 522, 553, 586, 621, 658, 697, 738, 782, 829, 878, 931, 986, 1045, 1107, 1173, 1243, 1317,
    1395, 1478, 1566, 1660, 1758, 1863, 1974, 2092, 2216, 2348, 2488 };

namespace
{
constexpr int half = blockSize / 2;
constexpr double pi = 3.14159265358979323846;

std::array<float, blockSize> makeMultisine()
{
    // x[n] = a0/2 + sum_k a_k cos(2 pi k n / N + theta_k), summed by one inverse transform in
    // double precision.
    std::mt19937 random (0x4E414D31u);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * pi);
    std::vector<std::complex<double>> spectrum (blockSize);
    for (int k = 0; k < half; ++k)
    {
        const double f = 48000.0 / blockSize * k;
        // Bins 0 to 6 lie below 40 Hz and share one amplitude; from bin 7, at 41 Hz, it falls by 3
        // dB an octave.
        const double a = 1.0e-5 / std::sqrt (std::max (f, 40.0));
        // Bin 0 draws no phase, so bin 1 gets the generator's first value. The upper half stays
        // zero: taking the real part at the end already yields a cosine of full amplitude a.
        spectrum[(size_t) k] = k == 0 ? std::complex<double> (a / 2.0, 0.0) : std::polar (a, phase (random));
    }
    // In-place radix-2 inverse transform (unscaled).
    auto& v = spectrum;
    const int n = blockSize;
    // Puts the values in bit-reversed order. j counts from the top bit down, so i = 1, 2, 3 give j
    // = 4096, 2048, 6144; the test i < j swaps each pair once instead of twice.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (v[(size_t) i], v[(size_t) j]);
    }
    // Each pass joins neighbouring transforms of len / 2 points into one of len. w starts again at
    // 1 for each group, which keeps rounding errors from building up across groups.
    for (int len = 2; len <= n; len <<= 1)
    {
        const auto wl = std::polar (1.0, 2.0 * pi / len);   // inverse: positive exponent
        for (int i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (int j = 0; j < len / 2; ++j)
            {
                const auto a = v[(size_t) (i + j)], b = v[(size_t) (i + j + len / 2)] * w;
                v[(size_t) (i + j)] = a + b;
                v[(size_t) (i + j + len / 2)] = a - b;
                w *= wl;
            }
        }
    }
    std::array<float, blockSize> x {};
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) v[(size_t) i].real();
    return x;
}

/** Values over the 4096 bins from values at the tone bins: flat below the first and from the
    last on, interpolated between (in the bin number, or in log frequency). */
void interpolateOverBins (const int* bins, const float* values, int count, bool logFrequency, float* curve)
{
    std::fill (curve, curve + bins[0], values[0]);
    // A segment runs from b0 up to but not including b1, so a tone bin gets exactly its own value.
    // Between bins 21 and 23, bin 22 has t = 0.5 on the linear axis. Equal bins would divide by
    // zero, and the log axis needs bins above 0.
    for (int k = 0; k + 1 < count; ++k)
    {
        const int b0 = bins[k], b1 = bins[k + 1];
        for (int n = b0; n < b1; ++n)
        {
            const float t = logFrequency
                                ? (std::log10 ((float) n) - std::log10 ((float) b0)) / (std::log10 ((float) b1) - std::log10 ((float) b0))
                                : (float) (n - b0) / (float) (b1 - b0);
            curve[n] = (1.0f - t) * values[k] + t * values[k + 1];
        }
    }
    std::fill (curve + bins[count - 1], curve + half, values[count - 1]);
}

/** The 8192-bin magnitude response of a real filter from levels in dB over bins 0..4095. */
std::vector<float> magnitudesFromDb (const float* db)
{
    std::vector<float> a (blockSize);
    for (int n = 0; n < half; ++n)
        a[(size_t) n] = (float) std::pow (10.0, db[n] / 20.0);
    // Bin 4096 has no level of its own and repeats bin 4095. Bins 1 to 4095 are then mirrored onto
    // 8191 to 4097, the symmetry of a real impulse response.
    a[half] = a[half - 1];
    for (int k = 1; k < half; ++k)
        a[(size_t) (blockSize - k)] = a[(size_t) k];
    return a;
}
} // namespace

const std::array<float, blockSize>& BLA_x()
{
    static const auto table = makeMultisine();
    return table;
}

void dcRemove (float* x, int count, std::array<float, 4>& d)
{
    // The b coefficients add up to almost zero (1.9907654 - 1.990765), so a constant input dies
    // away.
    constexpr float b0 = 0.9953827f, b1 = -1.990765f, b2 = 0.9953827f, a1 = -1.990744f, a2 = 0.9907867f;
    for (int i = 0; i < count; ++i)
    {
        // The input is kept aside because the output overwrites it in place.
        const float in = x[i];
        const float out = b0 * in + b1 * d[0] + b2 * d[1] - a1 * d[2] - a2 * d[3];
        d[1] = d[0];
        d[0] = in;
        d[3] = d[2];
        d[2] = out;
        x[i] = out;
    }
}

Result convert (nam::DSP& model, const std::function<void (float)>& progress, const std::function<bool()>& shouldStop)
{
    Result result;
    std::vector<float> tone (toneLength), out (toneLength);
    std::array<float, 4> dc {};

    // Small-signal response.
    const auto& x = BLA_x();
    model.process (x.data(), out.data(), blockSize);
    dcRemove (out.data(), blockSize, dc);
    std::vector<float> X (half), Y (half), K (half), Kdb (half), S (half);
    getSpectrum (x.data(), X.data(), 1);
    getSpectrum (out.data(), Y.data(), 1);
    for (int i = 0; i < half; ++i)
    {
        // The multisine's own amplitude drops out of the quotient, which leaves the gain.
        K[(size_t) i] = Y[(size_t) i] / X[(size_t) i];
        Kdb[(size_t) i] = (float) (20.0 * std::log10 ((double) K[(size_t) i]));
    }

    // 1/24-octave smoothing of the power ratio, triangular on a log-frequency axis.
    const float c = 1.0145453f;
    // The window reaches a factor c = 2^(1/48) to either side: l = 100 averages bins 98 to 102.
    // Weights are 1 at l and would reach 0 at lo - 1 and hi + 1. Keeping lo at 2 or more keeps lo
    // - 1 at 1 or more, where the logarithm is finite.
    for (int l = 2; l < half; ++l)
    {
        const int lo = std::max (2, (int) std::floor ((float) l / c));
        const int hi = std::min (half - 1, (int) std::ceil ((float) l * c));
        double sum = 0.0, weights = 0.0;
        for (int m = lo; m <= hi; ++m)
        {
            const double w = m <= l ? std::log10 ((double) m / (lo - 1)) / std::log10 ((double) l / (lo - 1))
                                    : std::log10 ((double) (hi + 1) / m) / std::log10 ((double) (hi + 1) / l);
            sum += w * (double) K[(size_t) m] * (double) K[(size_t) m];
            weights += w;
        }
        S[(size_t) l] = (float) (sum / weights);
    }
    // The loop starts at bin 2, so the two lowest bins borrow its value. The roots below turn mean
    // power back into amplitude.
    S[0] = S[1] = S[2];
    for (auto& s : S)
        s = std::sqrt (s);

    // Tone test.
    std::array<float, toneCount> levels {};
    std::array<float, thirdCount> thirdLevels {};
    std::vector<float> power (half);
    for (int m = 0; m < toneCount; ++m)
    {
        if (shouldStop && shouldStop())
        {
            result.cancelled = true;
            result.failure = Result::Failure::cancelled;
            result.error = "The conversion was cancelled";
            return result;
        }
        const int b = ToneTest_FftBins[(size_t) m];
        const float w = (float) (2.0 * pi * b / blockSize);
        for (int n = 0; n < toneLength; ++n)
            tone[(size_t) n] = (float) std::sin ((double) w * n);
        model.process (tone.data(), out.data(), toneLength);
        dcRemove (out.data(), toneLength, dc);
        // The last 8192 samples hold b periods of the tone, so the fundamental falls on bin b and
        // the third harmonic on bin 3b.
        getSpectrum (out.data() + (toneLength - blockSize), power.data(), 0);
        // In an unscaled 8192-point transform a sine of amplitude A has magnitude 4096 A. A square
        // wave of height 1 has a fundamental of 4/pi and a third harmonic of 4/(3 pi), so these
        // factors make both levels estimate the same height.
        levels[(size_t) m] = (float) (std::sqrt (power[(size_t) b]) * (pi / 4.0) / 4096.0);
        if (m < thirdCount)
            thirdLevels[(size_t) m] = (float) (std::sqrt (power[(size_t) (3 * b)]) * (3.0 * pi / 4.0) / 4096.0);
        // The negated comparison also catches NaN. Past this point each level is a positive
        // divisor for the gains.
        if (! (levels[(size_t) m] > 0.0f) || ! std::isfinite (levels[(size_t) m]))
        {
            result.failure = Result::Failure::silent;
            result.error = "The model gives no output for the test tone at "
                           + std::to_string ((int) std::lround (48000.0 * b / blockSize)) + " Hz";
            return result;
        }
        if (progress)
            progress ((float) (m + 1) / toneCount);
    }

    // Output level curve: the larger of the fundamentals' and the third harmonics' curves.
    std::array<int, thirdCount> thirdBins {};
    for (int m = 0; m < thirdCount; ++m)
        thirdBins[(size_t) m] = 3 * ToneTest_FftBins[(size_t) m];
    std::vector<float> F (half), T (half), L (half);
    interpolateOverBins (ToneTest_FftBins.data(), levels.data(), toneCount, false, F.data());
    interpolateOverBins (thirdBins.data(), thirdLevels.data(), thirdCount, false, T.data());
    // Below bin 30, three times the first tone, no third harmonic was measured; zero leaves the
    // fundamentals' curve in charge there.
    std::fill (T.begin(), T.begin() + thirdBins[0], 0.0f);
    for (int n = 0; n < half; ++n)
        L[(size_t) n] = T[(size_t) n] > F[(size_t) n] ? T[(size_t) n] : F[(size_t) n];

    std::array<float, toneCount> gainsDb {};
    for (int k = 0; k < toneCount; ++k)
    {
        const int b = ToneTest_FftBins[(size_t) k];
        gainsDb[(size_t) k] = (float) (20.0 * std::log10 ((double) (S[(size_t) b] / L[(size_t) b])));
    }
    std::vector<float> g1Db (half), g2Db (half);
    interpolateOverBins (ToneTest_FftBins.data(), gainsDb.data(), toneCount, true, g1Db.data());
    // Subtracting decibels divides the gains. Kdb is not smoothed, so the fine detail missing from
    // the first filter ends up in the second.
    for (int n = 0; n < half; ++n)
        g2Db[(size_t) n] = Kdb[(size_t) n] - g1Db[(size_t) n];

    const auto a1 = magnitudesFromDb (g1Db.data()), a2 = magnitudesFromDb (g2Db.data());
    std::vector<float> ir1 (blockSize), ir2 (blockSize);
    Magnitude2MinPhase (blockSize, a1.data(), ir1.data());
    Magnitude2MinPhase (blockSize, a2.data(), ir2.data());
    // Only the first 1024 of 8192 samples are kept; minimum phase gathers the energy at the start.
    // Sample 0 lands in tap 1023.
    for (int i = 0; i < taps; ++i)
    {
        result.g1[(size_t) (taps - 1 - i)] = ir1[(size_t) i];
        result.g2[(size_t) (taps - 1 - i)] = ir2[(size_t) i];
    }
    const auto finite = [] (const auto& a) { return std::all_of (a.begin(), a.end(), [] (float v) { return std::isfinite (v); }); };
    // The taps stay in the result even then, so a caller must look at failure before using them.
    if (! finite (result.g1) || ! finite (result.g2))
    {
        result.failure = Result::Failure::notFinite;
        result.error = "The conversion gave filter values that are not finite";
    }
    return result;
}
} // namespace namConversion
