#include "protocol/ProtocolHost.h"
#include "protocol/SwapTransfer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

// The swap's roads, each to its ending, over a framing whose device is a script: which reads
// settle the swap, what the program carries out, what it tells, and that the mirror ends as the
// device holds the slots.

// A namespace of its own: the test programs compile several files together.
namespace scriptedswap
{
using swapending::Bytes;
using swapending::Exchange;
using Failure = juce::KIV_MIDI_IO::Transfer::Failure;

const Bytes P { 1, 1, 1 }, Q { 2, 2, 2 }, R { 3, 3, 3 }, irA { 10 }, irB { 20 }, irR { 30 };
constexpr int source = 3, target = 7, other = 5;

/** A protocol object whose device is scripted: what the device holds is the script's, what the
    program holds (its mirror) is taken from the device only by the reads the swap asks for. */
struct ScriptedFraming final : SwapTransfer::Framing
{
    ScriptedFraming()
    {
        device = { { source, P }, { target, Q }, { other, R } };
        deviceIR = { { source, irA }, { target, irB }, { other, irR } };
        mirror = device;
        mirrorIR = deviceIR;
    }

    // The device.
    std::map<int, Bytes> device, deviceIR;
    int standing = source;
    Bytes playing = P;
    uint32_t choices = 10;
    bool takesSwap = true;       ///< it exchanges the slots when the swap reaches it
    bool answersReads = true;    ///< false: it leaves the swap's reads unanswered
    int chooseFirst = -1;        ///< a slot its user chooses just before the swap reaches it

    // The program.
    std::map<int, Bytes> mirror, mirrorIR;
    int current = source;

    // What the swap did.
    std::function<void()> linkWaitEnds;
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> unansweredRead;
    int swapsSent = 0, presetReads = 0, irReads = 0, rereads = 0, playingReads = 0, shown = 0;
    mutable int editsRestored = 0;   ///< the edit kept when the connection went, put back
    int carriedTo = -1, carriedFrom = -1, selected = -1, origin = -2;
    bool carrySelects = false, irsForgotten = false;
    Bytes carriedStored;

    void deviceTakesSwap()
    {
        std::swap (device[source], device[target]);
        std::swap (deviceIR[source], deviceIR[target]);
    }
    /** The device's user chooses `slot`: the device loads what it stores. */
    void deviceChooses (int slot)
    {
        ++choices;
        standing = slot;
        playing = device[slot];
    }

    TransferRuns& swapRuns() override { return runs; }
    swapending::Start swapKnown (int a, int b) const override
    {
        swapending::Start s;
        s.source = a;
        s.target = b;
        s.current = current;
        s.sourceHeld = mirror.at (a);
        s.targetHeld = mirror.at (b);
        s.sourceIR = mirrorIR.count (a) ? mirrorIR.at (a) : Bytes();
        s.targetIR = mirrorIR.count (b) ? mirrorIR.at (b) : Bytes();
        s.choices = choices;
        s.scene = 2;
        s.edited = true;
        return s;
    }
    void sendSwap (int, int, std::function<void()> unanswered) override
    {
        ++swapsSent;
        linkWaitEnds = std::move (unanswered);
        if (chooseFirst >= 0)
            deviceChooses (chooseFirst);
        if (takesSwap)
            deviceTakesSwap();
    }
    void exchangeInMirror (int a, int b) override
    {
        std::swap (mirror[a], mirror[b]);
        std::swap (mirrorIR[a], mirrorIR[b]);
    }
    void forgetSlotIRs (int a, int b) override
    {
        irsForgotten = true;
        mirrorIR.erase (a);
        mirrorIR.erase (b);
    }
    void readPresets (int a, int b, std::function<void()> done) override
    {
        ++presetReads;
        if (! answersReads)
        {
            unansweredRead = juce::KIV_MIDI_IO::ScopedTransfer::current();
            return;
        }
        mirror[a] = device[a];
        mirror[b] = device[b];
        done();
    }
    void readIRs (int a, int b, std::function<void (std::optional<std::pair<Bytes, Bytes>>)> done) override
    {
        ++irReads;
        mirrorIR[a] = deviceIR[a];
        mirrorIR[b] = deviceIR[b];
        done (std::make_pair (deviceIR[a], deviceIR[b]));
    }
    void rereadSlots (int a, int b) override
    {
        ++rereads;
        for (int slot : { a, b })
        {
            mirror[slot] = device[slot];
            mirrorIR[slot] = deviceIR[slot];
        }
    }
    void readStanding (std::function<void (int)> done) override
    {
        current = standing;
        done (standing);
    }
    void readPlaying (int, std::function<void (Bytes, int)> done) override
    {
        ++playingReads;
        current = standing;
        done (playing, standing);
    }
    Bytes storedAt (int slot) const override { return mirror.count (slot) ? mirror.at (slot) : Bytes(); }
    uint32_t choicesNow() const override { return choices; }
    void selectSlot (int slot) override
    {
        selected = slot;
        current = standing = slot;
        playing = device[slot];
    }
    void carryEdit (const Bytes& stored, const swapending::Ending& ending, int) override
    {
        carriedStored = stored;
        carriedTo = ending.current;
        carriedFrom = ending.movedFrom;
        carrySelects = ending.select;
        if (ending.select)
            selectSlot (ending.current);
        current = ending.current;
    }
    void anchorOrigin (int slot) override { origin = slot; }
    void showDevice() override { ++shown; }
    int standingHeld() const override { return standing; }
    Bytes editBufferHeld() const override { return playing; }
    std::function<void()> keepEdit() const override
    {
        return [this] { ++editsRestored; };
    }

