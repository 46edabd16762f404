/*
 * Lists the slots of the IR library as rows and handles choosing, importing, deleting, applying
 * and exporting. One index is shared by slotNames, the labels and the three button arrays.
 * Requests go to the device through irs(); after a deletion or an import, updateSlotName and then
 * updateSlot bring the rows up to date. displayIR changes the preset's choice and marks the row,
 * while markSlot touches just the marks and the response view. An import reserves its slot in
 * uploading before it starts, and uploadEnded releases it.
 */
#include "panels/ir/KivCustomCabinetCollectionPanel.h"

#include "panels/ir/CabinetFilterTables.h"
#include "panels/ir/IRPictures.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/common/PanelServices.h"
#include "app/KivHintPanel.h"
#include "app/LanguageManager.h"
#include "device/IRDevice.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetServices.h"

using namespace irpanel;

namespace
{
// Shown for an empty slot, and also a test: updateSlot treats a slot whose name equals this text
// as empty.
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
    // The layout has room for two columns, so a larger library is cut to 2 * rowsPerColumn rows:
    // 24 with 12 rows per column.
    const int count = juce::jlimit (0, 2 * layout.rowsPerColumn, irs().librarySlotCount());
    // One entry per row. The refresh loops run over the size of slotNames and index the labels and
    // buttons with it, so these sizes must stay equal.
    for (int i = 0; i < count; ++i)
        slotNames.add ({});

    const auto plain = getWidgetServices().fontPlain().withHeight (16.0f);
    title = makeLabel ("COLLECTION", juce::translate ("COLLECTION"), unchooseColour, juce::Justification::centred,
                       getWidgetServices().fontBold().boldened().withHeight (18.0f));
    addAndMakeVisible (title.get());

