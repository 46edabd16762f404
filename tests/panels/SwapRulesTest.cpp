#include "panels/editing/EditingPanelTraits.h"
#include "catalogue/ModelerConfig.h"

#include <gtest/gtest.h>

using namespace editing;

namespace
{
std::unique_ptr<ModelerConfig> catalogueOf (const char* port)
{
    auto c = std::make_unique<ModelerConfig>();
    c->initConfig (port);
    return c;
}
} // namespace

// BorelPlus and Elvar keep the swap in bit 0x20 of the slot's own byte.
TEST (SwapRules, InTheBlockByteNamesFollowTheSlotsOwnCategoryBit)
{
    struct Case { const EditingPanelTraits* row; const char* port; int block; uint8_t byte; const juce::StringArray ModelerConfig::* list; int index; };
    const Case cases[] = {
        { &panelTraits::borelPlus, "KIV BOREL PLUS", 1, 0x02, &ModelerConfig::cmpNameList, 2 },
        { &panelTraits::borelPlus, "KIV BOREL PLUS", 1, 0x22, &ModelerConfig::efxNameListForCmp, 2 },
        { &panelTraits::borelPlus, "KIV BOREL PLUS", 1, 0x62, &ModelerConfig::efxNameListForCmp, 2 },   // off keeps the name
        { &panelTraits::borelPlus, "KIV BOREL PLUS", 2, 0x24, &ModelerConfig::modNameListForEfx, 4 },
        { &panelTraits::borelPlus, "KIV BOREL PLUS", 8, 0x23, &ModelerConfig::dlyNameListForRvb, 3 },
        { &panelTraits::borelPlus, "KIV BOREL PLUS", 3, 30, &ModelerConfig::ampNameList, 30 },
        { &panelTraits::elvar, "KIV ELVAR", 6, 0x23, &ModelerConfig::efxNameListForMod, 3 },
        { &panelTraits::elvar, "KIV ELVAR", 6, 0x43, &ModelerConfig::modNameList, 3 },
        { &panelTraits::elvar, "KIV ELVAR", 2, 0x25, &ModelerConfig::modNameListForEfx, 5 },
    };
    for (auto& k : cases)
    {
        const auto owned = catalogueOf (k.port);
        const auto& c = *owned;
        const auto& list = c.*(k.list);
        ASSERT_LT (k.index, list.size()) << k.port << " block " << k.block;
        EXPECT_EQ (k.row->swapRules.get().modelName (c, k.block, k.byte, 0xFF, k.row->ampModelCount), list[k.index])
            << k.port << " block " << k.block;
        EXPECT_EQ (k.row->swapRules.get().chooserValue (c, k.block, k.byte, 0xFF), k.index) << k.port << " block " << k.block;
    }

    const auto owned = catalogueOf ("KIV BOREL PLUS");
    const auto& c = *owned;
    const auto& rules = panelTraits::borelPlus.swapRules.get();
    EXPECT_EQ (rules.modelName (c, 3, 31, 0, 31), "NAM");
    EXPECT_EQ (rules.modelName (c, 3, 31 | 0x40, 0, 31), "NAM");
    // Not a swap slot on BorelPlus: bit 0x20 is part of the index, which lies outside the list.
    EXPECT_EQ (rules.modelName (c, 6, 0x23, 0, 31), "");
    EXPECT_EQ (rules.modelName (c, 9, 0x01, 0, 31), "");
    EXPECT_EQ (rules.chooserValue (c, 10, 0x41, 0), 0);
    EXPECT_EQ (rules.chooserValue (c, 10, 0x01, 0), 1);
    EXPECT_EQ (rules.chooserValue (c, 3, 0x67, 0), 0x27);
}

TEST (SwapRules, InTheBlockByteChooserRowsSwitchModelAndBlockAndKeepTheCategory)
{
    const auto owned = catalogueOf ("KIV BOREL PLUS");
    const auto& c = *owned;
    const auto& rules = panelTraits::borelPlus.swapRules.get();
    struct Case { int block; int u; uint8_t old; uint8_t stored; };
    const Case cases[] = {
        { 2, 5, 0x23, 0x25 },    // a swapped slot stays swapped
        { 2, 0, 0x23, 0x63 },    // row 0: off, model kept
        { 2, 0, 0x63, 0x63 },
        { 3, 4, 0x45, 0x04 },    // any other row switches the block on
        { 3, 0, 0x05, 0x45 },
        { 2, 2, 0x05, 0x02 },
        { 6, 3, 0x25, 0x03 },    // no swap slot on BorelPlus: bit 0x20 is not kept
    };
    for (auto& k : cases)
        EXPECT_EQ (rules.chosenByte (&c, k.block, k.u, k.old, 0xFF), k.stored) << "u " << k.u << " old " << (int) k.old;

    // Holding flips the category to model 1 and keeps the off bit; the routing byte is left alone.
    const std::pair<uint8_t, uint8_t> holds[] = { { 0x05, 0x21 }, { 0x25, 0x01 }, { 0x45, 0x61 }, { 0x65, 0x41 } };
    for (auto [before, after] : holds)
    {
        const auto held = rules.held (&c, 1, before, 0xFF);
        EXPECT_EQ (held.blockByte, after) << (int) before;
        EXPECT_EQ (held.routingBits, 0);
    }
}

