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

    /** The typeface the axis labels are measured and drawn in; set it before the first layout. */
    void setAxisTypeface (juce::Typeface::Ptr typeface);
    /** Colours of the axis labels and of the curve. */
    void setColours (juce::Colour text, juce::Colour curve);
    juce::Colour getCurveColour() const noexcept { return curveColour; }

    /** Gain of the level setting in dB: min(1, level / 100) * 24 - 12. */
    static double levelGain (int levelValue);
    /** The IR's level setting (0..100), which shifts the curve by levelGain. */
    void setLevel (int level);
    int getLevel() const noexcept { return levelValue; }

    /** Whether the cut curves hold the rows of these cut settings; a layout clears the curves,
        so the rows are copied again after it. */
    bool holdsCutRows (int lowCut, int highCut) const noexcept;
    /** The dB rows of the low and high cut settings, one value per plot column (as far as
        `columns` reaches; the rest stays 0). */
    void setCutRows (int lowCut, int highCut, const float* lowDb, const float* highDb, int columns);
    /** dB per plot column of the low and high cut. */
    const juce::Array<float>& getLowCutCurve() const noexcept { return lowCutCurve; }
    const juce::Array<float>& getHighCutCurve() const noexcept { return highCutCurve; }

    /** The plot within the labels, set by the layout. */
    juce::Rectangle<int> getPlotArea() const noexcept { return drawer.drawArea; }
    /** x: lowest Hz, width: Hz span, y: lowest dB, height: dB span. */
    juce::Rectangle<float> getValueRange() const noexcept { return drawer.valueRange; }
    const LogFrequencyGrid& getGrid() const noexcept { return drawer.grid; }

    /** The response of the block shown. */
    const IRResponse& getResponse() const noexcept { return response; }
    /** The points of the last painted curve (one per plot column that holds a bin). */
    const std::vector<juce::Point<float>>& getCurvePoints() const noexcept { return curvePoints; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateSpectrum (const float* input);
    juce::Path smoothPath() const;

    float samples[2048] {};
    juce::Array<float> lowCutCurve, highCutCurve;   // dB per plot column
    KivFFT fft;
    LogFrequencyDrawer drawer;
    IRResponse response;
    juce::Colour textColour { 0xffffffff };
    juce::Colour curveColour { 0xff44db97 };
    juce::uint8 levelValue = 0, lowCutValue = 0, highCutValue = 0;
    /** Whether the cut curves hold the rows of lowCutValue and highCutValue. */
    bool overlayRowsLoaded = false;
    std::vector<juce::Point<float>> curvePoints;
};
