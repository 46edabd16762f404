/*
 * Draws a compressor's input/output curve from three 0..100 controller values. A parameter
 * notification for one of the three controllers makes the outer component read all of them from
 * the data mirror and pass them to redraw, which computes curve and dots in dB, converts them to
 * pixels and stores them for paint. Both point lists stay empty until the first redraw, so
 * updateAllMidiCCValue has to run before anything shows.
 */
#include "widgets/KivStudioCompressComponent.h"

namespace
{
constexpr int thresholdEntry = 14, ratioEntry = 15, gainEntry = 16;

struct CompressorParams
{
    float ratio, threshold, gain;   // ratio 2..20, threshold dB -40..0, gain dB 0..40
};

// Linear mapping of 0..100 onto each range: a value of 50 gives ratio 2 + 0.5 * 18 = 11, threshold
// -20 dB and gain 20 dB.
CompressorParams toParams (int ratioValue, int thresholdValue, int gainValue)
{
    const juce::NormalisableRange<float> parameterRange (0.0f, 100.0f), ratioRange (2.0f, 20.0f),
        thresholdRange (-40.0f, 0.0f), outputGainRange (0.0f, 40.0f);
    return { ratioRange.convertFrom0to1 (parameterRange.convertTo0to1 ((float) ratioValue)),
             thresholdRange.convertFrom0to1 (parameterRange.convertTo0to1 ((float) thresholdValue)),
             outputGainRange.convertFrom0to1 (parameterRange.convertTo0to1 ((float) gainValue)) };
}
} // namespace

KivStudioCompressDrawComponent::KivStudioCompressDrawComponent()
{
    setBounds (0, 0, 282, 274);
}

std::vector<juce::Point<float>> KivStudioCompressDrawComponent::curveInDb (int ratioValue, int thresholdValue, int gainValue)
{
    const auto p = toParams (ratioValue, thresholdValue, gainValue);
    const float R = p.ratio, T = p.threshold, G = p.gain;
    std::vector<juce::Point<float>> points;
    points.push_back ({ -60.0f - G, -60.0f + G });
    points.push_back ({ T - 5.0f, T - 5.0f + G });
    // The knee spans T - 5 to T + 5, with d running from 0 towards 10. The quadratic term is 0 at
    // d = 0, so it joins the unity line; at d = 10 it is 5 / R - 5, giving T + 5 / R + G, the
    // point added after the loop. Sixty knee points and four others make 64.
    for (int j = 0; j < 60; ++j)
    {
        const float x = T - 5.0f + (float) j * 10.0f / 60.0f;
        const float d = x - T + 5.0f;
        points.push_back ({ x, x + (1.0f / R - 1.0f) * d * d / 20.0f + G });
    }
    points.push_back ({ T + 5.0f, T + 5.0f / R + G });
    points.push_back ({ 0.0f, T + (0.0f - T) / R + G });
    return points;
}

// Ratio 0, threshold 50 and gain 0 mean R = 2, T = -20, G = 0: the dots are (-20, -20) and (0, -20
// + 10) = (0, -10).
std::vector<juce::Point<float>> KivStudioCompressDrawComponent::dotsInDb (int ratioValue, int thresholdValue, int gainValue)
{
    const auto p = toParams (ratioValue, thresholdValue, gainValue);
    return { { p.threshold, p.threshold + p.gain }, { 0.0f, p.threshold - p.threshold / p.ratio + p.gain } };
}

// The inset is kept free at the right and the top, and y is flipped because pixels count
// downwards. On 282 x 274 with inset 5, (0, 0) dB lands at (277, 5) and (-60, -60) dB at (0, 274),
// so a dot of radius 5 in the top right corner still fits.
juce::Point<float> KivStudioCompressDrawComponent::toPixels (juce::Point<float> db, float w, float h, float in)
{
    const juce::NormalisableRange<float> levelRange (-60.0f, 0.0f);
    const float x = levelRange.convertTo0to1 (juce::jlimit (-60.0f, 0.0f, db.x));
    const float y = levelRange.convertTo0to1 (juce::jlimit (-60.0f, 0.0f, db.y));
    return { x * (w - in), (1.0f - y) * (h - in) + in };
}

void KivStudioCompressDrawComponent::redraw (int ratioValue, int thresholdValue, int gainValue)
{
    // The pixel points depend on the size at this moment; a later resize needs another redraw.
    const auto w = (float) getWidth(), h = (float) getHeight();
    curvePoints.clear();
    for (auto p : curveInDb (ratioValue, thresholdValue, gainValue))
        curvePoints.push_back (toPixels (p, w, h, inset));
    dotPoints.clear();
    for (auto p : dotsInDb (ratioValue, thresholdValue, gainValue))
        dotPoints.push_back (toPixels (p, w, h, inset));
    repaint();
}

void KivStudioCompressDrawComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff0a558f));
    for (size_t i = 1; i < curvePoints.size(); ++i)
        g.drawLine ({ curvePoints[i - 1], curvePoints[i] }, 1.5f);
    g.setColour (juce::Colour (0xff1a6aa8));
    // The corner size exceeds half the side, so the square becomes a circle centred on the point.
    for (auto p : dotPoints)
        g.fillRoundedRectangle (p.x - inset, p.y - inset, 10.0f, 10.0f, 200.0f);
}

KivStudioCompressComponent::KivStudioCompressComponent (int mirrorDeviceId) : deviceId (mirrorDeviceId)
{
    getWidgetServices().addBusListener (this);
    addAndMakeVisible (drawComponent);
    drawComponent.setTopLeftPosition (70, 69);
    setSize (390, 407);
}

KivStudioCompressComponent::~KivStudioCompressComponent()
{
    getWidgetServices().removeBusListener (this);
}

void KivStudioCompressComponent::updateAllMidiCCValue()
{
    if (auto* mirror = compressorMirror())
    {
        thresholdValue = mirror->getCurrentPresetMidiCCValue ((juce::uint8) mirror->getCCTableEntry (thresholdEntry));
        ratioValue = mirror->getCurrentPresetMidiCCValue ((juce::uint8) mirror->getCCTableEntry (ratioEntry));
        gainValue = mirror->getCurrentPresetMidiCCValue ((juce::uint8) mirror->getCCTableEntry (gainEntry));
    }
    // Runs without a mirror too, drawing the values held so far, which start at 0.
    drawComponent.redraw (ratioValue, thresholdValue, gainValue);
}

void KivStudioCompressComponent::handleNotification (int id, void* data, int size)
{
    ControlChangePayload change;
    if (id != WidgetNotifications::parameterCC || ! ControlChangePayload::read (data, size, change))
        return;
    // A view that follows no model reads nothing and creates no data mirror.
    auto* mirror = compressorMirror();
    if (mirror == nullptr)
        return;
    // The table translates each entry into the model's controller number, so changes of other
    // controllers cause no read.
    for (int entry : { thresholdEntry, ratioEntry, gainEntry })
        if (mirror->getCCTableEntry (entry) == change.controller)
            updateAllMidiCCValue();
}

WidgetDataMirror* KivStudioCompressComponent::compressorMirror() const
{
    return deviceId >= 0 ? widgetServices::mirrorFor (deviceId) : nullptr;
}
