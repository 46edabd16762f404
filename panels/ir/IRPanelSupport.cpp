/*
 * Supplies the shared parts of the cabinet IR panels: a row of wording and layout per model, file
 * and view helpers, a base overlay card and a group of three tuning faders. A row is filled in
 * steps, identity first, then the family's fields, then the model's own, and forDevice finds it by
 * device id. An overlay panel reaches its device through the id in its row. The faders load from
 * the edit buffer, follow control changes from the device, and store and send what the user moves.
 */
#include "panels/ir/IRPanelSupport.h"

#include "panels/ir/CabinetFilterTables.h"
#include "panels/editing/EditingPanelTraits.h"
#include "panels/common/FramingARows.h"
#include "panels/common/PanelServices.h"
#include "widgets/WidgetServices.h"
#include "app/ShellFileChooser.h"
#include "device/EditingDevice.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/NameFilters.h"

#include "app/KivHintPanel.h"

#include <stdexcept>

int irImportErrorHint (device::IRDevice::Start start)
{
    using Start = device::IRDevice::Start;
    // The two outcomes without a hint leave the switch and give -1. There is no default case, so a
    // compiler with switch warnings on reports a newly added outcome.
    switch (start)
    {
        case Start::silent:     return LUMENFOLD_IR_SILENT_FILE;
        case Start::notAudio:   return LUMENFOLD_IR_NOT_AUDIO;
        case Start::unreadable:
        case Start::noSlot:     return LUMENFOLD_IR_SAMPLING_RATE_ERROR;
        case Start::started:
        case Start::busy:       break;
    }
    return -1;
}

namespace irPanelLayouts
{
const IRLibraryLayout tallLibrary { 12, { 166, 84, 650, 600 }, { 190, 115, 600, 305 }, { 774, 93, 30, 26 }, 0.0f, 436 };
const IRExportLayout tallExport { 12, 165, 0.3079f, 0 };
const IRLibraryLayout shortLibrary { 6, { 166, 134, 650, 500 }, { 190, 175, 600, 305 }, { 773, 146, 30, 26 }, 0.2077f, 495 };
const IRExportLayout shortExport { 6, 110, 0.39f, 63 };
} // namespace irPanelLayouts

using namespace irPanelLayouts;

namespace
{
// Every preset slot, four columns of 32 behind one divider, on a tall card.
PasteToLayout everySlotFourColumns()
{
    return { false, 32, { 199, 342, 501, 644 }, 62, 20, 325, 15, 700, 25, { 0, 32, 64, 96 }, { 480, 72, 1, 622 } };
}

// The user presets, three columns of 12 on a shorter card.
PasteToLayout userPresetsThreeColumns()
{
    return { true, 12, { 265, 423, 581 }, 190, 22, 275, 110, 380, 139, { 0, 32 }, {} };
}

/** Ostra and OstraPlus: the third-party IR title word as it stands, every slot to paste to. */
void ostraFamily (IRPanelTraits& t)
{
    t.presetIRTitleWord = "IR THIRD-PARTY ";
    t.presetIRTitleTranslated = false;
    t.presetIRButtonX = std::array<int, 4> { 235, 367, 501, 632 };
    t.stockTitleX = 706;
    t.pasteTo = everySlotFourColumns();
    t.libraryLayout = tallLibrary;
    t.libraryTakesDroppedFiles = true;
    t.exportLayout = tallExport;
}

/** Cindra, BorelPlus and Elvar: the translated "IR" title, the user presets to paste to. */
void blocksOneToTen (IRPanelTraits& t)
{
    t.presetIRTitleWord = "IR";
    t.presetIRTitleTranslated = true;
    t.presetIRButtonX = std::array<int, 4> { 234, 366, 500, 631 };
    // The paste, library, drop and export fields differ within this group, so each row function
    // sets them after this call.
    t.stockTitleX = 586;
}

/** The identity of an editing panel's row (built on first use, since those rows are
    initialised in another file). */
void identityOf (IRPanelTraits& t, const EditingPanelTraits& editing)
{
    t.modelName = editing.modelName.get();
    t.deviceId = editing.deviceId.get();
}
} // namespace

