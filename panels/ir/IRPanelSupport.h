#pragma once

#include "app/ShellPanels.h"
#include "device/IRDevice.h"
#include "link/NotificationId.h"
#include "protocol/codec/RowField.h"
#include "widgets/KivIRFaderComponent.h"
#include "widgets/KivSpectrumComponent.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

/** The error hint (LumenfoldCode) of an IR import that did not start for its file: a silent
    file, a file that is empty or no audio file the import reads, or a rate the conversion did
    not reach (also for no slot to import into); -1 for an import that started or was refused
    as busy (which has its own hint). */
int irImportErrorHint (device::IRDevice::Start start);

/** Where the paste-to dialog of one model puts its card, title and rows (dialog coordinates;
    h is half the dialog's width, rounded to the nearest integer). */
struct PasteToLayout
{
    bool userPresetsOnly;           ///< one row per user preset; false: one per preset slot
    int rowsPerColumn;
    std::vector<int> columnX;       ///< x of each column's rows
    int firstRowY, rowPitch;        ///< row r of a column at firstRowY + rowPitch r, 140 x 18
    int cardHalfWidth, cardY, cardHeight;  ///< card at (h - cardHalfWidth, cardY, 2 cardHalfWidth, cardHeight)
    int titleY;                     ///< title at (h - 250, titleY, 500, 25)
    std::vector<int> headRows;      ///< rows drawn in the title colour until the first pointer move
    juce::Rectangle<int> divider;   ///< the line between the columns; empty: the dialog has none
};

/** Where the IR library panel's parts lie, in panel pixels. */
struct IRLibraryLayout
{
    int rowsPerColumn;
    juce::Rectangle<int> card, view, exportButton;
    float titleTopFactor;   ///< title top = round (height * factor) - 11; 0: fixed at 94
    int firstRowY;

    juce::Point<int> rowOrigin (int slot) const { return { 334 * (slot / rowsPerColumn), firstRowY - 436 + 20 * (slot % rowsPerColumn) }; }
};

/** Where the IR library's export dialog lists the slots and places its controls. */
struct IRExportLayout
{
    int rowsPerColumn, halfCardHeight;
    float titleFactor;
    int dy;   ///< offset of the controls and rows from the tall layout's
};

namespace irPanelLayouts
{
/** A library of 24 slots: two columns of 12 on a tall card. */
extern const IRLibraryLayout tallLibrary;
extern const IRExportLayout tallExport;
/** A library of 12 slots: two columns of 6 on a shorter card lower down (the export dialog's
    card 63 pixels lower and 110 shorter). */
extern const IRLibraryLayout shortLibrary;
extern const IRExportLayout shortExport;
} // namespace irPanelLayouts

namespace device { class EditingDevice; }

/** What the IR panels of one model need to know: its device id and the places and texts in
    which its panels differ. Counts (library slots, presets, name length) come from the model's
    device. Every field is set by name in the model's row. */
struct IRPanelTraits : CheckedRow<IRPanelTraits>
{
    static constexpr const char* rowKind = "IR panel";

    RowField<const char*> modelName;
    RowField<int> deviceId;

    /** The preset IR editor's title is this word (translated when `presetIRTitleTranslated`),
        then "(", the IR's name and ")". */
    RowField<const char*> presetIRTitleWord;
    RowField<bool> presetIRTitleTranslated;
    /** x of the preset IR editor's Import, Export, Delete and Paste to buttons (y 619, 111 x 30). */
    RowField<std::array<int, 4>> presetIRButtonX;
    /** x of the stock cabinet panel's title (y 547, 300 x 23). */
    RowField<int> stockTitleX;
    RowField<PasteToLayout> pasteTo;
    RowField<IRLibraryLayout> libraryLayout;
    /** Whether WAV files dropped on the IR library panel are imported into its empty slots. */
    RowField<bool> libraryTakesDroppedFiles;
    RowField<IRExportLayout> exportLayout;

    /** Calls visit ("name", field) for every field (CheckedRow). */
    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const;
};

/** Every field of an IRPanelTraits row, for the completeness checks. */
#define LUMEN_IR_ROW_FIELDS(X)                                                                   \
    X (modelName) X (deviceId) X (presetIRTitleWord)                                             \
    X (presetIRTitleTranslated) X (presetIRButtonX) X (stockTitleX) X (pasteTo) X (libraryLayout) \
    X (libraryTakesDroppedFiles) X (exportLayout)

template <typename Visit>
constexpr void IRPanelTraits::visitFields (Visit&& visit) const
{
    LUMEN_IR_ROW_FIELDS (LUMEN_VISIT_ROW_FIELD)
}

