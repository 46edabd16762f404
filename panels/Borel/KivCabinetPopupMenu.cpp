/*
 * Shows and changes the own IR of Borel's current preset, whose data stays in the device's IR
 * facet. Every local change goes to that facet first and is then announced with
 * NOTIFY_CABINET_PARAMS_CHANGED, which comes back to the popup's own handler and makes refresh()
 * read the facet again. A level change from the device takes a shorter way and moves only the
 * fader and its text. The popup stays a bus listener while it is hidden, so its controls follow
 * the preset then too.
 */
#include "KivCabinetPopupMenu.h"
#include "panels/editing/ArrangedChain.h"

#include "app/CommonCode.h"
#include "app/KivHintPanel.h"
#include "app/LanguageManager.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "panels/common/PanelServices.h"
#include "panels/ir/IRPanelSupport.h"
#include "catalogue/DeviceId.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"

namespace
{
const juce::Colour captionColour (0xFF4A4A4A);

/** Borel's IRs: the current preset's own IR and its level. */
device::IRDevice& irs()
{
    // The device and its IR facet must exist before the popup is built or notified; jassert checks
    // this in debug builds only.
    auto* d = device::forId (DEVICE_ID_BOREL);
    jassert (d != nullptr && d->irs() != nullptr);
    return *d->irs();
}

bool english()
{
    // Without a language service the popup counts as English, the same default of 1 that picks the
    // button pictures.
    auto& s = getPanelServices();
    return ! s.languageType || s.languageType() == 1;
}

/** The current preset holds a user IR of its own. */
bool holdsUserIR()
{
    auto& d = irs();
    return d.presetHasIR (d.currentPreset());
}
} // namespace

int KivCabinetPopupMenu::modelId() { return DEVICE_ID_BOREL; }

KivCabinetPopupMenu::KivCabinetPopupMenu()
{
    // At this size resized() puts the white box at x 464, y 630, 498 by 100, and the fixed
    // coordinates below lie inside it. Move the controls and the box together.
    setSize (980, 768);

    // Added before the controls, so it lies behind them. It draws nothing itself: paint() fills
    // its bounds, and mouseUp() tests against them.
    addAndMakeVisible (itemBg);
    struct Caption { juce::Label& label; const char* text; bool bold; juce::Justification just; juce::Rectangle<int> bounds; };
    const Caption captions[] = {
        { irLabel, "IR", true, juce::Justification::centred, { 472, 646, 118, 23 } },
        { levelLabel, "Level", true, juce::Justification::centred, { 472, 686, 118, 23 } },
        { levelValueLabel, "0dB", false, juce::Justification::centredRight, { 889, 687, 50, 18 } },
        { scaleLowLabel, "-20dB", false, juce::Justification::centred, { 592, 708, 50, 18 } },
        { scaleMidLabel, "0dB", false, juce::Justification::centred, { 729, 708, 50, 18 } },
        { scaleHighLabel, "20dB", false, juce::Justification::centred, { 863, 708, 50, 18 } },
    };
    for (auto& c : captions)
    {
        c.label.setText (juce::translate (c.text), juce::dontSendNotification);
        c.label.setFont (c.bold ? fontBold.withHeight (18.0f).boldened() : fontPlain.withHeight (16.0f));
        c.label.setJustificationType (c.just);
        c.label.setEditable (false, false, false);
        c.label.setColour (juce::Label::textColourId, captionColour);
        c.label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        c.label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        c.label.setBounds (c.bounds);
        addAndMakeVisible (c.label);
    }
    irLabel.setName ("IR");
    levelLabel.setName ("Level");
    levelValueLabel.setInterceptsMouseClicks (false, false);

    const auto suffix = LanguageManager::getSuffix (getPanelServices().languageType ? getPanelServices().languageType() : 1) + "_png";
    struct Action { KivButtonLanguage& button; const char* picture; juce::Rectangle<int> bounds; };
    const Action actions[] = { { importButton, "UI_Button_Import", { 594, 642, 111, 30 } },
                               { exportButton, "UI_Button_Export", { 717, 642, 111, 30 } },
                               { deleteButton, "UI_Button_Delete", { 840, 642, 111, 30 } } };
    for (auto& a : actions)
    {
        const juce::String base (a.picture);
        a.button.setImages (base + "_N", base + "_O", base + "_D", suffix);
        a.button.setBounds (a.bounds);
        a.button.addListener (this);
        addAndMakeVisible (a.button);
    }

    // The fader counts in the units of the level controller, 0 to 40 with 20 for 0 dB, so values
    // pass between fader and device unconverted.
    levelFader.setRange (0.0f, 40.0f);
    levelFader.setBounds (609, 687, 280, 18);
    levelFader.addListener (this);
    addAndMakeVisible (levelFader);

    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        languages->addChildLabel (this);
    // Registered once the controls exist, because the handler works on them. The destructor leaves
    // the bus before anything else for the same reason.
    juce::KivMessageManager::getInstance()->addListener (this);
    resized();
}

KivCabinetPopupMenu::~KivCabinetPopupMenu()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
    if (auto* languages = LanguageManager::getInstanceWithoutCreating())
        languages->removeChildLabel (this);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

// A press that starts in the dark area and is released over the box still ends here, and the popup
// then stays open.
void KivCabinetPopupMenu::mouseUp (const juce::MouseEvent& e)
{
    // The box and the controls take their own clicks; the dark area closes the popup.
    if (! itemBg.getBounds().contains (e.getPosition()))
        setVisible (false);
}

