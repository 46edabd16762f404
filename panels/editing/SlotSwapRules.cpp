/*
 * Reads and builds block bytes that pack a model index, an off bit and, on a swap slot, a category
 * bit. The functions keep no state: the caller passes the byte and whether the block is a swap
 * slot. modelName joins modelIndex and modelList to reach a name; chosenByte and heldSwapByte go
 * the other way and return the byte to store.
 */
#include "SlotSwapRules.h"
#include "catalogue/ModelerConfig.h"

namespace editing::slotswap
{
int modelIndex (uint8_t blockByte, bool swapSlot)
{
    // On a swap slot 0x20 is a flag and is masked out; elsewhere it belongs to the index. 0x65
    // gives 5 on a swap slot and 0x25 on another block.
    return blockByte & (swapSlot ? 0x9F : 0xBF);
}

const juce::StringArray* modelList (const ModelerConfig& c, int block, bool swapped)
{
    switch (block)
    {
        case 1: return swapped ? &c.efxNameListForCmp : &c.cmpNameList;
        case 2: return swapped ? &c.modNameListForEfx : &c.efxNameList;
        case 3: return &c.ampNameList;
        case 4: return &c.eqNameList;
        case 5: return &c.gateNameList;
        case 6: return swapped ? &c.efxNameListForMod : &c.modNameList;
        case 7: return &c.dlyNameList;
        case 8: return swapped ? &c.dlyNameListForRvb : &c.rvbNameList;
        case 9: return &c.cabinetNameList;
        case 10: return &c.volNameList;
        default: return nullptr;
    }
}

juce::String modelName (const ModelerConfig& c, int block, uint8_t blockByte, bool swapSlot, int firstCaptureModel)
{
    if (block < 1 || block > 8)
        return {};
    const int index = modelIndex (blockByte, swapSlot);
    if (block == 3 && index >= firstCaptureModel)
        return "NAM";
    const auto* list = modelList (c, block, swapSlot && (blockByte & otherCategory) != 0);
    return list != nullptr && index < list->size() ? (*list)[index] : juce::String();
}

uint8_t chosenByte (int u, uint8_t oldByte, bool swapSlot)
{
    // Row 0 on a swapped slot holding 0x23: the mask leaves 0x03, the off bit makes 0x43, and the
    // category bit put back below gives 0x63.
    auto byte = (uint8_t) (u != 0 ? (u & 0x7F) : ((oldByte & (swapSlot ? 0x9F : 0xBF)) | off));
    if (swapSlot && (oldByte & otherCategory) != 0)
        byte |= otherCategory;
    return byte;
}

int chooserValue (int block, uint8_t blockByte, bool swapSlot)
{
    if (block == 10)
        return (blockByte & off) == 0 ? 1 : 0;
    return modelIndex (blockByte, swapSlot);
}

uint8_t heldSwapByte (uint8_t oldByte)
{
    // 0x45 becomes 0x61, and 0x63 becomes 0x41.
    const bool nowOther = (oldByte & otherCategory) == 0;
    return (uint8_t) ((nowOther ? 0x21 : 0x01) | (oldByte & off));
}

std::vector<uint8_t> zeroPaddedOrder (const std::vector<int>& blocks, int length)
{
    // A negative length gives an empty order, and blocks beyond the length are dropped.
    std::vector<uint8_t> order ((size_t) juce::jmax (0, length), 0);
    for (size_t i = 0; i < blocks.size() && i < order.size(); ++i)
        order[i] = (uint8_t) blocks[i];
    return order;
}

int chainPositionOf (const std::vector<int>& order, int block)
{
    for (size_t j = 0; j < order.size(); ++j)
        if (order[j] == block)
            return (int) j;
    return -1;
}
} // namespace editing::slotswap