    for (int i = 0; i < count; ++i)
    {
        // With 12 rows per column, slot 13 is row 1 of the second column: o.x is 334, so its
        // import button is at x 738 and its name, laid out in resized, at x 548.
        const auto o = layout.rowOrigin (i);
        nameLabels.push_back (makeLabel ({}, juce::translate ("----"), unchooseColour, juce::Justification::centredLeft, plain));
        numberLabels.push_back (makeLabel ({}, juce::translate (juce::String (i + 1).paddedLeft ('0', 2)), unchooseColour,
                                          juce::Justification::centredLeft, plain));
        importButtons.push_back (slotButton ("Import", this, { 404 + o.x, 439 + o.y, 13, 13 }));
        deleteButtons.push_back (slotButton ("Delete", this, { 424 + o.x, 439 + o.y, 13, 13 }));
        applyButtons.push_back (slotButton ("Apply", this, { 444 + o.x, 439 + o.y, 13, 13 }));
        // The name passes clicks to the panel, which chooses the slot. An IR's name: a long
        // one keeps the column's edge, in narrower letters or cut visibly.
        nameLabels.back()->setInterceptsMouseClicks (false, false);
        textfit::markAsName (*nameLabels.back());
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

    // Created after the resized call above, which therefore must not use it; its bounds are fixed
    // here and not laid out again.
    responseView = makeResponseView (*this, layout.view);

    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

KivCustomCabinetCollectionPanel::~KivCustomCabinetCollectionPanel()
{
    responseView.reset();
    // The dialog may never have been opened or may already be gone; the pointer is then null and
    // delete does nothing.
    delete exportPanel.getComponent();
    // The manager may be destroyed before this panel at shutdown, and asking with GetInstancePtr
    // alone could create it again.
    if (LanguageManager::getInstanceWithoutCreating() != nullptr)
        LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

void KivCustomCabinetCollectionPanel::resized()
{
    const auto& layout = traits.libraryLayout.get();
    // The factor places the middle of the 23 pixel high title: at height 768 a factor of 0.5 would
    // give 384 - 11 = 373. A factor of 0 selects the fixed top.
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

    // Names come first, because updateSlot builds the row texts and button states from slotNames.
    updateSlotName();
    updateSlot();
    // Opening only shows: the slot that holds the preset's own IR, or none. The preset's choice
    // stays as it is and nothing is sent.
    markSlot (librarySlotOfPresetIR(), true);
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
}

int KivCustomCabinetCollectionPanel::librarySlotOfPresetIR() const
{
    return irs().librarySlotOf (currentPreset());
}

void KivCustomCabinetCollectionPanel::updateSlotName()
{
    for (int i = 0; i < slotNames.size(); ++i)
        slotNames.set (i, irs().libraryName (i));
}

void KivCustomCabinetCollectionPanel::updateSlot()
{
    const int limit = irs().irNameLength();
    // Slots beyond the end of the returned records keep false here, so for them the name alone
    // decides whether they are empty.
    std::vector<bool> noIR ((size_t) slotNames.size(), false);
    const auto library = irs().libraryRecords();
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

// Slots that can take an import, in ascending order. The crc word decides, not the name, and a
// slot with an upload under way is left out although its record may still be empty.
juce::Array<int> KivCustomCabinetCollectionPanel::emptySlots() const
{
    juce::Array<int> slots;
    const auto library = irs().libraryRecords();
    for (int i = 0; i < slotCount() && i < (int) library.size(); ++i)
        if (library[(size_t) i].crc == 0 && uploading.count (i) == 0)
            slots.add (i);
    return slots;
}

// The selection is kept nowhere but in the text colour of the name labels. Giving a name
// chooseColour for another purpose, such as a hover effect, would make that row count as selected.
int KivCustomCabinetCollectionPanel::selectedSlot() const
{
    for (size_t i = 0; i < nameLabels.size(); ++i)
        if (nameLabels[i]->findColour (juce::Label::textColourId) == chooseColour)
            return (int) i;
    return -1;
}

// Chooses the slot for the preset and marks its row. `send` is false when the device itself made
// the choice, so that it is not echoed back. An index outside the library changes nothing.
void KivCustomCabinetCollectionPanel::displayIR (int slot, bool show, bool send)
{
    if (slot < 0 || slot >= slotCount())
        return;
    irs().chooseLibrarySlot (slot, send);
    markSlot (slot, show);
}

// Changes no choice and sends nothing. A slot of -1 clears every mark; with `show` false the
// response view keeps its present curve.
void KivCustomCabinetCollectionPanel::markSlot (int slot, bool show)
{
    for (size_t i = 0; i < nameLabels.size(); ++i)
        nameLabels[i]->setColour (juce::Label::textColourId, (int) i == slot ? chooseColour : unchooseColour);

    if (! show)
        return;
    const auto record = slot >= 0 && slot < slotCount() ? irs().libraryCache (slot) : LocalIRRecord();
    if (record.irValid != 0)
        responseView->setNewDataRaw (record.irData.data());
    else
    {
        // A full block of zeros replaces the old samples; without it the curve of the slot shown
        // before would stay in view.
        const std::array<float, irSampleCount> silence {};
        responseView->setNewDataRaw (silence.data());
    }
    cabinetfilter::setNeutralOverlay (*responseView);
}

void KivCustomCabinetCollectionPanel::mouseDown (const juce::MouseEvent& e)
{
    // The name labels let clicks through, so the row is found here by its bounds. Empty rows are
    // not filtered out: a click on one chooses that slot too.
    for (size_t i = 0; i < nameLabels.size(); ++i)
        if (nameLabels[i]->getBounds().contains (e.getPosition()))
            displayIR ((int) i, true);
}

void KivCustomCabinetCollectionPanel::overlayNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_LIBRARY_IR_IMPORTED:
            // The view reads a whole block of irSampleCount floats, so a shorter payload is
            // ignored rather than read past its end.
            if (data != nullptr && size >= (int) (irSampleCount * sizeof (float)))
                libraryIRImported (static_cast<const float*> (data));
            break;

        case NOTIFY_LIBRARY_IR_DELETED:
            if (data != nullptr && size >= 1)
            {
                // The preset keeps its choice; a deleted slot that is shown shows its emptiness.
                updateSlotName();
                updateSlot();
                // The payload's first byte is the slot number. With no row marked, selectedSlot
                // gives -1, which no byte value equals, so the view is left alone.
                if (const int shown = selectedSlot(); shown == *static_cast<const juce::uint8*> (data))
                    markSlot (shown, true);
            }
            break;

        case NOTIFY_DEVICE_CC:
            // The device chose the slot: follow it without sending it back. A value beyond the
            // library chooses no slot: no row is marked and the view shows no IR.
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc) && cc.controller == irs().librarySlotCC())
            {
                // With 24 slots, values 0 to 23 choose a row and 24 or more clear the marks.
                if (cc.value < slotCount())
                    displayIR (cc.value, true, false);
                else
                    markSlot (-1, true);
            }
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

// True means that the import started, not that the IR has arrived; the outcome comes later through
// uploadEnded.
bool KivCustomCabinetCollectionPanel::importFile (int slot, const juce::File& file)
{
    if (slot < 0 || slot >= slotCount())
        return false;
    return importFiles ({ { slot, file } }) == 1;
}

// Starts a batch and returns how many imports started. Each file is judged separately, so some can
// start while others are turned down.
int KivCustomCabinetCollectionPanel::importFiles (const std::vector<std::pair<int, juce::File>>& files)
{
    using Start = device::IRDevice::Start;
    std::vector<device::IRDevice::LibraryImport> imports;
    for (const auto& [slot, file] : files)
    {
        imports.push_back ({ slot, file, importNameFor (file, irs().irNameLength()) });
        // Counted as filling its slot before it starts: the slot is no longer offered.
        uploading.insert (slot);
    }
    // An upload can outlast the panel, so the callback checks this pointer before using it. The
    // preset is noted now because the device may have switched to another by the time the upload
    // ends.
    juce::Component::SafePointer<KivCustomCabinetCollectionPanel> self (this);
    const int preset = currentPreset();
    const auto starts = irs().importToLibrary (imports, [self, preset] (bool ok, int slot) {
        if (self != nullptr)
            self->uploadEnded (ok, slot, preset);
    });

    int started = 0;
    for (size_t i = 0; i < imports.size(); ++i)
    {
        // A missing answer counts as noSlot, so its reservation is released below as well.
        const auto start = i < starts.size() ? starts[i] : Start::noSlot;
        if (start == Start::started)
        {
            ++started;
            // After a batch, these two hold the last import that started.
            importSlot = imports[i].slot;
            importName = imports[i].name;
            continue;
        }
        // Takes back the reservation made before the start; without this, emptySlots would go on
        // leaving the slot out.
        uploading.erase (uploading.find (imports[i].slot));
        // A busy refusal has hint -1 and noSlot is excluded, so neither raises an error from here.
        if (start != Start::noSlot && irImportErrorHint (start) >= 0 && getPanelServices().showError)
            getPanelServices().showError (irImportErrorHint (start));
    }
    return started;
}

// Ends one upload, whether it succeeded or not. The reservation goes first and the rows are
// refreshed in both cases, before any row is marked.
void KivCustomCabinetCollectionPanel::uploadEnded (bool ok, int slot, int preset)
{
    if (auto it = uploading.find (slot); it != uploading.end())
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
            displayIR (slot, true);
        else
            markSlot (slot, true);
    }
    else
    {
        // The view shows the IR that did not arrive: it goes back to the marked slot's.
        markSlot (selectedSlot(), true);
    }
}

void KivCustomCabinetCollectionPanel::chooseAndImport (int slot)
{
    // The callback holds a plain `this`; that works because chooseWavFile runs it only while the
    // panel passed as owner exists.
    chooseWavFile (*this, [this, slot] (const juce::File& file) { importFile (slot, file); });
}

bool KivCustomCabinetCollectionPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! traits.libraryTakesDroppedFiles)
        return false;
    for (const auto& f : files)
        if (! hasWavExtension (f))
            return false;
    // The drag is accepted or refused as a whole: three WAV files over a library with two empty
    // slots are refused, not cut to two.
    return files.size() <= emptySlots().size();
}

