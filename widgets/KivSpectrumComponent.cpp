/*
 * Turns a 2048-sample block into a drawn magnitude curve. A new block goes through updateSpectrum,
 * which analyses it and picks the dB range; paint then takes one band per plot column, adds the
 * level gain and both cut curves, and strokes a smoothed path. The layout fixes the plot width and
 * resets the cut curves to match, so cut rows must be set after it.
 */
#include "widgets/KivSpectrumComponent.h"

#include <cmath>
#include <limits>

LogFrequencyDrawer::LogFrequencyDrawer() : typeface (juce::Font (14.0f).getTypefacePtr()) {}

KivSpectrumComponent::KivSpectrumComponent()
{
    updateSpectrum (samples);
}

KivSpectrumComponent::~KivSpectrumComponent() = default;

void KivSpectrumComponent::setNewDataRaw (const float* data)
{
    std::copy (data, data + 2048, samples);
    updateSpectrum (data);
}

void KivSpectrumComponent::cleanSpectrum()
{
    std::fill (std::begin (samples), std::end (samples), 0.0f);
    samples[0] = 1.0f;
    updateSpectrum (samples);
}

// Level 25 gives 0.25 * 24 - 12 = -6 dB and level 50 gives 0 dB; levels above 100 stay at +12 dB.
double KivSpectrumComponent::levelGain (int level)
{
    return juce::jmin (1.0, level / 100.0) * 24.0 - 12.0;
}

void KivSpectrumComponent::setAxisTypeface (juce::Typeface::Ptr typeface)
{
    drawer.typeface = std::move (typeface);
}

void KivSpectrumComponent::setColours (juce::Colour text, juce::Colour curve)
{
    textColour = text;
    curveColour = curve;
    repaint();
}

void KivSpectrumComponent::setLevel (int level)
{
    levelValue = (juce::uint8) juce::jlimit (0, 255, level);
    repaint();
}

bool KivSpectrumComponent::holdsCutRows (int lowCut, int highCut) const noexcept
{
    return overlayRowsLoaded && lowCut == lowCutValue && highCut == highCutValue;
}

void KivSpectrumComponent::setCutRows (int lowCut, int highCut, const float* lowDb, const float* highDb, int columns)
{
    lowCutValue = (juce::uint8) juce::jlimit (0, 255, lowCut);
    highCutValue = (juce::uint8) juce::jlimit (0, 255, highCut);
    for (int k = 0; k < lowCutCurve.size() && k < columns; ++k)
        lowCutCurve.set (k, lowDb[k]);
    for (int k = 0; k < highCutCurve.size() && k < columns; ++k)
        highCutCurve.set (k, highDb[k]);
    overlayRowsLoaded = true;
    repaint();
}

void KivSpectrumComponent::updateSpectrum (const float* input)
{
    response.analyse (input, fft);
    // The top climbs from 20 in 10 dB steps until the peak fits: a 33 dB peak gives a top of 40
    // and a height of 100 dB. Level gain and cut curves are not counted.
    float top = 20.0f;
    while (response.peakDb() > top)
        top += 10.0f;
    drawer.valueRange = { IRResponse::lowestHz, -60.0f, IRResponse::spanHz, top + 60.0f };
    repaint();
}

void KivSpectrumComponent::resized()
{
    const juce::Font font (drawer.typeface);
    drawer.drawArea = drawer.grid.layout (font.withHeight (14.0f), getWidth(), getHeight());
    for (auto* curve : { &lowCutCurve, &highCutCurve })
    {
        // One 0 dB entry per new plot column; clearing the flag below makes holdsCutRows return
        // false until rows are set again.
        curve->clearQuick();
        curve->insertMultiple (0, 0.0f, drawer.drawArea.getWidth());
    }
    overlayRowsLoaded = false;
}

juce::Path KivSpectrumComponent::smoothPath() const
{
    juce::Path path;
    const auto& p = curvePoints;
    const size_t n = p.size();
    if (n < 3)
    {
        if (n > 0)
        {
            path.startNewSubPath (p[0]);
            for (size_t i = 1; i < n; ++i)
                path.lineTo (p[i]);
        }
        return path;
    }
    // Offset from a point to its control point: a quarter of the x distance between its two
    // neighbours, along the slope that joins them. Neighbours at columns 10 and 12 give d = 0.5.
    // It needs a point on both sides, and their x values must differ.
    auto tangent = [&p] (size_t m)
    {
        const float d = 0.25f * (p[m + 1].x - p[m - 1].x);
        const float s = (p[m - 1].y - p[m + 1].y) / (p[m - 1].x - p[m + 1].x);
        return juce::Point<float> (d, s * d);
    };
    path.startNewSubPath (p[0]);
    path.quadraticTo (p[1] - tangent (1), p[1]);
    // Adjoining segments share the tangent at their common point, so the joints have no kink.
    if (n >= 5)
        for (size_t m = 2; m <= n - 3; ++m)
            path.cubicTo (p[m - 1] + tangent (m - 1), p[m] - tangent (m), p[m]);
    const size_t e = n >= 4 ? n - 2 : 2;
    path.quadraticTo (p[e] - tangent (e - 1), p[e]);
    return path;
}

void KivSpectrumComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);
    const auto font = juce::Font (drawer.typeface).withHeight (juce::jlimit (0.1f, 10000.0f, drawer.grid.fontHeight));
    const auto area = drawer.drawArea;
    g.setColour (juce::Colour (0xff333333));
    g.fillRect (area);
    drawer.grid.draw (g, area, drawer.valueRange, font, { textColour, textColour, juce::Colour (0xff808080), true, true });

    // One point per plot column that holds a bin.
    curvePoints.clear();
    const int w = area.getWidth();
    const auto values = response.bandValues (w);
    const float bottom = (float) area.getBottom();
    const double gain = levelGain (levelValue);
    const float scale = (float) (area.getHeight() / drawer.valueRange.getHeight());
    for (int k = 0; k < w; ++k)
    {
        const float band = values[(size_t) k];
        // The marker must be tested before the gain is added; a skipped column leaves no point and
        // the path bridges it.
        if (band == IRResponse::emptyBand)
            continue;
        const float lc = k < lowCutCurve.size() ? lowCutCurve[k] : 0.0f;
        const float hc = k < highCutCurve.size() ? highCutCurve[k] : 0.0f;
        const auto v = (float) (band + gain);
        // With 400 pixels for 80 dB the scale is 5, so a sum of 0 dB lies (0 + 60) * 5 = 300
        // pixels above the bottom.
        curvePoints.push_back ({ (float) (k + area.getX()), bottom - (lc + v + hc - drawer.valueRange.getY()) * scale });
    }

    g.saveState();
    // Points can lie outside the dB range; the clip keeps their strokes off the labels.
    g.reduceClipRegion (area);
    g.setColour (curveColour);
    g.strokePath (smoothPath(), juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.restoreState();
}
