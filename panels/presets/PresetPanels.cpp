#include "PresetPanels.h"
#include "app/LanguageManager.h"
#include "app/ShellFileChooser.h"
#include "app/StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "device/Operations.h"
#include "link/NotificationId.h"

#include <set>
#include "widgets/TextFit.h"

namespace presetpanels
{
namespace
{
StandaloneFilterWindow* window()
{
    auto* common = CommonCode::getInstanceWithoutCreating();
    return common != nullptr ? common->getStandaloneFilterWindow() : nullptr;
}

void styleRow (juce::Label& row)
{
    row.setJustificationType (juce::Justification::centredLeft);
    row.setEditable (false, false, false);
    row.setInterceptsMouseClicks (false, false);
    row.setFont (fontPlain.withHeight (14.0f));
    textfit::markAsName (row);
    row.setColour (juce::Label::textColourId, juce::Colour (rowColour));
}

void setButtonPictures (KivButtonLanguage& button, const juce::String& stem)
{
    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    button.setImages (stem + "_N", stem + "_O", stem + "_D", suffix);
}

/** A small glyph beside each bank: a person for the user presets, a house for the factory ones. */
void paintGroupIcon (juce::Graphics& g, juce::Rectangle<float> r, bool user)
{
    g.setColour (juce::Colour (rowColour));
    if (user)
    {
        const auto head = r.withSizeKeepingCentre (r.getHeight() * 0.45f, r.getHeight() * 0.45f).withY (r.getY());
        g.fillEllipse (head);
        g.fillRoundedRectangle (r.withTrimmedTop (r.getHeight() * 0.5f), r.getHeight() * 0.25f);
        return;
    }
    juce::Path house;
    house.addTriangle (r.getX(), r.getCentreY(), r.getCentreX(), r.getY(), r.getRight(), r.getCentreY());
    house.addRectangle (r.getX() + r.getWidth() * 0.15f, r.getCentreY(), r.getWidth() * 0.7f, r.getHeight() * 0.5f);
    g.fillPath (house);
}

const GridLayout& layoutOrEmpty (GridKind kind, int deviceId)
{
    static const GridLayout empty;
    auto* found = gridLayout (kind, deviceId);
    return found != nullptr ? *found : empty;
}
} // namespace

//==============================================================================
PresetGridPanel::PresetGridPanel (GridKind kind, int deviceId, Ownership owner)
    : KivOverlayPanel (owner), layout (layoutOrEmpty (kind, deviceId)), library (device::PresetLibrary::forDevice (deviceId))
{
    setCardBounds (layout.card);
    // The rows follow what the model has; the layout never shows more than it has places for.
    const int count = library != nullptr ? juce::jmin (layout.rows, library->presetCount()) : 0;
    for (int r = 0; r < count; ++r)
    {
        auto* row = rows.add (new juce::Label ({}, juce::translate ("01 Preset Name")));
        styleRow (*row);
        if (std::find (layout.headRows.begin(), layout.headRows.end(), r) != layout.headRows.end())
            row->setColour (juce::Label::textColourId, juce::Colour (rowHeadColour));
        row->setBounds (rowBounds (layout, r));
        addAndMakeVisible (row);
    }
    relabel();
}

PresetGridPanel::~PresetGridPanel() = default;

void PresetGridPanel::relabel()
{
    if (library == nullptr)
        return;
    const int current = library->currentSlot();
    for (int r = 0; r < rows.size(); ++r)
    {
        rows[r]->setText (library->indexName (r) + " " + library->presetName (r), juce::dontSendNotification);
        rows[r]->setFont ((marksCurrent() && r == current ? fontBold : fontPlain).withHeight (14.0f));
    }
}

void PresetGridPanel::overlayNotification (int id, void*, int)
{
    if (id == NOTIFY_PRESET_NAMES_CHANGED)
        relabel();
}

void PresetGridPanel::mouseMove (const juce::MouseEvent& e)
{
    if (! hoverColours())
        return;
    const int over = rowAt (layout, e.getPosition());
    for (int r = 0; r < rows.size(); ++r)
        rows[r]->setColour (juce::Label::textColourId, juce::Colour (r == over ? rowHoverColour : rowColour));
}

void PresetGridPanel::mouseDown (const juce::MouseEvent& e)
{
    pressedRow = rowAt (layout, e.getPosition());
    if (pressedRow >= rows.size())
        pressedRow = -1;
}

void PresetGridPanel::mouseUp (const juce::MouseEvent& e)
{
    int released = rowAt (layout, e.getPosition());
    if (released >= rows.size())
        released = -1;
    if (rowReleased (pressedRow, released))
        return;
    if (! getCardBounds().contains (e.getPosition()))
        closeOverlay();
}

void PresetGridPanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (cardColour));
    g.fillRoundedRectangle (cardArea, 5.0f);
    g.setColour (juce::Colour (lineColour));
    for (auto& line : layout.separators)
        g.fillRect (line);
    for (size_t i = 0; i < layout.groupIcons.size(); ++i)
        paintGroupIcon (g, layout.groupIcons[i].toFloat(), i == 0);
}

