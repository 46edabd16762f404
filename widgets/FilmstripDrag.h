#pragma once

#include <cmath>
#include <juce_gui_basics/juce_gui_basics.h>

/** Press, straight-drag and wheel behaviour shared by the knobs and the wah pedal: a straight
    drag of 0.005 of the range per pixel right or up from the press, the first drag step after a
    press ignored, and at least one whole step per wheel event, each limited to the range. */
struct FilmstripDrag
{
    juce::NormalisableRange<double> range { 0.0, 100.0, 1.0 };
    double valueOnMouseDown = 0.0;
    juce::Point<float> mouseDownPosition;
    bool skipNextDrag = false;

    void press (juce::Point<float> position, double value)
    {
        mouseDownPosition = position;
        valueOnMouseDown = value;
        skipNextDrag = true;
    }

    /** True (once) for the first drag step after a press, which is ignored. */
    bool skipsStep()
    {
        const bool skip = skipNextDrag;
        skipNextDrag = false;
        return skip;
    }

    /** The value a straight drag to `position` reaches, not snapped. */
    double straightValue (juce::Point<float> position) const
    {
        const float travel = (position.x - mouseDownPosition.x) + (mouseDownPosition.y - position.y);
        const double p = juce::jlimit (0.0, 1.0, range.convertTo0to1 (valueOnMouseDown) + 0.005 * travel);
        return range.start + p * (range.end - range.start);
    }

    /** The new value of a drag step, truncated to an integer, or false for the first step after
        a press (ignored). */
    bool drag (juce::Point<float> position, int& newValue)
    {
        if (skipsStep())
            return false;
        newValue = (int) straightValue (position);
        return true;
    }

    /** The value after one wheel event: at least one whole step per event, limited to the range. */
    float wheelValue (float value, float deltaY) const
    {
        const float step = deltaY > 0 ? std::ceil (deltaY) : std::floor (deltaY);
        float v = value + step;
        v = juce::jmin (v, (float) range.end);
        v = juce::jmax (v, (float) range.start);
        return v;
    }

    /** wheelValue for an integer value, truncated. */
    int wheel (int value, float deltaY) const { return (int) wheelValue ((float) value, deltaY); }

    /** Frame index for a value: its proportion of the range scaled into frameRange, truncated. */
    static int frameFor (const juce::NormalisableRange<double>& valueRange,
                         const juce::NormalisableRange<double>& frameRange, double value)
    {
        const double p = valueRange.convertTo0to1 (value);
        return (int) (frameRange.start + p * (frameRange.end - frameRange.start));
    }
};
