/*
 * Shows one picture out of a series for a MIDI value and lets a drag or the wheel change that
 * value. Loading fills the frame list and the range onto which getCurrentFrame maps the value.
 * Mouse input goes through dragState to setMidiValue, which stores the value, swaps the picture
 * and can tell the listeners. Loading leaves the shown picture alone, so setMidiValue has to
 * follow it.
 */
#include "widgets/KivWahComponent.h"
#include "widgets/WidgetServices.h"

KivWahComponent::KivWahComponent()
{
    backgroundView.setBounds (0, 0, 51, 61);
    frameView.setBounds (5, 15, 42, 32);
    for (auto* child : { &backgroundView, &frameView })
    {
        addAndMakeVisible (child);
        // Clicks pass through the pictures to this component, whose own handlers do the dragging.
        child->setInterceptsMouseClicks (false, false);
    }
    setSize (51, 61);
}

KivWahComponent::~KivWahComponent() = default;

void KivWahComponent::loadWahImage (double frameCount, const juce::String& namePattern)
{
    frameRange = juce::NormalisableRange<double> (frameRange.start, frameCount - 1.0, 1.0);
    const int count = (int) frameCount;
    for (int i = 0; i < count; ++i)
    {
        const auto picture = widgetServices::image (juce::String::formatted (namePattern, i));
        frames.add (picture);
        // Each pass overwrites the size, so the last picture decides it; an invalid one gives 0 x
        // 0.
        setSize (picture.isValid() ? picture.getWidth() / 2 : 0, picture.isValid() ? picture.getHeight() / 2 : 0);
    }
}

int KivWahComponent::getCurrentFrame() const
{
    return FilmstripDrag::frameFor (dragState.range, frameRange, value);
}

void KivWahComponent::setMidiValue (int newValue, bool notify)
{
    value = newValue;
    const int n = getCurrentFrame();
    const auto picture = juce::isPositiveAndBelow (n, frames.size()) ? frames[n] : juce::Image();
    if (picture.isValid())
    {
        if (frameView.getImage() != picture)
            frameView.setImage (picture);
        frameView.setSize (picture.getWidth() / 2, picture.getHeight() / 2);
    }
    else
    {
        if (frameView.getImage().isValid())
            frameView.setImage ({});
        frameView.setSize (0, 0);
    }
    // The value is already stored, so a listener that calls getMidiValue reads the new one. An
    // unchanged value is notified too.
    if (notify)
        listeners.call (this, [this] (Listener& l) { l.kivWahValueChanged (this); });
}

void KivWahComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        dragState.press (e.position, value);
}

void KivWahComponent::mouseDrag (const juce::MouseEvent& e)
{
    int newValue = 0;
    if (isEnabled() && dragState.drag (e.position, newValue))
        setMidiValue (newValue, true);
}

void KivWahComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (isEnabled())
        setMidiValue (dragState.wheel (value, wheel.deltaY), true);
}
