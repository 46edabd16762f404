#include "panels/ir/KivCustomCabinetCollectionPanel.h"

#include "panels/ir/CabinetFilterTables.h"
#include "panels/ir/IRPictures.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/editing/EditingPanelTraits.h"
#include "panels/common/PanelServices.h"
#include "app/KivHintPanel.h"
#include "app/LanguageManager.h"
#include "app/ShellFileChooser.h"
#include "link/KivMessageManager.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "link/NotificationId.h"
#include "protocol/IRImport.h"
#include "widgets/WidgetServices.h"

using namespace irpanel;

namespace
{
constexpr const char* emptyName = "--------";

std::unique_ptr<juce::ImageButton> slotButton (const char* action, juce::Button::Listener* listener, juce::Rectangle<int> bounds)
{
    auto b = std::make_unique<juce::ImageButton>();
    auto& s = getPanelServices();
    setKivImageButtonImages (*b, s.getImage (irart::slotButton (action, 'N')), s.getImage (irart::slotButton (action, 'O')),
                             s.getImage (irart::slotButton (action, 'D')));
    b->addListener (listener);
    b->setBounds (bounds);
    return b;
}
} // namespace

KivCustomCabinetCollectionPanel::KivCustomCabinetCollectionPanel (const IRPanelTraits& t)
    : IROverlayPanel (t, Ownership::hiddenByOwner, t.libraryLayout.get().card)
{
    const auto& layout = traits.libraryLayout.get();
    const int count = juce::jlimit (0, 2 * layout.rowsPerColumn, mirror().traits.collectionIRCount.get());
    for (int i = 0; i < count; ++i)
        slotNames.add ({});

    const auto plain = getWidgetServices().fontPlain().withHeight (16.0f);
    title = makeLabel ("COLLECTION", juce::translate ("COLLECTION"), unchooseColour, juce::Justification::centred,
                       getWidgetServices().fontBold().boldened().withHeight (18.0f));
    addAndMakeVisible (title.get());

    for (int i = 0; i < count; ++i)
    {
        const auto o = layout.rowOrigin (i);
        nameLabels.push_back (makeLabel ({}, juce::translate ("----"), unchooseColour, juce::Justification::centredLeft, plain));
        numberLabels.push_back (makeLabel ({}, juce::translate (juce::String (i + 1).paddedLeft ('0', 2)), unchooseColour,
                                          juce::Justification::centredLeft, plain));
        importButtons.push_back (slotButton ("Import", this, { 404 + o.x, 439 + o.y, 13, 13 }));
        deleteButtons.push_back (slotButton ("Delete", this, { 424 + o.x, 439 + o.y, 13, 13 }));
        applyButtons.push_back (slotButton ("Apply", this, { 444 + o.x, 439 + o.y, 13, 13 }));
        // The name passes clicks to the panel, which chooses the slot.
        nameLabels.back()->setInterceptsMouseClicks (false, false);
    }
    // Number labels lie over the names' first pixels.
    for (int i = 0; i < count; ++i)
    {
        addAndMakeVisible (nameLabels[(size_t) i].get());
        addAndMakeVisible (importButtons[(size_t) i].get());
        addAndMakeVisible (deleteButtons[(size_t) i].get());
        addAndMakeVisible (applyButtons[(size_t) i].get());
    }
    for (auto& n : numberLabels)
        addAndMakeVisible (n.get());

    exportButton = std::make_unique<juce::ImageButton>();
    auto& s = getPanelServices();
    setKivImageButtonImages (*exportButton, s.getImage (irart::exportButton ('N')), s.getImage (irart::exportButton ('O')),
                             s.getImage (irart::exportButton ('D')));
    exportButton->addListener (this);
    exportButton->setBounds (layout.exportButton);
    addAndMakeVisible (exportButton.get());

    setSize (980, 768);
    resized();   // the base already has this size, so setSize alone lays nothing out

    responseView = makeResponseView (*this, layout.view);

    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

KivCustomCabinetCollectionPanel::~KivCustomCabinetCollectionPanel()
{
    responseView.reset();
    delete exportPanel.getComponent();
    if (LanguageManager::getInstanceWithoutCreating() != nullptr)
        LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

void KivCustomCabinetCollectionPanel::resized()
{
    const auto& layout = traits.libraryLayout.get();
    const int titleTop = layout.titleTopFactor > 0.0f ? juce::roundToInt ((float) getHeight() * layout.titleTopFactor) - 11 : 94;
    title->setBounds (juce::roundToInt (getWidth() * 0.5) - 225, titleTop, 450, 23);
    for (size_t i = 0; i < nameLabels.size(); ++i)
    {
        const auto o = layout.rowOrigin ((int) i);
        numberLabels[i]->setBounds (188 + o.x, 436 + o.y, 30, 20);
        nameLabels[i]->setBounds (214 + o.x, 436 + o.y, 180, 20);
    }
}

void KivCustomCabinetCollectionPanel::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    if (! shouldBeVisible)
        return;

    updateSlotName();
    updateSlot();
    // Opening only shows: the slot that holds the preset's own IR, or none. The preset's choice
    // stays as it is and nothing is sent.
    markSlot (librarySlotOfPresetIR(), true);
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
}

int KivCustomCabinetCollectionPanel::librarySlotOfPresetIR() const
{
    const int preset = currentPreset();
    // An empty record (crc 0) is no IR: a preset without one (or no slot) matches no slot, not
    // an empty one.
    const auto own = mirror().getPresetIRRecord (preset);
    if (own.crc == 0)
        return -1;
    const auto library = mirror().getCollectionIRRecords();
    for (size_t i = 0; i < library.size(); ++i)
        if (library[i].crc != 0 && library[i].name == own.name)
            return (int) i;
    return -1;
}

void KivCustomCabinetCollectionPanel::updateSlotName()
{
    for (int i = 0; i < slotNames.size(); ++i)
        slotNames.set (i, mirror().getCollectionIRName (i));
}

void KivCustomCabinetCollectionPanel::updateSlot()
{
    const int limit = mirror().traits.irNameLength;
    std::vector<bool> noIR ((size_t) slotNames.size(), false);
    const auto library = mirror().getCollectionIRRecords();
    for (int i = 0; i < slotNames.size() && i < (int) library.size(); ++i)
        noIR[(size_t) i] = library[(size_t) i].crc == 0;
    for (int i = 0; i < slotNames.size(); ++i)
    {
        // A slot without an IR (crc word 0) is empty whatever its name field holds.
        const bool empty = slotNames[i] == emptyName || noIR[(size_t) i];
        nameLabels[(size_t) i]->setText (empty ? juce::String (emptyName) : slotNames[i].substring (0, limit), juce::dontSendNotification);
        deleteButtons[(size_t) i]->setEnabled (! empty);
        applyButtons[(size_t) i]->setEnabled (! empty);
    }
}

juce::Array<int> KivCustomCabinetCollectionPanel::emptySlots() const
{
    juce::Array<int> slots;
    const auto library = mirror().getCollectionIRRecords();
    for (int i = 0; i < slotCount() && i < (int) library.size(); ++i)
        if (library[(size_t) i].crc == 0 && uploading.count (i) == 0)
            slots.add (i);
    return slots;
}

int KivCustomCabinetCollectionPanel::selectedSlot() const
{
    for (size_t i = 0; i < nameLabels.size(); ++i)
        if (nameLabels[i]->findColour (juce::Label::textColourId) == chooseColour)
            return (int) i;
    return -1;
}

void KivCustomCabinetCollectionPanel::displayIR (int slot, bool show, bool send)
{
    if (slot < 0 || slot >= slotCount())
        return;

    if (const int cc = editing::ccEntry (mirror(), librarySlotEntry); cc >= 0)
    {
        mirror().setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) slot);
        if (send)
            sendControlChange (cc, slot);
    }
    markSlot (slot, show);
}

