#pragma once

#include <vector>
#include "widgets/KivFFT.h"
#include "widgets/LogFrequencyGrid.h"

class KivSpectrumComponent;

/** Plot geometry, value range and per-bin dB values of the IR response view, and the one
    definition of the IR display curve sent to the device. */
class LogFrequencyDrawer
{
public:
    static constexpr int binCount = 8192;
    static constexpr int displayCurveHeight = 305;

    LogFrequencyDrawer();

    /** The IR display curve: `pointCount` heights (0..displayCurveHeight) over geometric bands
        from 20 Hz. Empty bands take their neighbours' values; an all-empty or flat curve gives
        zeros; no points for a count of 0 or less. */
    juce::Array<juce::int16> getCurveData (int pointCount) const;

    /** Largest magnitude of each of n geometric bands over the plot's frequency span; a band
        holding no bin (or only zero bins) is -99999. */
    std::vector<float> bandValues (int n) const;

    static constexpr float emptyBand = -99999.0f;

    juce::Rectangle<int> drawArea;
    juce::Rectangle<float> valueRange { 20.0f, -60.0f, 21980.0f, 80.0f };
    std::vector<float> magnitudes;   // dB of FFT bin i
    int magnitudeCount = binCount;
    float nyquistFrequency = 24000.0f;
    LogFrequencyGrid grid;
    juce::Typeface::Ptr typeface;
    KivSpectrumComponent* owner = nullptr;
};

/** The magnitude response of one IR on a labelled log-frequency grid (20 Hz .. 22 kHz),
    shifted by the IR's level and shaped by its cut curves. Message thread only. */
class KivSpectrumComponent : public juce::Component
{
public:
    KivSpectrumComponent();
    ~KivSpectrumComponent() override;

    /** Shows a new IR sample block (2048 floats, last sample first). */
    void setNewDataRaw (const float* data);
    /** Shows a flat 0 dB response (a unit impulse). */
    void cleanSpectrum();
    /** Sets the second label font: the shared bold font at height 14. */
    void setTypeFace();

    /** Gain of the level setting in dB: min(1, level / 100) * 24 - 12. */
    static double levelGain (int levelValue);

    void paint (juce::Graphics&) override;
    void resized() override;

    float samples[2048] {};
    juce::Array<float> lowCutCurve, highCutCurve;   // dB per plot column, filled by the owner
    KivFFT fft;
    LogFrequencyDrawer drawer;
    juce::Colour textColour { 0xffffffff };
    juce::Font labelFont { 14.0f };
    juce::Colour curveColour { 0xff44db97 };
    juce::uint8 levelValue = 0, lowCutValue = 0, highCutValue = 0;
    /** Whether the cut curves hold the rows of lowCutValue and highCutValue; layout clears the
        curves and this flag, so the owner copies the rows again. */
    bool overlayRowsLoaded = false;

    /** Floor of a bin's level in dB: a zero bin is drawn and measured at this level instead of
        minus infinity. */
    static constexpr float floorDb = -200.0f;

    /** The points of the last painted curve (one per plot column that holds a bin). */
    const std::vector<juce::Point<float>>& getCurvePoints() const noexcept { return curvePoints; }

private:
    void updateSpectrum (const float* input);
    juce::Path smoothPath() const;

    std::vector<juce::Point<float>> curvePoints;
};
