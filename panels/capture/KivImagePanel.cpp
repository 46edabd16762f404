/*
 * Lets the user pick a capture slot, import a file into it or empty it, with the panel locked
 * while a file is being prepared. An import starts in importFile and gathers an info block and two
 * 1024-value filters in member arrays. An image file fills them through callbacks during the load
 * call; a model file is checked in the background, then either supplies its weights directly or
 * goes to the converter. The paths meet in upload on success and in importFailed on failure.
 * importBegun marks an import this panel must still end itself, and awaitingConversion decides
 * whether converter callbacks are accepted.
 */
#include "panels/capture/KivImagePanel.h"
#include "link/BackgroundWork.h"
#include "link/DelayedCalls.h"

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "app/ShellFileChooser.h"
#include "capture/NFileUtility.h"
#include "capture/NamDsp.h"
#include "catalogue/SharedFonts.h"
#include "link/NotificationId.h"

#include <cmath>
#include <cstring>
#include <utility>
#include "widgets/TextFit.h"

namespace
{
const juce::Colour Kiv_Label_Normal_Preset_User_Colour (0xff333333);
const juce::Colour Kiv_Label_Choose_Colour (0xfff4cc10);
const juce::Colour Kiv_Label_UnChoose_Colour (0xff4a4a4a);
const juce::Colour errorColour (0xffc0392b);
const juce::Colour successColour (0xff2e7d32);

constexpr int slotLabelCount = 10;
constexpr int filterTaps = 1024;
/** Weights that fit the filter pair: lite-family models of 1 to 3 channels. */
constexpr size_t pairCapacity = 2 * filterTaps;

// Each of the three import paths runs this over its filter values before uploading. One NaN or
// infinity is enough to refuse the file; a count of 0 passes.
bool allFinite (const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (! std::isfinite (values[i]))
            return false;
    return true;
}

/** The white box behind the import notice, drawn at twice its shown size. */
juce::Image noticePicture()
{
    juce::Image image (juce::Image::ARGB, 600, 120, true);
    juce::Graphics g (image);
    const auto box = image.getBounds().toFloat().reduced (2.0f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (box, 16.0f);
    g.setColour (juce::Colour (0xffb8b8b8));
    g.drawRoundedRectangle (box, 16.0f, 2.0f);
    return image;
}
} // namespace

KivImagePanel* KivImagePanel::s_instance = nullptr;

KivImagePanel::KivImagePanel (device::CaptureSlotAccess& slots)
    : KivOverlayPanel (Ownership::toolbarSlot, { 265, 234, 450, 300 }), access (&slots)
{
    s_instance = this;

    auto makeLabel = [this] (const juce::String& name, const juce::String& text, juce::Justification j, juce::Colour colour)
    {
        auto label = std::make_unique<juce::Label> (name, text);
        label->setJustificationType (j);
        label->setColour (juce::Label::textColourId, colour);
        label->setEditable (false);
        addAndMakeVisible (*label);
        return label;
    };

    itemBg = std::make_unique<juce::Component> ("itemBg");
    addAndMakeVisible (*itemBg);
    titleLabel = makeLabel ({}, TRANS ("Image"), juce::Justification::centred, Kiv_Label_UnChoose_Colour);
    for (int i = 0; i < slotLabelCount; ++i)
    {
        slotLabelsOwned[(size_t) i] = makeLabel ({}, TRANS ("----"), juce::Justification::centredLeft, Kiv_Label_UnChoose_Colour);
        // Two columns of five rows: slot 7 takes x = 500 and y = 310 + 30 * 2 = 370. These
        // positions are fixed here and not recomputed in resized(), so they fit the 980 x 768 size
        // set below.
        slotLabelsOwned[(size_t) i]->setBounds (i < 5 ? 300 : 500, 310 + 30 * (i % 5), 180, 20);
        textfit::markAsName (*slotLabelsOwned[(size_t) i]);
    }
    importButton = std::make_unique<KivButtonLanguage> (juce::String());
    addAndMakeVisible (*importButton);
    importButton->setBounds (536, 490, 111, 30);
    deleteButton = std::make_unique<KivButtonLanguage> (juce::String());
    addAndMakeVisible (*deleteButton);
    deleteButton->setBounds (328, 490, 111, 30);
    errorLabel = makeLabel ({}, {}, juce::Justification::centred, errorColour);
    errorLabel->setMinimumHorizontalScale (0.7f);
    // JUCE paints children in the order they were added. The notice box comes after the slot
    // labels so that it covers the rows, and before its own text and bar so that they stay visible
    // on it.
    importBackground = std::make_unique<juce::ImageComponent>();
    addAndMakeVisible (*importBackground);
    importLabel = makeLabel ("Image Import", TRANS ("Image Import"), juce::Justification::centred, Kiv_Label_Normal_Preset_User_Colour);
    // The bar keeps a reference to conversionProgress and polls it, so code here only writes the
    // member. The member is declared before the bar and therefore outlives it.
    progressBar = std::make_unique<juce::ProgressBar> (conversionProgress);
    progressBar->setPercentageDisplay (false);
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffe3e3e3));
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff328bfd));
    addAndMakeVisible (*progressBar);

    setSize (980, 768);
    // resized() dereferences the child components, so the ones it places must all have been
    // created before this call.
    resized();   // the base has the size already, so setSize lays nothing out

    const auto picture = noticePicture();
    importBackground->setImage (picture, juce::RectanglePlacement::centred);
    importBackground->setSize (picture.getWidth() / 2, picture.getHeight() / 2);

    // Slot names are the device's (Latin); the title and the error text are translated, so
    // they take the language's font.
    const auto language = LanguageManager::GetInstancePtr()->getType();
    for (auto& label : slotLabelsOwned)
        label->setFont (fontPlain.withHeight (16.0f));
    errorLabel->setFont (LanguageManager::getLabelFont (language, false).withHeight (14.0f));
    titleLabel->setFont (LanguageManager::getLabelFont (language, true).withHeight (18.0f));
    importLabel->setFont (fontBold.withHeight (18.0f));

    for (auto& label : slotLabelsOwned)
    {
        slotLabels.add (label.get());
        // Clicks pass through the labels to the panel, whose mouseDown and mouseUp find the row by
        // comparing bounds. A label that took the click itself would leave those handlers without
        // it.
        label->setInterceptsMouseClicks (false, false);
    }
    itemBg->setInterceptsMouseClicks (false, false);
    errorLabel->setInterceptsMouseClicks (false, false);

    const int selected = access->selectedSlot();
    // One flag per selectable slot. The mouse handlers loop over this array's size, so rows beyond
    // the model's slots cannot be chosen. A selected index outside the range leaves all flags
    // false.
    for (int i = 0; i < shownSlots(); ++i)
        slotSelected.add (i == selected);

    updateSlotName();
    showImportNotice (false);

    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    importButton->addListener (this);
    deleteButton->addListener (this);
    importButton->setImages ("UI_Button_Import_N", "UI_Button_Import_O", "UI_Button_Import_D", suffix);
    deleteButton->setImages ("UI_Button_Delete_N", "UI_Button_Delete_O", "UI_Button_Delete_D", suffix);

    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