void KivCustomCabinetCollectionPanel::markSlot (int slot, bool show)
{
    for (size_t i = 0; i < nameLabels.size(); ++i)
        nameLabels[i]->setColour (juce::Label::textColourId, (int) i == slot ? chooseColour : unchooseColour);

    if (! show)
        return;
    const auto record = slot >= 0 && slot < slotCount() ? mirror().loadCollectionLocalIRData ((uint8_t) slot) : LocalIRRecord();
    if (record.irValid != 0)
        responseView->setNewDataRaw (record.irData.data());
    else
    {
        const std::array<float, irSampleCount> silence {};
        responseView->setNewDataRaw (silence.data());
    }
    cabinetfilter::setNeutralOverlay (*responseView);
}

void KivCustomCabinetCollectionPanel::mouseDown (const juce::MouseEvent& e)
{
    for (size_t i = 0; i < nameLabels.size(); ++i)
        if (nameLabels[i]->getBounds().contains (e.getPosition()))
            displayIR ((int) i, true);
}

void KivCustomCabinetCollectionPanel::overlayNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_LIBRARY_IR_IMPORTED:
            if (data != nullptr && size >= (int) (irSampleCount * sizeof (float)))
                libraryIRImported (static_cast<const float*> (data));
            break;

        case NOTIFY_LIBRARY_IR_DELETED:
            if (data != nullptr && size >= 1)
            {
                // The preset keeps its choice; a deleted slot that is shown shows its emptiness.
                updateSlotName();
                updateSlot();
                if (const int shown = selectedSlot(); shown == *static_cast<const juce::uint8*> (data))
                    markSlot (shown, true);
            }
            break;

        case NOTIFY_DEVICE_CC:
            // The device chose the slot: follow it without sending it back; a value
            // beyond the library chooses nothing.
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc)
                && cc.controller == editing::ccEntry (mirror(), librarySlotEntry))
                displayIR (cc.value, true, false);
            break;

        default:
            break;
    }
}

void KivCustomCabinetCollectionPanel::libraryIRImported (const float* block)
{
    // Shown at once; the cache follows only when the device holds the IR.
    responseView->setNewDataRaw (block);
    cabinetfilter::setNeutralOverlay (*responseView);
}

