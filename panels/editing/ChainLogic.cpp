/*
 * Works out the order and positions of the chain icons, the block orders sent for them, and the
 * texts of the chooser, scene and knob tips. The reordering functions move entries within the
 * vector but leave each icon's x alone, so afterwards the vector order counts and spreadX gives
 * the matching positions. Sorting by centre again before those positions are applied can undo the
 * reordering.
 */
#include "ChainLogic.h"

#include <algorithm>
#include <cmath>

namespace editing
{
int nearest (float v)
{
    // So 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);   // default rounding mode: ties to even
}

//==============================================================================
void sortByCentre (std::vector<ChainIcon>& row)
{
    std::stable_sort (row.begin(), row.end(), [] (const ChainIcon& a, const ChainIcon& b) { return a.centre() < b.centre(); });
}

static int indexOfBlock (const std::vector<ChainIcon>& row, int block)
{
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i].block == block)
            return (int) i;
    return -1;
}

void orderAroundDraggedIcon (std::vector<ChainIcon>& row, int draggedBlock)
{
    if (row.size() < 2)
        return;

    // Sorting comes before the lookup because it changes the dragged entry's index.
    sortByCentre (row);
    int d = indexOfBlock (row, draggedBlock);
    if (d < 0)
        return;

    // Order by centre is not order by left edge when widths differ. A dragged icon at 10, 80 wide,
    // has centre 50 and sorts after one at 20, 40 wide, with centre 40; its left edge is further
    // left, so it goes first.
    if (row[(size_t) d].x < row.front().x)
    {
        std::swap (row[(size_t) d], row.front());
        // The dragged entry is now at the front, and the test of the right edge below must look
        // there. An icon passing both ends therefore finishes last.
        d = 0;
    }
    if (row[(size_t) d].right() > row.back().right())
        std::swap (row[(size_t) d], row.back());
}

void keepAmpAndCabinetTogether (std::vector<ChainIcon>& row, int anchorBlock, bool cabinetFirst)
{
    constexpr int amp = 3, cabinet = 9;
    // The anchor is checked too, since the lookups below use their index without testing for -1.
    if (indexOfBlock (row, amp) < 0 || indexOfBlock (row, cabinet) < 0 || indexOfBlock (row, anchorBlock) < 0)
        return;

    const int first = cabinetFirst ? cabinet : amp;
    const int second = cabinetFirst ? amp : cabinet;

    auto moveNextTo = [&row] (int mover, int fixed, bool after)
    {
        const auto moved = row[(size_t) indexOfBlock (row, mover)];
        row.erase (row.begin() + indexOfBlock (row, mover));
        // The fixed block is looked up after the erase, which may have shifted it. Moving 9 after
        // 3 in 1, 9, 3 leaves 1, 3, then inserts at index 2 for 1, 3, 9.
        const int at = indexOfBlock (row, fixed) + (after ? 1 : 0);
        row.insert (row.begin() + at, moved);
    };

    // The block that was dropped stays where it is and its partner comes to it.
    if (anchorBlock == amp)
    {
        moveNextTo (cabinet, amp, ! cabinetFirst);
        return;
    }
    if (anchorBlock == cabinet)
    {
        moveNextTo (amp, cabinet, cabinetFirst);
        return;
    }

    if (indexOfBlock (row, second) == indexOfBlock (row, first) + 1)
        return;

    // Another block separates the pair or the pair is in the wrong order. The anchor trades places
    // with the pair's first block, then the second is put behind that: 1, 3, 5, 9 with anchor 5
    // and the amp first becomes 1, 5, 3, 9.
    std::swap (row[(size_t) indexOfBlock (row, anchorBlock)], row[(size_t) indexOfBlock (row, first)]);
    moveNextTo (second, first, true);
}

std::vector<int> spreadX (const std::vector<ChainIcon>& row, int panelWidth, float leftFraction, float lastCentreFraction)
{
    const int n = (int) row.size();
    std::vector<int> xs;
    if (n == 0)
        return xs;

    const int left = nearest ((float) panelWidth * leftFraction);
    xs.push_back (left);
    if (n == 1)
        return xs;

    // This is the last icon's left edge, taken back from its centre by half its width.
    const int last = nearest ((float) panelWidth * lastCentreFraction) - row.back().w / 2;
    int inner = 0;
    for (int j = 1; j < n - 1; ++j)
        inner += row[(size_t) j].w;
    // Three icons 50 wide on a panel of 1000: left is 30, last is 895, and the gap is (895 - 80 -
    // 50) / 2 = 382. The middle icon stands at 462, and the pixel lost in the division widens the
    // last gap. The gap turns negative when the icons do not fit, so they overlap.
    const int gap = (last - (left + row.front().w) - inner) / (n - 1);

    int before = 0;
    for (int j = 1; j < n - 1; ++j)
    {
        xs.push_back (left + row.front().w + gap * j + before);
        before += row[(size_t) j].w;
    }
    xs.push_back (last);
    return xs;
}