KivImagePanel::~KivImagePanel()
{
    // A panel built later has already put itself here. Clearing the pointer without this check
    // would cut that newer panel off from its callbacks.
    if (s_instance == this)
        s_instance = nullptr;
    // The filters of a conversion this panel asked for must not reach another panel.
    if (awaitingConversion)
        NFileUtility::cancelConversion();
    // An import that sent nothing yet ends with its panel.
    if (importBegun)
        access->abandonImport();
    importButton->removeListener (this);
    deleteButton->removeListener (this);
    LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

int KivImagePanel::shownSlots() const
{
    // Capped at the number of labels because the result sizes slotSelected, whose indexes are also
    // used on slotLabels.
    return juce::jlimit (0, slotLabelCount, access->maxSlots());
}

//==============================================================================
void KivImagePanel::resized()
{
    const int cx = juce::roundToInt ((float) getWidth() * 0.5f);
    const int cy = juce::roundToInt ((float) getHeight() * 0.5f);
    // At 980 x 768 the centre is (490, 384), which puts the box at (265, 234), the same rectangle
    // the constructor gives the base class. The card bounds follow the box, so both must move
    // together.
    itemBg->setBounds (cx - 225, cy - 150, 450, 300);
    setCardBounds (itemBg->getBounds());
    titleLabel->setBounds (cx - 125, juce::roundToInt ((float) getHeight() * 0.3496f) - 11, 250, 23);
    errorLabel->setBounds (cx - 215, cy + 68, 430, 36);
    importBackground->setTopLeftPosition (cx - 150, cy - 30);
    importLabel->setBounds (cx - 150, cy - 25, 300, 50);
    progressBar->setBounds (cx - 130, cy + 18, 260, 6);
}

void KivImagePanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (cardArea, 5.0f);
}

