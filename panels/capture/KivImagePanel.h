#pragma once

#include "app/ShellPanels.h"
#include "device/CaptureSlotAccess.h"
#include "widgets/KivButtonLanguage.h"

#include <array>
#include <memory>

struct LoadResult;

/** The capture-slot panel: lists the device's capture slots by name, keeps the selected slot in
    the data mirror, fills it from a capture image file or a neural amp model file (Import) and
    empties it (Delete). One implementation for every model with capture slots; the per-model
    classes (KivImagePanelOstra, ...) only hand it their model's CaptureSlotAccess
    (KivImagePanelEditions.h).

    An import runs with the panel disabled (slot choice, both buttons and closing by a click
    outside or Escape): a capture image file is sent inside the click; a model file is first
    checked against the lite family on the background worker (the import notice shows
    meanwhile), a lite-family model is then sent, and any other ".nam" model is converted on
    the conversion worker (the notice with its progress shows meanwhile) and sent when its
    filters arrive. Every failure enables the panel again and
    shows its reason under the slots; so does the end of an upload, when the device has taken
    the whole capture (record and data, one transfer) or failed to.

    The capture-file code hands its results to static functions, which reach the open panel
    through `s_instance` and drop results while no panel (or not the one that asked) is open.
    Message thread. */
class KivImagePanel : public shell::KivOverlayPanel,
                      private juce::Button::Listener
{
public:
    /** `access`: the connected model's capture slots (its device keeps them). */
    explicit KivImagePanel (device::CaptureSlotAccess& access);
    ~KivImagePanel() override;

    /** Shows the received slot names (index for a slot not answered yet) and marks the selected slot. */
    void updateSlotName();
    /** Back to ready: slot choice and both buttons enabled. */
    void enablePanel();

    /** Imports a chosen file into the selected slot (what the chooser's answer starts). */
    void importFile (const juce::File& file);
    /** Empties the selected slot; the panel is ready again 1000 ms later. */
    void deleteSelected();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Read by tests and the harness.
    bool isPanelEnabled() const noexcept { return panelEnabled; }
    bool isConverting() const noexcept { return awaitingConversion; }
    /** The lite-family check of a chosen model file runs on the background worker. */
    bool isCheckingModel() const noexcept { return checkingModel; }
    /** The running conversion's progress, 0..1, that the import notice's bar shows. */
    double getConversionProgress() const noexcept { return conversionProgress; }
    juce::ProgressBar& getProgressBar() const { return *progressBar; }
    juce::Label* getSlotLabel (int slot) const { return juce::isPositiveAndBelow (slot, (int) slotLabelsOwned.size()) ? slotLabelsOwned[(size_t) slot].get() : nullptr; }
    juce::Label& getErrorLabel() const { return *errorLabel; }
    juce::Label& getImportLabel() const { return *importLabel; }
    juce::Button& getImportButton() const { return *importButton; }

    static KivImagePanel* s_instance;

    // The result receivers registered with NFileUtility.
    static void infoCallback (char* info);
    static void dataCallBack (float* g1, float* g2, float* factor);
    static void namInfoCallback (char* info);
    static void namDataCallBack (float* g1, float* g2, float* factor);
    static void namProgressCallback (float done);
    static void namErrorCallback (const char* message);

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;
    void overlayNotification (int id, void* data, int size) override;

private:
    void buttonClicked (juce::Button*) override;

    void disablePanel();
    void showImportNotice (bool show);
    /** Ends an import that failed: ready again, the reason shown. */
    void importFailed (const juce::String& reason);
    /** The device took the whole capture, or not: the user is told. */
    void uploadEnded (const juce::String& captureName, bool ok);
    void showResult (const juce::String& text, bool failure);
    /** Sends the record, the capture data and the name requests, then is ready again. */
    void upload (const uint8_t* record128, uint8_t type);
    void importImage (const juce::File& file);
    void importModel (const juce::File& file);
    /** The end of the lite-family check (message thread). */
    void modelChecked (const juce::File& file, const LoadResult& result);
    uint8_t targetSlot() const { return (uint8_t) (access->selectedSlot() & 0xFF); }
    int shownSlots() const;

    device::CaptureSlotAccess* const access;
    /** This panel began an import (the model's operation, from the chosen file through its
        check or conversion) that has not been handed to the upload yet. */
    bool importBegun = false;

    bool panelEnabled = true;
    bool awaitingConversion = false;
    bool checkingModel = false;
    juce::Label* pressedSlotLabel = nullptr;
    juce::Array<juce::Label*> slotLabels;
    juce::Array<bool> slotSelected;
    std::array<uint8_t, 112> captureInfo {};
    std::array<float, 1024> captureG1 {}, captureG2 {};
    double conversionProgress = 0.0;

    std::unique_ptr<juce::Component> itemBg;
    std::unique_ptr<juce::Label> titleLabel;
    std::array<std::unique_ptr<juce::Label>, 10> slotLabelsOwned;
    std::unique_ptr<KivButtonLanguage> importButton, deleteButton;
    std::unique_ptr<juce::Label> errorLabel;
    std::unique_ptr<juce::ImageComponent> importBackground;
    std::unique_ptr<juce::Label> importLabel;
    std::unique_ptr<juce::ProgressBar> progressBar;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivImagePanel)
    JUCE_DECLARE_NON_COPYABLE (KivImagePanel)
};