bool KivCustomCabinetCollectionPanel::importFile (int slot, const juce::File& file)
{
    if (slot < 0 || slot >= slotCount())
        return false;
    auto batch = std::make_shared<UploadBatch>();
    batch->ticket = operations().start (device::Operations::Kind::irUpload);
    return batch->ticket && importFile (slot, file, batch);
}

bool KivCustomCabinetCollectionPanel::importFile (int slot, const juce::File& file, std::shared_ptr<UploadBatch> batch)
{
    if (slot < 0 || slot >= slotCount())
        return false;
    importSlot = slot;
    importName = importNameFor (file, mirror().traits.irNameLength);

    // Samples, name and (where the model keeps one) display curve are one upload: the slot's
    // record and cache change only when the device has taken all of it.
    juce::Component::SafePointer<KivCustomCabinetCollectionPanel> self (this);
    uploading.insert (slot);
    ++batch->running;
    auto ended = [batch]
    {
        if (--batch->running == 0)
            batch->ticket.finish();
    };
    const auto error = protocol().importCollectionIR ((uint8_t) slot, file, importName,
                                                      [self, ended, preset = currentPreset()] (bool ok, const KivMidiTransmissionFramingA::IRUpload& sent) {
        ended();
        if (self != nullptr)
            self->uploadEnded (ok, sent, preset);
    });
    if (error.isNotEmpty())
    {
        ended();
        uploading.erase (uploading.find (slot));
        if (getPanelServices().showError)
            getPanelServices().showError (irImportErrorHint (error));
        return false;
    }
    return true;
}

void KivCustomCabinetCollectionPanel::uploadEnded (bool ok, const KivMidiTransmissionFramingA::IRUpload& sent, int preset)
{
    if (auto it = uploading.find (sent.slot); it != uploading.end())
        uploading.erase (it);
    updateSlotName();
    updateSlot();
    if (ok)
    {
        if (getPanelServices().showHint)
            getPanelServices().showHint (HINT_IR_UPDATE);
        // The filled slot becomes the choice of the preset it was imported for, shown from the
        // cache just written; when the device has switched to another preset meanwhile, that
        // preset keeps its own choice and the slot is only marked.
        if (currentPreset() == preset)
            displayIR (sent.slot, true);
        else
            markSlot (sent.slot, true);
    }
    else
    {
        // The view shows the IR that did not arrive: it goes back to the marked slot's.
        markSlot (selectedSlot(), true);
    }
}

void KivCustomCabinetCollectionPanel::chooseAndImport (int slot)
{
    chooseWavFile (*this, [this, slot] (const juce::File& file) { importFile (slot, file); });
}

bool KivCustomCabinetCollectionPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (! hasWavExtension (f))
            return false;
    return files.size() <= emptySlots().size();
}

void KivCustomCabinetCollectionPanel::filesDropped (const juce::StringArray& files, int, int)
{
    const auto slots = emptySlots();
    if (files.isEmpty() || files.size() > slots.size())
        return;
    auto batch = std::make_shared<UploadBatch>();
    batch->ticket = operations().start (device::Operations::Kind::irUpload);
    if (! batch->ticket)
        return;
    for (int k = 0; k < files.size(); ++k)
        importFile (slots[k], juce::File (files[k]), batch);
}

void KivCustomCabinetCollectionPanel::deleteSlot (int slot)
{
    auto ticket = operations().start (device::Operations::Kind::irDelete);
    if (! ticket)
        return;
    const RequestHold hold (ticket.hold());
    protocol().deleteCollectionIR ((uint8_t) slot);
}

void KivCustomCabinetCollectionPanel::applySlot (int slot)
{
    auto ticket = operations().start (device::Operations::Kind::irApply);
    if (! ticket)
        return;
    const int preset = currentPreset();
    {
        const RequestHold hold (ticket.hold());
        protocol().applyCollectionIR ((uint8_t) slot);
    }
    if (preset < 0)
        return;
    mirror().copyCollectionIRToPreset (slot, preset);
}

void KivCustomCabinetCollectionPanel::buttonClicked (juce::Button* b)
{
    if (b == exportButton.get())
    {
        addExportPanel();
        return;
    }
    for (int i = 0; i < slotCount(); ++i)
    {
        if (b == importButtons[(size_t) i].get())
            return chooseAndImport (i);
        if (b == deleteButtons[(size_t) i].get())
            return deleteSlot (i);
        if (b == applyButtons[(size_t) i].get())
            return applySlot (i);
    }
}

void KivCustomCabinetCollectionPanel::addExportPanel()
{
    delete exportPanel.getComponent();
    auto* dialog = new KivCustomCabinetExportPanel (traits);
    exportPanel = dialog;
    addAndMakeVisible (dialog);
    dialog->setBounds (0, 0, 980, 768);
    dialog->toFront (true);
}

KivCustomCabinetExportPanel* KivCustomCabinetCollectionPanel::getExportPanel() const
{
    return dynamic_cast<KivCustomCabinetExportPanel*> (exportPanel.getComponent());
}
