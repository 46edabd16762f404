/*
 * Checks the slotswap functions that turn a slot's stored byte into a model name or chooser row
 * and back. In that byte 0x40 means off, 0x20 picks the second list on a swap slot, and the low
 * bits are the model index. Expected names come from the lists a ModelerConfig holds after
 * initConfig, while the other expectations are literal values.
 */
#include "panels/editing/SlotSwapRules.h"
#include "catalogue/ModelerConfig.h"

#include <gtest/gtest.h>

using namespace editing;

TEST (SlotSwapRules, ModelNamesFollowTheCategoryBitOfTheSlotsOwnByte)
{
    // The member pointer lets a row name its expected list before any config exists; the loop
    // applies it to a fresh one.
    struct Case { const char* port; int block; uint8_t byte; bool swapSlot; const juce::StringArray ModelerConfig::* list; int index; };
    const Case cases[] = {
        { "KIV BOREL PLUS", 1, 0x02, true, &ModelerConfig::cmpNameList, 2 },
        { "KIV BOREL PLUS", 1, 0x22, true, &ModelerConfig::efxNameListForCmp, 2 },
        { "KIV BOREL PLUS", 1, 0x62, true, &ModelerConfig::efxNameListForCmp, 2 },   // off keeps the name
        { "KIV BOREL PLUS", 2, 0x24, true, &ModelerConfig::modNameListForEfx, 4 },
        { "KIV BOREL PLUS", 8, 0x23, true, &ModelerConfig::dlyNameListForRvb, 3 },
        { "KIV BOREL PLUS", 3, 30, false, &ModelerConfig::ampNameList, 30 },
        { "KIV ELVAR", 6, 0x23, true, &ModelerConfig::efxNameListForMod, 3 },
        { "KIV ELVAR", 6, 0x43, true, &ModelerConfig::modNameList, 3 },
    };
    for (auto& k : cases)
    {
        ModelerConfig c;
        c.initConfig (k.port);
        const auto& list = c.*(k.list);
        // StringArray returns an empty string for an index out of range, so a short list could
        // otherwise match an empty name.
        ASSERT_LT (k.index, list.size()) << k.port << " block " << k.block;
        EXPECT_EQ (slotswap::modelName (c, k.block, k.byte, k.swapSlot, 31), list[k.index]) << k.port << " block " << k.block;
    }

    ModelerConfig c;
    c.initConfig ("KIV BOREL PLUS");
    // The last argument is the amp model count: index 30 still names a list entry, 31 is the first
    // capture.
    EXPECT_EQ (slotswap::modelName (c, 3, 31, false, 31), "NAM");
    EXPECT_EQ (slotswap::modelName (c, 3, 31 | 0x40, false, 31), "NAM");
    // Not a swap slot on BorelPlus: bit 0x20 is part of the index, which lies outside the list.
    EXPECT_EQ (slotswap::modelName (c, 6, 0x23, false, 31), "");
    EXPECT_EQ (slotswap::modelName (c, 9, 0x01, false, 31), "");
}

TEST (SlotSwapRules, ChooserRowsSwitchModelAndBlockAndKeepTheCategory)
{
    struct Case { int u; uint8_t old; bool swapSlot; uint8_t stored; };
    const Case cases[] = {
        { 5, 0x23, true, 0x25 },    // a swapped slot stays swapped
        { 0, 0x23, true, 0x63 },    // row 0: off, model kept
        { 0, 0x63, true, 0x63 },
        { 4, 0x45, false, 0x04 },   // any other row switches the block on
        { 0, 0x05, false, 0x45 },
        { 2, 0x05, true, 0x02 },
    };
    for (auto& k : cases)
        EXPECT_EQ (slotswap::chosenByte (k.u, k.old, k.swapSlot), k.stored) << "u " << k.u << " old " << (int) k.old;

    // Block 10 shows its on/off state, so the off bit gives row 0. Blocks 2 and 3 ignore that bit
    // and show the index: 0x67 gives 7 with the category bit masked, 0x27 without.
    EXPECT_EQ (slotswap::chooserValue (10, 0x41, false), 0);
    EXPECT_EQ (slotswap::chooserValue (10, 0x01, false), 1);
    EXPECT_EQ (slotswap::chooserValue (2, 0x67, true), 7);
    EXPECT_EQ (slotswap::chooserValue (3, 0x67, false), 0x27);
}

TEST (SlotSwapRules, HoldingASlotFlipsItsCategoryToModelOneAndKeepsTheOffBit)
{
    // Bit 0x20 is flipped and the index restarts at 1, since the old index belonged to the other
    // list.
    EXPECT_EQ (slotswap::heldSwapByte (0x05), 0x21);
    EXPECT_EQ (slotswap::heldSwapByte (0x25), 0x01);
    EXPECT_EQ (slotswap::heldSwapByte (0x45), 0x61);
    EXPECT_EQ (slotswap::heldSwapByte (0x65), 0x41);
}

TEST (SlotSwapRules, ChainOrdersArePaddedWithZerosAndPositionsFoundFirstFirst)
{
    EXPECT_EQ (slotswap::zeroPaddedOrder ({ 5, 1, 2, 3, 9, 4, 6, 7, 8, 10 }, 12),
               (std::vector<uint8_t> { 5, 1, 2, 3, 9, 4, 6, 7, 8, 10, 0, 0 }));
    EXPECT_EQ (slotswap::zeroPaddedOrder ({ 3 }, 12).size(), 12u);
    // Positions count from zero, and a missing block gives -1.
    EXPECT_EQ (slotswap::chainPositionOf ({ 5, 1, 3, 3, 9 }, 3), 2);
    EXPECT_EQ (slotswap::chainPositionOf ({ 5, 1, 3 }, 9), -1);
}
