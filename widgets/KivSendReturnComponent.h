#pragma once

#include <memory>
#include <vector>
#include "widgets/KivToggle.h"
#include "widgets/ThumbTrack.h"
#include "widgets/WidgetServices.h"

/** The send/return editor: two vertical faders (send, return; +15 dB at the top, -15 dB at the
    bottom) over a panel picture, and on the Ostra models a serial/branch lever switch. Each
    drag step stores the level (0..100) in the data mirror under the CC-table entry the model's
    row names for it and queues it; the switch sends the routing entry. The panel row chooses
    the layout (with or without the switch), names the model whose data mirror it writes and
    gives the entries. Message thread only. */
class KivSendReturnComponent : public juce::Component,
                               public juce::Button::Listener
{
public:
    enum Handle { SEND = 0, RETURN = 1 };

    struct Layout
    {
        int deviceId;        // the model whose data mirror it writes; -1: none (it only shows)
        int width;
        int sendX, returnX;
        int sendLabelX, returnLabelX;
        bool hasRoutingSwitch;
        const char* panel;
    };

    /** The CC-table entries it writes, as the model's row names them; -1: none. */
    struct Entries
    {
        int send = -1, ret = -1, routing = -1;
    };

    explicit KivSendReturnComponent (const Layout& layout);
    /** Until given its entries the editor only shows. */
    void setEntries (Entries e) { entries = e; }
    /** The two faders alone. */
    static Layout plainLayout (int deviceId);
    /** A wider panel with the serial/branch switch. */
    static Layout switchLayout (int deviceId);
    ~KivSendReturnComponent() override;

    void updateSendValue (int level) { updateLevel (SEND, level); }
    void updateReturnValue (int level) { updateLevel (RETURN, level); }
    void changeCurrentSend() { applyHandle (SEND); }
    void changeCurrentReturn() { applyHandle (RETURN); }

    juce::ImageComponent& getHandle (int handle) { return *handles[(size_t) handle]; }
    /** The serial/branch switch, or null without one. */
    KivToggle* getRoutingSwitch() noexcept { return routingSwitch.get(); }

    /** Level 0..100 of a handle proportion (0 top .. 1 bottom), truncated. */
    static int levelForProportion (float p) { return (int) (100.0f - 100.0f * ThumbTrack::clamp01 (p)); }
    /** Tip text of a handle proportion ("15.00dB" at the top). */
    static juce::String tipText (float p);

    void buttonClicked (juce::Button*) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

private:
    WidgetDataMirror* mirror() const;
    void updateLevel (int handle, int level);
    void applyHandle (int handle);

    const Layout layout;
    Entries entries;
    const float defaultLevel = 50.0f;
    ThumbTrack track { false, 33.0f, 245.0f };
    juce::ImageComponent background;
    std::vector<std::unique_ptr<juce::ImageComponent>> handles;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::unique_ptr<KivToggle> routingSwitch;
};
