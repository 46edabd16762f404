#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "link/KivMessageManager.h"

/** The manual choice of the MIDI input and output ports, shown over the whole window while no
    device is connected. Picking a port opens it and posts "MIDI Device Change"; refresh lists
    the ports again; a click outside the card closes the panel.

    It has its own look-and-feel for the combo boxes' popup menus, so the program's default
    look-and-feel keeps its colours. Message thread only. */
class MidiDevicePanel : public juce::Component,
                        public juce::KivMessageManagerListener,
                        public juce::ComboBox::Listener,
                        public juce::Button::Listener
{
public:
    MidiDevicePanel();
    ~MidiDevicePanel() override;

    /** Lists the ports again and selects the open ones (by identifier). */
    void updateDeviceList();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleNotification (int, void*, int) override {}
    using juce::KivMessageManagerListener::handleNotification;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    juce::ComboBox& getInputBox() noexcept { return inputBox; }
    juce::ComboBox& getOutputBox() noexcept { return outputBox; }
    juce::Button& getRefreshButton() noexcept { return refreshButton; }
    juce::LookAndFeel& getPopupLookAndFeel() noexcept { return popupLook; }
    static juce::Rectangle<int> cardBounds() { return { 8, 40, 450, 170 }; }

private:
    juce::Array<juce::MidiDeviceInfo> inputDevices, outputDevices;
    juce::LookAndFeel_V4 popupLook;
    juce::Component card;
    juce::Label headingLabel, inputLabel, outputLabel;
    juce::ComboBox inputBox, outputBox;
    juce::ImageButton refreshButton;

    JUCE_DECLARE_NON_COPYABLE (MidiDevicePanel)
};
