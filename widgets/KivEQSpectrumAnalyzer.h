#pragma once

#include <array>
#include <vector>
#include "widgets/LogFrequencyGrid.h"

/** The band selector of the parametric equaliser. */
enum EQ_DBData
{
    EQ_LOW = 0,      // low shelf
    EQ_MIDDLE = 1,   // peaking
    EQ_HIGH = 2      // high shelf
};

class KivEQSpectrumAnalyzer;

/** Geometry, dB range and per-band curve stores of the EQ curve view. */
class KivIRLogFrequencyDrawer
{
public:
    explicit KivIRLogFrequencyDrawer (KivEQSpectrumAnalyzer& owner);

    static juce::String get1000String (int value) { return ::get1000String (value); }

    /** Pixel column of a frequency on the plot's log axis. */
    float pixelForFrequency (float hz) const;
    /** Frequency shown at a pixel column. */
    float frequencyAtPixel (float x) const;

    KivEQSpectrumAnalyzer& owner;
    juce::Rectangle<int> drawArea;
    juce::Rectangle<int> auxArea { 0, 0, 0, 20 };
    juce::Rectangle<float> valueRange { 20.0f, -60.0f, 21980.0f, 120.0f };
    float maxDB = 60.0f, minDB = -60.0f;
    int curvePointCount = 0;
    std::vector<float> sumCurvePoints;
    std::array<std::vector<float>, 3> bandMagnitudes;      // dB per plot column, by band
    std::array<std::vector<float>, 3> bandCurvePoints;     // x, y pairs, by band
    std::array<std::array<float, 5>, 3> bandCoefficients {}; // b0, b1, b2, a1, a2 over a0
    std::array<bool, 3> bandKnown {};
    LogFrequencyGrid grid;
    juce::Typeface::Ptr typeface;
};

/** Draws the response of the three-band parametric equaliser (low shelf, peaking, high shelf)
    and their sum on a labelled log-frequency grid. Each band's magnitude is evaluated once per
    plot column when the band changes; painting only sums and strokes. Message thread only. */
class KivEQSpectrumAnalyzer : public juce::Component
{
public:
    enum DrawArea { DRAW_AREA_PLOT = 1, DRAW_AREA_AUX = 2 };
    enum DBRangeType { DB_RANGE_FIXED = 1, DB_RANGE_FITTED = 2 };

    static constexpr float sampleRate = 48000.0f;

    KivEQSpectrumAnalyzer();
    ~KivEQSpectrumAnalyzer() override;

    /** values: frequency in Hz, gain index 0..100 (-15..+15 dB in 0.3 dB steps), Q.
        Missing values count as 0; the gain index is limited to 0..100 and Q to above 0. */
    void showSpectrum (EQ_DBData band, const juce::Array<float>& values);

    virtual float getSpectrumLineSize() const { return spectrumLineSize; }
    virtual void setSpectrumLineSize (float s) { spectrumLineSize = s; }
    virtual bool getVisibleBackground() const { return visibleBackground; }
    virtual void setVisibleBackground (bool b) { visibleBackground = b; }
    virtual bool getVisibleDarwAreaBackground() const { return visibleDarwAreaBackground; }
    virtual void setVisibleDarwAreaBackground (bool b) { visibleDarwAreaBackground = b; }
    virtual bool getVisibleLine() const { return visibleLine; }
    virtual void setVisibleLine (bool b) { visibleLine = b; }
    virtual bool getVisibleDBAndHz() const { return visibleDBAndHz; }
    virtual void setVisibleDBAndHz (bool b) { visibleDBAndHz = b; }
    virtual bool getVisibleBorder() const { return visibleBorder; }
    virtual void setVisibleBorder (bool b) { visibleBorder = b; }
    virtual DrawArea getDrawAreaType() const { return drawAreaType; }
    virtual void setDrawAreaType (DrawArea t) { drawAreaType = t; }
    virtual DBRangeType getDBRangeType() const { return dbRangeType; }
    virtual void setDBRangeType (DBRangeType t) { dbRangeType = t; }

    void setMinDB (float value);
    void setMaxDB (float value);
    void setGridLineColour (juce::Colour c) { gridLineColour = c; repaint(); }
    void setDBTextColour (juce::Colour c) { dbTextColour = c; repaint(); }
    void setHzTextColour (juce::Colour c) { hzTextColour = c; repaint(); }

    /** Normalised biquad coefficients (b0, b1, b2, a1, a2) of a band at 48 kHz. */
    static std::array<float, 5> bandCoefficients (int band, float frequency, int gainIndex, float q);
    /** Magnitude in dB of a biquad at a frequency. */
    static float magnitudeDb (const std::array<float, 5>& c, double frequency);
    /** Gain in dB of a gain index (clamped to 0..100). */
    static float gainForIndex (int gainIndex);

    juce::Rectangle<int> getPlotArea() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    KivIRLogFrequencyDrawer frequencyDrawer;
    juce::Colour backgroundColour { 0xff7f7f7f };
    juce::Colour drawAreaBackgroundColour { 0xff000000 };
    juce::Colour gridLineColour { 0xffffffff };
    juce::Colour dbTextColour { 0xffffffff };
    juce::Colour hzTextColour { 0xffffffff };
    juce::Colour borderColour { 0xff000000 };

private:
    void computeMagnitudes (int band);
    void rebuildCurves (juce::Rectangle<float> plot);

    float spectrumLineSize = 1.5f;
    bool visibleBackground = true, visibleDarwAreaBackground = true, visibleLine = true,
         visibleDBAndHz = true, visibleBorder = true;
    DrawArea drawAreaType = DRAW_AREA_PLOT;
    DBRangeType dbRangeType = DB_RANGE_FIXED;
};
