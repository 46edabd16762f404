#pragma once

#include <juce_core/juce_core.h>
#include <vector>

class ModelerConfig;

/** The block-byte rules of the models whose category swap is a bit of the slot's own block
    byte (BorelPlus, Elvar): bit 0x20 set means the slot holds a model of the other category,
    and the model index is then the byte & 0x9F; on every other block it is the byte & 0xBF.
    Bit 0x40 is the off bit everywhere. Pure functions; any thread. */
namespace editing::slotswap
{
constexpr uint8_t otherCategory = 0x20;
constexpr uint8_t off = 0x40;

/** The model index a block byte names. */
int modelIndex (uint8_t blockByte, bool swapSlot);

/** The catalogue list of a block: its own, or while `swapped` the other category's (compressor
    slot: the effects for the compressor slot; effect slot: the modulations for the effect slot;
    modulation slot: the effects for the modulation slot; reverb slot: the delays for the reverb
    slot); block 9 the cabinets, block 10 the patch-level pair. Null for other blocks. */
const juce::StringArray* modelList (const ModelerConfig& catalogue, int block, bool swapped);

/** The display name of a block's model: entry modelIndex of its list; the amp from
    `firstCaptureModel` on is the capture page "NAM"; empty outside the list and for blocks
    other than 1 to 8. */
juce::String modelName (const ModelerConfig& catalogue, int block, uint8_t blockByte, bool swapSlot, int firstCaptureModel);

/** The block byte a chooser row of value `u` stores: u with the block on; row 0 switches the
    block off and keeps its model. A swapped swap slot stays swapped. */
uint8_t chosenByte (int u, uint8_t oldByte, bool swapSlot);

/** The chooser's bold row: the model index; for the patch level (block 10) 1 while on, 0 off. */
int chooserValue (int block, uint8_t blockByte, bool swapSlot);

/** The byte after the slot's icon was held: the category flipped, model 1 of the new category,
    the off bit kept. */
uint8_t heldSwapByte (uint8_t oldByte);

/** The chain order sent after a drop: the row's blocks in order, then zeros up to `length`. */
std::vector<uint8_t> zeroPaddedOrder (const std::vector<int>& blocks, int length);

/** The first position of `block` in a stored chain order, or -1. */
int chainPositionOf (const std::vector<int>& order, int block);
} // namespace editing::slotswap
