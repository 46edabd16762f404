#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/FilmstripDrag.h"
#include "widgets/KivImage.h"
#include "widgets/KivListenerList.h"

/** Knob-mode byte of the local user config. */
constexpr int KNOB_MODE_STRAIGHT = 0;
constexpr int KNOB_MODE_ROUND = 1;

/** The rotary control: a filmstrip frame (or a pointer picture over a body) that follows
    straight or rotary drags, the wheel and double clicks. A disabled knob changes nothing.
    Message thread only. */
class KivKnob : public juce::Component
{
public:
    static constexpr int KNOB_TYPE_POINTER = 1;
    static constexpr int KNOB_TYPE_FILMSTRIP = 2;
    static constexpr int filmstripFrames = 120;   // frame k shows the knob at 3k degrees

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void kivKnobValueChanged (KivKnob* knob) = 0;
        virtual void kivKnobMouseEnter (KivKnob*) {}
    };

    KivKnob();
    ~KivKnob() override;

    void setValue (float newValue, bool notify);
    float getValue() const noexcept { return value; }
    void addListener (Listener* listener) { listeners.add (listener); }

    void setKnobType (int type);
    int getKnobType() const noexcept { return knobType; }
    void setKnobMode (int mode) { knobMode = mode; }
    /** Angles in degrees clockwise from straight down, each limited to 0..360. */
    void setRotaryAngles (float startDegrees, float endDegrees);
    void setRange (double minimum, double maximum);
    const juce::NormalisableRange<double>& getRange() const noexcept { return dragState.range; }
    /** Stores the default limited to the range in force now. */
    void setDefaultValue (double newDefault);
    double getDefaultValue() const noexcept { return defaultValue; }
    void setKnobImage (const juce::Image& filmstrip);

    /** The filmstrip frame shown for the current value. */
    int getCurrentFrame() const;

    // Pure mappings, exposed for the panels and for tests.
    /** Snaps to whole steps from the start (halves up), then limits to the range. */
    static double snapToRange (const juce::NormalisableRange<double>& range, double v);
    /** Filmstrip frame for a proportion 0..1 between two angles in degrees (frame 120 wraps to 0). */
    static int frameForProportion (float startDegrees, float endDegrees, double proportion);
    /** Angle (radians clockwise from straight up) a rotary drag settles on. */
    static double rotaryDragAngle (double angle, double lastAngle, float startRadians, float endRadians,
                                   bool stopAtEnd, bool draggedSincePress);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showValue (double proportion);
    void rotaryDrag (const juce::MouseEvent&);

    float value = 0.0f;
    double lastAngle = 0.0;
    double defaultValue = 0.0;
    FilmstripDrag dragState;   ///< the range, the press, straight drags and the wheel
    int knobMode = KNOB_MODE_ROUND;
    int knobType = KNOB_TYPE_POINTER;
    float startAngleDegrees = 0.0f;
    float endAngleDegrees = 360.0f;
    float startAngleRadians = juce::MathConstants<float>::pi;
    float endAngleRadians = 3.0f * juce::MathConstants<float>::pi;
    bool stopAtEnd = true;
    std::unique_ptr<KivImage> bodyImage;
    std::unique_ptr<KivImage> pointerImage;
    juce::Image knobImage;
    short columns = 12;
    KivListenerList<Listener> listeners;
};