//==============================================================================
void KivImagePanel::updateSlotName()
{
    const auto names = access->names();
    const int selected = access->selectedSlot();
    // A device reporting more slots than the panel has labels shows the first ten.
    const int count = juce::jmin (access->slotCount(), slotLabels.size());
    for (int i = 0; i < count; ++i)
    {
        // The name list may be shorter than the slot count, so the index is checked before the
        // name is read. A missing or empty name falls back to the row label.
        const bool named = i < names.size() && names[i].isNotEmpty();
        slotLabels[i]->setText (named ? names[i] : device::CaptureSlotAccess::rowLabel (i), juce::dontSendNotification);
        slotLabels[i]->setColour (juce::Label::textColourId, i == selected ? Kiv_Label_Choose_Colour : Kiv_Label_UnChoose_Colour);
    }
}

void KivImagePanel::enablePanel()
{
    panelEnabled = true;
    importButton->setEnabled (true);
    deleteButton->setEnabled (true);
    setClosesOnOutsideClick (true);
}

// panelEnabled stops the mouse and key handlers, and the last call stops the base class from
// closing on an outside click. Every route out of the locked state has to reach enablePanel(), or
// the user can neither choose a slot nor close the panel.
void KivImagePanel::disablePanel()
{
    panelEnabled = false;
    importButton->setEnabled (false);
    deleteButton->setEnabled (false);
    setClosesOnOutsideClick (false);
}

void KivImagePanel::showImportNotice (bool show)
{
    importBackground->setVisible (show);
    importLabel->setVisible (show);
    progressBar->setVisible (show);
    // Only showing the notice resets the progress; hiding it leaves the last value in place.
    if (show)
        conversionProgress = 0.0;
}

//==============================================================================
void KivImagePanel::mouseDown (const juce::MouseEvent& e)
{
    if (! panelEnabled)
        return;
    // Forget the previous press first, so that a press outside the rows followed by a release on
    // one selects nothing.
    pressedSlotLabel = nullptr;
    const auto pos = e.getEventRelativeTo (this).getPosition();
    for (int i = 0; i < slotSelected.size(); ++i)
        if (slotLabels[i]->getBounds().contains (pos))
        {
            pressedSlotLabel = slotLabels[i];
            break;
        }
}

// A slot is chosen only when press and release fall on the same row; a release on another row
// changes nothing. The choice is stored through the access object, from where targetSlot() reads
// it for Import and Delete, while slotSelected only tracks which row to recolour.
void KivImagePanel::mouseUp (const juce::MouseEvent& e)
{
    if (! panelEnabled)
        return;
    const auto pos = e.getEventRelativeTo (this).getPosition();
    if (pressedSlotLabel != nullptr)
    {
        for (int i = 0; i < slotSelected.size(); ++i)
        {
            if (! slotLabels[i]->getBounds().contains (pos))
                continue;
            if (slotLabels[i] == pressedSlotLabel)
            {
                slotSelected.set (i, true);
                access->setSelectedSlot (i);
                slotLabels[i]->setColour (juce::Label::textColourId, Kiv_Label_Choose_Colour);
                for (int j = 0; j < slotSelected.size(); ++j)
                    if (j != i && slotSelected[j])
                    {
                        slotSelected.set (j, false);
                        slotLabels[j]->setColour (juce::Label::textColourId, Kiv_Label_UnChoose_Colour);
                    }
            }
            break;
        }
    }
    KivOverlayPanel::mouseUp (e);   // closes on a release outside the box
}

bool KivImagePanel::keyPressed (const juce::KeyPress& key)
{
    // Returning true for Escape marks the key as handled, so it does not travel on to a parent
    // component. Other keys are reported as unused.
    if (! panelEnabled)
        return key == juce::KeyPress::escapeKey;   // no closing while busy
    return KivOverlayPanel::keyPressed (key);
}