void KivCustomCabinetCollectionPanel::filesDropped (const juce::StringArray& files, int, int)
{
    if (! traits.libraryTakesDroppedFiles)
        return;
    // Worked out again at the drop, since an upload may have taken a slot after the drag was
    // accepted.
    const auto slots = emptySlots();
    if (files.isEmpty() || files.size() > slots.size())
        return;
    std::vector<std::pair<int, juce::File>> imports;
    // Files fill the empty slots in order: with slots 2, 5 and 9 empty, two files go to 2 and 5.
    for (int k = 0; k < files.size(); ++k)
        imports.emplace_back (slots[k], juce::File (files[k]));
    importFiles (imports);
}

// Leaves the rows as they are; they change when NOTIFY_LIBRARY_IR_DELETED arrives.
void KivCustomCabinetCollectionPanel::deleteSlot (int slot)
{
    irs().deleteLibraryIR (slot);
}

// Hands the slot to the device object without moving the mark or refreshing the rows.
void KivCustomCabinetCollectionPanel::applySlot (int slot)
{
    irs().apply (slot);
}

void KivCustomCabinetCollectionPanel::buttonClicked (juce::Button* b)
{
    if (b == exportButton.get())
    {
        addExportPanel();
        return;
    }
    // Buttons are told apart by address, and the position in its array is the slot number.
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
    // An earlier dialog is deleted first, so at most one exists. Adding a child gives the parent
    // no ownership, hence the explicit delete here and in the destructor.
    delete exportPanel.getComponent();
    auto* dialog = new KivCustomCabinetExportPanel (traits);
    exportPanel = dialog;
    addAndMakeVisible (dialog);
    dialog->setBounds (0, 0, 980, 768);
    dialog->toFront (true);
}

// Null when no dialog exists, so callers must check the result.
KivCustomCabinetExportPanel* KivCustomCabinetCollectionPanel::getExportPanel() const
{
    return dynamic_cast<KivCustomCabinetExportPanel*> (exportPanel.getComponent());
}
