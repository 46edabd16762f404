/*
 * Ties a hint bubble to the button's mouse events.
 */
#include "widgets/KivImageButton.h"
#include "widgets/WidgetServices.h"

KivImageButton::KivImageButton (const juce::String& hintText) : tips (hintText) {}

KivImageButton::~KivImageButton() = default;

void KivImageButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseEnter (e);
    auto text = juce::translate (tips, tips);
    if (text.isEmpty())
        text = tips;
    widgetServices::showTips (this, text, 2);
}

void KivImageButton::clicked (const juce::ModifierKeys& modifiers)
{
    // This runs before the button tells its listeners, so the bubble is gone before their handlers
    // open anything.
    widgetServices::hideTipsOf (this);
    juce::ImageButton::clicked (modifiers);
}
