#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CommonCode;

/** The value bubble: one line of text pointing at a control, removed 1000 ms after its last
    update, and at once when its control is deleted, hidden or taken out of the window, or a
    component holding it (its page, its panel) is hidden. Owned by CommonCode's tips field.
    Message thread only. */
class KivTipsComponent : public juce::BubbleComponent,
                         private juce::Timer,
                         private juce::ComponentListener
{
public:
    enum ColourIds
    {
        textColourId = 0x2000a01
    };

    KivTipsComponent (juce::Component* target, int placement);
    ~KivTipsComponent() override;

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;

    void setText (const juce::String& newText) { text = newText; }
    const juce::String& getText() const { return text; }
    juce::Component* getTarget() const { return target; }
    const juce::Font& getFont() const { return font; }

    /** Restarts the 1000 ms countdown to removal. */
    void restartCountdown() { startTimer (1000); }

    /** True while the control it points at is shown: it and every component holding it
        visible, up to the component the bubble stands in. */
    bool targetShowing() const;

private:
    void timerCallback() override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** Listens to the target and to every component that holds it now. */
    void watchTarget();
    void stopWatching();
    /** Asks the owner to remove this bubble once its target has gone from the screen. */
    void leaveUnlessShowing();
    void leave();

    juce::Component::SafePointer<juce::Component> target;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivTipsComponent)
};
