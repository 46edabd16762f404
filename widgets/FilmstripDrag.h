#pragma once

#include <cmath>
#include <juce_gui_basics/juce_gui_basics.h>

/** Press, drag and wheel behaviour shared by the side knob and the wah pedal: a straight drag
    of 0.005 of the range per pixel right or up, no snapping, values truncated to integers. */
struct FilmstripDrag
{
    juce::NormalisableRange<double> range { 0.0, 100.0, 1.0 };
    double valueOnMouseDown = 0.0;
    double valueWhenLastDragged = 0.0;
    juce::Point<float> mouseDownPosition;
    bool skipNextDrag = false;

    void press (juce::Point<float> position, int value)
    {
        mouseDownPosition = position;
        valueOnMouseDown = valueWhenLastDragged = value;
        skipNextDrag = true;
    }

    /** The new value of a drag step, or false for the first step after a press (ignored). */
    bool drag (juce::Point<float> position, int& newValue)
    {
        if (skipNextDrag)
        {
            skipNextDrag = false;
            return false;
        }
        const float travel = (position.x - mouseDownPosition.x) + (mouseDownPosition.y - position.y);
        const double p = juce::jlimit (0.0, 1.0, range.convertTo0to1 (valueOnMouseDown) + 0.005 * travel);
        valueWhenLastDragged = range.start + p * (range.end - range.start);
        newValue = (int) valueWhenLastDragged;
        return true;
    }

    /** The value after one wheel event: at least one whole step per event, limited to the range. */
    int wheel (int value, float deltaY) const
    {
        const float step = deltaY > 0 ? std::ceil (deltaY) : std::floor (deltaY);
        float v = (float) value + step;
        v = juce::jmin (v, (float) range.end);
        v = juce::jmax (v, (float) range.start);
        return (int) v;
    }

    /** Frame index for a value: its proportion of the range scaled into frameRange, truncated. */
    static int frameFor (const juce::NormalisableRange<double>& valueRange,
                         const juce::NormalisableRange<double>& frameRange, double value)
    {
        const double p = valueRange.convertTo0to1 (value);
        return (int) (frameRange.start + p * (frameRange.end - frameRange.start));
    }
};