//==============================================================================
PresetListPanel::PresetListPanel (int deviceId) : PresetGridPanel (GridKind::list, deviceId, Ownership::toolbarSlot)
{
    relabel();
}

bool PresetListPanel::rowReleased (int pressed, int released)
{
    if (pressed < 0 || released < 0 || library == nullptr)
        return false;
    rows[released]->setColour (juce::Label::textColourId, juce::Colour (rowColour));
    if (! library->recall (released, PresetRecallOrigin::toolbarList))
        return false;
    closeOverlay();
    return true;
}

//==============================================================================
PresetSaveAsPanel::PresetSaveAsPanel (int deviceId) : PresetGridPanel (GridKind::saveAs, deviceId, Ownership::toolbarSlot)
{
    why.setName ("Save As Why");
    why.setJustificationType (juce::Justification::centred);
    why.setColour (juce::Label::textColourId, juce::Colour (rowHeadColour));
    why.setFont (fontPlain.withHeight (14.0f));
    why.setInterceptsMouseClicks (false, false);
    why.setText (juce::translate ("Save As Why"), juce::dontSendNotification);
    addChildComponent (why);
    // The line takes the language's face, and the next language when it changes.
    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

PresetSaveAsPanel::~PresetSaveAsPanel()
{
    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        languages->removeChildLabel (this);
}

void PresetSaveAsPanel::tellWhy()
{
    if (why.isVisible())
        return;
    why.setBounds (saveAsWhyBounds (layout));
    setCardBounds (layout.card.withHeight (layout.card.getHeight() + saveAsWhyGrowth));
    why.setVisible (true);
}

bool PresetSaveAsPanel::rowReleased (int pressed, int released)
{
    // Only the user slots are rows here, so every target the dialog gets is one.
    if (pressed >= 0 && pressed == released && library != nullptr && library->isUserSlot (released))
        PresetSaveDialog::show (ModelerConfig::GetInstancePtr()->getDeviceID(), released);
    return false;
}

bool PresetSaveAsPanel::keyPressed (const juce::KeyPress& key)
{
    // The save dialog opened from this grid lies over it: Escape is the dialog's (which keeps
    // itself while the device has the save), and the grid stays beneath it.
    auto* common = CommonCode::getInstanceWithoutCreating();
    if (auto* dialog = common != nullptr ? dynamic_cast<PresetSaveDialog*> (common->getCurrentPopupPanel()) : nullptr)
        return static_cast<juce::Component*> (dialog)->keyPressed (key);
    return PresetGridPanel::keyPressed (key);
}

//==============================================================================
PresetExportPanel::PresetExportPanel (int deviceId)
    : PresetGridPanel (GridKind::exportPresets, deviceId, Ownership::toolbarSlot)
{
    selected.insertMultiple (0, false, rows.size());

    selectAll.setButtonText (juce::translate ("Select All"));
    selectAll.setName ("Select All");
    selectAll.setColour (juce::ToggleButton::textColourId, juce::Colour (rowHeadColour));
    selectAll.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xfffad734));
    selectAll.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff999999));
    selectAll.setBounds (layout.selectAll);
    selectAll.addListener (this);
    addAndMakeVisible (selectAll);

    setButtonPictures (exportButton, "UI_Button_Export");
    exportButton.setBounds (exportButtonBounds (layout));
    exportButton.addListener (this);
    addAndMakeVisible (exportButton);
    updateButtons();
}

PresetExportPanel::~PresetExportPanel()
{
    selectAll.removeListener (this);
    exportButton.removeListener (this);
}

juce::Array<int> PresetExportPanel::getSelection() const
{
    juce::Array<int> slots;
    for (int i = 0; i < selected.size(); ++i)
        if (selected[i])
            slots.add (i);
    return slots;
}