    TransferRuns runs;
};

struct Told : ProtocolHost
{
    std::vector<Failure> failures;
    void showFailure (ProtocolHost::Failure kind) override { failures.push_back (kind); }
};

TEST (SwapTransfer, EveryRoadEndsInTheOneEndingFromWhatTheDeviceHolds)
{
    enum class Event
    {
        answer,        ///< an answer that names this swap
        staleAnswer,   ///< an answer that may be an earlier swap's again
        linkWaitEnds,  ///< the link's wait ends with no answer
        choice,        ///< the device's user chooses the slot `slot`
        readDropped,   ///< the link drops a read the device left unanswered
        cut,           ///< a lost connection: the ports close under the swap
        reconnect      ///< the connect reads what the device holds and ends the cut swap
    };
    struct Step { Event event; int slot = -1; };
    /** What the two slots hold. */
    enum class Slots
    {
        differ,        ///< different presets under different IRs, the IRs known to the program
        noIRs,         ///< different presets; the program keeps no IRs of them
        equalPresets,  ///< the same preset under different IRs
        equalBoth      ///< the same preset under the same IR: nothing tells them apart
    };
    struct Case
    {
        const char* road;
        bool takes;                 ///< the device exchanges the slots
        Slots slots;
        int chooseFirst;            ///< a slot the device's user chooses just before the swap reaches it (-1 none)
        std::vector<Step> steps;
        // The ending.
        int presetReads, irReads;
        bool reread;
        int carriedTo, selected, origin;
        bool told;
        int editsRestored;
    };
    using E = Event;
    using S = Slots;
    const Case cases[] = {
        { "on time",                          true,  S::differ,       -1,     { { E::answer } },                               0, 0, false, target, target, target, false, 0 },
        { "late: the answer after the link's wait counts no more",
                                              true,  S::differ,       -1,     { { E::linkWaitEnds }, { E::answer } },          1, 1, false, target, target, target, true,  0 },
        { "lost: never answered, not taken",  false, S::differ,       -1,     { { E::linkWaitEnds } },                         1, 1, true,  -1,     -1,     source, true,  0 },
        { "lost, yet taken",                  true,  S::differ,       -1,     { { E::linkWaitEnds } },                         1, 1, false, target, target, target, true,  0 },
        { "lost, taken, no IRs known",        true,  S::noIRs,        -1,     { { E::linkWaitEnds } },                         1, 0, false, target, target, target, true,  0 },
        { "a read dropped unanswered",        true,  S::differ,       -1,     { { E::linkWaitEnds }, { E::readDropped } },     1, 0, false, -1,     -1,     -1,     false, 0 },
        { "a stale repeat, not taken",        false, S::differ,       -1,     { { E::staleAnswer } },                          1, 0, true,  -1,     -1,     source, true,  0 },
        { "a stale repeat, taken",            true,  S::differ,       -1,     { { E::staleAnswer } },                          1, 0, false, target, target, target, false, 0 },
        { "a stale repeat, equal presets told apart by their IRs",
                                              true,  S::equalPresets, -1,     { { E::staleAnswer } },                          1, 1, false, target, target, target, false, 0 },
        { "a stale repeat, equal presets under equal IRs",
                                              true,  S::equalBoth,    -1,     { { E::staleAnswer } },                          1, 1, true,  -1,     -1,     -1,     true,  0 },
        { "a device choice meanwhile",        true,  S::differ,       -1,     { { E::choice, other }, { E::answer } },         0, 0, false, -1,     -1,     other,  true,  0 },
        { "a device choice the swap moved",   true,  S::differ,       source, { { E::answer } },                               0, 0, false, -1,     target, target, true,  0 },
        { "cut, taken",                       true,  S::differ,       -1,     { { E::cut }, { E::reconnect }, { E::answer } }, 0, 0, false, target, target, target, false, 1 },
        { "cut, not taken",                   false, S::differ,       -1,     { { E::cut }, { E::reconnect }, { E::answer } }, 0, 0, false, -1,     -1,     source, false, 0 },
    };

    auto host = std::make_shared<Told>();
    ProtocolHost::set (host);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.road);
        host->failures.clear();
        ScriptedFraming f;
        f.takesSwap = c.takes;
        f.chooseFirst = c.chooseFirst;
        if (c.slots == Slots::noIRs)
            f.mirrorIR.clear();
        if (c.slots == Slots::equalPresets || c.slots == Slots::equalBoth)
            f.device[target] = P;
        if (c.slots == Slots::equalBoth)
            f.deviceIR[target] = irA;
        if (c.slots != Slots::noIRs)
        {
            f.mirror = f.device;
            f.mirrorIR = f.deviceIR;
        }
        f.answersReads = std::none_of (c.steps.begin(), c.steps.end(), [] (const Step& s) { return s.event == Event::readDropped; });
        auto run = SwapTransfer::start (f, f.swapKnown (source, target));
        for (const auto& s : c.steps)
        {
            const auto awaited = SwapTransfer::awaiting (f.runs, source, target);
            switch (s.event)
            {
                case Event::answer:
                    if (awaited)
                        awaited->answered (SwapTransfer::Road::answered);
                    break;
                case Event::staleAnswer:
                    ASSERT_NE (awaited, nullptr);
                    awaited->answered (SwapTransfer::Road::unconfirmed);
                    break;
                case Event::linkWaitEnds:
                    f.linkWaitEnds();
                    break;
                case Event::choice:
                    f.deviceChooses (s.slot);
                    break;
                case Event::readDropped:
                    ASSERT_NE (f.unansweredRead, nullptr) << "the read joins the swap's transfer";
                    f.unansweredRead->failed (Failure::notAnswered);
                    break;
                case Event::cut:
                    f.runs.portsClosed();
                    break;
                case Event::reconnect:
                {
                    SwapTransfer::connectionBegins (f);
                    // The connect reads what the device holds.
                    f.mirror = f.device;
                    f.mirrorIR = f.deviceIR;
                    f.playing = f.device[f.standing];
                    SwapTransfer::endAfterReconnect (f, source, target, swapending::exchangeOf (P, Q, f.device[source], f.device[target]));
                    break;
                }
            }
        }
        ASSERT_TRUE (lumen::test::drainMessageThread());

