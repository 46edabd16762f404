#pragma once

#include "widgets/FilmstripDrag.h"
#include "widgets/KivListenerList.h"

/** A knob drawn from a 50-frame filmstrip (10 columns by 5 rows), 50 x 75.
    Message thread only. */
class KivSideKnob : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void kivSideKnobValueChanged (KivSideKnob* knob) = 0;
        virtual void kivSideKnobMouseEnter (KivSideKnob*) {}
    };

    KivSideKnob();
    ~KivSideKnob() override;

    /** Stores the value unchanged (not limited) and repaints. */
    void setMidiValue (int newValue, bool notify);
    int getMidiValue() const noexcept { return value; }
    void setKnobImage (const juce::Image& filmstrip);
    /** The value a double-click restores, limited to the drag range (0..100). */
    void setDefaultValue (double newDefault);
    double getDefaultValue() const noexcept { return defaultValue; }
    void addListener (Listener* listener) { listeners.add (listener); }

    /** Frame 0..49 shown for the current value. */
    int getCurrentFrame() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    int value = 0;
    double defaultValue = 0.0;
    juce::NormalisableRange<double> frameRange { 0.0, 50.0, 1.0 };
    FilmstripDrag dragState;
    juce::Image knobImage;
    KivListenerList<Listener> listeners;
};