void PresetExportPanel::toggleRow (int slot)
{
    if (slot < 0 || slot >= selected.size())
        return;
    selected.set (slot, ! selected[slot]);
    rows[slot]->setColour (juce::Label::textColourId, juce::Colour (selected[slot] ? rowHoverColour : rowColour));
    updateButtons();
}

void PresetExportPanel::selectEverything (bool on)
{
    for (int i = 0; i < selected.size(); ++i)
    {
        selected.set (i, on);
        rows[i]->setColour (juce::Label::textColourId, juce::Colour (on ? rowHoverColour : rowColour));
    }
    updateButtons();
}

void PresetExportPanel::updateButtons()
{
    const int count = getSelection().size();
    selectAll.setToggleState (count == selected.size() && count > 0, juce::dontSendNotification);
    exportButton.setEnabled (count > 0 && ! choosing && ! exporting);
}

bool PresetExportPanel::rowReleased (int pressed, int released)
{
    if (pressed >= 0 && pressed == released)
        toggleRow (released);
    return false;
}

void PresetExportPanel::buttonClicked (juce::Button* button)
{
    if (button == &selectAll)
    {
        selectEverything (selectAll.getToggleState());
        return;
    }

    if (button != &exportButton || choosing || exporting || getSelection().isEmpty())
        return;

    // One folder request at a time: a second click while the chooser is open does nothing.
    choosing = true;
    updateButtons();
    ShellFileChooser::get().chooseFolder ("Export the Preset data.", {},
        [safe = juce::Component::SafePointer<PresetExportPanel> (this)] (juce::File folder)
        {
            if (safe == nullptr)
                return;
            safe->choosing = false;
            safe->updateButtons();
            if (folder == juce::File())
                return;
            safe->startExport (folder, [safe] (juce::Array<juce::File> files)
            {
                if (safe != nullptr && ! files.isEmpty())
                    safe->closeOverlay();
            });
        });
}

juce::Array<juce::File> PresetExportPanel::exportTo (const juce::File& folder)
{
    auto result = std::make_shared<juce::Array<juce::File>>();
    startExport (folder, [result] (juce::Array<juce::File> files) { *result = std::move (files); });
    return *result;
}