void KivCabinetPopupMenu::setVisible (bool shouldBeVisible)
{
    // The base call comes first, so handlers of the notices below see the new visibility. Hiding
    // announces the parameters too; refresh() never changes the visibility, so this cannot loop.
    juce::Component::setVisible (shouldBeVisible);
    juce::KivMessageManager::postNotification (NOTIFY_CABINET_PARAMS_CHANGED, nullptr, 0);
    if (shouldBeVisible)
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
}

void KivCabinetPopupMenu::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (itemBg.getBounds().toFloat(), 5.0f);
}

void KivCabinetPopupMenu::resized()
{
    // Only the box follows the popup's size; the controls keep the places given in the
    // constructor.
    itemBg.setBounds (juce::roundToInt ((float) getWidth() * 0.4735f), juce::roundToInt ((float) getHeight() * 0.8203f), 498, 100);
}

// Turns a controller value into decibels: 0 gives "-20dB", 20 gives "0dB" and 40 gives "20dB",
// without a plus sign.
void KivCabinetPopupMenu::showLevel (int v)
{
    levelValueLabel.setText (juce::String::formatted ("%ddB", v - 20), juce::dontSendNotification);
}

// Without an IR, everything but Import is switched off, since Import is the way to get one. The
// stored level is shown even then.
void KivCabinetPopupMenu::refresh()
{
    const bool hasIR = holdsUserIR();
    exportButton.setEnabled (hasIR);
    deleteButton.setEnabled (hasIR);
    levelFader.setEnabled (hasIR);
    levelFader.setActive (hasIR);
    levelFader.setValue (irs().presetIRLevel());
    showLevel (levelFader.getValue());
}

void KivCabinetPopupMenu::handleNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_CABINET_PARAMS_CHANGED:
            refresh();
            break;
        case NOTIFY_LANGUAGE_REFRESH:
            // English needs no work here, as the constructor has already set the fonts and texts.
            // For other languages each label keeps its height and only the typeface is set again.
            if (english())
                break;
            irLabel.setFont (fontBold.withHeight (irLabel.getFont().getHeight()).boldened());
            levelLabel.setFont (fontBold.withHeight (levelLabel.getFont().getHeight()).boldened());
            if (auto* languages = LanguageManager::getInstanceWithoutCreating())
                languages->updateCurrentLanguage();
            break;
        case NOTIFY_PRESET_IR_UPLOADED:
            uploadConfirmed();
            break;
        case NOTIFY_DEVICE_CC:
            // The payload is checked before it is used. For example, 18201 is (71 << 8) | 25, so
            // controller 71 gets 25 and the text reads "5dB". The value is only displayed here,
            // not stored.
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc) && cc.controller == irs().presetIRLevelCC())
            {
                levelFader.setValue (cc.value);
                showLevel (cc.value);
            }
            break;
        default:
            break;
    }
}

void KivCabinetPopupMenu::irFaderValueChanged (KivIRFaderComponent* fader)
{
    if (fader != &levelFader)
        return;
    const int v = levelFader.getValue();
    showLevel (v);
    irs().setPresetIRLevel (v);
}

void KivCabinetPopupMenu::buttonClicked (juce::Button* b)
{
    if (b == &importButton)
    {
        // The result of importFile() is dropped because it reports its own errors.
        irpanel::chooseWavFile (*this, [this] (const juce::File& file) { importFile (file); });
    }
    else if (b == &exportButton)
    {
        // Stays off after the click until the next refresh() finds an IR and enables it again.
        exportButton.setEnabled (false);
        irs().exportPresetIR (irs().currentPreset());
    }
    else if (b == &deleteButton)
    {
        deleteIR();
    }
}

bool KivCabinetPopupMenu::importFile (const juce::File& file)
{
    using Start = device::IRDevice::Start;
    const auto name = editing::arranged::importedIRName (file.getFileName());
    // The name the IR takes on the device: printable, at most the IR name length.
    const auto start = irs().importToPreset (file, CommonCode::censorStrWithOutSymbolIR (name), {});
    if (start != Start::started)
    {
        // A negative hint number means that this result has no message; the import still counts as
        // failed.
        if (auto& s = getPanelServices(); s.showError && irImportErrorHint (start) >= 0)
            s.showError (irImportErrorHint (start));
        return false;
    }
    // Set only once the import has started, so a failed one leaves the previous name in place.
    importedIRName = name;
    return true;
}

void KivCabinetPopupMenu::uploadConfirmed()
{
    if (auto& s = getPanelServices(); s.showHint)
        s.showHint (HINT_IR_UPDATE);
    // The facet takes over the confirmed IR before the notice goes out; in the other order
    // refresh() would read the old state and could leave Export and Delete off.
    irs().presetUploadConfirmed();
    juce::KivMessageManager::postNotification (NOTIFY_CABINET_PARAMS_CHANGED, nullptr, 0);
}

void KivCabinetPopupMenu::deleteIR()
{
    auto& d = irs();
    // A refused deletion changes nothing, so no notice is posted.
    if (! d.deletePresetIR (d.currentPreset()))
        return;
    juce::KivMessageManager::postNotification (NOTIFY_CABINET_PARAMS_CHANGED, nullptr, 0);
    juce::KivMessageManager::postNotification (NOTIFY_IR_NAME_CHANGED, nullptr, 0);
}
