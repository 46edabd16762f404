/*
 * Computes and draws a grid with evenly spaced dB lines and logarithmically spaced frequency
 * lines. layout has to run first, because draw places its text with the label sizes stored there
 * and expects the plot rectangle it returns. draw then takes the dB spacing from dbStep and the
 * frequency positions from frequencyLines, and thins only the texts with thinLabels. All lines
 * gather in one path, which is stroked last, over the labels.
 */
#include "widgets/LogFrequencyGrid.h"

#include <cmath>

juce::String get1000String (int value)
{
    if (value < 1000)
        return juce::String (value);

    static const char* const units[] = { "K", "M", "G", "T" };
    auto number = (unsigned int) value;
    int divisions = 0;
    unsigned int before = 0;
    // The test uses the value before the division, so 20000 stops at once as "20 K", while 1000000
    // goes round again, from 1000 K to "1 M". Remainders are dropped: 1500 gives "1 K". The limit
    // of four divisions keeps the index inside units.
    do
    {
        before = number;
        number /= 1000u;
        ++divisions;
    } while (before > 999999u && divisions < 4);
    return juce::String (number) + " " + units[divisions - 1];
}

juce::Rectangle<int> LogFrequencyGrid::layout (const juce::Font& font, int width, int height)
{
    labelHeight = fontHeight = (float) (height / 16);
    // A view less than 16 pixels high gives a fontHeight of 0, so the measuring font is held at
    // 0.1 or more.
    const auto measure = font.withHeight (juce::jlimit (0.1f, 10000.0f, fontHeight));
    dbLabelWidth = std::ceil (measure.getStringWidthFloat ("-88"));
    const int hz = (int) std::ceil (measure.getStringWidthFloat ("20 K"));
    // Leaves half a label above the plot for the text centred on the top line, half of "20 K" at
    // the right, and a full label below. With height 320 and margin 5, labels are 20 high and the
    // plot runs from 15 to 295, so the frequency text fills 300 to 320.
    return { (int) (margin + dbLabelWidth), (int) (0.5f * labelHeight + margin),
             (int) ((float) width - margin - dbLabelWidth - (float) (hz / 2)),
             (int) ((double) height - 1.5 * labelHeight - 2.0 * margin) };
}

float LogFrequencyGrid::dbStep (float dbSpan, float plotHeight, float gridPixels)
{
    // A span of 60 dB on 280 pixels with 20-pixel spacing covers about 4.3 dB, so the step is 5.
    // Exactly 5 would give 10, as the step must be greater.
    const float covered = dbSpan / plotHeight * gridPixels;
    for (float step : { 5.0f, 10.0f, 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f, 50000.0f })
        if (step > covered)
            return step;
    return covered;
}

void LogFrequencyGrid::frequencyLines (juce::Rectangle<float> plot, juce::Rectangle<float> range, const juce::Font& font,
                                       std::vector<Label>& labels, std::vector<Label>& decades)
{
    labels.clear();
    decades.clear();
    const float top = range.getX() + range.getWidth();
    if (top <= 10.0f)
        return;
    // The lowest frequency must be above zero, since its logarithm anchors the scale.
    const double lo = std::log ((double) range.getX());
    const double scale = plot.getWidth() / (std::log ((double) top) - lo);

    float step = 10.0f;
    for (float f = 10.0f; f < top; f += step)
    {
        const auto x = (float) ((std::log ((double) f) - lo) * scale + plot.getX());
        const auto text = f == 20.0f ? juce::String ("20 Hz") : get1000String ((int) f);
        const Label label { f, x, std::ceil (font.getStringWidthFloat (text)) };
        // One pixel of tolerance keeps a line that rounding puts just left of the plot's edge.
        if (x + 1.0f >= plot.getX())
            labels.push_back (label);
        if (f == 10.0f || f == 100.0f || f == 1000.0f || f == 10000.0f)
            decades.push_back (label);
        // The step grows on reaching the next decade: 10, 20 ... 90, 100, then 200, 300 and so on.
        // The frequencies stay whole numbers, so the exact float comparisons above hold.
        if (f >= step * 10.0f)
            step *= 10.0f;
    }
}

void LogFrequencyGrid::thinLabels (std::vector<Label>& labels, const std::vector<Label>& decades, float margin)
{
    // Labels are centred on x, so they collide when their centres are closer than half of both
    // widths plus the margin: widths 30 and 20 with margin 5 need 30 pixels.
    auto overlap = [margin] (const Label& a, const Label& b)
    { return margin * 2.0f + a.width + b.width > 2.0f * std::abs (a.x - b.x); };

    for (const auto& decade : decades)
        labels.erase (std::remove_if (labels.begin(), labels.end(),
                                      [&] (const Label& l) { return ! (l == decade) && overlap (l, decade); }),
                      labels.end());

    // After a removal current stays put, so the same label is tested against its new right
    // neighbour. Writing the test as current + 1 also copes with an empty list.
    for (size_t current = 0; current + 1 < labels.size();)
    {
        if (overlap (labels[current], labels[current + 1]))
            labels.erase (labels.begin() + (long) current + 1);
        else
            ++current;
    }
}

void LogFrequencyGrid::draw (juce::Graphics& g, juce::Rectangle<int> plotArea, juce::Rectangle<float> range,
                             const juce::Font& font, const Style& style) const
{
    const auto plot = plotArea.toFloat();
    const float x0 = plot.getX(), y0 = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    const float bottom = y0 + h;

    g.setFont (font);
    g.setColour (style.dbText);
    juce::Path grid;
    grid.addRectangle (plot);

    // Both heights are divisors below, so an empty range or plot gets no dB lines.
    if (range.getHeight() > 0.0f && h > 0.0f)
    {
        const float step = dbStep (range.getHeight(), h, dbGridPixels);
        const int top = (int) (range.getY() + range.getHeight());
        // t counts dB down from the top edge, and the cast keeps it whole so that it matches the
        // integer label.
        for (float t = 0.0f; t < range.getHeight(); t = (float) (int) (t + step))
        {
            const float y = y0 + t * h / range.getHeight();
            grid.startNewSubPath (x0, y);
            grid.lineTo (x0 + w, y);
            if (style.showLabels)
                g.drawFittedText ((int) t == 0 ? juce::String ("dB") : juce::String (top - (int) t),
                                  (int) (x0 - dbLabelWidth - margin), (int) (y - labelHeight / 2.0f),
                                  (int) dbLabelWidth, (int) labelHeight, juce::Justification::centredRight, 1, 1.0f);
            if (step < 1.0f)
                break;
        }
    }

    std::vector<Label> labels, decades;
    frequencyLines (plot, range, font, labels, decades);
    // Lines are added before thinning, so a frequency whose text is dropped still keeps its line.
    for (const auto& l : labels)
        {
        grid.startNewSubPath (l.x, y0);
        grid.lineTo (l.x, bottom);
    }
    thinLabels (labels, decades, margin);

    if (style.showLabels)
    {
        g.setColour (style.hzText);
        for (const auto& l : labels)
        {
            // Must produce the same text as frequencyLines, which measured l.width from it.
            const auto text = l.frequency == 20.0f ? juce::String ("20 Hz") : get1000String ((int) l.frequency);
            g.drawFittedText (text, juce::Rectangle<float> (l.x - l.width / 2.0f, bottom + margin, l.width, labelHeight).toNearestInt(),
                              juce::Justification::centred, 1, 1.0f);
        }
    }

    if (style.showGrid)
    {
        g.setColour (style.grid);
        g.strokePath (grid, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