bool PresetExportPanel::startExport (const juce::File& folder, std::function<void (juce::Array<juce::File>)> done)
{
    const auto slots = getSelection();
    if (library == nullptr || slots.isEmpty() || exporting)
        return false;
    auto* common = CommonCode::GetInstancePtr();
    // The model still gathers for an export begun earlier, or an all-presets import runs: nothing
    // failed, and the running transfer keeps its progress panel.
    if (library->isPreparingExport() || library->isImportingAll())
    {
        common->showHints (LUMENFOLD_TRANSFER_BUSY);
        return false;
    }
    if (! folder.isDirectory())
    {
        common->showHints (LUMENFOLD_FILE_WRITE_FAILED);
        if (done)
            done ({});
        return true;
    }
    // A backup the import would refuse is never written: the user learns which preset the
    // device has not delivered. The presets are checked now, each whole file again once the
    // model has gathered the IRs the files carry.
    auto* lib = library;
    auto tellUnread = [lib] (int unread)
    {
        CommonCode::GetInstancePtr()->showErrorText (TRANS ("Preset PRESET was not read from the device: nothing was exported.")
                                                         .replace ("PRESET", lib->indexName (unread)));
    };
    if (const int unread = library->firstUnrestorableSlot (slots, false); unread >= 0)
    {
        tellUnread (unread);
        if (done)
            done ({});
        return true;
    }

    // The file names are fixed now; the bytes are taken once the model is ready.
    struct Item { juce::String name; int slot; };   // slot -1: the all-presets file
    std::vector<Item> items;
    const int fileSlots = library->allPresetsFileSlots();
    const bool everything = fileSlots > 0 && slots.size() == fileSlots && slots.getFirst() == 0 && slots.getLast() == fileSlots - 1;
    if (everything && library->allPresetsFileName().isNotEmpty())
    {
        items.push_back ({ library->allPresetsFileName(), -1 });
    }
    else
    {
        // Two presets of one export never share a file: a repeated name gets a number.
        std::set<juce::String> taken;
        for (int slot : slots)
        {
            auto name = library->presetFileName (slot);
            const auto stem = juce::File::createLegalFileName (name).upToLastOccurrenceOf (".", false, false);
            const auto extension = name.fromLastOccurrenceOf (".", true, false);
            for (int n = 2; taken.count (name.toLowerCase()) != 0; ++n)
                name = stem + " (" + juce::String (n) + ")" + extension;
            taken.insert (name.toLowerCase());
            items.push_back ({ name, slot });
        }
    }

    // One export at a time: the button stays off until this one has ended.
    exporting = true;
    updateButtons();
    // The progress counts presets: the all-presets file carries every one of them.
    const int presetsInAllFile = fileSlots;
    auto presetsOf = [presetsInAllFile] (const Item& item) { return item.slot < 0 ? presetsInAllFile : 1; };
    int presets = 0;
    for (auto& item : items)
        presets += presetsOf (item);
    // The export's failures close this progress panel only, never what took the slot since.
    juce::Component::SafePointer<juce::Component> progress (common->showPresetProgressPanel ((short) presets, KivPresetProgressPanel::exportToFiles));

    auto write = [safe = juce::Component::SafePointer<PresetExportPanel> (this), lib, folder, items, done, presetsOf, progress,
                  slots, tellUnread] (bool ready)
    {
        auto* cc = CommonCode::GetInstancePtr();
        juce::Array<juce::File> written;
        bool failed = ! ready;   // the model has reported why it is not ready
        if (failed)
            cc->closePopupPanel (progress.getComponent());
        else if (const int unread = lib->firstUnrestorableSlot (slots, true); unread >= 0)
        {
            cc->closePopupPanel (progress.getComponent());
            tellUnread (unread);
            failed = true;
        }
        for (size_t i = 0; i < items.size() && ! failed; ++i)
        {
            const auto& item = items[i];
            const auto target = folder.getChildFile (item.name);
            if (target.getParentDirectory() != folder || ! lib->writeFile (item.slot, target))
            {
                cc->closePopupPanel (progress.getComponent());
                cc->showHints (LUMENFOLD_FILE_WRITE_FAILED);
                failed = true;
                break;
            }
            written.add (target);
            if (auto* own = dynamic_cast<KivPresetProgressPanel*> (progress.getComponent()))
                for (int n = presetsOf (item); n > 0; --n)
                    own->progressAdd();
        }
        if (failed)
            written.clear();
        if (safe != nullptr)
        {
            safe->exporting = false;
            if (! failed)
                safe->selectEverything (false);
            safe->updateButtons();
        }
        if (done)
            done (written);
    };
    if (! library->prepareExport (slots, write))
    {
        // The model is busy with another transfer of its files: nothing failed.
        exporting = false;
        updateButtons();
        common->closePopupPanel (progress.getComponent());
        common->showHints (LUMENFOLD_TRANSFER_BUSY);
        return false;
    }
    return true;
}

