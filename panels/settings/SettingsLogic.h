#pragma once

#include "PictureDecoders.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/** The value mappings, tables and message arithmetic of the device-settings panels (system
    settings, boot picture, custom MIDI map, pedals), kept out of the components so that they
    are tested headless. Pure functions unless a comment says otherwise. */
namespace settingslogic
{
//==============================================================================
// System settings block.

enum SystemByte : int
{
    bootPictureByte = 5,
    recordLevelByte = 15,
    playbackLevelByte = 16,
    routingByte = 17,     ///< bits 0-3 mode (0 Dry Out, 1 Normal, 2 Reamp), 4 loopback, 5 wet sync, 6 output 3/4
    dryWetByte = 18
};

/** "-12.0dB" .. "12.0dB" for a USB level 0..100 (values above 100 read 12.0dB). */
juce::String levelText (int level);

/** The ten language keys of the language selector, item id = index + 1 = LanguageType. */
const std::array<const char*, 10>& languageKeys();

//==============================================================================
// Boot picture.

constexpr int bootWidth = 800, bootHeight = 480;
constexpr int bootDataBytes = bootWidth * bootHeight * 2;   // 768,000

/** An RGB565 word of an unpremultiplied colour composited over black. */
uint16_t rgb565 (uint8_t r, uint8_t g, uint8_t b, uint8_t a);

/** The 768,000 bytes of boot picture data (little-endian words, rows top to bottom) of the
    800 x 480 window at (x, y); nothing when the window does not lie inside the picture. */
std::optional<std::vector<uint8_t>> bootPictureData (const juce::Image& picture, int x, int y);


/** What an imported picture leads to. */
enum class PictureFit { refused, exact, crop };
PictureFit classifyPicture (int width, int height);

/** The crop editor's viewport and frame for a picture: the viewport shows exactly 800 x 480
    of it beside the scroll bars it needs (`thickness` wide), the frame lies over that area. */
struct CropLayout
{
    juce::Rectangle<int> viewport, frame;
};
CropLayout cropLayout (int pictureWidth, int pictureHeight, juce::Point<int> origin, int thickness);

/** The view position of a drag: `start` moved by `delta`, kept so that the 800 x 480 window
    stays inside the picture. */
juce::Point<int> clampCropView (juce::Point<int> start, juce::Point<int> delta, int pictureWidth, int pictureHeight);

//==============================================================================
// Custom MIDI map.

constexpr int midiMapRows = 86;

/** The function name of CC-table entry 0..85 (empty outside). */
juce::String midiFunctionName (int entry);

/** "0x7F=127". */
juce::String ccText (int cc);

/** The upper bound an enumerated stored byte (0x80 and above) stands for; 100 below 0x80. */
int rangeUpperBound (uint8_t storedByte);

/** The value-range text of a map row, by the row's function (its entry), never by the CC
    number it happens to carry. `blockModelCounts[b]` is the number of entries of block b's
    model-name list (bypass entry included); `storedByte` the current scene's byte of the
    entry's field (0 when the entry addresses none). */
juce::String rangeTextForEntry (int entry, const std::array<int, 12>& blockModelCounts, uint8_t storedByte);

/** The CC numbers 0..127 that none of the table's first `entries` entries (those with a row)
    uses, ascending. */
std::vector<int> freeControllers (const std::vector<uint8_t>& table, int entries);

/** Grid place of a CC number in the picker (column = cc / 26, row = cc % 26). */
juce::Rectangle<int> pickerItemBounds (int cc);

//==============================================================================
// MIDI chart (Cindra, BorelPlus, Elvar).

/** The sizes of the catalogue lists the chart's block rows count: compressor, effect, amp,
    equaliser, noise gate, modulation, delay, reverb, cabinet (each with its bypass entry
    first) and the cabinet microphones (no bypass entry). */
using ChartListSizes = std::array<int, 10>;

/** The function name and value range of a chart row. */
struct ChartRow { juce::String name, range; };

/** Every model's chart begins with these rows: the toe switch, the blocks, their knobs and the
    patch rows. */
constexpr int sharedChartRows = 77;

/** A model's chart has one row per CC-table entry: the shared rows, then `modelRows` (the
    rows of the model's further entries, from row sharedChartRows on). */
int chartRowCount (const std::vector<ChartRow>& modelRows);

/** Row `row` of a model's chart; "----" for both outside the chart. */
ChartRow chartRow (const std::vector<ChartRow>& modelRows, int row, const ChartListSizes& sizes);

//==============================================================================
// Function menus of the expression pedal (Cindra, BorelPlus) and the control footswitches
// (Elvar). The stored code of a menu item is its result id - 1.

enum class FootFunctions { expression, footswitches };

/** The text of a stored function code; "----" for a code without one. */
juce::String footFunctionText (FootFunctions set, int code);

struct FootFunctionItem { int resultId; juce::String text; bool enabled, ticked; };

/** The menu of one function label: `own` is its stored code, `other` the other footswitch's
    (footswitches only): a function the other one holds is greyed, and "DLY w S.T." and
    "SCN3:OFF" are also greyed while the other holds "DLY" or "SCN3:ON". */
std::vector<FootFunctionItem> footFunctionMenu (FootFunctions set, int own, int other);

//==============================================================================
// Pedals.

/** Module selector (0..6) to block number; selector 0 means no module. */
constexpr std::array<uint8_t, 7> pedalModuleMap { 0, 0, 2, 3, 6, 7, 8 };
/** The words of the target menu lists. */
const std::array<const char*, 7>& pedalModuleWords();
const std::array<const char*, 15>& switchFunctionWords();

/** Scene bytes of the pedal settings. */
enum PedalByte : int
{
    pedalModeByte = 122, tipByte = 123, ringByte = 124, pedal1Byte = 125, pedal2Byte = 126,
    pedal1MinByte = 127, pedal1MaxByte = 128, pedal2MinByte = 129, pedal2MaxByte = 130
};

/** The pedal target menu's kinds (`PedalPopupMenuOstra_Type`). */
enum PedalMenuType : int
{
    menuModule1 = 0, menuModule2 = 1, menuParam1 = 2, menuParam2 = 3, menuTip = 4, menuRing = 5, menuMode = 6, menuModeOption = 7
};

/** The name table of the pedal cells of one model: fixed words and the block models' short
    names, taken from the catalogue's lists (cut to 9 characters). Built once per open panel. */
class PedalNames
{
public:
    /** `ampExtra`: the OstraPlus amp list's six further models. `lists[b]` is the catalogue's
        model-name list of block b (bypass entry first). */
    PedalNames (bool ampExtra, const std::array<juce::StringArray, 12>& lists);

