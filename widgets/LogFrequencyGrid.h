#pragma once

#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

/** Text of a frequency label: "999", "1 K", "20 K", "1 M" (values below 1000 as they are). */
juce::String get1000String (int value);

/** The labelled dB and log-frequency grid shared by the EQ curve view and the IR response
    view. Message thread only (drawing). */
struct LogFrequencyGrid
{
    float labelHeight = 14.0f;
    float dbLabelWidth = 20.0f;
    float margin = 5.0f;
    float fontHeight = 12.0f;
    float dbGridPixels = 20.0f;

    struct Label
    {
        float frequency, x, width;
        bool operator== (const Label& o) const { return frequency == o.frequency && x == o.x && width == o.width; }
    };

    /** Label metrics and plot area of a W x H view whose labels are measured in `font`
        (at fontHeight). Returns the plot rectangle. */
    juce::Rectangle<int> layout (const juce::Font& font, int width, int height);

    /** dB covered per grid step: the first of 5, 10, 20, 50 ... greater than the dB that
        dbGridPixels cover, else that amount itself. */
    static float dbStep (float dbSpan, float plotHeight, float gridPixels);

    /** Frequency label candidates and grid-line x positions, before thinning. */
    static void frequencyLines (juce::Rectangle<float> plot, juce::Rectangle<float> valueRange, const juce::Font& font,
                                std::vector<Label>& labels, std::vector<Label>& decades);
    /** Removes labels that overlap a decade label, then any that overlaps its left neighbour. */
    static void thinLabels (std::vector<Label>& labels, const std::vector<Label>& decades, float margin);

    struct Style
    {
        juce::Colour dbText, hzText, grid;
        bool showLabels = true;
        bool showGrid = true;
    };

    /** Draws the grid lines and labels over `plot` for the value range
        (x: lowest Hz, width: Hz span, y: lowest dB, height: dB span). */
    void draw (juce::Graphics& g, juce::Rectangle<int> plot, juce::Rectangle<float> valueRange,
               const juce::Font& font, const Style& style) const;
};
