/*
 * Shows a value bubble until its countdown ends or its control leaves the screen. The bubble
 * listens to the control and its holders: hiding or reparenting one rechecks visibility, while
 * deleting one ends the bubble at once. Each of these ends goes through leave(). Construction
 * starts no countdown; restartCountdown() does.
 */
#include "KivTipsComponent.h"
#include "CommonCode.h"
#include "LanguageManager.h"

KivTipsComponent::KivTipsComponent (juce::Component* targetComponent, int placement)
    : target (targetComponent)
{
    setAllowedPlacement (placement);
    setAlwaysOnTop (true);
    watchTarget();

    // Picked once here, so a later language change does not reach this bubble's font.
    auto type = Singleton<LanguageManager>::GetInstancePtr()->getType();
    auto& fonts = services::sharedFonts();
    font = (type == 9 ? fonts.plainSYThai
            : type == 7 ? fonts.plainSYKorean
            : type == 1 ? fonts.plain
            : fonts.plainSY.withStyle (juce::Font::plain)).withHeight (16.0f);
}

KivTipsComponent::~KivTipsComponent()
{
    stopWatching();
}

bool KivTipsComponent::targetShowing() const
{
    // Visible up to the component the bubble stands in (the target's window).
    auto* holder = getParentComponent();
    // The holder's own visibility is not tested. Without a parent the whole chain must be visible;
    // a target outside the holder gives false.
    for (auto* c = target.getComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (c == holder)
            return true;
        if (! c->isVisible())
            return false;
    }
    return holder == nullptr && target != nullptr;
}

void KivTipsComponent::watchTarget()
{
    // Without this, deleting a former holder would still end the bubble.
    stopWatching();
    for (auto* c = target.getComponent(); c != nullptr; c = c->getParentComponent())
    {
        c->addComponentListener (this);
        watched.add (c);
    }
}

void KivTipsComponent::stopWatching()
{
    for (auto& c : watched)
        if (c != nullptr)
            c->removeComponentListener (this);
    watched.clear();
}

void KivTipsComponent::componentVisibilityChanged (juce::Component&)
{
    leaveUnlessShowing();
}

void KivTipsComponent::componentParentHierarchyChanged (juce::Component&)
{
    // The target (or what holds it) moved to another parent: listen to its new holders.
    watchTarget();
    leaveUnlessShowing();
}

void KivTipsComponent::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    watched.removeFirstMatchingValue (&c);
    leave();
}

void KivTipsComponent::leaveUnlessShowing()
{
    if (! targetShowing())
        leave();
}

void KivTipsComponent::leave()
{
    stopTimer();
    setVisible (false);
    // Avoids creating CommonCode during teardown. The call stays last because the owner may delete
    // this bubble in it.
    if (auto* services = Singleton<CommonCode>::getInstanceWithoutCreating())
        services->removeTips (this);
}

void KivTipsComponent::getContentSize (int& width, int& height)
{
    // At font height 16 the box is 25 high; the 18 leaves 9 either side of the centred text.
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void KivTipsComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (findColour (textColourId));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1, 0.5f);
}

void KivTipsComponent::timerCallback()
{
    leave();
}