RoutablePairs routablePairs (const std::vector<ChainIcon>& row)
{
    RoutablePairs r;
    const int i6 = indexOfBlock (row, 6), i7 = indexOfBlock (row, 7), i8 = indexOfBlock (row, 8);
    if (i6 < 0 || i7 < 0 || i8 < 0)
        return r;

    std::vector<ChainIcon> three { row[(size_t) i6], row[(size_t) i7], row[(size_t) i8] };
    sortByCentre (three);
    r.first = three[0];
    r.second = three[1];
    r.third = three[2];
    // First to third come from the centres, but adjacency is read from the vector order, so the
    // row should already be in centre order. In 6, 7, 1, 8 pair 0 is adjacent and pair 1 is not.
    const int p0 = indexOfBlock (row, r.first.block), p1 = indexOfBlock (row, r.second.block), p2 = indexOfBlock (row, r.third.block);
    r.pair0Adjacent = p1 == p0 + 1;
    r.pair1Adjacent = p2 == p1 + 1;
    r.valid = true;
    return r;
}

std::vector<uint8_t> chainOrderForRow (const std::vector<ChainIcon>& row, int chainLength)
{
    std::vector<uint8_t> order;
    std::vector<bool> seen ((size_t) chainLength, false);
    // Repeated and out-of-range blocks are dropped, which keeps the result a permutation: a row 2,
    // 0, 2 with length 4 gives 2, 0, 1, 3.
    for (auto& icon : row)
        if (icon.block >= 0 && icon.block < chainLength && ! seen[(size_t) icon.block])
        {
            seen[(size_t) icon.block] = true;
            order.push_back ((uint8_t) icon.block);
        }
    for (int b = 0; b < chainLength; ++b)
        if (! seen[(size_t) b])
            order.push_back ((uint8_t) b);
    return order;
}

std::vector<uint8_t> zeroPaddedOrder (const std::vector<int>& blocks, int length)
{
    // A negative length gives an empty order, and blocks beyond the length are cut off. Blocks 3,
    // 9 with length 4 give 3, 9, 0, 0.
    std::vector<uint8_t> order ((size_t) juce::jmax (0, length), 0);
    for (size_t i = 0; i < blocks.size() && i < order.size(); ++i)
        order[i] = (uint8_t) blocks[i];
    return order;
}

//==============================================================================
juce::StringArray ampChooserRows (const juce::StringArray& ampList, int ampModelCount, const juce::StringArray& captureNames,
                                  int captureSlotLimit)
{
    juce::StringArray rows;
    for (int k = 0; k < juce::jmin (ampModelCount, ampList.size()); ++k)
        rows.add (ampList[k]);
    // Slot 0 follows the last model row directly, so its row number is the smaller of
    // ampModelCount and the list's size.
    for (int i = 0; i < captureSlotLimit; ++i)
        rows.add (captureSlotText (captureNames, i));
    return rows;
}

juce::String captureSlotText (const juce::StringArray& captureNames, int slot)
{
    return slot >= 0 && slot < captureNames.size() && captureNames[slot].isNotEmpty() ? captureNames[slot] : juce::String (slot);
}

//==============================================================================
std::vector<SceneCopyRow> sceneCopyRows (int currentScene)
{
    std::vector<SceneCopyRow> rows;
    if (currentScene < 0 || currentScene > 2)
        return rows;
    // Targets count from 0 and texts from 1: from scene 1 the rows are target 0 as "Scene:1" and
    // target 2 as "Scene:3".
    for (int t = 0; t < 3; ++t)
        if (t != currentScene)
            rows.push_back ({ t, "Scene:" + juce::String (t + 1) });
    return rows;
}
juce::String knobValueText (float value)
{
    // The size limit keeps the cast inside the integer's range and turns infinity away, which also
    // equals its own floor.
    if (value == std::floor (value) && std::abs (value) < 1.0e9f)
        return juce::String ((long long) value);
    // 2.5 is written as 2.500000 and then loses its trailing zeros.
    return juce::String (value, 6).trimCharactersAtEnd ("0");
}
} // namespace editing
