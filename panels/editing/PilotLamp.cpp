/*
 * Swaps a picture between lit and dark by listening to a juce::Value that, after follow, shares
 * its source with the toggle button, so later changes arrive through valueChanged.
 */
#include "PilotLamp.h"
#include "widgets/KivToggle.h"

namespace editing
{
PilotLamp::PilotLamp (const juce::Image& litPicture, const juce::Image& darkPicture) : lit (litPicture), dark (darkPicture)
{
    state.addListener (this);
    show();
}

PilotLamp::~PilotLamp() { state.removeListener (this); }

void PilotLamp::follow (juce::Button& blockSwitch)
{
    state.referTo (blockSwitch.getToggleStateValue());
    show();
}

bool PilotLamp::isLit() const { return (bool) state.getValue(); }

void PilotLamp::valueChanged (juce::Value&) { show(); }

void PilotLamp::show() { setImage (isLit() ? lit : dark); }

void followBlockSwitch (const juce::OwnedArray<juce::Component>& controls)
{
    KivToggle* blockSwitch = nullptr;
    // The loop runs to the end, so with several switches among the controls the last one is
    // followed.
    for (auto* c : controls)
        if (auto* t = dynamic_cast<KivToggle*> (c); t != nullptr && t->getElementType() == ELEMENT_TYPE_SWITCH)
            blockSwitch = t;
    if (blockSwitch == nullptr)
        return;
    for (auto* c : controls)
        if (auto* lamp = dynamic_cast<PilotLamp*> (c))
            lamp->follow (*blockSwitch);
}
} // namespace editing
