#pragma once

#include "panels/ir/IRPanelSupport.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivSpectrumComponent.h"

/** The overlay of the current preset's own IR: its response with the Level, Low Cut and High
    Cut overlay, the three faders, and Import (a WAV file becomes the preset's IR: samples, name
    record and display curve, one upload), Export (read back into a WAV file), Delete and Paste
    to (the paste-to dialog). The success hint follows the device's acknowledgement of the
    upload's last message, when the protocol object has written the record and cache of the
    slot the import was made for, whatever preset is current by then. Title text and button
    places are the model row's. Kept by the editing panel; a click outside the card hides it.
    Message thread only. */
class KivCustomCabinetParameterPanel : public irpanel::IROverlayPanel,
                                       private KivIRFaderComponent::Listener,
                                       private juce::Button::Listener
{
public:
    explicit KivCustomCabinetParameterPanel (const IRPanelTraits& traits);
    ~KivCustomCabinetParameterPanel() override;

    void setVisible (bool shouldBeVisible) override;
    void resized() override;

    /** Imports one audio file as the current preset's IR (the import road without the
        chooser); false after an error hint. */
    bool importFile (const juce::File& file);
    /** Opens the paste-to dialog over the panel. */
    void openPasteTo();
    juce::Component* getPasteToDialog() const { return pasteTo.getComponent(); }

    /** The row's title word, then "(", the current preset's IR name and ")". */
    juce::String irTitleText() const;

    std::unique_ptr<juce::Label> title;
    irpanel::CabinetFaders faders;
    std::unique_ptr<KivButtonLanguage> importButton, exportButton, deleteButton, pasteToButton;
    std::unique_ptr<KivSpectrumComponent> responseView;

    /** The name of the latest import. */
    juce::String importName;
    /** Uploads started here that have not ended. */
    int uploadsRunning = 0;

private:
    void overlayNotification (int id, void* data, int size) override;
    void irFaderValueChanged (KivIRFaderComponent* fader) override;
    void buttonClicked (juce::Button*) override;
    void updateSpectrum();
    void uploadEnded (bool ok, int slot);
    /** The current preset's cached IR in the view, or a flat response without one. */
    void showCachedIR();
    bool presetHasIR() const;

    juce::Component::SafePointer<juce::Component> pasteTo;
};
