/*
 * Shows the current preset's own IR and lets it be imported, exported, deleted, pasted elsewhere
 * and shaped with three faders. User actions go out through irs() and the faders' edit buffer
 * calls, while overlayNotification() brings changes back into the buttons, faders, title and
 * response view. Two tests are kept apart: presetHasIR() enables the buttons and faders, and the
 * cache record's `irValid` decides whether a curve is drawn. The preset is looked up afresh for
 * each action, so nothing here remembers which one was shown before.
 */
#include "panels/ir/KivCustomCabinetParameterPanel.h"

#include "panels/ir/CabinetFilterTables.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"
#include "panels/common/PanelServices.h"
#include "app/KivHintPanel.h"
#include "app/LanguageManager.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "device/IRDevice.h"
#include "widgets/WidgetServices.h"

using namespace irpanel;

namespace
{
// Image names are put together from the base, the button state and the language:
// "UI_Button_Import" becomes "UI_Button_Import_N", "_O" and "_D", each with the language's suffix
// and "_png". Language 1 is used when no language service is set.
std::unique_ptr<KivButtonLanguage> wordButton (const juce::String& base, juce::Button::Listener* listener, juce::Rectangle<int> bounds)
{
    auto b = std::make_unique<KivButtonLanguage>();
    b->setBounds (bounds);
    b->addListener (listener);
    const int language = getPanelServices().languageType ? getPanelServices().languageType() : 1;
    b->setImages (base + "_N", base + "_O", base + "_D", LanguageManager::getSuffix (language) + "_png");
    return b;
}
} // namespace

KivCustomCabinetParameterPanel::KivCustomCabinetParameterPanel (const IRPanelTraits& t)
    : IROverlayPanel (t, Ownership::hiddenByOwner, { 210, 99, 560, 570 }),
      faders (*this, { 216, 144, 346, 610, 362, 665, 468 }, this)
{
    // The title shows the IR's name, so it carries no name for the language manager: the panel
    // rebuilds it on every name and language change.
    title = makeLabel ({}, juce::translate ("IR"), unchooseColour, juce::Justification::centred,
                       getWidgetServices().fontBold().boldened().withHeight (18.0f));
    addAndMakeVisible (title.get());

    const auto& x = t.presetIRButtonX;
    importButton = wordButton ("UI_Button_Import", this, { x[0], 619, 111, 30 });
    exportButton = wordButton ("UI_Button_Export", this, { x[1], 619, 111, 30 });
    deleteButton = wordButton ("UI_Button_Delete", this, { x[2], 619, 111, 30 });
    pasteToButton = wordButton ("UI_Button_PasteTo", this, { x[3], 619, 111, 30 });
    for (auto* b : { importButton.get(), exportButton.get(), deleteButton.get(), pasteToButton.get() })
        addAndMakeVisible (b);

    setSize (980, 768);
    resized();   // the base already has this size, so setSize alone lays nothing out

    // Made after the resized() call above, so resized() must not touch the view: it is still null
    // at that point.
    responseView = makeResponseView (*this, { 240, 140, 500, 305 });

    LanguageManager::GetInstancePtr()->addChildLabel (this);
    // The title starts as the bare word; handling this notification puts in the preset's IR name.
    juce::KivMessageManager::postNotification (NOTIFY_IR_NAME_CHANGED, nullptr, 0);
}

KivCustomCabinetParameterPanel::~KivCustomCabinetParameterPanel()
{
    responseView.reset();
    // The safe pointer turns null if the dialog has already been deleted, and deleting null does
    // nothing.
    delete pasteTo.getComponent();
    if (LanguageManager::getInstanceWithoutCreating() != nullptr)
        LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

void KivCustomCabinetParameterPanel::resized()
{
    // At 980 x 768 this gives x = 490 - 190 = 300 and y = 121 - 11 = 110.
    title->setBounds (juce::roundToInt ((float) getWidth() * 0.5f) - 190, juce::roundToInt ((float) getHeight() * 0.1582f) - 11, 380, 23);
}

bool KivCustomCabinetParameterPanel::presetHasIR() const
{
    return irs().presetHasIR (currentPreset());
}

juce::String KivCustomCabinetParameterPanel::irTitleText() const
{
    const int preset = currentPreset();
    const juce::String word (traits.presetIRTitleWord);
    // A title word "IR" and an IR named "Room" give "IR(Room)", without a space.
    return (traits.presetIRTitleTranslated ? juce::translate (word) : word) + "("
           + irs().presetIRName (preset) + ")";
}

void KivCustomCabinetParameterPanel::setVisible (bool shouldBeVisible)
{
    // Visibility changes before the notifications are posted, because the handler for changed
    // cabinet parameters does nothing while the panel is hidden.
    juce::Component::setVisible (shouldBeVisible);
    juce::KivMessageManager::postNotification (NOTIFY_CABINET_PARAMS_CHANGED, nullptr, 0);
    juce::KivMessageManager::postNotification (NOTIFY_IR_NAME_CHANGED, nullptr, 0);
    if (! shouldBeVisible)
        return;

    showCachedIR();
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
}

void KivCustomCabinetParameterPanel::showCachedIR()
{
    const int preset = currentPreset();
    const auto record = irs().presetIRCache (preset);
    if (record.irValid != 0)
    {
        // The curve is loaded first, then the overlay is set from the Level, Low Cut and High Cut
        // faders.
        responseView->setNewDataRaw (record.irData.data());
        cabinetfilter::setOverlay (*responseView, faders.value (0), faders.value (1), faders.value (2));
    }
    else
        responseView->cleanSpectrum();
}

void KivCustomCabinetParameterPanel::updateSpectrum()
{
    const int preset = currentPreset();
    // Without a cached IR the overlay is set to zeros, so moving a fader does not bend the flat
    // response.
    if (irs().presetIRCache (preset).irValid != 0)
        cabinetfilter::setOverlay (*responseView, faders.value (0), faders.value (1), faders.value (2));
    else
        cabinetfilter::setOverlay (*responseView, 0, 0, 0);
}

void KivCustomCabinetParameterPanel::overlayNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_CABINET_PARAMS_CHANGED:
            // A hidden panel skips the refresh; setVisible() posts the same notification again
            // when the panel is shown.
            if (isVisible())
            {
                const bool has = presetHasIR();
                for (auto* b : { exportButton.get(), deleteButton.get(), pasteToButton.get() })
                    b->setEnabled (has);
                faders.setActive (has);
                faders.loadFromEditBuffer (editingDevice());
            }
            break;

        case NOTIFY_PRESET_IR_SAMPLES:
            // `size` is in bytes. A null or short block is ignored, since the view is handed a
            // bare pointer without a length.
            if (data != nullptr && size >= (int) (irSampleCount * sizeof (float)))
            {
                responseView->setNewDataRaw (static_cast<const float*> (data));
                cabinetfilter::setOverlay (*responseView, faders.value (0), faders.value (1), faders.value (2));
            }
            break;

        case NOTIFY_PRESET_IR_DELETED:
            responseView->cleanSpectrum();
            break;

        case NOTIFY_IR_NAME_CHANGED:
        case NOTIFY_LANGUAGE_REFRESH:
            title->setText (irTitleText(), juce::dontSendNotification);
            break;

        case NOTIFY_DEVICE_CC:
            // The payload must be read before `cc` can be used. A negative result means that no
            // fader followed the message, and the view is then left as it is.
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc) && faders.followDeviceCC (editingDevice(), cc) >= 0)
                updateSpectrum();
            break;

        default:
            break;
    }
}

