/*
 * Pairs function names and value ranges with the CC numbers a device uses at the moment the panel
 * opens, and shows them as a read-only list. Three constant editions supply each model's own rows;
 * the panel's constructor copies the CC map, makes one row component per chart entry and fills
 * name and number by the same index. Bounds are fractions of the panel's size, and resized() has
 * to run again once the rows exist. Nothing is written back to the device.
 */
#include "KivMidiChartPanel.h"
#include "SettingsCatalogue.h"

#include "app/CommonCode.h"
#include "catalogue/DeviceId.h"
#include "panels/common/PanelServices.h"
#include "device/SettingsDevice.h"
#include "panels/settings/SettingsPanelParts.h"
#include "widgets/TextFit.h"

using settingslogic::ChartRow;

namespace chartEditions
{
namespace
{
/** Cindra's and BorelPlus's rows after the patch rows; `pedalRange` is the range of the pedal row. */
std::vector<ChartRow> cindraFamilyRows (const char* pedalRange)
{
    // Order is the rule here: name and CC number are looked up by one index, so a row inserted or
    // dropped in the middle shifts every later name against its number. These 15 rows follow the
    // shared ones.
    return { { "P.L Position", "0-1" }, { "Current Block", "0-9" }, { "Pedal", pedalRange },  { "Scene", "0-2" },
             { "DRUM ENABLE", "0-1" },  { "DRUM TYPE", "DYNAMIC" }, { "DRUM LEVEL", "0-100" }, { "LOOP LEVEL", "0-100" },
             { "LOOP STATE", "DYNAMIC" }, { "MICVOL", "0-100" },   { "MICTHRE", "0-100" },    { "MICDECAY", "0-100" },
             { "AUXVOL", "0-100" },     { "UACIN", "0-100" },       { "UACOUT", "0-100" } };
}

// Built by a function because modelRows holds a std::vector: checked() runs while the program
// initialises its globals, not at compile time as for an edition made of literals.
MidiChartEdition cindraRow()
{
    MidiChartEdition e;
    e.modelName = "Cindra";
    e.deviceId = DEVICE_ID_CINDRA;
    e.headingPicture = "UI_MIDI_Image_Title_Cindra_Elvar";
    e.modelRows = cindraFamilyRows ("0-100");
    return MidiChartEdition::checked (e);
}

MidiChartEdition borelPlusRow()
{
    MidiChartEdition e;
    e.modelName = "BorelPlus";
    e.deviceId = DEVICE_ID_BORELPLUS;
    e.headingPicture = "UI_MIDI_Image_Title_BorelPlus_Elvar";
    e.modelRows = cindraFamilyRows ("0-6");   // the pedal row carries the EXP function code
    return MidiChartEdition::checked (e);
}

// Eight rows of its own, starting with Current Block, counted 1-10 instead of 0-9; positions here
// do not match those of cindraFamilyRows.
MidiChartEdition elvarRow()
{
    MidiChartEdition e;
    e.modelName = "Elvar";
    e.deviceId = DEVICE_ID_ELVAR;
    e.headingPicture = "UI_MIDI_Image_Title_Cindra_Elvar";
    e.modelRows = std::vector<ChartRow> { { "Current Block", "1-10" }, { "Pedal", "0-100" },     { "Scene", "0-2" },
                                          { "DRUM ENABLE", "0-1" },    { "DRUM TYPE", "DYNAMIC" }, { "DRUM LEVEL", "0-100" },
                                          { "LOOP LEVEL", "0-100" },   { "LOOP STATE", "DYNAMIC" } };
    return MidiChartEdition::checked (e);
}
} // namespace

// Set up during static initialisation, so another file's global initialiser must not read them.
// Panels keep only a reference to their edition, which therefore has to outlive them.
const MidiChartEdition cindra = cindraRow();
const MidiChartEdition borelPlus = borelPlusRow();
const MidiChartEdition elvar = elvarRow();
} // namespace chartEditions

namespace
{
constexpr int rowWidth = 467, rowHeight = 23;

/** A box of fractions of the parent's size, each product rounded (halves to even). */
juce::Rectangle<int> fractionBox (float w, float h, float x, float y, float bw, float bh, bool centred)
{
    // With `centred`, x and y name the middle of the box, otherwise its top left corner. The card
    // at 980 x 768: 0.5306 * 980 = 519.99 gives width 520, the height is 640 and the centre 490,
    // 369, hence { 230, 49, 520, 640 }, the same box the constructor hands to KivOverlayPanel.
    auto r = [] (float v) { return (int) std::nearbyint (v); };
    const int width = r (bw * w), height = r (bh * h);
    if (centred)
        return { r (x * w) - width / 2, r (y * h) - height / 2, width, height };
    return { r (x * w), r (y * h), width, height };
}
} // namespace

