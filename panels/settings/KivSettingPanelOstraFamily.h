#pragma once

#include "panels/common/PanelEdition.h"
#include "SettingsPanelParts.h"
#include "device/SettingsDevice.h"

#include "panels/settings/OstraSettingsRow.h"
#include "widgets/KivImageLanguage.h"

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
class KivSettingPanelOstraFamily : public KivSettingsPanelBase
{
public:
    explicit KivSettingPanelOstraFamily (const OstraSettingsRow& modelTraits);
    ~KivSettingPanelOstraFamily() override;

    void resized() override;

    const OstraSettingsRow& traits;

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

private:
    device::SettingsDevice& settings() const override;
    void timerCallback (int timerId) override;
    void overlayNotification (int id, void* data, int size) override;
    void volumeValueChanged (KivSettingVolumeComponent* fader) override;
    void kivKnobValueChanged (KivKnob* knob) override;
    void buttonClicked (juce::Button* button) override;

    /** Cancel restores the snapshot of the last fill and sends it (when the device is still there). */
    void revertEdits() override;
    /** OK stores the knob mode and announces it; sends nothing. */
    void keepEdits() override;
    /** The links, in hit-test order: reset, custom MIDI, boot picture. */
    void linkClicked (juce::Label* link) override;
    void sendPending() override { sendBlock(); }

    void fill();
    void refreshTexts();
    void resetToDefault();

    struct Snapshot { uint8_t record = 0, playback = 0, mode = 0, dryWet = 0, loopback = 0, outputPair = 0, wetSync = 0; } saved;

    JUCE_DECLARE_NON_COPYABLE (KivSettingPanelOstraFamily)
};

/** The model editions. */
using KivSettingPanelOstra = PanelEdition<KivSettingPanelOstraFamily, ostraSettingsRows::ostra>;
using KivSettingPanelOstraPlus = PanelEdition<KivSettingPanelOstraFamily, ostraSettingsRows::ostraPlus>;
