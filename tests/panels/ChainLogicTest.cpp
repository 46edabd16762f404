/*
 * Pins down the rules for arranging the block icons of the editing panel: spacing, dragging,
 * keeping amp and cabinet together, finding routing pairs, and converting between icon rows and
 * stored order bytes. Most chain tests build a synthetic row of icons, run one function on it, and
 * compare block numbers or x positions, so no panel or device is needed. The remaining tests cover
 * the texts of the amp chooser, the scene copy rows and the knob tips. The chooser test is the one
 * that uses shared state, the ModelerConfig singleton.
 */
#include "panels/editing/ChainLogic.h"
#include "catalogue/ModelerConfig.h"

#include <gtest/gtest.h>

using namespace editing;

namespace
{
// Icons start 60 pixels apart, so the icon at index j has x = 60 * j. At the default width of 45
// its centre is near 60 * j + 22, which the drag tests rely on.
std::vector<ChainIcon> rowOfBlocks (std::initializer_list<int> blocks, int width = 45)
{
    std::vector<ChainIcon> row;
    int x = 0;
    for (int b : blocks)
    {
        row.push_back ({ b, x, 100, width, 65 });
        x += 60;
    }
    return row;
}

std::vector<int> blocksOf (const std::vector<ChainIcon>& row)
{
    std::vector<int> r;
    for (auto& i : row)
        r.push_back (i.block);
    return r;
}
} // namespace

TEST (ChainLayout, SpreadPutsFirstAndLastIconsAtTheirEdgesAndSpacesTheRestEvenly)
{
    // Twelve 45-pixel icons on the 734-pixel panel: first at 22, last centred at 675.
    const auto row = rowOfBlocks ({ 0, 1, 2, 5, 3, 9, 4, 6, 7, 8, 10, 11 });
    const auto xs = spreadX (row, 734);
    ASSERT_EQ (xs.size(), 12u);
    EXPECT_EQ (xs.front(), 22);
    EXPECT_EQ (xs.back(), 675 - 45 / 2);
    // Integer division: (653 - 67 - 450) / 11 = 136 / 11 = 12. The 4 pixels left over widen only
    // the last gap, because the last icon is placed from its own edge.
    const int gap = (653 - (22 + 45) - 10 * 45) / 11;
    for (size_t j = 1; j + 1 < xs.size(); ++j)
        EXPECT_EQ (xs[j], 22 + 45 + gap * (int) j + 45 * ((int) j - 1)) << j;
}

TEST (ChainLayout, ShortRowsNeitherCrashNorDivideByZero)
{
    EXPECT_TRUE (spreadX ({}, 734).empty());
    // With one icon the first edge wins over the last, and there are no gaps to divide by.
    EXPECT_EQ (spreadX (rowOfBlocks ({ 3 }), 734), std::vector<int> { 22 });
    const auto two = spreadX (rowOfBlocks ({ 3, 9 }), 734);
    EXPECT_EQ (two, (std::vector<int> { 22, 653 }));
}

TEST (ChainLayout, AmpAndCabinetStayTogether)
{
    // The anchor is a block number, not an index. If it is the amp (3) or the cabinet (9), that
    // icon holds its place and the other moves to it; any other anchor found between them is moved
    // in front of the pair.
    struct Case { const char* name; std::initializer_list<int> before; int anchor; bool cabinetFirst; std::vector<int> after; };
    const Case cases[] = {
        { "cabinet pulled behind the amp", { 0, 3, 1, 9, 2 }, 3, false, { 0, 3, 9, 1, 2 } },
        { "amp pulled in front of the cabinet", { 0, 3, 1, 9, 2 }, 9, false, { 0, 1, 3, 9, 2 } },
        { "block dropped between them ends before the pair", { 0, 3, 7, 9, 2 }, 7, false, { 0, 7, 3, 9, 2 } },
        { "adjacent pair left alone", { 7, 3, 9, 2 }, 7, false, { 7, 3, 9, 2 } },
        { "cabinet-first amp keeps the cabinet in front", { 0, 3, 9, 2 }, 3, true, { 0, 9, 3, 2 } },
        { "cabinet-first amp, block dropped between them", { 0, 9, 7, 3 }, 7, true, { 0, 7, 9, 3 } },
        { "missing cabinet icon changes nothing", { 0, 3, 7 }, 3, false, { 0, 3, 7 } },
        { "missing amp icon changes nothing", { 0, 9, 7 }, 7, false, { 0, 9, 7 } },
    };
    for (auto& c : cases)
    {
        auto row = rowOfBlocks (c.before);
        keepAmpAndCabinetTogether (row, c.anchor, c.cabinetFirst);
        EXPECT_EQ (blocksOf (row), c.after) << c.name;
    }
}

TEST (ChainLayout, DraggedIconTakesItsPlaceByCentreAndSwapsWithTheEnds)
{
    auto row = rowOfBlocks ({ 0, 1, 2, 3, 9 });
    // Its centre becomes 172, between the centres of block 2 (142) and block 3 (202).
    row[1].x = 150;   // block 1 dragged between 2 (120) and 3 (180)
    orderAroundDraggedIcon (row, 1);
    EXPECT_EQ (blocksOf (row), (std::vector<int> { 0, 2, 1, 3, 9 }));

    auto left = rowOfBlocks ({ 0, 1, 2 });
    left[2].x = -5;   // dragged past the first icon's left edge
    orderAroundDraggedIcon (left, 2);
    EXPECT_EQ (left.front().block, 2);

    auto right = rowOfBlocks ({ 0, 1, 2 });
    right[0].x = 500;  // dragged past the last icon
    orderAroundDraggedIcon (right, 0);
    EXPECT_EQ (right.back().block, 0);

    auto alone = rowOfBlocks ({ 4 });
    orderAroundDraggedIcon (alone, 4);   // no neighbour: nothing to index
    EXPECT_EQ (alone.size(), 1u);
}