        EXPECT_EQ (f.swapsSent, 1) << "sent once";
        EXPECT_TRUE (f.runs.findAll<SwapTransfer>().empty()) << "the swap ended";
        EXPECT_TRUE (run->hasEnded());
        EXPECT_EQ (f.presetReads, c.presetReads);
        EXPECT_EQ (f.irReads, c.irReads);
        EXPECT_EQ (f.rereads > 0, c.reread);
        const bool chosen = c.chooseFirst >= 0
                            || std::any_of (c.steps.begin(), c.steps.end(), [] (const Step& s) { return s.event == Event::choice; });
        EXPECT_EQ (f.playingReads > 0, chosen) << "what the device plays is read where its user chose";
        EXPECT_EQ (f.carriedTo, c.carriedTo);
        if (c.carriedTo >= 0)
        {
            EXPECT_EQ (f.carriedFrom, source);
            EXPECT_EQ (f.carriedStored, P) << "the edit is carried from the preset as it was stored";
        }
        EXPECT_EQ (f.selected, c.selected);
        EXPECT_EQ (f.origin, c.origin);
        EXPECT_EQ (f.editsRestored, c.editsRestored);
        EXPECT_EQ (! host->failures.empty(), c.told);
        for (auto failure : host->failures)
            EXPECT_EQ (failure, ProtocolHost::Failure::operationUncertain);
        if (f.answersReads)
        {
            // The program ends holding what the device holds, on the slot the device stands on.
            EXPECT_EQ (f.mirror, f.device);
            EXPECT_EQ (f.current, f.standing);
            if (c.origin >= 0)
                EXPECT_EQ (f.device[c.origin], f.device[f.current]) << "the origin holds the preset shown";
            EXPECT_GE (f.shown, 1) << "the device's preset is shown";
        }
    }
    ProtocolHost::set (nullptr);
}
} // namespace scriptedswap
