#pragma once

#include "panels/common/PanelEdition.h"
#include "SettingsLogic.h"

#include "protocol/codec/RowField.h"

#include "app/ShellPanels.h"
#include "widgets/KivCustomMenu.h"
#include "widgets/KivToggle.h"

#include <array>
#include <memory>

/** A control's place in panel coordinates; a literal, so that a pedal row can be a constant. */
struct FootPedalBox
{
    int x = 0, y = 0, w = 0, h = 0;
    juce::Rectangle<int> rect() const { return { x, y, w, h }; }
};

/** One model's pedal panel as data: the card, the pictures, where the controls sit (an empty
    box: the model has no such control) and which bytes and CC-table entries they edit (-1: the
    model has none). Every field is a RowField: each row names every field, and a row that
    leaves one unset is refused by `checked` (the rows are constants, so it does not compile). */
struct FootPedalEdition : CheckedRow<FootPedalEdition>
{
    static constexpr const char* rowKind = "pedal";
    using Box = FootPedalBox;
    static constexpr Box none {};

    RowField<const char*> modelName;
    RowField<int> deviceId;
    RowField<settingslogic::FootFunctions> functions;

    // Layout.
    RowField<Box> card;
    RowField<const char*> devicePicture;
    RowField<Box> device, exp, ctrl1, ctrl2, fs, s3, wah;
    RowField<int> fsToggleX;
    RowField<std::array<int, 3>> fsToggleY;
    RowField<int> wahToggleY;
    RowField<std::array<int, 4>> wahToggleX;

    // What the controls edit.
    RowField<int> ctrl1Byte, ctrl2Byte;   ///< scene bytes of the function labels' codes
    RowField<int> functionEntry;          ///< CC-table entry that sends a chosen function (-1: the pedal settings message does)
    RowField<bool> copiesIntoAllScenes;   ///< a chosen function and its companion byte go into every scene of the preset
    RowField<int> companionByte;          ///< the scene byte copied along with the function
    RowField<int> footswitchModeByte;     ///< system settings byte of the footswitch mode
    RowField<int> s3Byte;                 ///< system settings byte of the S3 switch
    RowField<int> wahByte;                ///< scene byte of the wah type
    RowField<int> wahEntry;               ///< CC-table entry of the wah type

    /** Calls visit ("name", field) for every field (CheckedRow). */
    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const;
};

#define LUMEN_FOOT_PEDAL_ROW_FIELDS(X)                                                                       \
    X (modelName) X (deviceId) X (functions) X (card) X (devicePicture) X (device) X (exp) X (ctrl1)        \
    X (ctrl2) X (fs) X (s3) X (wah) X (fsToggleX) X (fsToggleY) X (wahToggleY) X (wahToggleX)               \
    X (ctrl1Byte) X (ctrl2Byte) X (functionEntry) X (copiesIntoAllScenes) X (companionByte)                 \
    X (footswitchModeByte) X (s3Byte) X (wahByte) X (wahEntry)

template <typename Visit>
constexpr void FootPedalEdition::visitFields (Visit&& visit) const
{
    LUMEN_FOOT_PEDAL_ROW_FIELDS (LUMEN_VISIT_ROW_FIELD)
}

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
    /** The CC number of CC-table entry `entry`; -1 for no entry. */
    int ccOfEntry (int entry) const;
    /** A system settings block of `size` bytes holds the footswitch mode and S3 bytes. */
    bool systemBytesHeld (int size) const;
    void sendController (int controller, int value);

    KivCustomMenu functionMenu;
};

using KivPedalSettingPanelCindra = PanelEdition<KivFootPedalPanel, footPedalEditions::cindra>;
using KivPedalSettingPanelBorelPlus = PanelEdition<KivFootPedalPanel, footPedalEditions::borelPlus>;
using KivPedalSettingPanelElvar = PanelEdition<KivFootPedalPanel, footPedalEditions::elvar>;
