#pragma once

#include "SettingsLogic.h"

#include "app/ShellPanels.h"
#include "widgets/KivCustomMenu.h"
#include "widgets/KivToggle.h"

#include <array>
#include <memory>

/** One model's pedal panel as data: the card, the pictures and where the controls sit (an
    empty rectangle: the model has no such control). */
struct FootPedalEdition
{
    int deviceId;
    settingslogic::FootFunctions functions;
    juce::Rectangle<int> card;
    const char* devicePicture;
    juce::Rectangle<int> device, exp, ctrl1, ctrl2, fs, s3, wah;
    int fsToggleX;
    std::array<int, 3> fsToggleY;
    int wahToggleY;
    std::array<int, 4> wahToggleX;
    bool copiesIntoAllScenes;   ///< the EXP function bytes 124 and 125 go into every scene of the preset
};

namespace footPedalEditions
{
extern const FootPedalEdition cindra, borelPlus, elvar;
}

/** The pedal panel of Cindra, BorelPlus and Elvar: the function of the expression pedal
    (Cindra, BorelPlus) or of the two control footswitches (Elvar) of the current preset, each
    chosen from a menu; on BorelPlus also the footswitch mode and the S3 switch (system
    settings); the wah type of the expression pedal (BorelPlus, Elvar). Every choice is written
    into the data mirror and sent at once: the EXP function as the control change of CC-table
    entry 79, Elvar's footswitch functions as the pedal settings message, the footswitch mode
    and S3 as the system settings block, the wah type as the control change of entry 0.
    Fills itself from the mirror and follows NOTIFY_PEDAL_SETTINGS (BorelPlus also
    NOTIFY_SYSTEM_SETTINGS) and the device's changes of the wah type. A click outside the card
    closes it. Message thread only. */
class KivFootPedalPanel : public shell::KivOverlayPanel,
                          private juce::Button::Listener
{
public:
    explicit KivFootPedalPanel (const FootPedalEdition& edition);
    ~KivFootPedalPanel() override;

    /** Opens the function menu of footswitch `which` (0: Ctrl1 or the EXP function, 1: Ctrl2). */
    void openMenu (int which);
    /** A menu's result: stores, sends and announces the chosen function; 0 (dismissed) does nothing. */
    void chooseFunction (int which, int resultId);

    void mouseUp (const juce::MouseEvent&) override;
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;

    const FootPedalEdition& edition;
    juce::ImageComponent devicePicture, expPicture, fsPicture, wahPicture;
    std::array<std::unique_ptr<juce::Label>, 2> functionLabels;
    std::array<std::unique_ptr<KivToggle>, 3> footswitchModeToggles;
    std::unique_ptr<KivToggle> s3Toggle;
    std::array<std::unique_ptr<KivToggle>, 4> wahToggles;

private:
    void overlayNotification (int id, void* data, int size) override;
    void buttonClicked (juce::Button*) override;
    void refresh();
    void refreshWah();
    /** The scene byte of footswitch `which`'s function. */
    int functionByte (int which) const;
    int sceneByte (int index) const;
    int ccOfEntry (int entry) const;
    void sendController (int controller, int value);

    KivCustomMenu functionMenu;
};

class KivPedalSettingPanelCindra final : public KivFootPedalPanel
{
public:
    KivPedalSettingPanelCindra() : KivFootPedalPanel (footPedalEditions::cindra) {}
};

class KivPedalSettingPanelBorelPlus final : public KivFootPedalPanel
{
public:
    KivPedalSettingPanelBorelPlus() : KivFootPedalPanel (footPedalEditions::borelPlus) {}
};

class KivPedalSettingPanelElvar final : public KivFootPedalPanel
{
public:
    KivPedalSettingPanelElvar() : KivFootPedalPanel (footPedalEditions::elvar) {}
};