    /** The name at a table index; "----" for an index outside the table. */
    juce::String name (int index) const;
    int size() const { return (int) names.size(); }

    /** Name indexes of the model that block `block` holds (its block byte) and of its
        parameter `which` (0 or 1); nothing for a block a pedal cannot control, a model number
        outside the table or `which` above 1. */
    std::optional<std::pair<int, int>> find (int block, uint8_t blockByte, int which) const;

    /** The texts of the pedal cells: module, model, parameter for pedals 1 and 2, tip, ring,
        mode and mode option (the mode cells are empty strings on a model without mode row). */
    struct Cells { juce::String module[2], model[2], param[2], tip, ring, mode, modeOption; };
    Cells cells (const std::vector<uint8_t>& scene) const;

    /** The switch function name ("------" .. "S.DN", "----" above 14). */
    juce::String switchName (int function) const;

private:
    struct Record { uint8_t name, param1, param2; };
    const std::vector<Record>* tableFor (int block) const;
    std::vector<juce::String> names;
    std::vector<Record> wah, effect, modulation, amp, delay, reverb;
};

/** A target menu's list and which of its entries are greyed. */
struct PedalMenu
{
    juce::StringArray texts;
    std::vector<bool> disabled;
};

/** The menu for a kind over the current scene, nothing when it has nothing to offer. */
std::optional<PedalMenu> pedalMenu (int type, const std::vector<uint8_t>& scene, const PedalNames& names);

/** Writes choice `index` of a menu of `type` into the scene's pedal bytes. False when nothing
    was written (a menu that offers nothing, an index outside it). */
bool applyPedalChoice (int type, int index, std::vector<uint8_t>& scene);

/** Pedal range handle geometry: value 0..100 <-> handle x 696..865. */
constexpr float rangeTrackStart = 696.0f, rangeTrackEnd = 865.0f;
int rangeHandleX (int value);
int rangeValueForHandleX (int x);
/** The handle x for a drag of the pointer to `pointerX` (handle 15 wide). */
int rangeDragX (int pointerX);
} // namespace settingslogic
