#pragma once

#include "app/ShellPanels.h"
#include "device/SettingsDevice.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivKnob.h"
#include "widgets/KivSettingVolumeComponent.h"
#include "widgets/KivToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** The pieces every device-settings panel builds alike: its labels, check-box toggles, the
    language selector and the colours of its clickable links. Message thread only. */
namespace settingsparts
{
/** The settings facet of the model with id `deviceId` (every model the panels serve has one). */
device::SettingsDevice& settingsOf (int deviceId);

const juce::Colour linkNormalColour (0xff333333);   // Kiv_Label_Normal_Preset_User_Colour
const juce::Colour linkChosenColour (0xfff4cc10);   // Kiv_Label_Choose_Colour

/** The current language's label font, bold or plain, at a height. */
juce::Font labelFont (float height, bool bold);

/** The pixels a settings label's box reaches above and below the line it is laid out on. */
inline constexpr int letterRoom = 2;

/** A settings label: named by its translation key, showing the key's translation, not
    editable, text 0xff4a4a4a, on the line `bounds` (its box reaching letterRoom above and below
    it), added visible to `parent`. */
std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const char* key, juce::Rectangle<int> bounds, float height, bool bold,
                                        juce::Justification just = juce::Justification::centredLeft);

/** A level's value text ("0dB" until filled), 14 px, at `bounds`, added visible to `parent`. */
std::unique_ptr<juce::Label> makeValueLabel (juce::Component& parent, juce::Rectangle<int> bounds);

/** A picture that takes no clicks, at `bounds`, added visible to `parent`. */
std::unique_ptr<juce::ImageComponent> makeIcon (juce::Component& parent, const char* picture, juce::Rectangle<int> bounds);

/** A level fader over 0..`maximum` at 0, at `bounds`, added visible to `parent`. */
std::unique_ptr<KivSettingVolumeComponent> makeFader (juce::Component& parent, juce::Rectangle<int> bounds, int maximum);

/** The settings knob: the small filmstrip over 0..100, straight drags, 30..330 degrees, a
    double-click recalling `defaultValue`; added visible to `parent` (its bounds are the
    caller's). */
std::unique_ptr<KivKnob> makeKnob (juce::Component& parent, double defaultValue);

/** A language-picture button of the picture set `base` ("UI_Button_OK": its _N, _O and _D
    pictures in the current language), at `bounds`, added visible to `parent`. */
std::unique_ptr<KivButtonLanguage> makeButton (juce::Component& parent, juce::Rectangle<int> bounds, const juce::String& base);

/** A check-box toggle that draws its state picture, in radio `group` (0: none), added visible
    to `parent` at `bounds`. */
std::unique_ptr<KivToggle> makeToggle (juce::Component& parent, juce::Rectangle<int> bounds, int group);

/** The language selector's look, its ten items (id = LanguageType) and the current language
    chosen without notification. */
void setUpLanguageBox (juce::ComboBox& box, CustomLookAndFeel& lookAndFeel);

/** Applies the language chosen in the box: switches the program's language, stores it as the
    editor's language (LocalUserConfig, written at once) and posts NOTIFY_LANGUAGE_REFRESH. False
    when the choice is no language. */
bool applyLanguageChoice (const juce::ComboBox& box);

/** The link under `p` takes the chosen colour; with `hoverOnly` false the others are left as
    they are, otherwise they take the normal colour. */
void colourLinks (const juce::Array<juce::Label*>& links, juce::Point<int> p, bool hoverOnly);

/** The link's normal colour again 1 ms later, unless it is gone by then. */
void restoreLinkColourLater (juce::Label* link);
} // namespace settingsparts

/** What every device-settings panel does alike: the dimmed overlay with its white card and
    separator lines, the clickable links (coloured under the mouse; a release on one runs it, a
    release outside the card cancels), Cancel and OK that run once, the language selector, the
    knob's hover tip and the 100-ms step that sends level changes gathered since the last one.
    The panels say what Cancel and OK do, what a link does and how the settings travel.
    Message thread only. */
class KivSettingsPanelBase : public shell::KivOverlayPanel,
                             public shell::ToolbarSettingsPanel,
                             protected juce::MultiTimer,
                             protected KivSettingVolumeComponent::Listener,
                             protected KivKnob::Listener,
                             protected juce::Button::Listener,
                             protected juce::ComboBox::Listener
{
public:
    /** The drawn card and its separator lines (x -1: centred on the panel). */
    struct CardLook
    {
        juce::Rectangle<int> card;
        int separatorX;
        int separatorWidth;
        std::vector<int> separatorYs;
    };

    /** Cancel, a release outside the card and the window's closePanel: drops what is pending,
        restores (revertEdits) and closes. Runs once; later calls (the window's closePanel after
        OK) do nothing. */
    void logicCancel() override;
    /** OK: keepEdits, then closes. Runs once. */
    void logicOK();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Level changes not sent yet (sent by the 100-ms step). */
    bool hasPendingSend() const noexcept { return pendingSend; }
    /** Runs the 100-ms send step now (tests). */
    void flushPendingSend();

protected:
    /** `cardArea`: the card's hit area; `look`: what paint draws; `blockBytes`: how many bytes
        of the settings block the panel reads and edits. */
    KivSettingsPanelBase (juce::Rectangle<int> cardArea, CardLook look, int blockBytes);

    static constexpr int sendTimer = 1;

    virtual void revertEdits() = 0;
    virtual void keepEdits() = 0;
    /** A release on one of `links`. */
    virtual void linkClicked (juce::Label* link) = 0;
    /** Sends the settings gathered for the 100-ms step. */
    virtual void sendPending() = 0;

    /** The settings facet of the panel's model. */
    virtual device::SettingsDevice& settings() const = 0;
    /** True while the device is there and both ports are open. */
    bool canSend() const;
    /** Makes the changes to the settings block as one step (nothing when the block is too short
        for the panel's bytes). */
    void editBlock (const std::vector<device::SettingsEdit>& edits);
    /** Byte `index` of the settings block; 0 outside it. */
    uint8_t blockByte (int index) const;
    /** Writes the settings block while the device can take it. A running operation is not
        disturbed: the block goes out after it, as it is then. */
    void sendBlock();
    void showKnobTip (KivKnob* knob);

    void kivKnobMouseEnter (KivKnob* knob) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void connectionLost() override { deviceGone = true; }

    /** The clickable labels, in hit-test order. */
    juce::Array<juce::Label*> links;
    juce::ComboBox* languageSelector = nullptr;
    bool pendingSend = false, deviceGone = false;
    CustomLookAndFeel lookAndFeel;

private:
    CardLook look;
    int blockBytes;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (KivSettingsPanelBase)
};
