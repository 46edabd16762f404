#pragma once

#include "device/ChainOrder.h"

#include <juce_core/juce_core.h>
#include <vector>

/** The arithmetic of the framing-A editing panels that needs no component: the signal-chain
    row layout and the chain order it sends, the amp chooser's rows, the scene-copy rows (the
    category swaps are the model's SwapRules). Pure functions; any thread. */
namespace editing
{
/** Nearest integer, a tie going to the even one (the panels' rounding of scaled positions). */
int nearest (float v);

//==============================================================================
// Chain row.

/** One chain icon as the layout sees it: its block number and bounds in panel pixels. */
struct ChainIcon
{
    int block = 0;
    int x = 0, y = 0, w = 0, h = 0;

    int centre() const { return x + w / 2; }
    int right() const { return x + w; }
};

/** Orders the entries by horizontal centre (ties keep their order). */
void sortByCentre (std::vector<ChainIcon>& row);

/** While an icon is dragged: the row is ordered by centre, then the dragged entry trades places
    with the first entry when its left edge is left of the first entry's, and with the last entry
    when its right edge is beyond the last entry's. `dragged` is a block number; a block not in
    the row only sorts it. */
void orderAroundDraggedIcon (std::vector<ChainIcon>& row, int draggedBlock);

/** Keeps the cabinet block (9) next to the amp block (3) after `anchorBlock` was dropped or
    the row rebuilt: the cabinet follows the amp, or precedes it while `cabinetFirst` (the amp
    models that want it so, per model). Does nothing when either block is missing from the row. */
void keepAmpAndCabinetTogether (std::vector<ChainIcon>& row, int anchorBlock, bool cabinetFirst);

/** Spreads the row over the panel width: the first entry's left edge at nearest(leftFraction W),
    the last entry centred at nearest(lastCentreFraction W), the entries between them evenly
    spaced. A row of one entry stands at the left edge; an empty row is left alone. Returns the
    new x of every entry. */
std::vector<int> spreadX (const std::vector<ChainIcon>& row, int panelWidth, float leftFraction = 0.03f,
                          float lastCentreFraction = 0.92f);

/** The routable blocks (6, 7, 8) ordered by centre, with whether pair 0 (first, second) and
    pair 1 (second, third) stand next to each other in the row. */
struct RoutablePairs
{
    ChainIcon first, second, third;
    bool pair0Adjacent = false, pair1Adjacent = false;
    bool valid = false;   ///< all three blocks are in the row
};
RoutablePairs routablePairs (const std::vector<ChainIcon>& row);

/** The chain order to store and send for a row: the row's block numbers, then the blocks the
    row lacks in block order, so the device always gets each of the `chainLength` blocks once. */
std::vector<uint8_t> chainOrderForRow (const std::vector<ChainIcon>& row, int chainLength);

/** The chain order sent where the row has no routing pairs: the row's blocks in order, then
    zeros up to `length`. */
std::vector<uint8_t> zeroPaddedOrder (const std::vector<int>& blocks, int length);

//==============================================================================
// Model chooser.

/** What shows a capture slot: its name, or its number while it has none (a slot the device
    has not named, or names an empty text), as the capture panel shows it. */
juce::String captureSlotText (const juce::StringArray& captureNames, int slot);

/** The amp chooser's rows: the first `ampModelCount` entries of the amp list (as far as it has
    them), then one row per capture slot, as captureSlotText shows it. */
juce::StringArray ampChooserRows (const juce::StringArray& ampList, int ampModelCount, const juce::StringArray& captureNames,
                                  int captureSlotLimit);

//==============================================================================
// Scenes.

/** The target scenes the scene-copy menu offers from `currentScene` (none for a value outside
    0..2), with their row texts. */
struct SceneCopyRow
{
    int target;
    juce::String text;
};
std::vector<SceneCopyRow> sceneCopyRows (int currentScene);

/** A knob's value for its tip: the plain decimal number, whole values without a fraction
    ("30", "0", "-12"), others in their shortest form ("2.5"). */
juce::String knobValueText (float value);
} // namespace editing
