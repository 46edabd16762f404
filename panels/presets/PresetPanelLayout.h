#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** Layout data of the preset overlays (list, save-as grid, export, import) of every model, and
    the pure arithmetic over it. One row of data per model and overlay kind; the panels have no
    per-model code of their own. All coordinates are in the 980 x 768 overlay. */
namespace presetpanels
{
/** The overlays that show one text row per preset slot. */
enum class GridKind { list, saveAs, exportPresets, importPreset };

/** Where the rows of one overlay stand. Row r lies in group r / groupSize (user presets, then
    factory presets), at place k = r % groupSize of it, in column k / rowsPerColumn of the group
    and line k % rowsPerColumn of that column. */
struct GridLayout
{
    juce::Rectangle<int> card;           ///< the light card; a release outside it closes the overlay
    int rows = 0;                        ///< rows shown: slots 0 .. rows - 1
    int groupSize = 0;                   ///< rows per group (the user preset count on models with a factory bank)
    int rowsPerColumn = 0;
    std::vector<int> columnX;            ///< x of every column, the columns of group 0 first
    int firstRowY = 0, rowStep = 20;
    int rowWidth = 140, rowHeight = 18;
    std::vector<juce::Rectangle<int>> separators;  ///< thin grey lines between column groups
    std::vector<juce::Rectangle<int>> groupIcons;  ///< user and factory icons (models with a factory bank)
    std::vector<int> headRows;           ///< rows drawn in the darker head colour until the first hover
    juce::Rectangle<int> selectAll;      ///< export: the Select All check box with its caption
    juce::Rectangle<int> title;          ///< import: the title line
    int buttonsY = 0;                    ///< import: top of the Import and Cancel buttons
    float titleFontHeight = 18.0f;       ///< import: the title's bold font
};

/** The layout of an overlay kind for a device id; null for an unknown model. */
const GridLayout* gridLayout (GridKind kind, int deviceId);

/** Export: the Export button, 124 x 33 at the card's top right corner. */
juce::Rectangle<int> exportButtonBounds (const GridLayout& layout);

/** Save as: the strip under the rows that tells why the grid opened instead of a Save in place
    (room for three lines of 14 px text); the card grows by saveAsWhyGrowth to hold it. */
inline constexpr int saveAsWhyGrowth = 56;
juce::Rectangle<int> saveAsWhyBounds (const GridLayout& layout);

/** The bounds of row r (0 .. rows - 1). */
juce::Rectangle<int> rowBounds (const GridLayout& layout, int row);

/** The row whose bounds hold the point (left and top edges inside, right and bottom outside),
    or -1. */
int rowAt (const GridLayout& layout, juce::Point<int> point);

/** Where the save dialog's name field takes its first text from. */
enum class SaveDialogName { currentPreset, targetSlot };

/** When the save dialog cleans its name. `onEachEdit`: every committed edit is cleaned to what
    the device can store and, when nothing is left, the last accepted name comes back (an empty
    name reaches OK only when the field opened empty). `onOk`: the field keeps what was typed and
    OK cleans it; a name with nothing left is stored empty. */
enum class SaveNameRule { onEachEdit, onOk };

/** Cards of the other overlays, and the save dialog's name rules. */
struct DialogLayout
{
    juce::Rectangle<int> saveDropDownCard { 825, 0, 111, 60 };
    juce::Rectangle<int> saveLabel { 825, 8, 111, 18 }, saveAsLabel { 825, 32, 111, 18 };
    juce::Rectangle<int> saveDialogCard { 290, 209, 400, 275 };
    juce::Rectangle<int> restoreCard { 290, 281, 400, 130 };
    juce::Rectangle<int> restoreLabel { 353, 281, 275, 130 };
    float restoreFontHeight = 21.0f;
    bool restoreCentred = false;        ///< centred text (else left-aligned, so the dots grow to the right)
    bool hasRestoreMessage = true;      ///< false: the model announces no factory restore
    SaveDialogName saveDialogOpensWith; ///< the stored name the save dialog's field opens with
    SaveNameRule saveNameRule;          ///< when the save dialog's name is cleaned
};
const DialogLayout& dialogLayout (int deviceId);

//==============================================================================
/** The name the save dialog keeps after an edit: the typed text as the device can store it
    (device::names::printableAscii, cut to `maxLength` characters), or `lastAccepted` when
    nothing is left of it. */
juce::String acceptedPresetName (const juce::String& typed, const juce::String& lastAccepted, int maxLength);

/** The dots of the factory-restore message after `tick` timer ticks: "", ".", "..", "...",
    then "." again. */
juce::String restoreDots (int tick);
} // namespace presetpanels
