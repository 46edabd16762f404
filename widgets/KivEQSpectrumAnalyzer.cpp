/*
 * Samples the response of three equaliser bands in dB, once per plot column, and strokes the three
 * curves and their sum over a logarithmic frequency grid. showSpectrum stores a band's
 * coefficients and fills its columns; resized fills them again when the plot width changes; paint
 * has rebuildCurves add up the columns and convert them to pixels. The drawer object holds the
 * state these steps share.
 */
#include "widgets/KivEQSpectrumAnalyzer.h"
#include "widgets/WidgetServices.h"

#include <cmath>

namespace
{
constexpr juce::uint32 bandColours[3] = { 0xfff45c2a, 0xff50e3c2, 0xff900ffe };
} // namespace

KivIRLogFrequencyDrawer::KivIRLogFrequencyDrawer (KivEQSpectrumAnalyzer& o)
    : owner (o), typeface (getWidgetServices().fontPlain().getTypefacePtr())
{
}

// Interpolates between the logarithms of the range ends, so equal frequency ratios take equal
// widths: with 20 to 22000 Hz, about 663 Hz lands in the middle of drawArea. hz has to be above 0.
float KivIRLogFrequencyDrawer::pixelForFrequency (float hz) const
{
    const float lo = std::log (valueRange.getX());
    const float hi = std::log (valueRange.getX() + valueRange.getWidth());
    return (float) drawArea.getX() + (float) drawArea.getWidth() * (std::log (hz) - lo) / (hi - lo);
}

float KivIRLogFrequencyDrawer::frequencyAtPixel (float x) const
{
    const float lo = std::log (valueRange.getX());
    const float hi = std::log (valueRange.getX() + valueRange.getWidth());
    return std::exp ((x - (float) drawArea.getX()) / ((float) drawArea.getWidth() / (hi - lo)) + lo);
}

KivEQSpectrumAnalyzer::KivEQSpectrumAnalyzer() : frequencyDrawer (*this)
{
    auto& d = frequencyDrawer;
    // The rectangle holds start and extent, not two ends: 20 + 21980 = 22000 Hz, and a dB span of
    // 60 + 60 = 120. The span formula relies on minDB being 0 or lower.
    d.valueRange = { 20.0f, d.minDB, 21980.0f, std::abs (d.minDB) + d.maxDB };
}

KivEQSpectrumAnalyzer::~KivEQSpectrumAnalyzer() = default;

float KivEQSpectrumAnalyzer::gainForIndex (int gainIndex)
{
    return -15.0f + 0.3f * (float) juce::jlimit (0, 100, gainIndex);
}

std::array<float, 5> KivEQSpectrumAnalyzer::bandCoefficients (int band, float f0, int gainIndex, float q)
{
    // alpha divides by 2q, so a Q of 0, which a missing value gives, must be raised first.
    q = juce::jmax (q, 0.01f);
    const float w0 = f0 * (juce::MathConstants<float>::twoPi / sampleRate);
    const float s = std::sin (w0), c = std::cos (w0);
    const float alpha = s / (2.0f * q);
    // A is the square root of the linear gain, hence 40 rather than 20. Index 100 gives +15 dB, A
    // of about 2.37 and a gain of about 5.62; index 50 gives A = 1, where numerator and
    // denominator agree and the response is flat.
    const float A = std::pow (10.0f, gainForIndex (gainIndex) / 40.0f);
    const float R = std::sqrt (A);

    float b0, b1, b2, a0, a1, a2;
    if (band == EQ_MIDDLE)
    {
        b0 = 1 + alpha * A; b1 = -2 * c; b2 = 1 - alpha * A;
        a0 = 1 + alpha / A; a1 = -2 * c; a2 = 1 - alpha / A;
    }
    else if (band == EQ_HIGH)
    {
        b0 = A * ((A + 1) + (A - 1) * c + 2 * R * alpha);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - 2 * R * alpha);
        a0 = (A + 1) - (A - 1) * c + 2 * R * alpha;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - 2 * R * alpha;
    }
    else
    {
        b0 = A * ((A + 1) - (A - 1) * c + 2 * R * alpha);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - 2 * R * alpha);
        a0 = (A + 1) + (A - 1) * c + 2 * R * alpha;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - 2 * R * alpha;
    }
    // Dividing by a0 makes the leading denominator term 1, which magnitudeDb assumes.
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

