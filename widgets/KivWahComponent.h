#pragma once

#include "widgets/FilmstripDrag.h"
#include "widgets/KivListenerList.h"

/** A pedal picture whose frames are separate pictures named by a pattern ("Wah_%02d_png").
    Message thread only. */
class KivWahComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void kivWahValueChanged (KivWahComponent* wah) = 0;
    };

    KivWahComponent();
    ~KivWahComponent() override;

    /** Appends frameCount pictures named by the pattern with 0..frameCount-1; the pedal takes
        half the last picture's size. The frame range ends at frameCount - 1. */
    void loadWahImage (double frameCount, const juce::String& namePattern);
    void setMidiValue (int newValue, bool notify);
    int getMidiValue() const noexcept { return value; }
    void addListener (Listener* listener) { listeners.add (listener); }

    /** Frame index for the current value (may lie outside the loaded frames). */
    int getCurrentFrame() const;
    const juce::ImageComponent& getFrameView() const noexcept { return frameView; }
    int getNumFrames() const noexcept { return frames.size(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    int value = 0;
    juce::Array<juce::Image> frames;
    juce::NormalisableRange<double> frameRange { 0.0, 29.0, 1.0 };
    FilmstripDrag dragState;
    KivListenerList<Listener> listeners;
    juce::ImageComponent backgroundView, frameView;
};
