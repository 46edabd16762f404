#pragma once

#include <vector>
#include "dsp/IRResponse.h"
#include "dsp/KivFFT.h"
#include "widgets/LogFrequencyGrid.h"

/** Plot geometry and value range of the IR response view. Message thread only (drawing). */
struct LogFrequencyDrawer
{
    LogFrequencyDrawer();

    juce::Rectangle<int> drawArea;
    /** x: lowest Hz, width: Hz span, y: lowest dB, height: dB span. */
    juce::Rectangle<float> valueRange { IRResponse::lowestHz, -60.0f, IRResponse::spanHz, 80.0f };
    LogFrequencyGrid grid;
    juce::Typeface::Ptr typeface;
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
    /** The response of the block shown. */
    const IRResponse& getResponse() const noexcept { return response; }
    juce::Colour textColour { 0xffffffff };
    juce::Font labelFont { 14.0f };
    juce::Colour curveColour { 0xff44db97 };
    juce::uint8 levelValue = 0, lowCutValue = 0, highCutValue = 0;
    /** Whether the cut curves hold the rows of lowCutValue and highCutValue; layout clears the
        curves and this flag, so the owner copies the rows again. */
    bool overlayRowsLoaded = false;

    /** The points of the last painted curve (one per plot column that holds a bin). */
    const std::vector<juce::Point<float>>& getCurvePoints() const noexcept { return curvePoints; }

private:
    void updateSpectrum (const float* input);
    IRResponse response;
    juce::Path smoothPath() const;

    std::vector<juce::Point<float>> curvePoints;
};