float KivEQSpectrumAnalyzer::magnitudeDb (const std::array<float, 5>& k, double frequency)
{
    const double w = frequency * juce::MathConstants<double>::twoPi / sampleRate;
    const float cw = (float) std::cos (w), sw = (float) std::sin (w);
    // Double-angle identities give cos 2w and sin 2w for the second-order terms without further
    // trigonometric calls.
    const float c2 = 2 * cw * cw - 1, s2 = 2 * sw * cw;
    const float nr = k[0] + k[1] * cw + k[2] * c2, ni = -(k[1] * sw + k[2] * s2);
    const float dr = 1 + k[3] * cw + k[4] * c2, di = -(k[3] * sw + k[4] * s2);
    return 10.0f * std::log10 ((nr * nr + ni * ni) / (dr * dr + di * di));
}

juce::Rectangle<int> KivEQSpectrumAnalyzer::getPlotArea() const
{
    return drawAreaType == DRAW_AREA_PLOT ? frequencyDrawer.drawArea : frequencyDrawer.auxArea;
}

void KivEQSpectrumAnalyzer::showSpectrum (EQ_DBData band, const juce::Array<float>& values)
{
    const int b = juce::jlimit (0, 2, (int) band);
    auto& d = frequencyDrawer;
    // The coefficients come first because computeMagnitudes reads them. EQ_MIDDLE with 1000, 75, 1
    // stores a peak of -15 + 0.3 * 75 = +7.5 dB at 1 kHz.
    d.bandCoefficients[(size_t) b] = bandCoefficients (band, values[0], (int) values[1], values[2]);
    d.bandKnown[(size_t) b] = true;
    computeMagnitudes (b);
    // Runs the layout again because setVisibleDBAndHz only stores its flag.
    resized();
    repaint();
}

void KivEQSpectrumAnalyzer::computeMagnitudes (int band)
{
    // One value per plot column, at the frequency the grid shows at that column.
    auto& d = frequencyDrawer;
    const auto plot = getPlotArea();
    const int n = plot.getWidth();
    auto& column = d.bandMagnitudes[(size_t) band];
    column.assign ((size_t) juce::jmax (0, n), 0.0f);
    // Column 0 is 20 Hz, and 22000 Hz would be column n, one past the last. An empty plot leaves
    // the store empty, so rebuildCurves makes no points.
    const double lo = std::log ((double) d.valueRange.getX());
    const double hi = std::log ((double) (d.valueRange.getX() + d.valueRange.getWidth()));
    for (int j = 0; j < n; ++j)
        column[(size_t) j] = magnitudeDb (d.bandCoefficients[(size_t) band], std::exp (lo + (hi - lo) * j / n));
}

void KivEQSpectrumAnalyzer::setMinDB (float value)
{
    // In fitted mode rebuildCurves derives the range from the data at each paint and would
    // overwrite a value set here.
    if (dbRangeType != DB_RANGE_FIXED)
        return;
    auto& d = frequencyDrawer;
    d.minDB = value;
    d.valueRange = { 20.0f, value, 21980.0f, d.maxDB + std::abs (value) };
}

void KivEQSpectrumAnalyzer::setMaxDB (float value)
{
    if (dbRangeType != DB_RANGE_FIXED)
        return;
    auto& d = frequencyDrawer;
    d.maxDB = value;
    d.valueRange = { 20.0f, d.minDB, 21980.0f, std::abs (d.minDB) + value };
}

// Column frequencies depend only on the plot's width, so a change of height alone keeps the stored
// magnitudes; only a different column count triggers a new evaluation.
void KivEQSpectrumAnalyzer::resized()
{
    auto& d = frequencyDrawer;
    const float m = d.grid.margin;
    const juce::Font font (d.typeface);
    if (visibleDBAndHz)
        d.drawArea = d.grid.layout (font, getWidth(), getHeight());
    else
    {
        d.grid.layout (font, getWidth(), getHeight());
        d.drawArea = { (int) m, (int) m, (int) ((float) getWidth() - 2 * m), (int) ((float) getHeight() - 2 * m) };
    }
    // A layout change moves the columns: evaluate each known band again.
    for (int b = 0; b < 3; ++b)
        if (d.bandKnown[(size_t) b] && (int) d.bandMagnitudes[(size_t) b].size() != getPlotArea().getWidth())
            computeMagnitudes (b);
}

