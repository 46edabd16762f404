#include "protocol/SwapEnding.h"
#include "protocol/framingA/UserDataOstra.h"
#include "ProtocolTestSupport.h"

#include <gtest/gtest.h>

// How every swap ends: the one decision, and the edit buffer's origin that keeps a Save in place
// off a slot that no longer holds the preset being edited.

namespace
{
using swapending::Bytes;
using swapending::Exchange;

const Bytes P { 1, 1, 1 }, Q { 2, 2, 2 }, R { 3, 3, 3 };

swapending::Start startOf (int current, bool edited = true)
{
    swapending::Start s;
    s.source = 3;
    s.target = 7;
    s.current = current;
    s.sourceHeld = P;
    s.targetHeld = Q;
    s.choices = 10;
    s.edited = edited;
    return s;
}
} // namespace

TEST (SwapEnding, TheExchangeIsJudgedFromWhatBothSlotsHoldNow)
{
    const auto start = startOf (3);
    EXPECT_EQ (swapending::exchangeOf (start, Q, P), Exchange::done);
    EXPECT_EQ (swapending::exchangeOf (start, P, Q), Exchange::notDone);
    EXPECT_EQ (swapending::exchangeOf (start, R, P), Exchange::unknown) << "the device changed a slot on its own";
    EXPECT_EQ (swapending::exchangeOf (start, Q, Bytes()), Exchange::unknown) << "a slot not read";
    auto equal = start;
    equal.targetHeld = P;
    EXPECT_EQ (swapending::exchangeOf (equal, P, P), Exchange::unknown) << "equal slots read alike exchanged or not";
}

// A swap whose answer did not settle it is judged from what both slots read back: equal presets
// only by their IRs, and a preset that parted from its IR not at all.
TEST (SwapEnding, TheReadBackIsJudgedWithTheIRsWhereThePresetsCannotTell)
{
    const Bytes irA { 10 }, irB { 20 }, irC { 30 }, none;
    struct Case
    {
        const char* what;
        Bytes sourceHeld, targetHeld, sourceIR, targetIR;   // before
        Bytes sourceNow, targetNow, sourceIRNow, targetIRNow;
        Exchange expected;
    };
    const Case cases[] = {
        { "presets tell, no IRs known", P, Q, none, none, Q, P, none, none, Exchange::done },
        { "presets tell: not exchanged", P, Q, none, none, P, Q, none, none, Exchange::notDone },
        { "presets and IRs agree", P, Q, irA, irB, Q, P, irB, irA, Exchange::done },
        { "a preset parted from its IR", P, Q, irA, irB, Q, P, irA, irB, Exchange::unknown },
        { "alike IRs tell nothing beside different presets", P, Q, irA, irA, Q, P, irA, irA, Exchange::done },
        { "equal presets, IRs exchanged", P, P, irA, irB, P, P, irB, irA, Exchange::done },
        { "equal presets, IRs kept", P, P, irA, irB, P, P, irA, irB, Exchange::notDone },
        { "equal presets, IRs not read again", P, P, irA, irB, P, P, none, none, Exchange::unknown },
        { "equal presets, IRs not read before", P, P, none, none, P, P, irA, irB, Exchange::unknown },
        { "equal presets under alike IRs", P, P, irA, irA, P, P, irA, irA, Exchange::unknown },
        { "equal presets, an IR changed otherwise", P, P, irA, irB, P, P, irC, irA, Exchange::unknown },
        { "equal presets, a preset changed otherwise", P, P, irA, irB, R, P, irB, irA, Exchange::unknown },
        { "a slot not read", P, Q, irA, irB, Q, none, irB, irA, Exchange::unknown },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto start = startOf (3);
        start.sourceHeld = c.sourceHeld;
        start.targetHeld = c.targetHeld;
        start.sourceIR = c.sourceIR;
        start.targetIR = c.targetIR;
        EXPECT_EQ (swapending::judge (start, { c.sourceNow, c.targetNow, c.sourceIRNow, c.targetIRNow }), c.expected);
    }

    // The IRs are read again where only they tell, or where the device may have gone on with
    // the slots unanswered, and only where they were known before.
    auto start = startOf (3);
    start.sourceIR = irA;
    start.targetIR = irB;
    EXPECT_FALSE (swapending::readsIRs (start, false));
    EXPECT_TRUE (swapending::readsIRs (start, true));
    start.targetHeld = P;
    EXPECT_TRUE (swapending::readsIRs (start, false));
    start.sourceIR.clear();
    EXPECT_FALSE (swapending::readsIRs (start, true));
}

