/*
 * Shows one of two pictures according to the toggle state, or leaves the drawing to the
 * look-and-feel, and tells its own listeners when the mouse enters. The base class does the
 * flipping.
 */
#include "widgets/KivToggle.h"

KivToggle::KivToggle (const juce::String& name) : juce::ToggleButton (name) {}

KivToggle::~KivToggle() = default;

void KivToggle::setImages (const juce::Image& off, const juce::Image& on)
{
    offImage = off;
    onImage = on;
    // The size follows the state at this call; a later flip does not resize, and paintButton
    // stretches the other picture into the same bounds.
    const auto& current = getToggleState() ? onImage : offImage;
    imageArea.setSize (current.isValid() ? current.getWidth() : 0, current.isValid() ? current.getHeight() : 0);
    setSize (imageArea.getWidth(), imageArea.getHeight());
    repaint();
}

void KivToggle::mouseEnter (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter (e);
    kivListeners.call (this, [this] (KivListener& l) { l.kivToggleMouseEnter (this); });
}

void KivToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (drawType == DRAW_TYPE_LOOK_AND_FEEL)
    {
        getLookAndFeel().drawToggleButton (g, *this, highlighted, down);
        return;
    }
    if (drawType != DRAW_TYPE_IMAGE)
        return;

    const auto& picture = getToggleState() ? onImage : offImage;
    if (! picture.isValid())
        return;
    imageArea = getLocalBounds();
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    g.drawImage (picture, imageArea.toFloat(), juce::RectanglePlacement::stretchToFit);
}
