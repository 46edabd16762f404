// The simulated devices' seeded presets and settings hold only values their model can have: every
// block byte names an entry of the model's catalogue list, the microphone, patch level, pedal,
// tempo and chain bytes lie in their ranges. A seeded value outside them would leave a page or a
// view of the model unbuilt in every test and screenshot.

#include "catalogue/ModelCatalogueData.h"
#include "tests/sim/SimDeviceState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace lumen::sim::test
{
namespace
{
using Lists = catalogue::ModelLists;
using List = juce::StringArray Lists::*;

/** What a framing-A model keeps in the block bytes and the narrow bytes of a scene. */
struct SceneRules
{
    // A function rather than a reference, so that building the static table does not touch the
    // traits; they are fetched when a test runs.
    const SimModelTraits& (*traits)();
    List blocks[12];          ///< the catalogue list of each block byte; null: no list
    int wahTypes;             ///< block byte 0 holds a wah type 1..wahTypes (0: no wah byte)
    bool swapBitInBlockByte;  ///< bit 0x20 of a block byte marks a category swap
    int patchLevelFirst;      ///< first patch-level byte (minimum, maximum, master); -1: none
    int patchLevelPosition;   ///< the patch-level position byte (0 or 1); -1: none
    // The first of two tempo bytes, the high one; the pair is read as high * 128 + low.
    int tempoOffset;
    int chainOffset;          ///< chain order: blocks 1 to 10 in some order, then two empty places; -1: none
    // A set and not a range, because Elvar's codes jump from 10 to 23 and 25.
    std::set<int> pedalCodes; ///< the function codes of the pedal bytes
    std::vector<int> pedalBytes;
};

// All offsets count from the start of a scene. An offset of -1 switches its check off, but a null
// list does not: without wah types, that block byte must then be zero. Borel Plus and Elvar have a
// null list for byte 0 and are checked against their wah types instead.
const SceneRules sceneRules[] = {
    { ostraTraits,
      { &Lists::wah, &Lists::cmp, &Lists::efx, &Lists::amp, &Lists::eq, &Lists::gate, &Lists::mod,
        &Lists::dly, &Lists::rvb, &Lists::cabinet, &Lists::sr, &Lists::vol },
      0, false, -1, -1, 91, -1, {}, {} },
    { ostraPlusTraits,
      { &Lists::wah, &Lists::cmp, &Lists::efx, &Lists::amp, &Lists::eq, &Lists::gate, &Lists::mod,
        &Lists::dly, &Lists::rvb, &Lists::cabinet, &Lists::sr, &Lists::vol },
      0, false, -1, -1, 91, -1, {}, {} },
    { cindraTraits,
      { nullptr, &Lists::cmp, &Lists::efx, &Lists::amp, &Lists::eq, &Lists::gate, &Lists::mod,
        &Lists::dly, &Lists::rvb, &Lists::cabinet, &Lists::vol, nullptr },
      0, false, 86, 89, 91, -1, { 0, 1, 2, 3, 4, 5, 6 }, { 125 } },
    { borelPlusTraits,
      { nullptr, &Lists::cmp, &Lists::efx, &Lists::amp, &Lists::eq, &Lists::gate, &Lists::mod,
        &Lists::dly, &Lists::rvb, &Lists::cabinet, &Lists::vol, nullptr },
      4, true, 86, 89, 91, 93, { 0, 1, 2, 3, 4, 5, 6 }, { 125 } },
    { elvarTraits,
      { nullptr, &Lists::cmp, &Lists::efx, &Lists::amp, &Lists::eq, &Lists::gate, &Lists::mod,
        &Lists::dly, &Lists::rvb, &Lists::cabinet, &Lists::vol, nullptr },
      4, true, 86, -1, 90, 93, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 23, 25 }, { 121, 122 } },
};

Lists listsOf (const SimModelTraits& t)
{
    return catalogue::listsForDevice (catalogue::deviceIdForPortName (t.portName));
}

// Visits every scene of every preset for each model and seed. Offsets and lists come from
// sceneRules; the microphone bytes 76 and 77 are the same for all these models.
TEST (SeededDevices, EveryPresetOfAFramingAModelHoldsValuesOfItsModel)
{
    for (const auto& rules : sceneRules)
    {
        const auto& t = rules.traits();
        const auto lists = listsOf (t);
        // Without lists every block check below would fail, in each scene and for each seed.
        // Stopping here gives one clear message instead.
        ASSERT_GT (lists.amp.size(), 0) << t.modelName;
        // A single seed may happen to miss a value outside the ranges, so three are tried.
        for (const uint32_t seed : { 1u, 7u, 2024u })
        {
            const auto state = seedState (t, seed);
            for (int slot = 0; slot < t.presetCount; ++slot)
                for (int sc = 0; sc < t.scenesPerPreset; ++sc)
                {
                    SCOPED_TRACE (juce::String (t.modelName) + " seed " + juce::String ((int) seed) + " slot "
                                  + juce::String (slot) + " scene " + juce::String (sc));
                    // The scenes of a preset lie one after another, sceneSize bytes each, so scene
                    // 2 begins at 2 * sceneSize.
                    const uint8_t* s = state.presets[(size_t) slot].data() + sc * t.sceneSize;
                    // The wah test comes first because a wah model also has a null list for byte 0
                    // and would otherwise be required to hold zero there. The zero check uses the
                    // raw byte, so flag bits must be clear too.
                    for (int b = 0; b < 12; ++b)
                    {
                        // Bit 0x40 is masked out for every model, the swap bit 0x20 only where it
                        // is a flag. A byte of 0x25 names entry 5 on a model with the swap bit and
                        // entry 37 on one without. Bit 0x80 stays in and so fails against the
                        // list's size.
                        const int model = s[b] & (rules.swapBitInBlockByte ? 0x9F : 0xBF);
                        if (b == 0 && rules.wahTypes > 0)
                            EXPECT_TRUE (model >= 1 && model <= rules.wahTypes) << "wah type " << model;
                        else if (rules.blocks[b] == nullptr)
                            EXPECT_EQ (s[b], 0) << "block " << b;
                        else
                            EXPECT_LT (model, (lists.*rules.blocks[b]).size()) << "block " << b;
                    }
                    EXPECT_LT (s[76], lists.mic.size()) << "microphone model";
                    EXPECT_LE (s[77], 2) << "microphone position";
                    // For example, 1 and 112 give 128 + 112 = 240, the highest tempo allowed; 0
                    // and 40 give the lowest.
                    const int bpm = s[rules.tempoOffset] * 128 + s[rules.tempoOffset + 1];
                    EXPECT_TRUE (bpm >= 40 && bpm <= 240) << bpm;
                    if (rules.patchLevelFirst >= 0)
                    {
                        EXPECT_LE (s[rules.patchLevelFirst], 50);
                        // With the minimum at most 50 and the maximum at least 51, the two can
                        // never meet or cross.
                        EXPECT_TRUE (s[rules.patchLevelFirst + 1] >= 51 && s[rules.patchLevelFirst + 1] <= 100);
                        EXPECT_LE (s[rules.patchLevelFirst + 2], 100);
                    }
                    if (rules.patchLevelPosition >= 0)
                        EXPECT_LE (s[rules.patchLevelPosition], 1);
                    if (rules.chainOffset >= 0)
                    {
                        // A sorted copy must read 1 to 10, so each block appears exactly once. If
                        // 3 stood twice and 4 were missing, the fourth place would hold 3 where 4
                        // is expected.
                        std::vector<int> chain (s + rules.chainOffset, s + rules.chainOffset + 10);
                        std::sort (chain.begin(), chain.end());
                        for (int i = 0; i < 10; ++i)
                            EXPECT_EQ (chain[(size_t) i], i + 1) << "chain order";
                        EXPECT_EQ (s[rules.chainOffset + 10], 0);
                        EXPECT_EQ (s[rules.chainOffset + 11], 0);
                        // The chain is the preset's: every scene holds the same.
                        EXPECT_EQ (0, std::memcmp (s + rules.chainOffset,
                                                   state.presets[(size_t) slot].data() + rules.chainOffset, 12));
                    }
                    for (int p : rules.pedalBytes)
                        EXPECT_EQ (rules.pedalCodes.count (s[p]), 1u) << "pedal byte " << p << " holds " << (int) s[p];
                }
        }
    }
}

// Gathers what all presets of one seed hold into sets and then looks for the shapes wanted. It
// guards against seeds that are valid but all alike, which the range test above would let pass.
// Only the first scene of each preset is read.
TEST (SeededDevices, ThePresetsTakeEveryShapeOfTheirModel)
{
    // Chains in the plain order, with the patch level first and shuffled; Cindra's patch level
    // last and first.
    for (const auto& rules : sceneRules)
    {
        const auto& t = rules.traits();
        SCOPED_TRACE (t.modelName);
        const auto state = seedState (t, 7);
        std::set<std::vector<uint8_t>> orders;
        std::set<int> patchLevelFirst, patchLevelPlace;
        for (const auto& p : state.presets)
        {
            if (rules.chainOffset >= 0)
            {
                const std::vector<uint8_t> order (p.begin() + rules.chainOffset, p.begin() + rules.chainOffset + 10);
                orders.insert (order);
                // Block 10 is the patch level, and the distance from the start is its place: 0
                // when it comes first, 9 in the plain order 1 to 10.
                patchLevelPlace.insert ((int) (std::find (order.begin(), order.end(), 10) - order.begin()));
            }
            if (rules.patchLevelPosition >= 0)
                patchLevelFirst.insert (p[(size_t) rules.patchLevelPosition]);
        }
        if (rules.chainOffset >= 0)
        {
            EXPECT_GT (orders.size(), 10u);
            EXPECT_EQ (patchLevelPlace.count (0), 1u) << "patch level first";
            EXPECT_EQ (patchLevelPlace.count (9), 1u) << "patch level last";
        }
        // The model is recognised by the address of its traits, so cindraTraits must return the
        // same object on each call. Borel Plus has a position byte too, but nothing is demanded of
        // its spread.
        if (&t == &cindraTraits())
            EXPECT_EQ (patchLevelFirst, (std::set<int> { 0, 1 }));
    }
}

// Borel's bytes are counted from the start of the preset, with places of their own, so it is
// checked here and not through sceneRules.
TEST (SeededDevices, BorelPresetsNameUsedEntriesOfItsLists)
{
    const auto& t = borelTraits();
    const auto lists = listsOf (t);
    // Entry 0 is only a filler that keeps the index equal to the byte's number; the loop starts at
    // 1 and must not use it.
    const List blocks[9] = { nullptr, &Lists::cmp, &Lists::efx, &Lists::amp, &Lists::eq, &Lists::gate, &Lists::mod, &Lists::dly, &Lists::rvb };
    const auto state = seedState (t, 7);
    for (int slot = 0; slot < t.presetCount; ++slot)
    {
        SCOPED_TRACE ("slot " + std::to_string (slot));
        const auto& p = state.presets[(size_t) slot];
        for (int b = 1; b <= 8; ++b)
        {
            // Being inside the list is not enough, since an entry may have an empty name; the name
            // is checked once the index is known to be valid.
            const auto& list = lists.*blocks[b];
            ASSERT_LT (p[(size_t) b], list.size()) << "block " << b;
            EXPECT_TRUE (list[p[(size_t) b]].isNotEmpty()) << "block " << b;
        }
        ASSERT_LT (p[9], lists.cabinet.size());
        EXPECT_TRUE (lists.cabinet[p[9]].isNotEmpty()) << "cabinet " << (int) p[9];
        // Counted from 1, so 0 is wrong and the list's size is the last valid value. The framing-A
        // scenes above count theirs from 0.
        EXPECT_TRUE (p[10] >= 1 && p[10] <= lists.mic.size()) << "microphone, numbered from 1";
        EXPECT_LE (p[67], 2) << "microphone position";
        EXPECT_LE (p[98], 40) << "IR level";
    }
}

TEST (SeededDevices, SettingsThePanelsShowLieInTheirRanges)
{
    // Both ends belong to the range; index is the byte's place in the system settings.
    struct Range { int index, low, high; };
    const struct
    {
        const SimModelTraits& (*traits)();
        std::vector<Range> ranges;
    } models[] = {
        { cindraTraits, { { 4, 0, 100 }, { 5, 0, 100 }, { 6, 0, 100 }, { 15, 0, 100 }, { 16, 0, 100 }, { 20, 0, 100 } } },
        { borelPlusTraits, { { 4, 0, 100 }, { 5, 0, 100 }, { 6, 0, 100 }, { 15, 0, 100 }, { 16, 0, 100 }, { 20, 0, 100 },
                             { 22, 0, 2 }, { 23, 0, 1 } } },
        { elvarTraits, { { 15, 0, 100 }, { 16, 0, 100 } } },
    };
    for (const auto& m : models)
    {
        const auto& t = m.traits();
        const auto state = seedState (t, 7);
        for (const auto& r : m.ranges)
        {
            // Held as an int so that the failure message prints a number and not a character.
            const int v = state.systemSettings[(size_t) r.index];
            EXPECT_TRUE (v >= r.low && v <= r.high) << t.modelName << " settings byte " << r.index << " holds " << v;
        }
        // Only the low four bits are judged: 0x12 passes as 2, 0x13 fails as 3.
        EXPECT_LE (state.systemSettings[17] & 0x0F, 2) << t.modelName << " routing mode";
    }
}
} // namespace
} // namespace lumen::sim::test