void KivEQSpectrumAnalyzer::rebuildCurves (juce::Rectangle<float> plot)
{
    auto& d = frequencyDrawer;
    d.curvePointCount = 0;
    d.sumCurvePoints.clear();
    for (auto& points : d.bandCurvePoints)
        points.clear();
    if (plot.getWidth() < 10 || plot.getHeight() < 10)
        return;
    // All three bands must have been set before any curve appears; one empty store leaves
    // curvePointCount at 0, which paint tests.
    for (auto& m : d.bandMagnitudes)
        if (m.empty())
            return;

    const int w = (int) plot.getWidth();
    // Filters in series multiply their gains, so their dB values add: +6 and -3 in one column make
    // +3.
    std::vector<float> sums ((size_t) w, 0.0f);
    for (int i = 0; i < w; ++i)
        for (auto& m : d.bandMagnitudes)
            if (i < (int) m.size())
                sums[(size_t) i] += m[(size_t) i];

    if (dbRangeType == DB_RANGE_FITTED)
    {
        // Starting from 0 keeps the 0 dB line in range. Sums from -3.4 to 7.2 give an axis that
        // starts at -4 with a height of 8 + 4 = 12.
        float mx = 0, mn = 0;
        for (auto v : sums)
        {
            mx = juce::jmax (mx, v);
            mn = juce::jmin (mn, v);
        }
        d.maxDB = mx;
        d.minDB = mn;
        d.valueRange = { 20.0f, std::floor (mn), 21980.0f, std::ceil (mx) + std::abs (std::floor (mn)) };
    }

    d.curvePointCount = 2 * w;
    const float bottom = plot.getBottom();
    // Pixels per dB: 240 pixels over 120 dB give 2, so 0 dB on an axis from -60 sits 120 pixels
    // above the bottom.
    const float scale = d.valueRange.getHeight() != 0 ? plot.getHeight() / d.valueRange.getHeight() : 0.0f;
    for (int i = 0; i < w; ++i)
    {
        const float x = plot.getX() + (float) i;
        d.sumCurvePoints.push_back (x);
        d.sumCurvePoints.push_back (bottom - (juce::jlimit (d.minDB, d.maxDB, sums[(size_t) i]) - d.valueRange.getY()) * scale);
        for (size_t b = 0; b < 3; ++b)
        {
            const auto& m = d.bandMagnitudes[b];
            const float v = i < (int) m.size() ? m[(size_t) i] : 0.0f;
            d.bandCurvePoints[b].push_back (x);
            d.bandCurvePoints[b].push_back (bottom - (v - d.valueRange.getY()) * scale);
        }
    }
}

void KivEQSpectrumAnalyzer::paint (juce::Graphics& g)
{
    auto& d = frequencyDrawer;
    g.fillAll (visibleBackground ? backgroundColour : juce::Colours::transparentBlack);
    if (visibleBorder)
    {
        g.setColour (borderColour);
        g.drawRect (getLocalBounds(), 1);
    }

    const auto plotArea = getPlotArea();
    const auto plot = plotArea.toFloat();
    // Has to run before the grid is drawn, since fitted mode changes valueRange here and the
    // labels must match the curves.
    rebuildCurves (plot);

    if (visibleDarwAreaBackground)
    {
        g.setColour (drawAreaBackgroundColour);
        g.fillRect (plotArea);
    }
    const auto font = juce::Font (d.typeface).withHeight (juce::jlimit (0.1f, 10000.0f, d.grid.fontHeight));
    d.grid.draw (g, plotArea, d.valueRange, font, { dbTextColour, hzTextColour, gridLineColour, visibleDBAndHz, visibleLine });

    // Past this test each point list holds at least ten columns, so reading its first pair is
    // valid.
    if (plot.getWidth() < 10 || plot.getHeight() < 10 || d.curvePointCount < 4)
        return;

    const juce::PathStrokeType bandStroke (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (size_t b = 0; b < 3; ++b)
    {
        const auto& pts = d.bandCurvePoints[b];
        juce::Path path;
        path.startNewSubPath (pts[0], pts[1]);
        for (size_t i = 2; i + 2 < pts.size(); i += 2)
            path.lineTo (pts[i], pts[i + 1]);
        g.setColour (juce::Colour (bandColours[b]));
        g.strokePath (path, bandStroke);
    }

    juce::Path sum;
    sum.startNewSubPath (d.sumCurvePoints[0], d.sumCurvePoints[1]);
    for (size_t i = 2; i + 1 < d.sumCurvePoints.size(); i += 2)
        sum.lineTo (d.sumCurvePoints[i], d.sumCurvePoints[i + 1]);
    g.setColour (juce::Colour (0xffd9d726));
    g.strokePath (sum, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