// New slot information only redraws the rows. A loaded capture may have changed a name, so the
// names are requested again.
void KivImagePanel::overlayNotification (int id, void*, int)
{
    if (id == NOTIFY_CAPTURE_SLOT_INFO)
        updateSlotName();
    else if (id == NOTIFY_CAPTURE_LOADED)
        access->resetAllNames();
}

//==============================================================================
void KivImagePanel::buttonClicked (juce::Button* button)
{
    if (button == deleteButton.get())
    {
        deleteSelected();
        return;
    }
    if (button != importButton.get())
        return;

    // Asked before the chooser opens, because the converter's state is shared and not tied to this
    // panel: a conversion can be running although this panel is enabled.
    if (NFileUtility::isConverting())
    {
        showResult (TRANS ("A model is being converted; import again when it has finished."), true);
        return;
    }
    const auto last = CommonCode::GetInstancePtr()->getLastFileChooserDirectory();
    ShellFileChooser::get().chooseFileToOpenFor (*this, "Import Image",
                                                 juce::File::isAbsolutePath (last) ? juce::File (last) : juce::File(),
                                                 "*.image;*.nam;*.namb;*.IMAGE;*.NAM;*.NAMB",
                                                 [safe = juce::Component::SafePointer<KivImagePanel> (this)] (juce::File file)
                                                 {
                                                     // The chooser answers later, when the panel may
                                                     // already be gone. An empty file means that nothing
                                                     // was chosen, and nothing has been locked or begun
                                                     // by then.
                                                     if (safe != nullptr && file != juce::File())
                                                         safe->importFile (file);
                                                 });
}

void KivImagePanel::importFile (const juce::File& file)
{
    // A refusal leaves the panel as it was. Once this succeeds, the import must end either in
    // upload() or with abandonImport().
    if (! access->beginImport())
        return;
    importBegun = true;
    errorLabel->setText ({}, juce::dontSendNotification);
    disablePanel();
    CommonCode::GetInstancePtr()->setLastFileChooserDirectory (file.getParentDirectory().getFullPathName());
    // Clearing matters for models with fewer weights than the filters hold: the unused tail is
    // sent as zeros and not as values of an earlier import.
    captureInfo.fill (0);
    captureG1.fill (0.0f);
    captureG2.fill (0.0f);

    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".image")
        importImage (file);
    else if (extension == ".nam" || extension == ".namb")
        importModel (file);
    else
        importFailed (TRANS ("This file cannot be imported: choose a .image, .nam or .namb file."));
}

void KivImagePanel::importImage (const juce::File& file)
{
    // Both receivers must be registered before the load, which delivers its results through them.
    // When loadImageFile returns true, captureInfo and the two filters are read straight away.
    NFileUtility::imageInfoCallBackFunc = &KivImagePanel::infoCallback;
    NFileUtility::imageCallBackFunc = &KivImagePanel::dataCallBack;
    if (! NFileUtility::loadImageFile (file.getFullPathName().toWideCharPointer()))
        return importFailed (TRANS ("The capture image file cannot be read: it must be a file of 9188 bytes."));
    if (! allFinite (captureG1.data(), captureG1.size()) || ! allFinite (captureG2.data(), captureG2.size()))
        return importFailed (TRANS ("The capture image file holds values that are not numbers."));
    upload (blackboxinfo_t_image::fromInfoBlock (captureInfo.data()).bytes.data(), CAPTURE_TYPE_IMAGE);
}

void KivImagePanel::importModel (const juce::File& file)
{
    // The lite-family check reads and parses the whole file: it runs on the background worker
    // while the import notice shows that the panel works.
    showImportNotice (true);
    // Must follow showImportNotice (true), which sets the progress to 0.0. JUCE draws a value
    // outside 0..1 as a bar in motion without a known share.
    conversionProgress = -1.0;   // the bar moves without a share until the conversion reports one
    checkingModel = true;
    const auto path = file.getFullPathName();
    juce::KivBackgroundWork::start ([path, safe = juce::Component::SafePointer<KivImagePanel> (this)] (const juce::KivBackgroundWork::ShouldStop&)
    {
        // Runs on the worker thread, so the panel is not touched here. The shared result is
        // carried to the message thread, and only there is the safe pointer tested and used.
        auto result = std::make_shared<const LoadResult> (NFileUtility::load_and_validate_nam_model (path.toWideCharPointer()));
        juce::MessageManager::callAsync ([safe, path, result]
        {
            if (safe != nullptr)
                safe->modelChecked (juce::File (path), *result);
        });
    });
}