// Handles a move made on the panel: the label and the curve follow the fader's own value, then
// userMoved() passes the change on to the editing device. A fader that is not in the group is
// ignored.
void KivCustomCabinetParameterPanel::irFaderValueChanged (KivIRFaderComponent* fader)
{
    const int i = faders.indexOf (fader);
    if (i < 0)
        return;
    faders.updateLabel (i);
    updateSpectrum();
    faders.userMoved (editingDevice(), i);
}

bool KivCustomCabinetParameterPanel::importFile (const juce::File& file)
{
    using Start = device::IRDevice::Start;
    const auto name = importNameFor (file, irs().irNameLength());
    juce::Component::SafePointer<KivCustomCabinetParameterPanel> self (this);
    // The upload can outlast the panel, so the callback holds a safe pointer. It is told the slot
    // the IR went to, which need not be the current preset by then.
    const auto start = irs().importToPreset (file, name, [self] (bool ok, int slot) {
        if (self != nullptr)
            self->uploadEnded (ok, slot);
    });
    if (start != Start::started)
    {
        // No current preset, or refused as busy: nothing to say about the file.
        if (start != Start::noSlot && irImportErrorHint (start) >= 0 && getPanelServices().showError)
            getPanelServices().showError (irImportErrorHint (start));
        return false;
    }
    importName = name;
    // Counted only once an upload has started, because uploadEnded() takes one off for each; a
    // refused start must leave the count alone.
    ++uploadsRunning;
    return true;
}

void KivCustomCabinetParameterPanel::uploadEnded (bool ok, int slot)
{
    --uploadsRunning;
    // The device facet has written the record and cache of the slot the IR went to.
    if (ok && getPanelServices().showHint)
        getPanelServices().showHint (HINT_IR_UPDATE);
    // Posted after success and failure alike, so that the buttons and faders match whether the
    // preset now has an IR.
    juce::KivMessageManager::postNotification (NOTIFY_CABINET_PARAMS_CHANGED, nullptr, 0);
    // After a failure the view may show an IR the device does not hold: it shows the cached one.
    if (! ok && isVisible() && currentPreset() == slot)
        showCachedIR();
}

void KivCustomCabinetParameterPanel::openPasteTo()
{
    // At most one dialog is open: an earlier one is deleted first. `pasteTo` only watches the new
    // one, and the destructor deletes it if it is still there.
    delete pasteTo.getComponent();
    auto* dialog = new KivCustomCabinetPasteToPanel (traits);
    pasteTo = dialog;
    dialog->setBounds (0, 0, getWidth(), getHeight());
    addAndMakeVisible (dialog);
}

void KivCustomCabinetParameterPanel::buttonClicked (juce::Button* b)
{
    // Negative when no preset is current; Export and Delete then do nothing.
    const int preset = currentPreset();
    if (b == importButton.get())
    {
        chooseWavFile (*this, [this] (const juce::File& file) { importFile (file); });
    }
    else if (b == exportButton.get() && preset >= 0)
    {
        // Stays disabled until a changed-parameters notification finds the panel visible and the
        // preset holding an IR.
        exportButton->setEnabled (false);
        irs().exportPresetIR (preset);
    }
    else if (b == deleteButton.get() && preset >= 0)
    {
        // The view is not cleared here; it goes flat when NOTIFY_PRESET_IR_DELETED arrives.
        irs().deletePresetIR (preset);
    }
    else if (b == pasteToButton.get())
        openPasteTo();
}