const IRPanelTraits& irPanelTraits::ostra()
{
    // The lambda runs once, at the first call, and later calls return the same object. The row
    // goes through checked last, when its fields have been filled in.
    static const IRPanelTraits row = []
    {
        IRPanelTraits t;
        identityOf (t, panelTraits::ostra);
        ostraFamily (t);
        return IRPanelTraits::checked (t);
    }();
    return row;
}

const IRPanelTraits& irPanelTraits::ostraPlus()
{
    static const IRPanelTraits row = []
    {
        IRPanelTraits t;
        identityOf (t, panelTraits::ostraPlus);
        ostraFamily (t);
        return IRPanelTraits::checked (t);
    }();
    return row;
}

const IRPanelTraits& irPanelTraits::cindra()
{
    static const IRPanelTraits row = []
    {
        IRPanelTraits t;
        identityOf (t, panelTraits::cindra);
        blocksOneToTen (t);
        t.pasteTo = userPresetsThreeColumns();
        t.libraryLayout = shortLibrary;
        t.libraryTakesDroppedFiles = true;
        t.exportLayout = shortExport;
        return IRPanelTraits::checked (t);
    }();
    return row;
}

const IRPanelTraits& irPanelTraits::borelPlus()
{
    static const IRPanelTraits row = []
    {
        IRPanelTraits t;
        identityOf (t, panelTraits::borelPlus);
        blocksOneToTen (t);
        t.pasteTo = userPresetsThreeColumns();
        t.libraryLayout = tallLibrary;
        t.libraryTakesDroppedFiles = true;
        t.exportLayout = tallExport;
        return IRPanelTraits::checked (t);
    }();
    return row;
}

const IRPanelTraits& irPanelTraits::elvar()
{
    static const IRPanelTraits row = []
    {
        IRPanelTraits t;
        identityOf (t, panelTraits::elvar);
        blocksOneToTen (t);
        // Four columns of 16, where Cindra and BorelPlus have three columns of 12.
        t.pasteTo = PasteToLayout { true, 16, { 208, 352, 496, 642 }, 180, 20, 325, 110, 430, 129, { 0, 32, 36 }, {} };
        t.libraryLayout = shortLibrary;
        // Its library takes files from the chooser only.
        t.libraryTakesDroppedFiles = false;
        t.exportLayout = shortExport;
        return IRPanelTraits::checked (t);
    }();
    return row;
}

const IRPanelTraits* irPanelTraits::forDevice (int deviceId)
{
    // The first call builds all five rows, since taking their addresses calls the row functions.
    // The result is kept and searched in order; an id that no row has gives null.
    static const auto rows = panelfamily::everyFramingARow ({ &ostra(), &ostraPlus(), &cindra(), &borelPlus(), &elvar() });
    for (auto* row : rows)
        if (row->deviceId == deviceId)
            return row;
    return nullptr;
}

