/*
 * Lets library slots be ticked and writes the cached IR of the ticked ones to WAV files. Row
 * index, library slot and `selection` index are one and the same number, fixed when the
 * constructor builds the rows, so the two vectors must keep equal lengths. A click on a row and
 * the Select All toggle both go through tick(), which keeps a slot's flag and its text colour in
 * step. The export button opens a folder chooser, whose answer runs exportTo(); that ends by
 * clearing the ticks along the Select All path.
 */
#include "panels/ir/KivCustomCabinetExportPanel.h"

#include "panels/ir/IRPictures.h"
#include "panels/common/PanelServices.h"
#include "app/KivHintPanel.h"
#include "app/LanguageManager.h"
#include "app/ShellFileChooser.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "device/IRDevice.h"
#include "protocol/codec/IRRecords.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetServices.h"

using namespace irpanel;

KivCustomCabinetExportPanel::KivCustomCabinetExportPanel (const IRPanelTraits& t)
    : IROverlayPanel (t, Ownership::self, { 265, 219, 450, 330 })
{
    const auto& layout = traits.exportLayout.get();
    const auto bold = getWidgetServices().fontBold().boldened().withHeight (18.0f);
    const auto plain = getWidgetServices().fontPlain().withHeight (16.0f);
    title = makeLabel ("COLLECTION EXPORT", juce::translate ("COLLECTION EXPORT"), unchooseColour, juce::Justification::centred, bold);
    addAndMakeVisible (title.get());

    auto& d = irs();
    // Clamped to 0..24: a library of 30 slots lists the first 24, a negative count gives an empty
    // list.
    const int count = juce::jlimit (0, 24, d.librarySlotCount());
    for (int s = 0; s < count; ++s)
    {
        const auto name = d.libraryName (s);
        rows.push_back (makeLabel ({}, name.substring (0, d.irNameLength()), unchooseColour, juce::Justification::centredLeft, plain));
        // The labels let clicks fall through to the panel, which finds the row by position in
        // rowAt().
        rows.back()->setInterceptsMouseClicks (false, false);
        textfit::markAsName (*rows.back());
        addAndMakeVisible (rows.back().get());
    }
    selection.assign ((size_t) count, 0);

    auto& s = getPanelServices();
    exportButton = std::make_unique<juce::ImageButton>();
    setKivImageButtonImages (*exportButton, s.getImage (irart::exportButton ('N')), s.getImage (irart::exportButton ('O')),
                             s.getImage (irart::exportButton ('D')));
    exportButton->addListener (this);
    exportButton->setBounds (672, 256 + layout.dy, 30, 26);
    exportButton->setEnabled (false);
    addAndMakeVisible (exportButton.get());

    selectAll = std::make_unique<KivToggle>();
    selectAll->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    selectAll->setImages (s.getImage (irart::selectAllOff), s.getImage (irart::selectAllOn));
    // The toggle flips its state before the listener hears of the click, so selectAllChanged()
    // reads the new state.
    selectAll->setClickingTogglesState (true);
    selectAll->addListener (this);
    selectAll->setBounds (291, 257 + layout.dy, 25, 25);
    addAndMakeVisible (selectAll.get());

    selectAllCaption = makeLabel ("Select All IRs", juce::translate ("Select All IRs"), unchooseColour, juce::Justification::centredLeft, bold);
    selectAllCaption->setBounds (316, 258 + layout.dy, 110, 23);
    addAndMakeVisible (selectAllCaption.get());

    setSize (980, 768);
    resized();   // the base already has this size, so setSize alone lays nothing out
    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

KivCustomCabinetExportPanel::~KivCustomCabinetExportPanel()
{
    // Asked for without creating it, since the language manager may already be gone when the
    // program shuts down.
    if (LanguageManager::getInstanceWithoutCreating() != nullptr)
        LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

void KivCustomCabinetExportPanel::resized()
{
    // At the constructor's 980 x 768 the centre is (490, 384), which puts the card's left edge at
    // 265.
    const int cx = juce::roundToInt ((float) getWidth() * 0.5f), cy = juce::roundToInt ((float) getHeight() * 0.5f);
    const auto& layout = traits.exportLayout.get();
    setCardBounds ({ cx - 225, cy - layout.halfCardHeight, 450, 2 * layout.halfCardHeight });
    title->setBounds (cx - 125, juce::roundToInt ((float) getHeight() * layout.titleFactor) - 11, 250, 23);
    const int perColumn = layout.rowsPerColumn;
    // With 12 rows per column, slot 13 lands at x 518, one row (20 pixels) below the top. Each
    // slot past the first column goes into the second, so a column must hold at least half of the
    // rows or some would overlap.
    for (size_t s = 0; s < rows.size(); ++s)
        rows[s]->setBounds ((int) s < perColumn ? 286 : 518, 290 + layout.dy + 20 * ((int) s % perColumn), 180, 20);
}

int KivCustomCabinetExportPanel::rowAt (juce::Point<int> p) const
{
    for (size_t s = 0; s < rows.size(); ++s)
        if (rows[s]->getBounds().contains (p))
            return (int) s;
    return -1;
}

void KivCustomCabinetExportPanel::mouseDown (const juce::MouseEvent& e)
{
    const int s = rowAt (e.getPosition());
    // Null when the press misses the rows, so that the release then ticks nothing.
    pressedRow = s >= 0 ? rows[(size_t) s].get() : nullptr;
}

void KivCustomCabinetExportPanel::mouseUp (const juce::MouseEvent& e)
{
    // Events of another component carry positions in its own coordinates, which can't be compared
    // with the rows or the card here.
    if (e.eventComponent != this)
        return;
    const int s = rowAt (e.getPosition());
    if (pressedRow != nullptr && s >= 0)
    {
        // Press and release must hit the same row: pressing on slot 3 and releasing on slot 4
        // changes neither.
        if (rows[(size_t) s].get() == pressedRow)
            tick (s, selection[(size_t) s] == 0);
        updateExportButton();
    }
    if (getCardBounds().contains (e.getPosition()))
        return;
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    // Must stay last, because closing deletes this dialog.
    closeOverlay();
}

void KivCustomCabinetExportPanel::tick (int slot, bool ticked)
{
    selection[(size_t) slot] = ticked ? 1 : 0;
    rows[(size_t) slot]->setColour (juce::Label::textColourId, ticked ? chooseColour : normalRowColour);
}

void KivCustomCabinetExportPanel::updateExportButton()
{
    exportButton->setEnabled (std::find (selection.begin(), selection.end(), (juce::uint8) 1) != selection.end());
}

void KivCustomCabinetExportPanel::selectAllChanged()
{
    const bool on = selectAll->getToggleState();
    for (int s = 0; s < (int) rows.size(); ++s)
    {
        // Switching off clears every row. Switching on ticks just the slots with a valid cached IR
        // and leaves the others as they were, so a row ticked by hand without one stays ticked.
        if (! on)
            tick (s, false);
        else if (irs().libraryCache (s).irValid != 0)
            tick (s, true);
    }
    exportButton->setEnabled (on);
}

juce::String KivCustomCabinetExportPanel::fileNameFor (const juce::String& rowText)
{
    return juce::String (irfile::safeFileName (rowText.toStdString())) + ".wav";
}

juce::Array<juce::File> KivCustomCabinetExportPanel::exportTo (const juce::File& folder)
{
    juce::Array<juce::File> written;
    bool failed = false;
    if (folder.existsAsFile())
    {
        // Not a folder: nothing is created or deleted there.
        if (getPanelServices().showError)
            getPanelServices().showError (LUMENFOLD_FILE_WRITE_FAILED);
        return written;
    }
    if (! folder.isDirectory())
        folder.createDirectory();
    for (int s = 0; s < (int) rows.size(); ++s)
    {
        if (selection[(size_t) s] == 0)
            continue;
        // Read again at export time. A ticked slot without a valid record is passed over and does
        // not count as a failure.
        const auto record = irs().libraryCache (s);
        if (record.irValid == 0)
            continue;
        const auto target = folder.getChildFile (fileNameFor (rows[(size_t) s]->getText()));
        const auto bytes = irfile::wavFileBytes (record.irData.data());
        // Written beside the target and moved over it only when complete.
        juce::TemporaryFile temp (target);
        // Both the write and the move must succeed for the file to be listed. After a failure the
        // loop goes on with the next slot, and the temporary file is removed when `temp` goes out
        // of scope.
        if (temp.getFile().replaceWithData (bytes.data(), bytes.size()) && temp.overwriteTargetFileWithTemporary())
            written.add (target);
        else
            failed = true;
    }
    // One hint covers however many files failed; those that succeeded are still returned.
    if (failed && getPanelServices().showError)
        getPanelServices().showError (LUMENFOLD_FILE_WRITE_FAILED);
    // Every tick is cleared, as after Select All switched off.
    selectAll->setToggleState (false, juce::dontSendNotification);
    // Called by hand, because the toggle was set without notifying its listener.
    selectAllChanged();
    return written;
}

void KivCustomCabinetExportPanel::buttonClicked (juce::Button* b)
{
    if (b == selectAll.get())
        return selectAllChanged();
    if (b != exportButton.get())
        return;
    // The dialog may be closed before the chooser answers, hence the safe pointer. An empty File
    // writes nothing.
    ShellFileChooser::get().chooseFolder ("Export the IR File.", {},
                                          [self = SafePointer<KivCustomCabinetExportPanel> (this)] (juce::File folder)
    {
        if (self != nullptr && folder != juce::File())
            self->exportTo (folder);
    });
}
