/*
 * Translates between block bytes, list entries and chooser rows for slots that can show two model
 * categories, in whichever of two encodings the flag selects. isSwapped reads the state from the
 * routing byte or the block byte; listIndex and chosenByte then convert in opposite directions.
 * With the flag in the routing byte both lists share one run of model values, so the conversions
 * need the length of the slot's own list from the catalogue.
 */
#include "SwapRules.h"
#include "catalogue/ModelerConfig.h"

namespace editing
{
SwapRules::SwapRules (Flag where, std::vector<SwapSlot> slots) : flag (where), swapSlots (std::move (slots)) {}

const SwapSlot* SwapRules::slotOf (int block) const
{
    for (auto& s : swapSlots)
        if (s.block == block)
            return &s;
    return nullptr;
}

bool SwapRules::isSwapped (int block, uint8_t blockByte, uint8_t routingFlags) const
{
    const auto* slot = slotOf (block);
    if (slot == nullptr)
        return false;
    return flag == Flag::inRoutingByte ? (routingFlags & slot->routingBit) != 0 : (blockByte & otherCategory) != 0;
}

const juce::StringArray* SwapRules::modelList (const ModelerConfig& c, int block, bool swapped) const
{
    // A block without a swap slot, or a slot without an otherList, falls through to its own list
    // even when swapped is true.
    if (swapped)
        if (const auto* slot = slotOf (block); slot != nullptr && slot->otherList != nullptr)
            return &(c.*(slot->otherList));

    switch (block)
    {
        case 0: return &c.wahNameList;
        case 1: return &c.cmpNameList;
        case 2: return &c.efxNameList;
        case 3: return &c.ampNameList;
        case 4: return &c.eqNameList;
        case 5: return &c.gateNameList;
        case 6: return &c.modNameList;
        case 7: return &c.dlyNameList;
        case 8: return &c.rvbNameList;
        default: return nullptr;
    }
}

int SwapRules::ownLength (const ModelerConfig* c, int block) const
{
    const auto* own = c != nullptr ? modelList (*c, block, false) : nullptr;
    return own != nullptr ? own->size() : 0;
}

int SwapRules::listIndex (const ModelerConfig* c, int block, uint8_t blockByte, bool swapped) const
{
    if (flag == Flag::inBlockByte)
        return blockByte & (isSwapSlot (block) ? 0x9F : 0xBF);

    const int m = blockByte & 0xBF;
    // With 10 entries in the own list, value 12 is entry 3 of the other list; a value below 9
    // gives a negative index, which modelName turns into an empty name.
    return swapped ? m - ownLength (c, block) + 1 : m;
}

juce::String SwapRules::modelName (const ModelerConfig& c, int block, uint8_t blockByte, uint8_t routingFlags,
                                   int firstCaptureAmp) const
{
    if (block < 0 || block > 8)
        return {};
    if (block == 3 && (blockByte & 0xBF) >= firstCaptureAmp)
        return "NAM";

    const bool swapped = isSwapped (block, blockByte, routingFlags);
    const auto* list = modelList (c, block, swapped);
    const int index = listIndex (&c, block, blockByte, swapped);   // negative past the other list's start
    return list != nullptr && index >= 0 && index < list->size() ? (*list)[index] : juce::String();
}

int SwapRules::chooserValue (const ModelerConfig& c, int block, uint8_t blockByte, uint8_t routingFlags) const
{
    if (block == 10 || block == 11)
        return (blockByte & off) == 0 ? 1 : 0;
    return listIndex (&c, block, blockByte, isSwapped (block, blockByte, routingFlags));
}

uint8_t SwapRules::chosenByte (const ModelerConfig* c, int block, int u, uint8_t oldByte, uint8_t routingFlags) const
{
    // The category comes from the old byte or the routing flags, since u is a row number and
    // carries none.
    const bool swapped = isSwapped (block, oldByte, routingFlags);
    if (flag == Flag::inBlockByte)
    {
        auto byte = (uint8_t) (u != 0 ? (u & 0x7F) : ((oldByte & (isSwapSlot (block) ? 0x9F : 0xBF)) | off));
        if (swapped)
            byte |= otherCategory;
        return byte;
    }

    const auto switchedOff = (uint8_t) (oldByte | off);
    if (u == 0 || ! swapped)
        return u == 0 ? switchedOff : (uint8_t) u;
    const int own = ownLength (c, block);
    // Row 1 with an own length of 0 would be stored as 0, so the old byte with its off bit is
    // returned.
    if (u + own == 1)
        return switchedOff;
    // The inverse of listIndex: with 10 own entries, row 3 is stored as 12.
    return (uint8_t) (u + own - 1);
}

SwapRules::Held SwapRules::held (const ModelerConfig* c, int block, uint8_t blockByte, uint8_t routingFlags) const
{
    const auto* slot = slotOf (block);
    if (slot == nullptr)
        return { 0, blockByte };

    const auto keptOff = (uint8_t) (blockByte & off);
    if (flag == Flag::inBlockByte)
        return { 0, (uint8_t) (((blockByte & otherCategory) == 0 ? 0x21 : 0x01) | keptOff) };

    // Model 1 of the other list is model value B; model 1 of the own list is 1.
    const int first = (routingFlags & slot->routingBit) != 0 ? 1 : (c != nullptr ? ownLength (c, block) : 1);
    // With 10 own entries, an unswapped slot at 0x42 gets 0x4A; holding it again, once the caller
    // has flipped the routing bit, gives 0x41.
    return { slot->routingBit, (uint8_t) (first | keptOff) };
}

} // namespace editing