namespace irpanel
{
juce::String importNameFor (const juce::File& file, int maxLength)
{
    const auto name = file.getFileName();
    // Everything from the last dot on is cut: "room.v2.wav" gives "room.v2". A name with no dot,
    // or with its only dot in front as in ".wav", gives an empty stem.
    const int dot = name.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? name.substring (0, dot) : juce::String();
    return device::names::printableAscii (stem, maxLength);
}

bool hasWavExtension (const juce::String& path)
{
    return juce::File (path).getFileExtension().equalsIgnoreCase (".wav");
}

std::unique_ptr<KivSpectrumComponent> makeResponseView (juce::Component& parent, juce::Rectangle<int> bounds)
{
    auto view = std::make_unique<KivSpectrumComponent>();
    // The typeface first: the layout measures the axis labels in it.
    view->setAxisTypeface (getWidgetServices().fontPlain().getTypefacePtr());
    view->setBounds (bounds);
    view->setColours (unchooseColour, curveColour);
    // Clicks pass through to whatever lies behind the view.
    view->setInterceptsMouseClicks (false, false);
    // The parent does not take ownership: the caller must keep the returned pointer, and the view
    // leaves the parent when it is destroyed.
    parent.addAndMakeVisible (view.get());
    return view;
}

void chooseWavFile (juce::Component& owner, std::function<void (const juce::File&)> chosen)
{
    auto& s = getPanelServices();
    // The folder service may be unset; in that case, or when it returns an empty string, the
    // chooser is given an empty File.
    const auto folder = s.lastChooserFolder ? s.lastChooserFolder() : juce::String();
    // The chooser closes with its panel (a device pulled takes its IR panels with it).
    ShellFileChooser::get().chooseFileToOpenFor (owner, "Choose a wav file to load.", folder.isNotEmpty() ? juce::File (folder) : juce::File(), "*.wav",
                                                 [alive = juce::Component::SafePointer<juce::Component> (&owner), chosen] (juce::File file)
    {
        // The callback can arrive after the owner is gone. The SafePointer is then null and
        // chosen, which may refer to the panel, is not called; an empty File ends the callback in
        // the same way.
        if (alive == nullptr || file == juce::File())
            return;
        // Stored before chosen runs, so the folder is remembered even when the file turns out to
        // be unusable.
        if (auto& services = getPanelServices(); services.setLastChooserFolder)
            services.setLastChooserFolder (file.getParentDirectory().getFullPathName());
        chosen (file);
    });
}

std::unique_ptr<juce::Label> makeLabel (const juce::String& componentName, const juce::String& text,
                                        juce::Colour colour, juce::Justification justification, juce::Font font)
{
    auto l = std::make_unique<juce::Label> (componentName, text);
    l->setEditable (false, false, false);
    l->setColour (juce::Label::textColourId, colour);
    l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    l->setJustificationType (justification);
    l->setFont (font);
    return l;
}

//==============================================================================
IROverlayPanel::IROverlayPanel (const IRPanelTraits& t, Ownership ownership, juce::Rectangle<int> card)
    : KivOverlayPanel (ownership, card), traits (t)
{
}

// Looks the device up by id at each call instead of keeping it. The assertion works in debug
// builds only and the pointer is dereferenced in any case, so this may be called only while
// device::forId knows the device.
device::IRDevice& IROverlayPanel::irs() const
{
    // The row names a model whose device keeps IRs: the IR panels are made only for those.
    auto* d = device::forId (traits.deviceId);
    jassert (d != nullptr && d->irs() != nullptr);
    return *d->irs();
}

// The same precondition as for irs(), here for a device that has an editing interface.
device::EditingDevice& IROverlayPanel::editingDevice() const
{
    auto* d = device::forId (traits.deviceId);
    jassert (d != nullptr && d->editing() != nullptr);
    return *d->editing();
}

int IROverlayPanel::currentPreset() const { return irs().currentPreset(); }

void IROverlayPanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (cardArea, 5.0f);
}

