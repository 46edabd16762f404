#pragma once

#include <cstdint>
#include <memory>

/** The fixed 16384-point forward FFT of one IR sample block.

    fft_spectrum() reads 2048 floats held last sample first, reverses them into time order,
    pads with zeros to 16384 points and returns the full unscaled DFT
    X[k] = sum x[n] e^(-2 pi i k n / N) in natural bin order as interleaved (re, im) floats;
    bin k stands for k * 48000 / 16384 Hz.

    Single precision throughout; the tables are built once per process, on first use, and an
    object allocates its output buffer on its first call, nothing afterwards: an object costs
    nothing until it is used. Not thread-safe: the returned buffer belongs to the object and is
    overwritten by the next call, so each owner calls its own object from one thread.
*/
class KivFFT
{
public:
    KivFFT();
    ~KivFFT();

    /** values: 2048 readable floats, values[2047] being the first sample in time.
        Returns 2 * 16384 floats, valid until the next call or destruction. */
    float* fft_spectrum (const float* values);

    int getSize() const noexcept { return fftSize; }

    KivFFT (const KivFFT&) = delete;
    KivFFT& operator= (const KivFFT&) = delete;

private:
    static constexpr int log2Size = 14;

    int32_t fftSize = 1 << log2Size;
    int32_t inputLength = 2048;
    struct Tables
    {
        uint16_t bitReverse[128];            // 7-bit reversal
        std::unique_ptr<float[]> twiddle;    // fftSize/2 pairs (cos, sin) in bit-reversed order
    };
    static const Tables& tables();

    std::unique_ptr<float[]> spectrum;       // fftSize complex values, re then im; made on the first call
};