// Sorts the outcome of the check by status. Status 0 is uploaded directly if its weights fit, 5 is
// refused as too large, and 1 or 2 as unreadable. With any other status a .namb file is refused as
// well, and the rest go to the converter, whose callbacks finish the import.
void KivImagePanel::modelChecked (const juce::File& file, const LoadResult& result)
{
    checkingModel = false;
    const auto path = file.getFullPathName();
    if (result.status == 0)
    {
        if (result.weights.size() > pairCapacity)
            return importFailed (TRANS ("This model has too many channels for a capture slot (at most 3): CHANNELS")
                                     .replace ("CHANNELS", juce::String (result.channels)));
        if (! allFinite (result.weights.data(), result.weights.size()))
            return importFailed (TRANS ("The model holds weights that are not numbers."));
        // The weights run on from the first filter into the second. With 1500 weights, 0 to 1023
        // fill captureG1 and 1024 to 1499 land in captureG2[0] to captureG2[475]; the remaining
        // entries keep the zeros from importFile().
        for (size_t i = 0; i < result.weights.size(); ++i)
            (i < (size_t) filterTaps ? captureG1[i] : captureG2[i - filterTaps]) = result.weights[i];
        const auto info = makeCaptureInfoBlock (path.toStdString(), CAPTURE_TYPE_LITE_MODEL, captureFactorOne);
        upload (blackboxinfo_t_image::fromInfoBlock (info.data()).bytes.data(), CAPTURE_TYPE_LITE_MODEL);
        showImportNotice (false);
        return;
    }
    if (result.status == 5)
        return importFailed (NFileUtility::modelRefusalText (path, nam::ModelError (result.message, nam::ModelError::Kind::tooLarge)));
    // Only a readable JSON model outside the lite family can be converted; a binary model is
    // sent as it is or not at all. The reader's own text (a JSON parser's, the binary header's
    // counts) says nothing to a guitarist: the file is named instead.
    if (result.status == 1 || result.status == 2 || file.getFileExtension().equalsIgnoreCase (".namb"))
        return importFailed (NFileUtility::modelRefusalText (path, nam::ModelError (result.message, nam::ModelError::Kind::unreadable)));

    NFileUtility::namInfoCallBackFunc = &KivImagePanel::namInfoCallback;
    NFileUtility::callBackFunc = &KivImagePanel::namDataCallBack;
    NFileUtility::namProgressCallBackFunc = &KivImagePanel::namProgressCallback;
    NFileUtility::namErrorCallBackFunc = &KivImagePanel::namErrorCallback;
    // Set before the load call, since the converter callbacks drop whatever arrives while this
    // flag is false.
    awaitingConversion = true;
    conversionProgress = 0.0;
    const auto refused = NFileUtility::loadNamFile (path.toWideCharPointer());
    // A non-empty text is the reason the conversion was not accepted. The flag is cleared first so
    // that no callback can finish an import that has already failed.
    if (refused.isNotEmpty())
    {
        awaitingConversion = false;
        importFailed (refused);
    }
}

// Common end of all successful imports. The callers pass bytes of a temporary, so record128 is
// valid only during this call; the name is therefore copied into a string that the completion
// callback keeps. The panel is enabled again as soon as the transfer is queued, and the outcome is
// shown later by uploadEnded().
void KivImagePanel::upload (const uint8_t* record128, uint8_t type)
{
    // The length is bounded by the name field, so a name that fills it without a terminating zero
    // is not read past its end.
    const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (record128),
                                              (int) strnlen (reinterpret_cast<const char*> (record128), blackboxinfo_t_image::nameBytes));
    // From here the upload is responsible for the import: neither the destructor nor
    // importFailed() will abandon it any more.
    importBegun = false;
    const bool queued = access->upload (targetSlot(), type, record128, captureG1.data(), captureG2.data(),
                                        [safe = juce::Component::SafePointer<KivImagePanel> (this), name] (bool ok)
                                        {
                                            if (safe != nullptr)
                                                safe->uploadEnded (name, ok);
                                        });
    if (! queued)
    {
        enablePanel();
        return;
    }
    // Queued behind the upload: the names show what the device holds, whatever its outcome.
    access->resetAllNames();
    enablePanel();
}