TEST (ChainLayout, RoutingPairsFollowPositionsNotBlocks)
{
    // Reverb dragged to the front: B1 reverb, B2 modulation, B3 delay.
    const auto pairs = routablePairs (rowOfBlocks ({ 8, 0, 6, 7, 1 }));
    ASSERT_TRUE (pairs.valid);
    EXPECT_EQ (pairs.first.block, 8);
    EXPECT_EQ (pairs.second.block, 6);
    EXPECT_EQ (pairs.third.block, 7);
    // Blocks 8 and 6 have block 0 between them, while 6 and 7 are neighbours.
    EXPECT_FALSE (pairs.pair0Adjacent);
    EXPECT_TRUE (pairs.pair1Adjacent);

    // Block 8 is absent, and a pair set needs all three blocks.
    EXPECT_FALSE (routablePairs (rowOfBlocks ({ 6, 7 })).valid);
}

TEST (ChainLayout, StoredOrderBytesAreCheckedAndTheWrittenOrderIsComplete)
{
    const uint8_t stored[12] = { 0, 1, 1, 200, 3, 9, 12, 4, 5, 6, 7, 8 };
    // The repeated 1 and the out-of-range 200 and 12 are dropped; the absent 10 and 11 are not
    // filled in.
    EXPECT_EQ (device::blocksFromChainOrder (stored, 12), (std::vector<int> { 0, 1, 3, 9, 4, 5, 6, 7, 8 }));

    // A row that lost blocks still writes each of the twelve once.
    const auto order = chainOrderForRow (rowOfBlocks ({ 3, 9, 0 }), 12);
    // The row's own order comes first, then the missing blocks in ascending order.
    EXPECT_EQ (order, (std::vector<uint8_t> { 3, 9, 0, 1, 2, 4, 5, 6, 7, 8, 10, 11 }));
}

TEST (ChainLayout, ChainOrdersWithoutRoutingPairsArePaddedWithZerosAndPositionsFoundFirstFirst)
{
    // Unlike chainOrderForRow, padding does not add the missing blocks: the trailing zeros are
    // filler.
    EXPECT_EQ (zeroPaddedOrder ({ 5, 1, 2, 3, 9, 4, 6, 7, 8, 10 }, 12),
               (std::vector<uint8_t> { 5, 1, 2, 3, 9, 4, 6, 7, 8, 10, 0, 0 }));
    EXPECT_EQ (zeroPaddedOrder ({ 3 }, 12).size(), 12u);
    EXPECT_EQ (device::chainPositionOf ({ 5, 1, 3, 3, 9 }, 3), 2);
    EXPECT_EQ (device::chainPositionOf ({ 5, 1, 3 }, 9), -1);
}

TEST (ModelNames, AmpChooserRowsLeaveTheCatalogueAlone)
{
    auto* c = ModelerConfig::GetInstancePtr();
    c->initConfig ("KIV OSTRA");
    // A copy, so the final comparison would notice rows appended to the catalogue's own list.
    const auto before = c->ampNameList;
    // A slot the device named with an empty text shows its number, as one it did not name.
    const auto rows = ampChooserRows (c->ampNameList, 39, { "Cap A", "Cap B", "" }, 10);
    ASSERT_EQ (rows.size(), 49);
    EXPECT_EQ (rows[39], "Cap A");
    EXPECT_EQ (rows[40], "Cap B");
    // Slot numbers count from 0 after the 39 catalogue rows: 41 - 39 = 2.
    EXPECT_EQ (rows[41], "2");
    EXPECT_EQ (rows[42], "3");
    EXPECT_EQ (rows[48], "9");
    EXPECT_EQ (c->ampNameList, before);
}

TEST (SceneCopy, RowsNameTheOtherTwoScenes)
{
    struct Case { int current; std::vector<int> targets; };
    // Scenes run from 0 to 2; a current scene outside that range yields no rows.
    for (auto& c : { Case { 0, { 1, 2 } }, Case { 1, { 0, 2 } }, Case { 2, { 0, 1 } }, Case { 3, {} }, Case { -1, {} } })
    {
        std::vector<int> targets;
        for (auto& r : sceneCopyRows (c.current))
        {
            targets.push_back (r.target);
            // Targets are zero-based but the text counts from one, so target 0 reads "Scene:1".
            EXPECT_EQ (r.text, "Scene:" + juce::String (r.target + 1));
        }
        EXPECT_EQ (targets, c.targets) << c.current;
    }
}

TEST (ValueTips, KnobValuesReadAsPlainDecimals)
{
    const std::pair<float, const char*> cases[] = { { 0.0f, "0" }, { 30.0f, "30" }, { 70.0f, "70" }, { 100.0f, "100" },
                                                     { -12.0f, "-12" }, { 2.5f, "2.5" }, { 0.25f, "0.25" } };
    for (auto [value, text] : cases)
        EXPECT_EQ (knobValueText (value), text) << value;
}