//==============================================================================
KivMidiChartRow::KivMidiChartRow()
{
    backgroundImage.setImage (getPanelServices().getImage ("Midi_Chart_Row_png"), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (backgroundImage);
    for (auto* l : { &idLabel, &nameLabel, &ccLabel, &rangeLabel })
    {
        l->setJustificationType (juce::Justification::centred);
        l->setEditable (false, false, false);
        l->setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
        l->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        l->setFont (juce::Font (15.0f));
        addAndMakeVisible (*l);
    }
    // The names and ranges are fixed English texts, some longer than their columns ("EXP Toe
    // Switch"): they take narrower letters rather than be cut.
    textfit::allowNarrowerLetters (nameLabel);
    textfit::allowNarrowerLetters (rangeLabel);
    setInterceptsMouseClicks (false, false);
    setSize (rowWidth, rowHeight);
}

// Entries count from 0 but are numbered from 1 on screen. Controller 0 is a real number and prints
// as "0"; only a negative cc gives the dashes.
void KivMidiChartRow::updateInfo (const std::vector<ChartRow>& modelRows, int row, int cc, const settingslogic::ChartListSizes& sizes)
{
    const auto info = settingslogic::chartRow (modelRows, row, sizes);
    idLabel.setText (juce::String (row + 1), juce::dontSendNotification);
    nameLabel.setText (info.name, juce::dontSendNotification);
    // The controller that drives this function now, as the device's table says.
    ccLabel.setText (cc >= 0 ? juce::String (cc) : juce::String ("----"), juce::dontSendNotification);
    rangeLabel.setText (info.range, juce::dontSendNotification);
}

void KivMidiChartRow::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    backgroundImage.setBounds (getLocalBounds());
    const int height = (int) std::nearbyint (0.8696f * h), top = (int) std::nearbyint (0.5217f * h) - height / 2;
    // Each pair is left edge and width as fractions of the row. At 467 pixels the range column
    // ends at 338 + 112 = 450, just left of the 11-pixel scroll bar that starts at 456.
    const std::pair<juce::Label*, std::pair<float, float>> columns[] = { { &idLabel, { 0.0385f, 0.0921f } }, { &nameLabel, { 0.1991f, 0.2098f } },
                                                                         { &ccLabel, { 0.5053f, 0.0921f } }, { &rangeLabel, { 0.7238f, 0.2398f } } };
    for (auto& [label, box] : columns)
        label->setBounds ((int) std::nearbyint (box.first * w), top, (int) std::nearbyint (box.second * w), height);
}

//==============================================================================
KivMidiChartPanel::KivMidiChartPanel (const MidiChartEdition& e)
    : KivOverlayPanel (Ownership::popupSlot, { 230, 49, 520, 640 }), edition (e)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (scrollTrack);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (11);
    addAndMakeVisible (viewport);
    addAndMakeVisible (heading);
    hint.setText (juce::translate ("Presets use Program Change: PC C0 00~06\nFor example, Preset 1= PC C0 00"), juce::dontSendNotification);
    hint.setJustificationType (juce::Justification::centredLeft);
    hint.setEditable (false, false, false);
    hint.setColour (juce::Label::textColourId, juce::Colours::black);
    hint.setFont (juce::Font (15.0f));
    addAndMakeVisible (hint);
    okButton.addListener (this);
    addAndMakeVisible (okButton);
    // Runs resized() while there are no cells yet; they get their bounds from the explicit call
    // further down.
    setSize (980, 768);
    scrollTrack.setImage (getPanelServices().getImage ("Midi_Chart_Scroll_Track_png"), juce::RectanglePlacement::stretchToFit);

    // The table as it is now; the chart does not follow later changes.
    tableCopy = settingsparts::settingsOf (edition.deviceId).midiMap();
    const auto sizes = catalogueChartListSizes();
    const auto& modelRows = edition.modelRows.get();
    const int n = settingslogic::chartRowCount (modelRows);
    for (int row = 0; row < n; ++row)
    {
        auto* cell = cells.add (new KivMidiChartRow());
        // Rows are counted from the names, not from the table, so a table shorter than the chart
        // yields -1 here. Table bytes are 0-255 and cannot be mistaken for it.
        cell->updateInfo (modelRows, row, row < (int) tableCopy.size() ? tableCopy[(size_t) row] : -1, sizes);
        cell->setTopLeftPosition (0, rowHeight * row);
        rows.addAndMakeVisible (cell);
    }
    rows.setSize (getWidth(), n * rowHeight);
    viewport.setViewedComponent (&rows, false);
    resized();

    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    okButton.setImages ("UI_Button_OK_N", "UI_Button_OK_O", "UI_Button_OK_D", suffix);
    heading.setImage (edition.headingPicture.get(), suffix);
}

KivMidiChartPanel::~KivMidiChartPanel()
{
    // The viewport only borrows `rows`, a member declared after it and so destroyed before it; it
    // has to let go first.
    viewport.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void KivMidiChartPanel::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    setCardBounds (fractionBox (w, h, 0.5f, 0.4805f, 0.5306f, 0.8333f, true));
    // Track and viewport must keep the same top and height: 84 and 552 at a panel height of 768,
    // which is exactly 24 rows of 23 pixels.
    scrollTrack.setBounds (fractionBox (w, h, 0.7265f, 0.1094f, 0.0143f, 0.7188f, false));
    viewport.setBounds (fractionBox (w, h, 0.5005f, 0.4688f, 0.4765f, 0.7188f, true));
    heading.setBounds (fractionBox (w, h, 0.5005f, 0.0951f, 0.4765f, 0.0312f, true));
    // Two lines with room around them, clear of the card's bottom edge and of the OK button.
    hint.setBounds (fractionBox (w, h, 0.2551f, 0.8281f, 0.3633f, 0.0573f, false));
    okButton.setBounds (fractionBox (w, h, 0.6265f, 0.8411f, 0.1265f, 0.043f, false));
    // Only the width follows the panel. The height stays at the row count times rowHeight, as the
    // constructor set it, and gives the viewport its scroll range.
    rows.setSize (w > 0 ? (int) w : rows.getWidth(), rows.getHeight());
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setBounds (0, rowHeight * i, viewport.getWidth(), rowHeight);
}

void KivMidiChartPanel::paintCard (juce::Graphics& g, juce::Rectangle<float> cardArea)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (cardArea, 5.0f);
}

void KivMidiChartPanel::buttonClicked (juce::Button* b)
{
    if (b == &okButton)
        closeOverlay();
}