void KivImagePanel::uploadEnded (const juce::String& name, bool ok)
{
    const auto quoted = "\"" + name + "\"";
    // NAME is replaced after translation, so a language can place it anywhere but must keep it in
    // capitals. The replacement is case-sensitive, which leaves the word "name" in the failure
    // text alone. A capture called Crunch gives: The capture "Crunch" is loaded.
    showResult (ok ? TRANS ("The capture NAME is loaded.").replace ("NAME", quoted)
                   : TRANS ("The capture NAME did not reach the device completely: the slot may hold its name over old and partial filters. Import it again.").replace ("NAME", quoted),
                ! ok);
}

void KivImagePanel::showResult (const juce::String& text, bool failure)
{
    errorLabel->setColour (juce::Label::textColourId, failure ? errorColour : successColour);
    errorLabel->setText (text, juce::dontSendNotification);
}

void KivImagePanel::importFailed (const juce::String& reason)
{
    // The exchange clears the flag while reading it, so an import is abandoned once at most and
    // the destructor does not repeat it.
    if (std::exchange (importBegun, false))
        access->abandonImport();
    enablePanel();
    showImportNotice (false);
    showResult (reason, true);
}

// If the deletion is refused, the panel stays enabled and an earlier message stays visible.
// Otherwise the old message is cleared and the panel locked; the timer's safe pointer covers a
// panel destroyed before the delay is over.
void KivImagePanel::deleteSelected()
{
    if (! access->deleteCapture (targetSlot()))
        return;
    // The deletion reads the slot back itself and tells where the device did not empty it.
    errorLabel->setText ({}, juce::dontSendNotification);
    disablePanel();
    juce::KivDelayedCalls::callAfterDelay (1000, [safe = juce::Component::SafePointer<KivImagePanel> (this)]
    {
        if (safe != nullptr)
            safe->enablePanel();
    });
}

//==============================================================================
void KivImagePanel::infoCallback (char* info)
{
    // Copies 112 bytes, the size of captureInfo, so the caller's block must be at least that long.
    if (s_instance != nullptr)
        std::memcpy (s_instance->captureInfo.data(), info, s_instance->captureInfo.size());
}

// Each pointer must supply 1024 floats. The third argument is not used.
void KivImagePanel::dataCallBack (float* g1, float* g2, float*)
{
    if (s_instance == nullptr)
        return;
    std::memcpy (s_instance->captureG1.data(), g1, sizeof (float) * filterTaps);
    std::memcpy (s_instance->captureG2.data(), g2, sizeof (float) * filterTaps);
}

// Accepted only while a conversion is awaited. The info block has to arrive before the filters,
// because namDataCallBack() clears the flag and then builds the upload record from captureInfo.
void KivImagePanel::namInfoCallback (char* info)
{
    if (s_instance != nullptr && s_instance->awaitingConversion)
        infoCallback (info);
}

void KivImagePanel::namDataCallBack (float* g1, float* g2, float* factor)
{
    auto* panel = s_instance;
    if (panel == nullptr || ! panel->awaitingConversion)
        return;
    // Cleared before anything else, so that further converter callbacks are dropped and destroying
    // the panel no longer cancels a conversion.
    panel->awaitingConversion = false;
    dataCallBack (g1, g2, factor);
    if (! allFinite (panel->captureG1.data(), filterTaps) || ! allFinite (panel->captureG2.data(), filterTaps))
        return panel->importFailed (TRANS ("The conversion gave filter values that are not numbers."));
    panel->upload (blackboxinfo_t_image::fromInfoBlock (panel->captureInfo.data()).bytes.data(), CAPTURE_TYPE_CONVERTED);
    panel->showImportNotice (false);
}

void KivImagePanel::namProgressCallback (float done)
{
    // Progress that arrives after the filters or an error is ignored, because both clear the flag.
    if (s_instance != nullptr && s_instance->awaitingConversion)
        s_instance->conversionProgress = done;
}

void KivImagePanel::namErrorCallback (const char* message)
{
    auto* panel = s_instance;
    if (panel == nullptr || ! panel->awaitingConversion)
        return;
    // Ends the wait before reporting, so later converter results cannot start an upload for an
    // import that has failed.
    panel->awaitingConversion = false;
    panel->importFailed (juce::String::fromUTF8 (message));
}
