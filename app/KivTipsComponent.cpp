#include "KivTipsComponent.h"
#include "CommonCode.h"
#include "LanguageManager.h"

namespace
{
constexpr int deviceOstra = 1, deviceElvar = 3, deviceCindra = 5, deviceBorelPlus = 6, deviceOstraPlus = 7;
constexpr int equaliserModule = 4;
}

namespace ValueTips
{
juce::String gainText (int value, float low, float high, float span)
{
    auto fraction = juce::jlimit (0.0f, 1.0f, (float) value / span);
    auto gain = low + (high - low) * fraction;
    return juce::String::formatted ("%.2fdB", (double) gain);
}

juce::String controlTipText (int deviceId, unsigned char cc, const ControlTipState& s)
{
    auto decimal = juce::String (s.value);
    auto plusMinus15 = [&] { return gainText (s.value, -15.0f, 15.0f, 100.0f); };
    auto plusMinus12 = [&] { return gainText (s.value, -12.0f, 12.0f, 100.0f); };

    switch (deviceId)
    {
        case deviceOstra:
        case deviceOstraPlus:
            if (s.selectedModule != equaliserModule)
                return decimal;
            if (s.equaliserModel == 1)
                return plusMinus15();
            if (s.equaliserModel == 2)
            {
                // Model 2's first parameter is a low-cut switch of three frequencies.
                if ((int) cc == s.ccTable32)
                {
                    static const char* const frequencies[] = { "50", "80", "160" };
                    return s.value >= 0 && s.value <= 2 ? juce::String (frequencies[s.value]) : decimal;
                }
                return plusMinus15();
            }
            if (s.equaliserModel == 3)
                return plusMinus12();
            return decimal;

        case deviceCindra:
            if (s.selectedModule != equaliserModule)
                return decimal;
            return s.equaliserModel == 1 ? plusMinus15() : s.equaliserModel == 2 ? plusMinus12() : decimal;

        case deviceElvar:
        case deviceBorelPlus:
            if ((int) cc < s.ccTable32 || (int) cc > s.ccTable43)
                return decimal;
            return s.equaliserModel == 1 ? plusMinus15() : s.equaliserModel == 2 ? plusMinus12() : decimal;

        default:
            return {};
    }
}

juce::String borelTipText (const BorelTipState& s)
{
    if (s.selectedBlock == equaliserModule && s.presetByte4 == 1)
        return gainText (s.value, -15.0f, 15.0f, 99.0f);
    return juce::String (s.value);
}
} // namespace ValueTips

KivTipsComponent::KivTipsComponent (juce::Component* targetComponent, int placement)
    : target (targetComponent)
{
    setAllowedPlacement (placement);
    setAlwaysOnTop (true);
    watchTarget();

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
    if (auto* services = Singleton<CommonCode>::getInstanceWithoutCreating())
        services->removeTips (this);
}

void KivTipsComponent::getContentSize (int& width, int& height)
{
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