namespace irPanelTraits
{
const IRPanelTraits& ostra();
const IRPanelTraits& ostraPlus();
const IRPanelTraits& cindra();
const IRPanelTraits& borelPlus();
const IRPanelTraits& elvar();
/** The row of a device id, or null for a model without these panels. */
const IRPanelTraits* forDevice (int deviceId);
} // namespace irPanelTraits

/** Shared pieces of the IR panels. Message thread only. */
namespace irpanel
{
/** Text colours of list rows: the row's state. */
const juce::Colour chooseColour { 0xfff4cc10 };       ///< chosen, ticked or under the pointer
const juce::Colour unchooseColour { 0xff4a4a4a };     ///< not chosen (also titles and captions)
const juce::Colour normalRowColour { 0xff333333 };    ///< unticked or cleared
const juce::Colour disabledColour { 0xffb4b4b4 };     ///< not selectable
const juce::Colour scaleColour { 0xff999999 };        ///< scale ends of the faders
const juce::Colour curveColour { 0xfffedd46 };

/** Cabinet settings in the current scene of the edit buffer, and their CC-table entries. */
constexpr int levelByte = 78, lowCutByte = 79, highCutByte = 80;
constexpr int levelEntry = 68, lowCutEntry = 69, highCutEntry = 70;

/** The IR name a file gives: the part of its name before the last "." (empty when there is no
    "." or the name starts with its only "."), of each character only its low byte when that is
    printable ASCII (0x20..0x7E), others dropped; at most `maxLength` characters. */
juce::String importNameFor (const juce::File& file, int maxLength);

/** Whether a dropped or chosen path names a WAV file by its extension (".wav", any case). */
bool hasWavExtension (const juce::String& path);

/** The response view of an IR panel at its bounds, with the panels' colours and typeface,
    added to `parent`; it passes clicks to the panel. */
std::unique_ptr<KivSpectrumComponent> makeResponseView (juce::Component& parent, juce::Rectangle<int> bounds);

/** Asks for a WAV file to import ("Choose a wav file to load.", "*.wav") starting in the last
    chooser folder; a chosen file's folder becomes the last chooser folder and `chosen` runs
    with it while `owner` still exists. A cancelled chooser changes nothing; the chooser closes
    unanswered when `owner` goes first. */
void chooseWavFile (juce::Component& owner, std::function<void (const juce::File&)> chosen);

/** A plain, non-editable label with a text colour, justification and font. */
std::unique_ptr<juce::Label> makeLabel (const juce::String& componentName, const juce::String& text,
                                        juce::Colour colour, juce::Justification justification, juce::Font font);

/** The base of the IR panels and their dialogs: an overlay over 980 x 768 that dims what lies
    below and paints a white card (corner radius 5) at the card bounds. The model's traits and
    its device's IR and editing facets are at hand. */
class IROverlayPanel : public shell::KivOverlayPanel
{
public:
    IROverlayPanel (const IRPanelTraits& traits, Ownership ownership, juce::Rectangle<int> card);

    const IRPanelTraits& traits;
    /** The model's IRs, and what the cabinet faders read of and send to the current preset. */
    device::IRDevice& irs() const;
    device::EditingDevice& editingDevice() const;

    /** The current preset slot, or -1 outside the preset tables. */
    int currentPreset() const;

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;
};

/** The three cabinet tuning faders (Level, Low Cut, High Cut) with their captions, scale ends
    and value labels, at one panel's positions. Rows lie 48 pixels apart. */
class CabinetFaders
{
public:
    struct Layout
    {
        int captionX, captionWidth, scaleLeftX, scaleRightX, faderX, valueX, firstY;
    };

    CabinetFaders (juce::Component& parent, const Layout& layout, KivIRFaderComponent::Listener* listener);

    std::array<std::unique_ptr<juce::Label>, 3> captions, values;
    std::array<std::unique_ptr<juce::Label>, 6> scaleEnds;
    std::array<std::unique_ptr<KivIRFaderComponent>, 3> faders;

    /** 0 Level, 1 Low Cut, 2 High Cut, -1 another fader. */
    int indexOf (const KivIRFaderComponent* fader) const;
    int value (int index) const { return faders[(size_t) index]->getValue(); }
    void updateLabel (int index);
    /** Sets the faders from the current scene's cabinet bytes (without notification) and
        writes their labels. */
    void loadFromEditBuffer (const device::EditingDevice& device);
    /** A device control change: when its number is one of the three CC-table entries (first
        match in the order Level, Low Cut, High Cut) the fader takes the value (clamped to
        0..100) and its label follows. Returns the fader's index or -1. Stores and sends nothing. */
    int followDeviceCC (const device::EditingDevice& device, const ControlChangePayload& change);
    /** A user's drag step: label, store into the edit buffer, then queue the control change. */
    void userMoved (device::EditingDevice& device, int index);
    void setActive (bool active);
};
} // namespace irpanel
