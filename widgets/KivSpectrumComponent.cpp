#include "widgets/KivSpectrumComponent.h"
#include "widgets/WidgetServices.h"

#include <cmath>
#include <limits>

LogFrequencyDrawer::LogFrequencyDrawer()
    : magnitudes ((size_t) binCount, KivSpectrumComponent::floorDb),
      typeface (juce::Font (14.0f).getTypefacePtr())
{
}

std::vector<float> LogFrequencyDrawer::bandValues (int n) const
{
    std::vector<float> values ((size_t) juce::jmax (0, n), emptyBand);
    if (n <= 0)
        return values;
    const float binWidth = nyquistFrequency / (float) magnitudeCount;
    const float lo = valueRange.getX() / binWidth;
    const float hi = (valueRange.getX() + valueRange.getWidth()) / binWidth;
    const float ratio = (float) std::pow (10.0, (double) ((std::log10 (hi) - std::log10 (lo)) / (float) n));

    float edge = lo;
    int bin = (int) lo;
    for (int m = 0; m < n; ++m)
    {
        float best = emptyBand;
        while (bin < magnitudeCount && edge > (float) bin)
        {
            best = juce::jmax (best, magnitudes[(size_t) bin]);
            ++bin;
        }
        values[(size_t) m] = best;
        edge *= ratio;
    }
    return values;
}

juce::Array<juce::int16> LogFrequencyDrawer::getCurveData (int pointCount) const
{
    juce::Array<juce::int16> heights;
    const int n = pointCount;
    if (n <= 0)
        return heights;

    auto values = bandValues (n);
    int firstFull = -1;
    for (int m = 0; m < n && firstFull < 0; ++m)
        if (values[(size_t) m] != emptyBand)
            firstFull = m;

    if (firstFull < 0)
    {
        // No band holds a bin with energy: a flat curve.
        heights.insertMultiple (0, 0, n);
        return heights;
    }

    for (int m = 0; m < firstFull; ++m)
        values[(size_t) m] = values[(size_t) firstFull];
    int last = firstFull;
    for (int m = firstFull + 1; m < n; ++m)
    {
        if (values[(size_t) m] == emptyBand)
            continue;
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
    float mx = 0.0f, mn = 0.0f;
    for (auto v : values)
    {
        mx = juce::jmax (mx, v);
        mn = juce::jmin (mn, v);
    }
    for (auto v : values)
        heights.add (mx - mn > flatSpanDb ? (juce::int16) ((v - mn) / (mx - mn) * (float) displayCurveHeight) : (juce::int16) 0);
    return heights;
}

KivSpectrumComponent::KivSpectrumComponent()
{
    labelFont = getWidgetServices().fontPlain().withHeight (14.0f);
    updateSpectrum (samples);
    drawer.owner = this;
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

void KivSpectrumComponent::setTypeFace()
{
    labelFont = getWidgetServices().fontBold().withHeight (14.0f);
}

double KivSpectrumComponent::levelGain (int level)
{
    return juce::jmin (1.0, level / 100.0) * 24.0 - 12.0;
}

void KivSpectrumComponent::updateSpectrum (const float* input)
{
    const float* spectrum = fft.fft_spectrum (input);
    float maxDb = -1e9f;
    for (int i = 0; i < LogFrequencyDrawer::binCount; ++i)
    {
        const float re = spectrum[2 * i], im = spectrum[2 * i + 1];
        const float magnitude = std::sqrt (re * re + im * im);
        drawer.magnitudes[(size_t) i] = magnitude > 0.0f && std::isfinite (magnitude)
                                            ? juce::jmax (floorDb, 20.0f * std::log10 (magnitude))
                                            : floorDb;
        if (re != 0.0f || im != 0.0f)
            maxDb = juce::jmax (maxDb, drawer.magnitudes[(size_t) i]);
    }
    drawer.nyquistFrequency = 24000.0f;
    drawer.magnitudeCount = LogFrequencyDrawer::binCount;
    float top = 20.0f;
    while (maxDb > top)
        top += 10.0f;
    drawer.valueRange = { 20.0f, -60.0f, 21980.0f, top + 60.0f };
    repaint();
}

void KivSpectrumComponent::resized()
{
    const juce::Font font (drawer.typeface);
    drawer.drawArea = drawer.grid.layout (font.withHeight (14.0f), getWidth(), getHeight());
    for (auto* curve : { &lowCutCurve, &highCutCurve })
    {
        curve->clearQuick();
        curve->insertMultiple (0, 0.0f, drawer.drawArea.getWidth());
    }
    overlayRowsLoaded = false;
    labelFont.setHeight (juce::jlimit (0.1f, 10000.0f, drawer.drawArea.getHeight() < 8 ? 0.1f : (float) (drawer.drawArea.getHeight() / 8)));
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
    auto tangent = [&p] (size_t m)
    {
        const float d = 0.25f * (p[m + 1].x - p[m - 1].x);
        const float s = (p[m - 1].y - p[m + 1].y) / (p[m - 1].x - p[m + 1].x);
        return juce::Point<float> (d, s * d);
    };
    path.startNewSubPath (p[0]);
    path.quadraticTo (p[1] - tangent (1), p[1]);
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
    const auto values = drawer.bandValues (w);
    const float bottom = (float) area.getBottom();
    const double gain = levelGain (levelValue);
    const float scale = (float) (area.getHeight() / drawer.valueRange.getHeight());
    for (int k = 0; k < w; ++k)
    {
        const float band = values[(size_t) k];
        if (band == LogFrequencyDrawer::emptyBand)
            continue;
        const float lc = k < lowCutCurve.size() ? lowCutCurve[k] : 0.0f;
        const float hc = k < highCutCurve.size() ? highCutCurve[k] : 0.0f;
        const auto v = (float) (band + gain);
        curvePoints.push_back ({ (float) (k + area.getX()), bottom - (lc + v + hc - drawer.valueRange.getY()) * scale });
    }

    g.saveState();
    g.reduceClipRegion (area);
    g.setColour (curveColour);
    g.strokePath (smoothPath(), juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.restoreState();
}
