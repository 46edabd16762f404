#include "dsp/KivFFT.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
uint32_t reverseBits (uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int b = 0; b < bits; ++b)
    {
        result = (result << 1) | (value & 1u);
        value >>= 1;
    }
    return result;
}
} // namespace

const KivFFT::Tables& KivFFT::tables()
{
    // Built once for the process, on first use, and only read afterwards.
    static const Tables shared = [] {
        Tables t;
        t.twiddle.reset (new float[(size_t) (1 << log2Size)]);
        for (uint32_t k = 0; k < 128; ++k)
            t.bitReverse[k] = (uint16_t) reverseBits (k, 7);
        const int half = (1 << log2Size) / 2;
        for (int k = 0; k < half; ++k)
        {
            // Double precision, stored as float: pair k is (cos, sin) of 2 pi r(k) / N.
            const double theta = 2.0 * 3.14159265358979323846 * (double) reverseBits ((uint32_t) k, log2Size - 1) / (double) (1 << log2Size);
            t.twiddle[2 * k] = (float) std::cos (theta);
            t.twiddle[2 * k + 1] = (float) std::sin (theta);
        }
        return t;
    }();
    return shared;
}

KivFFT::KivFFT() = default;

KivFFT::~KivFFT() = default;

float* KivFFT::fft_spectrum (const float* values)
{
    const int n = fftSize;
    const int m = inputLength;
    if (spectrum == nullptr)
        spectrum.reset (new float[(size_t) n * 2]);
    float* const data = spectrum.get();
    const auto& twiddleTable = tables().twiddle;
    const auto& bitReverseTable = tables().bitReverse;

    for (int j = 0; j < m; ++j)
    {
        data[2 * j] = values[m - 1 - j];
        data[2 * j + 1] = 0.0f;
    }
    std::memset (data + 2 * m, 0, sizeof (float) * (size_t) (2 * (n - m)));

    // Decimation in time on natural-order input, one twiddle per group, bit-reversed output.
    // While the second half of every group is still all zeros (the input fills only the first
    // M of N points), a stage just copies each group's first half into its second half.
    int groups = 1;
    for (int groupSize = n; groupSize >= 2; groupSize >>= 1, groups <<= 1)
    {
        const int halfSize = groupSize / 2;

        if (halfSize >= m)
        {
            for (int k = 0; k < groups; ++k)
            {
                float* a = data + 2 * (k * groupSize);
                std::memcpy (a + 2 * halfSize, a, sizeof (float) * (size_t) (2 * m));
            }
            continue;
        }

        for (int k = 0; k < groups; ++k)
        {
            const float c = twiddleTable[2 * k];
            const float s = twiddleTable[2 * k + 1];
            float* a = data + 2 * (k * groupSize);
            float* b = a + 2 * halfSize;

            for (int i = 0; i < halfSize; ++i)
            {
                const float br = b[2 * i], bi = b[2 * i + 1];
                const float tr = c * br + s * bi;
                const float ti = c * bi - s * br;
                const float ar = a[2 * i], ai = a[2 * i + 1];
                b[2 * i] = ar - tr;
                b[2 * i + 1] = ai - ti;
                a[2 * i] = ar + tr;
                a[2 * i + 1] = ai + ti;
            }
        }
    }

    for (int j = 0; j < n; ++j)
    {
        const int r = (int) bitReverseTable[j & 127] * 128 + (int) bitReverseTable[j >> 7];
        if (j < r)
        {
            std::swap (data[2 * j], data[2 * r]);
            std::swap (data[2 * j + 1], data[2 * r + 1]);
        }
    }

    return data;
}
