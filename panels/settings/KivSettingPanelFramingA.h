#pragma once

#include "app/ShellPanels.h"
#include "panels/editing/EditingPanelTraits.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivImageLanguage.h"
#include "widgets/KivKnob.h"
#include "widgets/KivSettingVolumeComponent.h"
#include "widgets/KivToggle.h"

#include <memory>

/** The system settings panel of an Ostra-family model: the device's USB audio settings
    (recording and playback level, routing mode with its options, dry/wet), the editor's knob
    drag mode and interface language, the versions, a reset of the audio settings and the links
    to the boot picture and custom MIDI map panels.

    The panel edits the data mirror's system settings block in place and sends the whole block
    with the protocol object's setSystemSet(): switches at once, the two levels and the dry/wet
    knob at most once per 100 ms. Cancel (also the window's closePanel) writes back the values
    of the last fill and sends them; OK keeps the edits and stores the knob mode. With the
    device gone nothing is sent. One implementation; the model editions only name their row.
    Message thread only. */
class KivSettingPanelFramingA : public shell::KivOverlayPanel,
                                private juce::MultiTimer,
                                private KivSettingVolumeComponent::Listener,
                                private KivKnob::Listener,
                                private juce::Button::Listener,
                                private juce::ComboBox::Listener
{
public:
    explicit KivSettingPanelFramingA (const EditingPanelTraits& modelTraits);
    ~KivSettingPanelFramingA() override;

    /** Restores the snapshot of the last fill, sends it (when the device is still there) and
        closes. Runs once; later calls (the window's closePanel after OK) do nothing. */
    void logicCancel() override;
    /** Stores the knob mode, announces it and closes; sends nothing. */
    void logicOK();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    const EditingPanelTraits& traits;

    // Controls, public for the tests and the harness walk.
    std::unique_ptr<juce::Component> cardArea;
    std::unique_ptr<juce::Label> recordLevelValue, playbackLevelValue;
    std::unique_ptr<KivToggle> reampToggle, normalToggle, dryOutToggle, straightToggle, roundToggle;
    std::unique_ptr<juce::Label> titleLabel, usbSettingsLabel, recordLevelLabel, playbackLevelLabel, routingModeLabel,
                                 normalLabel, reampLabel, dryOutLabel, knobControlLabel, straightLabel, roundLabel, resetLink;
    std::unique_ptr<KivSettingVolumeComponent> recordLevelBar, playbackLevelBar;
    std::unique_ptr<juce::Label> bootPictureLink, customMidiLink;
    std::unique_ptr<juce::ImageComponent> customMidiIcon, bootPictureIcon, resetIcon;
    std::unique_ptr<juce::Label> versionLabel, firmwareLabel, cpu1Label, cpu2Label;
    std::unique_ptr<KivToggle> loopbackToggle;
    std::unique_ptr<juce::Label> loopbackLabel;
    std::unique_ptr<KivToggle> wetSyncToggle;
    std::unique_ptr<juce::Label> wetSyncLabel;
    std::unique_ptr<KivToggle> output12Toggle;
    std::unique_ptr<juce::Label> output12Label;
    std::unique_ptr<KivToggle> output34Toggle;
    std::unique_ptr<juce::Label> output34Label;
    std::unique_ptr<KivKnob> dryWetKnob;
    std::unique_ptr<juce::Label> dryWetLabel, languageLabel;
    std::unique_ptr<juce::ComboBox> languageBox;
    std::unique_ptr<KivButtonLanguage> cancelButton, okButton;
    std::unique_ptr<KivImageLanguage> routingPicture;

    /** The three clickable labels, in hit-test order: reset, custom MIDI, boot picture. */
    juce::Array<juce::Label*> linkLabels;

    /** Level or dry/wet changes not sent yet (sent by the 100-ms timer). */
    bool hasPendingSend() const noexcept { return pendingSend; }
    /** Runs the 100-ms send step now (tests). */
    void flushPendingSend() { timerCallback (sendTimer); }

private:
    static constexpr int sendTimer = 2;

    void timerCallback (int timerId) override;
    void overlayNotification (int id, void* data, int size) override;
    void connectionLost() override { deviceGone = true; }
    void volumeValueChanged (KivSettingVolumeComponent* fader) override;
    void kivKnobValueChanged (KivKnob* knob) override;
    void kivKnobMouseEnter (KivKnob* knob) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    void fill();
    void refreshTexts();
    void resetToDefault();
    void send();
    void showDryWetTip();
    /** Applies fn to the mirror's system settings block under its lock (nothing when too short). */
    template <typename Fn> void editBlock (Fn&& fn);
    uint8_t blockByte (int index) const;

    struct Snapshot { uint8_t record = 0, playback = 0, mode = 0, dryWet = 0, loopback = 0, outputPair = 0, wetSync = 0; } saved;
    bool pendingSend = false;
    bool finished = false;
    bool deviceGone = false;
    CustomLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (KivSettingPanelFramingA)
};

/** The model editions. */
class KivSettingPanelOstra final : public KivSettingPanelFramingA
{
public:
    KivSettingPanelOstra() : KivSettingPanelFramingA (panelTraits::ostra) {}
};

class KivSettingPanelOstraPlus final : public KivSettingPanelFramingA
{
public:
    KivSettingPanelOstraPlus() : KivSettingPanelFramingA (panelTraits::ostraPlus) {}
};