//==============================================================================
PresetImportPanel::PresetImportPanel (int deviceId, juce::File chosen)
    : PresetGridPanel (GridKind::importPreset, deviceId, Ownership::importSlot), file (std::move (chosen))
{
    title.setName ("Please Choose The Slot For Patch Storage");
    title.setText (juce::translate (title.getName()), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, juce::Colour (rowHeadColour));
    title.setFont (fontBold.withHeight (layout.titleFontHeight));
    addAndMakeVisible (title);

    setButtonPictures (importButton, "UI_Button_Import");
    setButtonPictures (cancelButton, "UI_Button_Cancel");
    for (auto* b : { &importButton, &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }
    importButton.setEnabled (false);
    LanguageManager::GetInstancePtr()->addChildLabel (this);
    resized();
}

PresetImportPanel::~PresetImportPanel()
{
    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        languages->removeChildLabel (this);
    importButton.removeListener (this);
    cancelButton.removeListener (this);
}

void PresetImportPanel::resized()
{
    title.setBounds (layout.title);
    importButton.setBounds (330, layout.buttonsY, 124, 33);
    cancelButton.setBounds (526, layout.buttonsY, 124, 33);
}

bool PresetImportPanel::rowReleased (int pressed, int)
{
    // Only user slots can be written; a press anywhere else clears the choice.
    target = library != nullptr && library->isUserSlot (pressed) ? pressed : -1;
    for (int r = 0; r < rows.size(); ++r)
        rows[r]->setColour (juce::Label::textColourId, juce::Colour (r == target ? rowHoverColour : rowColour));
    importButton.setEnabled (target >= 0);
    return true;   // a release outside the card does not close the import panel
}

void PresetImportPanel::buttonClicked (juce::Button* button)
{
    if (button == &importButton && target >= 0 && library != nullptr)
    {
        library->importPresetFile (target, file);   // a failure shows its own hint
        closeOverlay();
    }
    else if (button == &cancelButton)
    {
        closeOverlay();
    }
}

//==============================================================================
PresetSaveDropDown::PresetSaveDropDown (int id) : KivOverlayPanel (Ownership::toolbarSlot), deviceId (id)
{
    const auto& d = dialogLayout (deviceId);
    setCardBounds (d.saveDropDownCard);
    auto setUp = [this] (juce::Label& label, const char* key, juce::Rectangle<int> bounds)
    {
        label.setName (key);
        label.setText (juce::translate (key), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (rowColour));
        label.setFont (fontPlain.withHeight (16.0f));
        label.setInterceptsMouseClicks (false, false);
        label.setBounds (bounds);
        addAndMakeVisible (label);
    };
    setUp (saveLabel, "Save", d.saveLabel);
    setUp (saveAsLabel, "Save As", d.saveAsLabel);
    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

PresetSaveDropDown::~PresetSaveDropDown()
{
    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        languages->removeChildLabel (this);
}

void PresetSaveDropDown::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    // The light card keeps the dark entries readable over whatever lies beneath.
    g.setColour (juce::Colour (cardColour));
    g.fillRoundedRectangle (cardArea, 5.0f);
}

void PresetSaveDropDown::mouseMove (const juce::MouseEvent& e)
{
    for (auto* label : { &saveLabel, &saveAsLabel })
        label->setColour (juce::Label::textColourId,
                          juce::Colour (label->getBounds().contains (e.getPosition()) ? rowHoverColour : rowColour));
}

void PresetSaveDropDown::mouseDown (const juce::MouseEvent& e)
{
    pressed = nullptr;
    for (auto* label : { &saveLabel, &saveAsLabel })
        if (label->getBounds().contains (e.getPosition()))
            pressed = label;
}

void PresetSaveDropDown::mouseUp (const juce::MouseEvent& e)
{
    if (pressed != nullptr && pressed->getBounds().contains (e.getPosition()))
    {
        pressed->setColour (juce::Label::textColourId, juce::Colour (rowColour));
        if (pressed == &saveLabel)
            saveInPlace();
        else if (auto* w = window())
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<StandaloneFilterWindow> (w)]
            {
                if (safe != nullptr)
                    safe->showPresetSaveAsPanel();
            });
        return;
    }
    if (! getCardBounds().contains (e.getPosition()))
        closeOverlay();
}

namespace
{
/** Tells the one ending of a save; true where it was saved. */
bool tellSaveEnding (writecheck::Ending ending)
{
    auto* common = CommonCode::getInstanceWithoutCreating();
    if (common == nullptr)
        return false;
    switch (ending)
    {
        case writecheck::Ending::done:
            common->showHints (HINT_SAVED_PRESET);
            return true;
        case writecheck::Ending::notDone:
        case writecheck::Ending::notKnown:
            // The save told it itself, with what the device holds; a save the lost connection
            // cut is told once the device is back.
            return false;
    }
    return false;
}
} // namespace

void PresetSaveDropDown::saveInPlace()
{
    auto* library = device::PresetLibrary::forDevice (deviceId);
    if (library == nullptr)
    {
        closeOverlay();
        return;
    }

    // The bank is read at the click: the device may have switched to a factory preset since
    // the drop-down opened.
    if (opensSaveAsGridInstead (deviceId))
        return;

    // An operation that is still running is not disturbed; the user is told to wait.
    if (device::operationsFor (deviceId).refuse())
    {
        closeOverlay();
        return;
    }

    // The slot shown no longer holds the preset being edited (or the device stands elsewhere):
    // a Save there would write over another preset. The user chooses the slot instead.
    if (! library->savesInPlace (library->currentSlot()))
    {
        closeOverlay();
        juce::MessageManager::callAsync ([]
        {
            if (auto* w = window())
            {
                w->showPresetSaveAsPanel();
                if (auto* grid = dynamic_cast<PresetSaveAsPanel*> (w->getToolbarPanel (shell::ToolbarPanel::saveAs)))
                    grid->tellWhy();
            }
        });
        return;
    }

    const bool started = library->save (library->currentSlot(), false, {}, [] (writecheck::Ending ending)
    {
        tellSaveEnding (ending);
    });
    if (! started)
        CommonCode::GetInstancePtr()->showHints (LUMENFOLD_PRESET_SAVE_FAILED);
    closeOverlay();
}

