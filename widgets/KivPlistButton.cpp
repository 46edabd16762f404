/*
 * Steps through a list of pictures: a click advances the index, shows that picture in the child
 * view and then calls the listeners.
 */
#include "widgets/KivPlistButton.h"

KivPlistButton::KivPlistButton()
{
    view.setBounds (0, 0, 50, 50);
    addAndMakeVisible (view);
    view.setInterceptsMouseClicks (false, false);
    setSize (50, 50);
}

KivPlistButton::~KivPlistButton() = default;

void KivPlistButton::setPlistImage (juce::Image first, juce::Image second, juce::Image third)
{
    images = { first, second, third };
}

void KivPlistButton::show (int i)
{
    const auto picture = images[i];
    if (view.getImage() != picture)
        view.setImage (picture);
}

void KivPlistButton::setIndex (short newIndex)
{
    if (! juce::isPositiveAndBelow ((int) newIndex, images.size()))
        return;
    index = newIndex;
    show (index);
}

void KivPlistButton::mouseUp (const juce::MouseEvent&)
{
    // A control that looks disabled changes nothing.
    if (images.isEmpty() || ! isEnabled())
        return;
    // With three pictures the index runs 0, 1, 2, 0. It is stored before the call, so a listener
    // reads the new one.
    index = (short) ((index + 1) % images.size());
    show (index);
    listeners.call (this, [this] (Listener& l) { l.kivPlistButtonValueChanged (this); });
}
