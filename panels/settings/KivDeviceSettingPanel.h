#pragma once

#include "panels/common/PanelEdition.h"
#include "DeviceSettingsEdition.h"
#include "SettingsPanelParts.h"
#include "device/SettingsDevice.h"

#include <array>
#include <atomic>
#include <memory>

/** The device-settings panel of Cindra, BorelPlus, Elvar and Borel: the device's USB levels,
    routing mode and Loopback, the microphone and AUX IN inputs where the model has them, the
    editor's knob drag mode and interface language, the versions (and Elvar's processor loads),
    a reset of the device settings and the model's MIDI chart.

    One implementation; the model's edition (DeviceSettingsEdition) says which controls it has,
    where they sit and how the settings travel:
    - Cindra, BorelPlus: levels and knobs as control changes of CC-table entries 86..91 (each
      also stored in the system settings block), routing and Loopback as the whole block; OK
      sends the block, Cancel restores the last fill and sends it.
    - Elvar: every change as the whole block (levels at most once per 100 ms), OK sends nothing,
      Cancel restores and sends; the processor loads are asked for once a second, never while
      an earlier question is still open.
    - Borel: routing and levels as controllers 67, 68 and 69, each read back from the device's
      global parameters once the changes rest (a device without what was sent shows its own
      values); OK sends the three again; Cancel sends the values shown at opening, or those the
      device reported on its own since.
    With the device gone nothing is sent. Message thread only. */
class KivDeviceSettingPanel : public KivSettingsPanelBase
{
public:
    using C = SettingsControl;

    explicit KivDeviceSettingPanel (const DeviceSettingsEdition& edition);
    ~KivDeviceSettingPanel() override;

    void resized() override;

    const DeviceSettingsEdition& edition;

    /** The edition's controls (null for one the model does not have). */
    juce::Component* control (C c) const { return controls[(size_t) c].get(); }
    juce::Label* label (C c) const { return dynamic_cast<juce::Label*> (control (c)); }
    KivToggle* toggle (C c) const { return dynamic_cast<KivToggle*> (control (c)); }
    KivSettingVolumeComponent* fader (C c) const { return dynamic_cast<KivSettingVolumeComponent*> (control (c)); }
    KivKnob* knob (C c) const { return dynamic_cast<KivKnob*> (control (c)); }
    juce::Button* button (C c) const { return dynamic_cast<juce::Button*> (control (c)); }
    juce::ComboBox* languageBox() const { return dynamic_cast<juce::ComboBox*> (control (C::languageBox)); }

    /** Asks for the processor loads as the 1-s timer does (tests). */
    void pollCpu() { timerCallback (cpuTimer); }
    bool isCpuQueryOpen() const noexcept { return cpuQueryOpen->load(); }

    /** The level text of the model: "-12.0dB".."12.0dB" over 0..100, or "-12dB".."12dB" over 0..24. */
    static juce::String levelTextFor (const DeviceSettingsEdition& e, int level);

private:
    static constexpr int cpuTimer = 2;

    void build();
    void timerCallback (int timerId) override;
    void overlayNotification (int id, void* data, int size) override;
    void volumeValueChanged (KivSettingVolumeComponent* fader) override;
    void kivKnobValueChanged (KivKnob* knob) override;
    void buttonClicked (juce::Button* button) override;

    /** Cancel restores (framing A) or resends (Borel: usbCancel) the settings. */
    void revertEdits() override;
    /** OK stores the knob mode (Borel: also routing and levels, sent) and announces it. */
    void keepEdits() override;
    /** The reset link: the device's default settings. */
    void linkClicked (juce::Label*) override { resetToDefault(); }
    void sendPending() override { sendBlock(); }

    void fill();
    void fillBorel();
    /** Borel: the USB routing and levels as the global parameters hold them. */
    void showUsb();
    /** Shows the two USB levels on their faders and labels, each within the faders' range. */
    void showLevels (int record, int playback);
    void refreshTexts();
    void resetToDefault();
    void routingClicked (juce::Button* b);
    void borelRoutingClicked (juce::Button* b);

    void sendController (int controller, int value, int waitMs);
    /** Borel: one of its USB controllers. */
    void sendUsb (device::SettingsDevice::Usb which, int value);
    /** The model's settings facet. */
    device::SettingsDevice& settings() const override;
    /** The CC number of CC-table entry `entry` (the entry itself while the table is short). */
    int ccOfEntry (int entry) const;
    bool isOn (C c) const { auto* t = toggle (c); return t != nullptr && t->getToggleState(); }


    std::array<std::unique_ptr<juce::Component>, (size_t) C::count_> controls;
    std::array<uint8_t, 8> saved {};   ///< bytes 15, 16, 17 & 0x0F, 20, 4, 5, 6, bit 4 of 17
    /** Borel: what Cancel sends back, by SettingsDevice::Usb: the values at opening, each
        replaced by the device's own change of it. */
    std::array<int, 3> usbCancel {};
    std::shared_ptr<std::atomic<bool>> cpuQueryOpen = std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_NON_COPYABLE (KivDeviceSettingPanel)
};

/** The model editions. */
using KivSettingPanelCindra = PanelEdition<KivDeviceSettingPanel, settingsEditions::cindra>;
using KivSettingPanelBorelPlus = PanelEdition<KivDeviceSettingPanel, settingsEditions::borelPlus>;
using KivSettingPanelElvar = PanelEdition<KivDeviceSettingPanel, settingsEditions::elvar>;

/** Borel's settings panel. */
using KivSettingPanel = PanelEdition<KivDeviceSettingPanel, settingsEditions::borel>;