bool PresetSaveDropDown::opensSaveAsGridInstead (int deviceId)
{
    auto* library = device::PresetLibrary::forDevice (deviceId);
    if (library == nullptr || library->isUserSlot (library->currentSlot()))
        return false;
    juce::MessageManager::callAsync ([]
    {
        if (auto* w = window())
            w->showPresetSaveAsPanel();
    });
    return true;
}

//==============================================================================
PresetSaveDialog::PresetSaveDialog (int id, int targetSlot)
    : KivOverlayPanel (Ownership::popupSlot, dialogLayout (id).saveDialogCard), deviceId (id), target (targetSlot)
{
    setClosesOnOutsideClick (false);
    auto text = [this] (juce::Label& label, const char* key, float height)
    {
        label.setName (key);
        label.setText (juce::translate (key), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (rowColour));
        label.setFont (fontPlain.withHeight (height));
        addAndMakeVisible (label);
    };
    text (title, "Save Preset", 22.0f);
    text (caption, "name", 18.0f);
    text (question, "Do you want to save the new preset", 18.0f);
    caption.setJustificationType (juce::Justification::centredRight);
    question.setColour (juce::Label::textColourId, juce::Colour (0xffcc0a0a));

    // The field opens with a stored name: the current preset's or the target slot's, by model.
    auto* library = device::PresetLibrary::forDevice (deviceId);
    if (library != nullptr)
        lastAccepted = library->presetName (dialogLayout (deviceId).saveDialogOpensWith == SaveDialogName::targetSlot
                                                ? target : library->currentSlot());
    nameField.setText (lastAccepted, juce::dontSendNotification);
    nameField.setEditable (true, true, false);
    nameField.setFont (fontPlain.withHeight (18.0f));
    nameField.setJustificationType (juce::Justification::centredLeft);
    nameField.setColour (juce::Label::textColourId, juce::Colour (rowColour));
    nameField.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    nameField.setColour (juce::Label::outlineColourId, juce::Colour (lineColour));
    // The label hands only its "when editing" colours and the ones set on it explicitly to the
    // editor it opens: typed text, its box and its selection are told apart so that what is
    // typed stays readable while it is typed.
    nameField.setColour (juce::Label::textWhenEditingColourId, juce::Colour (rowColour));
    nameField.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::white);
    nameField.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (lineColour));
    nameField.setColour (juce::TextEditor::textColourId, juce::Colour (rowColour));
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    nameField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x66f4cc10));
    nameField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    nameField.setColour (juce::CaretComponent::caretColourId, juce::Colour (rowColour));
    nameField.addListener (this);
    addAndMakeVisible (nameField);

    setButtonPictures (cancelButton, "UI_Button_Cancel");
    setButtonPictures (okButton, "UI_Button_OK");
    for (auto* b : { &cancelButton, &okButton })
    {
        b->addListener (this);
        addAndMakeVisible (b);
    }
    LanguageManager::GetInstancePtr()->addChildLabel (this);
    resized();
}

PresetSaveDialog::~PresetSaveDialog()
{
    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        languages->removeChildLabel (this);
    nameField.removeListener (this);
    cancelButton.removeListener (this);
    okButton.removeListener (this);
}

void PresetSaveDialog::show (int deviceId, int targetSlot)
{
    // While another operation runs the dialog does not open: it would take the popup slot of
    // that operation's progress.
    if (device::operationsFor (deviceId).refuse())
        return;
    CommonCode::GetInstancePtr()->openPopupPanel (std::make_unique<PresetSaveDialog> (deviceId, targetSlot), false);
}

void PresetSaveDialog::resized()
{
    const int w = getWidth();
    auto at = [] (float v) { return juce::roundToInt (v); };
    nameField.setBounds (at ((float) w * 0.527f) - 117, 298, 235, 29);
    title.setBounds (at ((float) w * 0.5f) - 175, 248, 350, 24);
    caption.setBounds (getCardBounds().getX() + 5, 300, 100, 24);
    question.setBounds (at ((float) w * 0.5f) - 190, 365, 380, 24);
    cancelButton.setBounds (330, 418, 124, 33);
    okButton.setBounds (526, 418, 124, 33);
}

