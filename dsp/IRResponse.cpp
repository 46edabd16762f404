/*
 * Holds a response as one dB level per FFT bin and reduces it to logarithmically spaced bands and
 * an integer curve for display. analyse and setMagnitudes each replace the levels and the peak
 * together; displayCurve builds on bandValues, which reads the levels alone. The levels keep
 * exactly binCount entries, which the band loop relies on when it indexes them.
 */
#include "dsp/IRResponse.h"
#include "dsp/KivFFT.h"

#include <algorithm>
#include <cmath>

IRResponse::IRResponse() : levels ((size_t) binCount, floorDb) {}

void IRResponse::analyse (const float* block, KivFFT& fft)
{
    const float* spectrum = fft.fft_spectrum (block);
    peak = -1e9f;
    for (int i = 0; i < binCount; ++i)
    {
        const float re = spectrum[2 * i], im = spectrum[2 * i + 1];
        const float magnitude = std::sqrt (re * re + im * im);
        levels[(size_t) i] = magnitude > 0.0f && std::isfinite (magnitude) ? std::max (floorDb, 20.0f * std::log10 (magnitude))
                                                                            : floorDb;
        // Bins that are exactly zero do not count, so a silent block leaves the peak at -1e9.
        if (re != 0.0f || im != 0.0f)
            peak = std::max (peak, levels[(size_t) i]);
    }
}

void IRResponse::setMagnitudes (std::vector<float> dbPerBin)
{
    // A short list is filled up with the floor and a long one is cut.
    dbPerBin.resize ((size_t) binCount, floorDb);
    levels = std::move (dbPerBin);
    peak = -1e9f;
    for (auto v : levels)
        if (v > floorDb)
            peak = std::max (peak, v);
}

std::vector<float> IRResponse::bandValues (int n) const
{
    std::vector<float> values ((size_t) std::max (0, n), emptyBand);
    if (n <= 0)
        return values;
    const float binWidth = nyquistHz / (float) binCount;
    const float lo = lowestHz / binWidth;
    const float hi = (lowestHz + spanHz) / binWidth;
    const float ratio = (float) std::pow (10.0, (double) ((std::log10 (hi) - std::log10 (lo)) / (float) n));

    float edge = lo;
    int bin = (int) lo;
    for (int m = 0; m < n; ++m)
    {
        float best = emptyBand;
        // `edge` is the band's upper bound and `bin` carries over, so no bin lands in two bands:
        // from bin 2, an edge of 3.2 takes bins 2 and 3. A band too narrow to reach the next bin
        // stays emptyBand.
        while (bin < binCount && edge > (float) bin)
        {
            best = std::max (best, levels[(size_t) bin]);
            ++bin;
        }
        values[(size_t) m] = best;
        edge *= ratio;
    }
    return values;
}

std::vector<int16_t> IRResponse::displayCurve (int pointCount) const
{
    const int n = pointCount;
    if (n <= 0)
        return {};

    auto values = bandValues (n);
    int firstFull = -1;
    for (int m = 0; m < n && firstFull < 0; ++m)
        if (values[(size_t) m] != emptyBand)
            firstFull = m;

    // No band holds a bin with energy: a flat curve.
    if (firstFull < 0)
        return std::vector<int16_t> ((size_t) n, 0);

    for (int m = 0; m < firstFull; ++m)
        values[(size_t) m] = values[(size_t) firstFull];
    int last = firstFull;
    for (int m = firstFull + 1; m < n; ++m)
    {
        if (values[(size_t) m] == emptyBand)
            continue;
        // Straight line across the gap: -20 dB at band 2 and -14 dB at band 5 give -18 and -16
        // between.
        for (int i = last + 1; i < m; ++i)
            values[(size_t) i] = values[(size_t) last] + (float) (i - last) * (values[(size_t) m] - values[(size_t) last]) / (float) (m - last);
        last = m;
    }
    // A trailing run of empty bands keeps the last value.
    for (int i = last + 1; i < n; ++i)
        values[(size_t) i] = values[(size_t) last];

    // A response whose levels differ by less than this is flat (a unit impulse differs only by
    // rounding): it gives zeros rather than rounding noise stretched over the whole height.
    constexpr float flatSpanDb = 0.01f;
    // Starting at 0 keeps 0 dB within the scale: levels from -30 to -10 dB put the highest point
    // at two thirds of the height.
    float mx = 0.0f, mn = 0.0f;
    for (auto v : values)
    {
        mx = std::max (mx, v);
        mn = std::min (mn, v);
    }
    std::vector<int16_t> heights;
    heights.reserve ((size_t) n);
    for (auto v : values)
        heights.push_back (mx - mn > flatSpanDb ? (int16_t) ((v - mn) / (mx - mn) * (float) displayCurveHeight) : (int16_t) 0);
    return heights;
}
