#pragma once

#include "panels/common/PanelEdition.h"
#include "app/ShellPanels.h"
#include "panels/settings/OstraSettingsRow.h"
#include "SettingsLogic.h"

#include <memory>

class KivPedalSettingPanelOstraFamily;

/** The pedal target menu: a small white card below a clicked pedal cell listing the values
    the assignment can take; values in use are greyed. A choice writes the current scene's
    pedal bytes, sends them, copies them into all scenes and posts NOTIFY_PEDAL_SETTINGS; any
    other release closes the menu. Covers its panel; closes by asking the panel to drop it.
    Message thread only. */
class KivPedalPopupMenuOstraFamily : public juce::Component
{
public:
    explicit KivPedalPopupMenuOstraFamily (KivPedalSettingPanelOstraFamily& owner);

    /** Fills the menu for `type` with its card's top-left corner at (x, y); false (and the
        menu asks to be dropped) when the type has nothing to offer. */
    bool updateItemCell (int type, int x, int y);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int cellMargin = 9, cellWidth = 86, cellHeight = 15, cellCount = 15;
    juce::OwnedArray<juce::Label> cells;
    juce::Component item;
    int menuType = -1;

private:
    bool isDisabled (const juce::Label* cell) const;
    KivPedalSettingPanelOstraFamily& ownerPanel;
    juce::Label* pressedCell = nullptr;
};

/** The pedal range editor: the minimum and maximum (0..100) of one pedal on two tracks. A drag
    writes only the value of the handle that moved; the scene's pedal settings are sent and
    copied into all scenes at most once per 100 ms while dragging, and once more on release.
    Message thread only. */
class KivPedalSetValuePanelOstraFamily : public juce::Component,
                                      private juce::KivMessageManagerListener,
                                      private juce::Timer
{
public:
    KivPedalSetValuePanelOstraFamily (KivPedalSettingPanelOstraFamily& owner, bool firstPedal);
    ~KivPedalSetValuePanelOstraFamily() override;

    void updateMinValue (int value);
    void updateMaxValue (int value);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const bool isFirstPedal;
    juce::ImageComponent rangeCard, minHandle, maxHandle;
    /** True while a moved value waits for the 100-ms send. */
    bool hasPendingSend() const noexcept { return pendingSend; }
    /** Sends a moved value now (the timer's step; also before the editor goes). */
    void flush();

private:
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;
    void timerCallback() override;

    KivPedalSettingPanelOstraFamily& ownerPanel;
    juce::Image handleImage, handleHoverImage, handlePressedImage;
    juce::ImageComponent* draggedHandle = nullptr;
    bool pendingSend = false;
};

/** The pedal settings panel of an Ostra-family model: the expression pedals' and external
    switch's assignments of the current scene as a grid of cells; a click on a cell opens the
    target menu, a right click on a pedal's parameter cell its range editor. Fills itself from
    the mirror and asks the device for its pedal settings when it opens. Every device value is
    checked against the tables; one outside them shows "----". Message thread only. */
class KivPedalSettingPanelOstraFamily : public shell::KivOverlayPanel
{
public:
    explicit KivPedalSettingPanelOstraFamily (const OstraSettingsRow& modelTraits);
    ~KivPedalSettingPanelOstraFamily() override;

    const OstraSettingsRow& traits;
    const settingslogic::PedalNames names;

    /** The current scene, and a write of its pedal bytes (122..130) that sends them, copies
        them into all scenes and, with `announce`, posts NOTIFY_PEDAL_SETTINGS. */
    std::vector<uint8_t> scene() const;
    void writePedalBytes (const std::vector<uint8_t>& newScene, bool announce);

    /** Drops the open menu or range editor (deleted on the next turn of the message loop). */
    void dropMenu();
    void dropValuePanel();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;

    /** The cells in click order: pedal 1 module, pedal 1 parameter, pedal 2 module, pedal 2
        parameter, tip, ring, [mode, mode option]; and the two model cells. */
    juce::Array<juce::Label*> clickCells;
    std::unique_ptr<juce::Label> model1Cell, model2Cell;
    juce::ImageComponent pedalStatePicture, devicePicture;
    std::unique_ptr<KivPedalPopupMenuOstraFamily> pedalMenu;
    std::unique_ptr<KivPedalSetValuePanelOstraFamily> valuePanel;

    /** The menu type of a click cell (its index in clickCells). */
    static constexpr int menuTypeOf (int cellIndex) { return cellIndex == 1 ? 2 : cellIndex == 2 ? 1 : cellIndex; }

private:
    void overlayNotification (int id, void* data, int size) override;
    void refresh();
    static void retire (std::unique_ptr<juce::Component> c);

    juce::OwnedArray<juce::Component> owned;
    juce::Label* pressedCell = nullptr;
};

using KivPedalSettingPanelOstra = PanelEdition<KivPedalSettingPanelOstraFamily, ostraSettingsRows::ostra>;
using KivPedalSettingPanelOstraPlus = PanelEdition<KivPedalSettingPanelOstraFamily, ostraSettingsRows::ostraPlus>;