void PresetSaveDialog::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (cardColour));
    g.fillRoundedRectangle (cardArea, 5.0f);
}

juce::String PresetSaveDialog::storableName (const juce::String& typed) const
{
    auto* library = device::PresetLibrary::forDevice (deviceId);
    return library != nullptr ? library->filterName (typed) : juce::String();
}

void PresetSaveDialog::labelTextChanged (juce::Label* label)
{
    // A model that cleans the name on each edit shows at once what OK will store, and brings the
    // last accepted name back when nothing of the edit is left; the others keep what was typed.
    if (label != &nameField || dialogLayout (deviceId).saveNameRule != SaveNameRule::onEachEdit)
        return;
    const auto name = storableName (nameField.getText());
    lastAccepted = name.isNotEmpty() ? name : lastAccepted;
    nameField.setText (lastAccepted, juce::dontSendNotification);
}

void PresetSaveDialog::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        if (! waiting)
            closeOverlay();
        return;
    }
    if (button != &okButton || waiting)
        return;

    auto* library = device::PresetLibrary::forDevice (deviceId);
    // What the device can store of the field; nothing left of it is stored as an empty name.
    const auto name = storableName (nameField.getText());
    // Another operation still running is no failure of this save: the dialog stays for a new try.
    if (device::operationsFor (deviceId).refuse())
        return;
    const bool started = library != nullptr
        && library->save (target, true, name, [safe = juce::Component::SafePointer<PresetSaveDialog> (this)] (writecheck::Ending ending)
           {
               if (safe != nullptr)
                   safe->saveFinished (ending);
               else
                   reportSave (ending);
           });
    if (! started)
    {
        // Nothing went to the device: the save never began.
        CommonCode::GetInstancePtr()->showHints (LUMENFOLD_PRESET_SAVE_FAILED);
        saveFinished (writecheck::Ending::notDone);
        return;
    }

    // Until the device has answered, the dialog stays and takes no second OK.
    waiting = true;
    okButton.setEnabled (false);
    cancelButton.setEnabled (false);
    nameField.setEditable (false, false, false);
}

bool PresetSaveDialog::keyPressed (const juce::KeyPress& key)
{
    // While the device has the save, Escape does not take the dialog away.
    if (waiting && key == juce::KeyPress::escapeKey)
        return true;
    return KivOverlayPanel::keyPressed (key);
}

void PresetSaveDialog::saveFinished (writecheck::Ending ending)
{
    waiting = false;
    closeOverlay();
    reportSave (ending);
}

void PresetSaveDialog::reportSave (writecheck::Ending ending)
{
    if (! tellSaveEnding (ending))
        return;
    // The save-as grid the dialog was opened from goes with it; a panel opened meanwhile stays.
    if (auto* w = window(); w != nullptr && w->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr)
        w->closePanel();
}

//==============================================================================
RestoreMessagePanel::RestoreMessagePanel (int deviceId)
    : KivOverlayPanel (Ownership::popupSlot, dialogLayout (deviceId).restoreCard), dialog (dialogLayout (deviceId))
{
    setClosesOnOutsideClick (false);
    label.setName ("Restore All Preset To Factory");
    label.setText (juce::translate ("Restore All Preset To Factory"), juce::dontSendNotification);
    label.setJustificationType (dialog.restoreCentred ? juce::Justification::centred : juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (rowColour));
    label.setInterceptsMouseClicks (false, false);

    auto font = fontBold;
    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        font = LanguageManager::getLabelFont (languages->getType(), true);
    label.setFont (font.withHeight (dialog.restoreFontHeight));
    addAndMakeVisible (label);
    resized();
    startTimer (333);
}

RestoreMessagePanel::~RestoreMessagePanel()
{
    stopTimer();
}

void RestoreMessagePanel::resized()
{
    label.setBounds (dialog.restoreLabel);
}

void RestoreMessagePanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colour (cardColour));
    g.fillRoundedRectangle (cardArea, 5.0f);
}

void RestoreMessagePanel::timerCallback()
{
    if (finished)
        return;
    ++ticks;
    label.setText (juce::translate ("Restore All Preset To Factory") + restoreDots (ticks), juce::dontSendNotification);
}

void RestoreMessagePanel::restoreEnd()
{
    stopTimer();
    finished = true;
    label.setText (juce::translate ("Restore All Preset To Finised"), juce::dontSendNotification);
}
} // namespace presetpanels