// Ostra and OstraPlus keep the swap in a flag of the routing byte and count the other list on
// from the own list's length.
TEST (SwapRules, InTheRoutingByteSwappedSlotsCountInTheOtherListAndChoicesMapBack)
{
    const auto owned = catalogueOf ("KIV OSTRA PLUS");
    const auto& c = *owned;
    const auto& rules = panelTraits::ostraPlus.swapRules.get();
    const int efxLen = c.efxNameList.size();
    ASSERT_GT (efxLen, 3);

    // Effect slot swapped to modulation: byte m names modulation entry m - efxLen + 1.
    const auto byte = (uint8_t) (efxLen + 2);
    EXPECT_EQ (rules.modelName (c, 2, byte, 0x10, 45), c.modNameList[3]);
    EXPECT_EQ (rules.chooserValue (c, 2, byte, 0x10), 3);
    EXPECT_EQ (rules.chosenByte (&c, 2, 5, byte, 0x10), 5 + efxLen - 1);
    EXPECT_EQ (rules.modelName (c, 2, 3, 0, 45), c.efxNameList[3]);
    // The other slots' flags leave the effect slot alone.
    EXPECT_EQ (rules.modelName (c, 2, 3, 0x08 | 0x20 | 0x40, 45), c.efxNameList[3]);
    EXPECT_EQ (rules.modelName (c, 6, (uint8_t) (c.modNameList.size() + 1), 0x20, 45), c.efxNameList[2]);
    EXPECT_EQ (rules.modelName (c, 1, (uint8_t) c.cmpNameList.size(), 0x08, 45), c.efxNameListForCmp[1]);
    EXPECT_EQ (rules.modelName (c, 8, (uint8_t) c.rvbNameList.size(), 0x40, 45), c.dlyNameListForRvb[1]);

    // "BYPASS" switches the block off and keeps its model.
    EXPECT_EQ (rules.chosenByte (&c, 7, 0, 0x03, 0), 0x43);
    EXPECT_EQ (rules.chosenByte (&c, 2, 0, 0x43, 0x10), 0x43);

    // Amp captures and indexes past the lists.
    EXPECT_EQ (rules.modelName (c, 3, 45, 0, 45), "NAM");
    EXPECT_EQ (rules.modelName (c, 3, 54 | 0x40, 0, 45), "NAM");
    EXPECT_EQ (rules.modelName (c, 7, 0x3F, 0, 45), "");
    EXPECT_EQ (rules.modelName (c, 6, 0, 0x20, 45), "");   // negative index in the other list
    EXPECT_EQ (rules.chooserValue (c, 10, 0x41, 0), 0);
    EXPECT_EQ (rules.chooserValue (c, 11, 0x01, 0), 1);

    // Holding flips the slot's flag and moves it to model 1 of the new list, the off bit kept.
    const auto toOther = rules.held (&c, 2, 0x43, 0);
    EXPECT_EQ (toOther.routingBits, 0x10);
    EXPECT_EQ (toOther.blockByte, 0x40 | efxLen);
    const auto back = rules.held (&c, 2, (uint8_t) (efxLen + 4), 0x10);
    EXPECT_EQ (back.routingBits, 0x10);
    EXPECT_EQ (back.blockByte, 1);
}

TEST (SwapRules, EachRowHoldsItsModelsSwapSlots)
{
    const auto slotsOf = [] (const EditingPanelTraits& row)
    {
        std::vector<int> blocks;
        for (auto& s : row.swapRules.get().slots())
            blocks.push_back (s.block);
        return blocks;
    };
    EXPECT_EQ (slotsOf (panelTraits::ostra), (std::vector<int> { 1, 2, 6, 8 }));
    EXPECT_EQ (slotsOf (panelTraits::ostraPlus), (std::vector<int> { 1, 2, 6, 8 }));
    EXPECT_EQ (slotsOf (panelTraits::cindra), (std::vector<int> {}));
    EXPECT_EQ (slotsOf (panelTraits::borelPlus), (std::vector<int> { 1, 2, 8 }));
    EXPECT_EQ (slotsOf (panelTraits::elvar), (std::vector<int> { 1, 2, 6, 8 }));

    // Cindra has no swaps: no flag turns a slot over.
    const auto owned = catalogueOf ("KIV CINDRA");
    const auto& c = *owned;
    EXPECT_EQ (panelTraits::cindra.swapRules.get().modelName (c, 1, 0x22, 0xFF, 1000), "");
    EXPECT_EQ (panelTraits::cindra.swapRules.get().modelName (c, 1, 0x02, 0xFF, 1000), c.cmpNameList[2]);
}
