#pragma once

#include "EditingPanelTraits.h"
#include "device/SideListSource.h"
#include "widgets/KivImageButton.h"
#include "link/KivMessageManagerListener.h"
#include "widgets/CustomLookAndFeel.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** One row of the side preset list: the slot's bank label and name. It ignores the mouse (the
    row root hit-tests its rows). Message thread only. */
class KivSidePanelCellShared : public juce::Component
{
public:
    explicit KivSidePanelCellShared (device::SideListSource& source);

    void paint (juce::Graphics&) override;
    void resized() override;

    void select();
    void unselect();
    /** Shows slot's bank label ("1A") and remembers the slot. */
    void updateID (int16_t slot);
    void updateName (int16_t slot);

    device::SideListSource& source;
    bool dragCopy = false;
    bool selected = false;
    int16_t presetIndex = 0;
    juce::Label indexLabel { "id", juce::translate ("1") };
    juce::Label nameLabel { "name", juce::translate ("Empty") };
};

class KivSidePanelShared;

/** The scrolled content of the side list: the rows, the mouse handling (a press recalls a
    preset, a drag onto another row swaps the two presets on the device and in the mirror) and
    the two scroll timers that move the list while the floating row is held past its top or
    bottom. Message thread only. */
class CellRootShared : public juce::Component,
                       public juce::MultiTimer,
                       public juce::KivMessageManagerListener
{
public:
    CellRootShared (device::SideListSource& source, juce::Viewport& viewport, KivSidePanelShared& sidePanel);
    ~CellRootShared() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerID) override;
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;

    device::SideListSource& source;
    int scrollInterval = 50;
    juce::Viewport* viewport;
    int lastPointerY = 0;
    int rowHeight = 28;
    int dropIndex = 0;
    KivSidePanelShared* sidePanel;
    std::unique_ptr<KivSidePanelCellShared> dragRow;
    KivSidePanelCellShared* pressedRow = nullptr;
    juce::OwnedArray<KivSidePanelCellShared> rows;

private:
    int screenY (const juce::MouseEvent& e) const;
    int indexForTop (int top) const;
    void placeDragRow (int top);
    /** Relabels every row for the slots from `base` on, in the colour of `bank` (1 user). */
    void relabel (int base, int bank);
    /** Whether a row is held and dragged (pressed on the user tab and not yet released). */
    bool dragging() const;
    /** Ends the drag without a swap: the floating row goes, the pressed row is let go. */
    void endDrag();

    /** A row pressed on the user tab is held until the release or endDrag. */
    bool rowHeld = false;
    /** The current slot when the held row was pressed. */
    int currentAtPress = -1;
};

/** The side preset list (246 x 735), left of the editing panel: one row per listed preset slot
    in a scrolling viewport, and on models with a factory bank the USER and FACTORY tabs above it.
    One implementation for every model, over the model's SideListSource; the per-model classes
    are thin editions. Message thread only. */
class KivSidePanelShared : public juce::Component,
                           public juce::KivMessageManagerListener,
                           public juce::Button::Listener
{
public:
    explicit KivSidePanelShared (const EditingPanelTraits& traits);
    /** Over `source`, which outlives the panel (a device's side list). */
    explicit KivSidePanelShared (device::SideListSource& source);
    ~KivSidePanelShared() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;
    void buttonClicked (juce::Button*) override;
    /** 1 the user presets, 2 the factory presets: the tabs' pictures follow; nothing is posted. */
    void setButtonType (int type);

    device::SideListSource* const source;
    /** Which presets the rows show: 1 user, 2 factory. */
    int presetType = 1;
    CellRootShared* cellRoot = nullptr;
    CustomLookAndFeel lookAndFeel;
    juce::ImageComponent scrollTrack;
    juce::Viewport viewport;
    /** Null on models without a factory bank. */
    std::unique_ptr<KivImageButton> userTab, factoryTab;
};