//==============================================================================
CabinetFaders::CabinetFaders (juce::Component& parent, const Layout& l, KivIRFaderComponent::Listener* listener)
{
    const auto bold = getWidgetServices().fontBold().boldened();
    const auto plain = getWidgetServices().fontPlain().withHeight (16.0f);
    // The arrays follow the fader order 0 Level, 1 Low Cut, 2 High Cut, which the index i means in
    // the other methods too. ends holds two texts per fader: the Low Cut takes entries 2 and 3,
    // "20Hz" and "1kHz".
    const char* names[] = { "Level", "Low Cut", "High Cut" };
    const char* ends[] = { "-12dB", "12dB", "20Hz", "1kHz", "5kHz", "20kHz" };
    // Placeholders until updateLabel writes the text of the actual setting.
    const char* initial[] = { "12dB", "1kHz", "20kHz" };
    for (int i = 0; i < 3; ++i)
    {
        const int y = l.firstY + 48 * i;
        // The component name stays untranslated; only the text on show goes through translate.
        captions[(size_t) i] = makeLabel (names[i], juce::translate (names[i]), unchooseColour, juce::Justification::centred, bold.withHeight (18.0f));
        captions[(size_t) i]->setBounds (l.captionX, y, l.captionWidth, 23);
        for (int e = 0; e < 2; ++e)
        {
            auto& end = scaleEnds[(size_t) (2 * i + e)];
            end = makeLabel ({}, ends[2 * i + e], scaleColour, juce::Justification::centred, plain);
            end->setBounds (e == 0 ? l.scaleLeftX : l.scaleRightX, y + 21, 50, 18);
        }
        values[(size_t) i] = makeLabel ({}, initial[i], unchooseColour, juce::Justification::centredLeft, bold.withHeight (14.0f));
        values[(size_t) i]->setBounds (l.valueX, y, 60, 18);
        auto& f = faders[(size_t) i];
        f = std::make_unique<KivIRFaderComponent>();
        f->setBounds (l.faderX, y + 1, 280, 18);
        f->setRange (0.0f, 100.0f);
        // One listener serves all three faders; indexOf tells which of them it was called for.
        f->addListener (listener);
    }
    faders[2]->setBarStyle (1);   // the High Cut bar fills from the thumb to the right end

    // Later children lie in front, so the faders, added last, are above the labels wherever they
    // overlap and get the mouse there.
    for (auto& c : captions) parent.addAndMakeVisible (c.get());
    for (auto& e : scaleEnds) parent.addAndMakeVisible (e.get());
    for (auto& v : values) parent.addAndMakeVisible (v.get());
    for (auto& f : faders) parent.addAndMakeVisible (f.get());
}

int CabinetFaders::indexOf (const KivIRFaderComponent* fader) const
{
    for (int i = 0; i < 3; ++i)
        if (faders[(size_t) i].get() == fader)
            return i;
    return -1;
}

// Works from the fader's present value, so callers set the fader first. i must be 0 to 2.
void CabinetFaders::updateLabel (int i)
{
    const int v = value (i);
    const auto text = i == 0 ? cabinetfilter::levelText (v) : i == 1 ? cabinetfilter::lowCutText (v) : cabinetfilter::highCutText (v);
    values[(size_t) i]->setText (text, juce::dontSendNotification);
}

void CabinetFaders::loadFromEditBuffer (const device::EditingDevice& d)
{
    // In fader order, so that index i means the same setting here. A byte above 100, such as 127,
    // is clamped to 100 before it reaches the fader.
    const int bytes[] = { levelByte, lowCutByte, highCutByte };
    for (int i = 0; i < 3; ++i)
    {
        faders[(size_t) i]->setValue (cabinetfilter::clampSetting (d.presetByte (bytes[i])));
        updateLabel (i);
    }
}

// Moves the fader whose entry in the device's controller table equals the incoming controller and
// returns its index, or -1 when none matches. Unlike userMoved it calls neither storeCC nor
// sendCC, since the change came from the device.
int CabinetFaders::followDeviceCC (const device::EditingDevice& d, const ControlChangePayload& change)
{
    const int cc = change.controller, v = change.value;
    const int entries[] = { levelEntry, lowCutEntry, highCutEntry };
    for (int i = 0; i < 3; ++i)
        if (d.ccEntry (entries[i]) == cc)
        {
            faders[(size_t) i]->setValue (cabinetfilter::clampSetting (v));
            updateLabel (i);
            return i;
        }
    return -1;
}

void CabinetFaders::userMoved (device::EditingDevice& d, int i)
{
    updateLabel (i);
    const int entries[] = { levelEntry, lowCutEntry, highCutEntry };
    const int cc = d.ccEntry (entries[i]);
    // A negative number means there is no controller to store or send; the label has been updated
    // by then.
    if (cc < 0)
        return;
    const int v = cabinetfilter::clampSetting (value (i));
    // Both calls take the same clamped value, so what is stored and what is sent agree.
    d.storeCC (cc, v);
    d.sendCC (cc, v, 5);
}

void CabinetFaders::setActive (bool active)
{
    for (auto& f : faders)
    {
        f->setActive (active);
        f->repaint();
    }
}
} // namespace irpanel
