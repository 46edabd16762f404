#pragma once

#include <array>
#include "widgets/KivEQSpectrumAnalyzer.h"
#include "widgets/WidgetServices.h"

/** The parametric EQ page control (580 x 300): three band points (low shelf, peaking, high
    shelf) set frequency and gain, a Q bracket (its sides or the wheel) sets the selected
    band's Q. On a model whose parametric EQ drives the device (its panel row says so) each
    change is queued to the device and stored in the edit buffer (nine CC-table entries from the
    first one the model's row names for the equaliser); on other models only the view follows.

    The band's three CC values (0..100) are the truth: the Hz, dB and Q shown derive from them,
    and a change sends only the values that changed. Message thread only. */
class KivParaEQComponent : public juce::Component
{
public:
    enum Param { FREQUENCY = 0, GAIN = 1, Q = 2 };

    /** `mirrorDeviceId`: the model whose data mirror the bands read and write, or -1 where the
        EQ only shows (reads and sends nothing); `firstEntry`: the CC-table entry of the first
        band's frequency (band b uses firstEntry + 3b .. firstEntry + 3b + 2). */
    KivParaEQComponent (int mirrorDeviceId, int firstEntry);
    ~KivParaEQComponent() override;

    /** Reads all three bands from the current preset (Ostra models) and hides the bracket. */
    void updateAllMidiCCValue();
    /** Reads the band whose CC-table entry is exactly `cc`, moves its point and shows its bracket. */
    void updateMidiCCValue (unsigned char cc, bool notify = false);

    /** The band's CC values: frequency (position in its span), gain, Q; each 0..100. */
    int getBandCC (int band, Param p) const { return bandCC[(size_t) band][(size_t) p]; }
    float getBandQ (int band) const;

    juce::ImageComponent& getPoint (int band) { return *points[(size_t) band]; }
    KivEQSpectrumAnalyzer& getSpectrum() { return spectrumAnalyzer; }
    /** Band whose bracket is shown, or -1. */
    int getBracketBand() const { return bracketBand; }

    // Pure mappings.
    static float qForCC (int cc) { return 0.2f + 0.018f * (float) cc; }
    /** Nearest CC value 0..100 of a proportion. */
    static int ccForProportion (float p) { return juce::roundToInt (100.0f * juce::jlimit (0.0f, 1.0f, p)); }
    /** Q for a bracket side at x, with the band point's centre at c (left side or right side). */
    static float qForSide (float x, float c, bool leftSide);
    /** Left edge of the left bracket side for a Q, with the point centre at c. */
    static float leftSideForQ (float q, float c);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

private:
    WidgetDataMirror* eqMirror() const;
    /** Stores new CC values of a band, sends the ones that changed (where the EQ drives the
        device), updates the view. */
    void applyBand (int band, std::array<int, 3> newValues, bool send);
    void placePoint (int band);
    /** The top-left corner of a band's point for its CC values, before rounding to pixels. */
    juce::Point<float> exactPointPosition (int band) const;
    void updateQPosition (int band);
    void showBracket (int band);
    void hideBracket();
    void dragQSide (float x, juce::ImageComponent* side);
    void showHover (juce::Point<int> position);
    const juce::NormalisableRange<float>& spanOf (int band) const { return xRanges[(size_t) band]; }
    float pointCentre (int band) const;

    const int deviceId;
    const int firstTableEntry;
    std::array<juce::Image, 3> qSideImages, qAreaImages, pointNormalImages, pointOverImages;
    juce::Component* draggedComponent = nullptr;
    /** Pointer minus the dragged point's exact position at the press, so a drag moves the
        point from its value and a press without movement changes nothing. */
    juce::Point<float> dragOffset;
    std::array<juce::NormalisableRange<float>, 3> xRanges { juce::NormalisableRange<float> (55.0f, 283.25f),
                                                            juce::NormalisableRange<float> (252.0f, 466.442f),
                                                            juce::NormalisableRange<float> (359.15f, 500.978f) };
    juce::NormalisableRange<float> yRange { 61.0f, 220.0f };
    std::array<std::array<int, 3>, 3> bandCC {};   // [band][frequency, gain, Q]
    std::array<float, 3> frequencies {};             // Hz shown on the axis for the point position
    int bracketBand = -1;

    KivEQSpectrumAnalyzer spectrumAnalyzer;
    juce::ImageComponent leftQSide, qArea, rightQSide;
    std::array<std::unique_ptr<juce::ImageComponent>, 3> points;
};
