#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

class CommonCode;

/** What a control-change value tip reads from the connected model's data mirror. */
struct ControlTipState
{
    int value = 0;            // the stored value of the control change, 0..255
    int selectedModule = 0;   // byte 1 of the device state block (4 = equaliser)
    int equaliserModel = 0;   // block byte of the equaliser block with bit 0x40 cleared
    int ccTable32 = -1;       // CC table entry 32: the equaliser's first parameter
    int ccTable43 = -1;       // CC table entry 43: the equaliser's last parameter
};

/** What Borel's value tip reads from its data mirror. */
struct BorelTipState
{
    int value = 0;            // the stored value of the control change
    int selectedBlock = 0;    // byte 3 of the state block (4 = equaliser)
    int presetByte4 = 0;      // byte 4 of the current preset record
};

/** Reads the data mirror of the connected model for the value tips; nothing when the program
    holds no mirror of that model (no tip is shown then). Message thread. */
class ControlValueSource
{
public:
    virtual ~ControlValueSource() = default;
    virtual std::optional<ControlTipState> readControlTip (unsigned char cc) = 0;
    virtual std::optional<BorelTipState> readBorelTip (unsigned char cc) = 0;
};

namespace ValueTips
{
    /** The tip text of a control change on models Ostra, OstraPlus, Cindra, Elvar and BorelPlus
        (by DEVICE_ID_*): the value in decimal, or a gain in dB for equaliser parameters, or
        Ostra's low-cut frequencies. Empty for any other device id. */
    juce::String controlTipText (int deviceId, unsigned char cc, const ControlTipState& state);

    /** Borel's tip text: the value, or the equaliser gain mapped from 0..99 to -15..15 dB. */
    juce::String borelTipText (const BorelTipState& state);

    /** "%.2fdB" of low + (high - low) * clamp (value / span, 0, 1), in single precision. */
    juce::String gainText (int value, float low, float high, float span);
}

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