TEST (SwapEnding, OneDecisionForEveryRoad)
{
    struct Case
    {
        const char* what;
        int current;
        Exchange exchange;
        int standing;
        bool chose;
        Bytes playing;
        // expected
        int nowCurrent;
        bool select, carry, follow;
        int origin;
        bool tell;
    };
    const std::vector<std::pair<int, Bytes>> afterExchange { { 3, Q }, { 7, P } };
    const Case cases[] = {
        { "source current, device kept its slot", 3, Exchange::done, 3, false, {}, 7, true, true, false, 7, false },
        { "source current, device followed the preset", 3, Exchange::done, 7, false, {}, 7, false, true, false, 7, false },
        { "target current (chosen during the drag), device kept its slot", 7, Exchange::done, 7, false, {}, 3, true, true, false, 3, false },
        { "target current, device followed the preset", 7, Exchange::done, 3, false, {}, 3, false, true, false, 3, false },
        { "neither current", 12, Exchange::done, 12, false, {}, 12, false, false, true, 12, false },
        { "not exchanged", 3, Exchange::notDone, 3, false, {}, 3, false, false, true, 3, false },
        { "slots changed otherwise: no origin on them", 3, Exchange::unknown, 3, false, {}, 3, false, false, true, -1, false },
        { "device chose the slot it stands on after the swap", 3, Exchange::done, 7, true, P, 7, false, false, true, 7, true },
        { "device chose the target before the swap and kept its slot", 3, Exchange::done, 7, true, Q, 3, true, false, false, 3, true },
        { "device chose and plays something no slot holds", 3, Exchange::done, 7, true, R, 7, false, false, true, -1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = startOf (c.current);
        swapending::Found found;
        found.exchange = c.exchange;
        found.standing = c.standing;
        found.choices = start.choices + (c.chose ? 1 : 0);
        found.playing = c.playing;
        if (c.chose)
            found.storedNow = afterExchange;
        const auto e = swapending::decide (start, found);
        EXPECT_EQ (e.current, c.nowCurrent);
        EXPECT_EQ (e.select, c.select);
        EXPECT_EQ (e.carry, c.carry);
        EXPECT_EQ (e.follow, c.follow);
        EXPECT_EQ (e.origin, c.origin);
        EXPECT_EQ (e.tell, c.tell);
        if (e.carry)
            EXPECT_EQ (e.movedFrom, c.current) << "the edit is carried from the preset as it was stored";
    }
    // A choice that threw no edit away tells nothing.
    auto unedited = startOf (3, false);
    swapending::Found found;
    found.exchange = Exchange::done;
    found.standing = 7;
    found.choices = unedited.choices + 1;
    found.playing = P;
    found.storedNow = afterExchange;
    EXPECT_FALSE (swapending::decide (unedited, found).tell);
}

TEST (SwapEnding, ASaveInPlaceHoldsOnlyWhereTheEditBufferCameFrom)
{
    lumen::test::TempAppData appData;
    UserDataOstra mirror;
    const auto a = mirror.getStoredPreset (3);
    auto b = a;
    b[20] ^= 0x11;
    ASSERT_TRUE (mirror.setStoredPreset (7, b));

    ASSERT_TRUE (mirror.changeCurrentPreset (3));
    EXPECT_TRUE (mirror.editOriginHolds (3));
    EXPECT_FALSE (mirror.editOriginHolds (7)) << "another slot";

    // A name the program stores keeps the origin; a read that finds another preset does not.
    const uint8_t name[] = { 'N', 'e', 'w' };
    ASSERT_TRUE (mirror.setStoredPresetName (3, name, sizeof (name)));
    EXPECT_TRUE (mirror.editOriginHolds (3));
    ASSERT_TRUE (mirror.setStoredPreset (3, b));
    EXPECT_FALSE (mirror.editOriginHolds (3)) << "the slot holds another preset now";

    // The origin goes with its preset when the slots are exchanged; the Save holds only once
    // the device stands on the slot the preset went to.
    ASSERT_TRUE (mirror.setStoredPreset (3, a));
    ASSERT_TRUE (mirror.changeCurrentPreset (3, true));
    ASSERT_TRUE (mirror.swapPresetSlots (3, 7));
    mirror.setCurrentPresetSlot (3);
    EXPECT_FALSE (mirror.editOriginHolds (3)) << "the device stands where the other preset is now";
    mirror.setCurrentPresetSlot (7);
    EXPECT_TRUE (mirror.editOriginHolds (7));

    // A confirmed save of the buffer anchors it where it was saved.
    auto edited = mirror.getEditBuffer();
    edited[30] ^= 0x01;
    ASSERT_TRUE (mirror.storeSavedPreset (7, edited, false).has_value());
    EXPECT_TRUE (mirror.editOriginHolds (7));

    // A new connection knows no origin until its first read of the current preset.
    mirror.editOriginConnectionBegins();
    EXPECT_FALSE (mirror.editOriginHolds (7));
    ASSERT_TRUE (mirror.takeCurrentPreset (mirror.getEditBuffer()));
    EXPECT_TRUE (mirror.editOriginHolds (7));

    // Reconnected to a device that stands on 7, which now holds another preset, playing an edit:
    // nothing shows the edit is of that preset. A later read of the edit changes nothing; one
    // that finds the device playing the slot as stored anchors it there.
    mirror.editOriginConnectionBegins();
    ASSERT_TRUE (mirror.setStoredPreset (7, b));
    ASSERT_TRUE (mirror.takeCurrentPreset (edited));
    EXPECT_FALSE (mirror.editOriginHolds (7));
    ASSERT_TRUE (mirror.takeCurrentPreset (edited));
    EXPECT_FALSE (mirror.editOriginHolds (7)) << "a read after the connection's first sets no origin on an edit";
    ASSERT_TRUE (mirror.takeCurrentPreset (b));
    EXPECT_TRUE (mirror.editOriginHolds (7));
}

TEST (EditOrigin, AReconnectKeepsTheOriginOnlyWhereTheSlotProvablyHoldsThePresetEdited)
{
    const EditOrigin::Bytes edit { 1, 1, 9 };
    struct Case
    {
        const char* what;
        int standing;
        EditOrigin::Bytes stored, playing;
        int origin;
    };
    // Before the cable went: the buffer was an edit of slot 3, which held P.
    const Case cases[] = {
        { "the slot holds what it held: the edit is of it", 3, P, edit, 3 },
        { "the device plays the slot as stored", 7, Q, Q, 7 },
        { "the slot holds another preset (a swap the device kept its slot for)", 3, Q, edit, -1 },
        { "the device stands on another slot, playing an edit", 7, Q, edit, -1 },
        { "the device stands on no stored slot", -1, {}, edit, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditOrigin origin;
        origin.connectionBegins();
        origin.connectionRead (3, R, edit);   // the first connection: the device's own edit of its slot
        ASSERT_EQ (origin.slot, 3);
        origin.anchor (3, P);
        origin.connectionBegins();
        EXPECT_TRUE (origin.awaitsConnectionRead());
        EXPECT_EQ (origin.slot, -1) << "unknown until the connection's first read";
        origin.connectionBegins();   // a connect that failed and starts again keeps what it confirms
        origin.connectionRead (c.standing, c.stored, c.playing);
        EXPECT_FALSE (origin.awaitsConnectionRead());
        EXPECT_EQ (origin.slot, c.origin);
        if (c.origin >= 0)
            EXPECT_EQ (origin.stored, c.stored);
    }
}

TEST (SwapEnding, AReconnectCountsAChoiceOnlyWhereTheDeviceStandsOffTheSwapsSlots)
{
    struct Case
    {
        const char* what;
        int current;
        Exchange exchange;
        int standing;
        bool chose;
    };
    const Case cases[] = {
        { "kept its slot", 3, Exchange::done, 3, false },
        { "followed the preset", 3, Exchange::done, 7, false },
        { "not exchanged, on its slot", 3, Exchange::notDone, 3, false },
        { "not exchanged, yet on the other slot: chosen", 3, Exchange::notDone, 7, true },
        { "on a third slot: chosen", 3, Exchange::done, 12, true },
        { "neither current, stayed", 12, Exchange::done, 12, false },
        { "neither current, now on a slot of the swap: chosen", 12, Exchange::done, 3, true },
    };
    const std::vector<std::pair<int, Bytes>> stored { { 7, P }, { 3, Q }, { 7, P } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = startOf (c.current);
        const auto found = swapending::foundAfterReconnect (start, c.exchange, c.standing, R, stored);
        EXPECT_EQ (found.exchange, c.exchange);
        EXPECT_EQ (found.standing, c.standing);
        EXPECT_EQ (found.choices != start.choices, c.chose);
        EXPECT_EQ (found.playing.empty(), ! c.chose) << "what the device plays is judged only after a choice";
    }
}
