/*
 * Runs complex FFTs on interleaved float arrays through juce::dsp::FFT and builds a spectrum, an
 * analytic signal and a minimum-phase response on them. Both public FFT calls go through
 * transform, which takes a plan from a per-thread cache. Magnitude2MinPhase gets its phase from
 * hilbert2, then returns to the time domain with the inverse FFT.
 */
#include "capture/SpectrumRoutines.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace
{
/** The transform of one size, built once per thread. */
juce::dsp::FFT* fftFor (int n)
{
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 6 & 5 is 4, so 6 gets
    // null and transform leaves y untouched.
    if (n < 1 || (n & (n - 1)) != 0)
        return nullptr;
    thread_local std::map<int, std::unique_ptr<juce::dsp::FFT>> transforms;
    auto& t = transforms[n];
    // The constructor takes the order, not the size: 8192 gives 13.
    if (t == nullptr)
        t = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) n)));
    return t.get();
}

void transform (int n, const float* x, float* y, bool inverse)
{
    auto* fft = fftFor (n);
    if (fft == nullptr)
        return;
    // Its own buffers, so x and y may be the same array.
    std::vector<juce::dsp::Complex<float>> in ((size_t) n), out ((size_t) n);
    for (int k = 0; k < n; ++k)
        in[(size_t) k] = { x[2 * k], x[2 * k + 1] };
    fft->perform (in.data(), out.data(), inverse);   // the inverse is scaled by 1/n
    for (int k = 0; k < n; ++k)
    {
        y[2 * k] = out[(size_t) k].real();
        y[2 * k + 1] = out[(size_t) k].imag();
    }
}
} // namespace

void DSPF_sp_fftSPxSP_natural (int n, float* x, float*, float* y, int, int)
{
    transform (n, x, y, false);
}

void DSPF_sp_ifftSPxSP_natural (int n, float* x, float*, float* y, int, int)
{
    transform (n, x, y, true);
}

static int radixFor (int n)
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits % 2 == 0 ? 4 : 2;
}

void getSpectrum (const float* samples, float* out, int magnitude)
{
    constexpr int n = 8192;
    try
    {
        std::vector<float> in (2 * n, 0.0f), spectrum (2 * n);
        for (int i = 0; i < n; ++i)
            in[(size_t) (2 * i)] = samples[i];
        DSPF_sp_fftSPxSP_natural (n, in.data(), nullptr, spectrum.data(), 2, n);
        // Real input gives a mirrored spectrum, so the lower half is enough.
        for (int k = 0; k < n / 2; ++k)
        {
            const float re = spectrum[(size_t) (2 * k)], im = spectrum[(size_t) (2 * k + 1)];
            const float power = re * re + im * im;
            out[k] = magnitude != 0 ? std::sqrt (power) : power;
        }
    }
    catch (const std::bad_alloc&)
    {
        // no memory: the output keeps what it held
    }
}

void hilbert2 (int n, float* x, float* y)
{
    try
    {
        std::vector<float> spectrum ((size_t) (2 * n));
        const int radix = radixFor (n);
        DSPF_sp_fftSPxSP_natural (n, x, nullptr, spectrum.data(), radix, n);
        if (n >= 3)
        {
            // Bins 0 and n/2 are their own mirrors and stay as they are. For n = 8, bins 1 to 3
            // are doubled and 5 to 7 cleared; for real input this puts its Hilbert transform in
            // the imaginary part.
            for (int k = 1; k < n / 2; ++k)
            {
                spectrum[(size_t) (2 * k)] *= 2.0f;
                spectrum[(size_t) (2 * k + 1)] *= 2.0f;
            }
            for (int k = n / 2 + 1; k < n; ++k)
                spectrum[(size_t) (2 * k)] = spectrum[(size_t) (2 * k + 1)] = 0.0f;
        }
        DSPF_sp_ifftSPxSP_natural (n, spectrum.data(), nullptr, y, radix, n);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void Magnitude2MinPhase (int n, const float* mag, float* h)
{
    try
    {
        std::vector<float> logMag ((size_t) (2 * n), 0.0f), analytic ((size_t) (2 * n)), result ((size_t) (2 * n));
        // The logarithm of zero is minus infinity, which the FFT would spread over the other bins.
        for (int k = 0; k < n; ++k)
            logMag[(size_t) (2 * k)] = mag[k] == 0.0f ? -30.0f : (float) std::log ((double) mag[k]);
        hilbert2 (n, logMag.data(), analytic.data());
        for (int k = 0; k < n; ++k)
        {
            // Minimum phase is the negated Hilbert transform of the log magnitude.
            const float phase = -analytic[(size_t) (2 * k + 1)];
            result[(size_t) (2 * k)] = mag[k] * std::cos (phase);
            result[(size_t) (2 * k + 1)] = mag[k] * std::sin (phase);
        }
        // Input and output may be one array here because transform copies through its own buffers.
        DSPF_sp_ifftSPxSP_natural (n, result.data(), nullptr, result.data(), radixFor (n), n);
        for (int k = 0; k < n; ++k)
            h[k] = result[(size_t) (2 * k)];
    }
    catch (const std::bad_alloc&)
    {
    }
}
