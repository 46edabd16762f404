#pragma once

#include <cstdint>
#include <vector>

class KivFFT;

/** The magnitude response of one IR sample block, in dB per FFT bin, and the values drawn from
    it over geometric bands of the shown span (20 Hz .. 22 kHz): what the IR response view plots
    and the IR display curve the device keeps.

    Plain values: any thread, one object per thread (as for the KivFFT it is computed with).
*/
class IRResponse
{
public:
    /** Bins 0..binCount-1 of the 16384-point transform: 0 .. 24 kHz at 48 kHz. */
    static constexpr int binCount = 8192;
    static constexpr float nyquistHz = 24000.0f;
    /** The span of the view and of the display curve: lowestHz .. lowestHz + spanHz. */
    static constexpr float lowestHz = 20.0f, spanHz = 21980.0f;
    /** Floor of a bin's level: a zero bin is drawn and measured at this level instead of minus
        infinity. */
    static constexpr float floorDb = -200.0f;
    /** The value of a band that holds no bin (or only zero bins). */
    static constexpr float emptyBand = -99999.0f;
    /** Heights of the IR display curve run from 0 to this. */
    static constexpr int displayCurveHeight = 305;

    /** Every bin at floorDb. */
    IRResponse();

    /** The response of a block of 2048 floats held last sample first, through `fft`. */
    void analyse (const float* block, KivFFT& fft);

    /** dB of bin i, binCount values. */
    const std::vector<float>& magnitudes() const noexcept { return levels; }
    /** Sets the dB of every bin (binCount values; missing ones stay at floorDb). */
    void setMagnitudes (std::vector<float> dbPerBin);

    /** Largest level of a bin that is not zero, in dB; -1e9 when every bin is zero. */
    float peakDb() const noexcept { return peak; }

    /** Largest level of each of n geometric bands over the shown span; a band holding no bin
        (or only zero bins) is emptyBand. None for n of 0 or less. */
    std::vector<float> bandValues (int n) const;

    /** The IR display curve: `pointCount` heights (0..displayCurveHeight) over the bands of
        bandValues. Empty bands take their neighbours' values; an all-empty or flat curve gives
        zeros; none for a count of 0 or less. */
    std::vector<int16_t> displayCurve (int pointCount) const;

private:
    std::vector<float> levels;
    float peak = -1e9f;
};
