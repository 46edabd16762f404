// A Borel block the device's user gives a model (its control change or its block notice) after
// the editor switched it off, or while it was empty: what the device then stores with a Save in
// place, whatever read of the current preset crosses the device's change, and what the program
// sends back to the device.

#include "BorelConnection.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "link/KivMidi.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace lumen::test;
using K = lumen::sim::SimRequest;

namespace
{
constexpr int efx = 2;
constexpr uint8_t storedModel = 3, deviceModel = 5;

/** How the block comes to hold the device's model. */
enum class Road
{
    offJustNow,   ///< switched off in the editor; the device's control left it while our 0 was on its way
    offLongAgo,   ///< switched off in the editor; the device's control came after the link's wait
    empty,        ///< empty on the device and in the editor; the device's control gives it a model
    notice,       ///< switched off in the editor; the device reports its model with the block notice
};

/** Where a read of the current preset stands to the device's change. */
enum class Read
{
    none,
    answeredBefore,   ///< asked, answered and taken before the device's change
    crossing,         ///< answered by the device before its change, taken after the program applied the change
    askedAfter,       ///< asked once the program applied the device's change
};

std::string nameOf (Road r)
{
    switch (r)
    {
        case Road::offJustNow: return "switched off just now";
        case Road::offLongAgo: return "switched off long ago";
        case Road::empty:      return "empty";
        case Road::notice:     return "switched off, model by notice";
    }
    return {};
}

std::string nameOf (Read r)
{
    switch (r)
    {
        case Read::none:           return "no read";
        case Read::answeredBefore: return "a read answered before";
        case Read::crossing:       return "a read crossing the device's change";
        case Read::askedAfter:     return "a read asked after";
    }
    return {};
}

/** The device's current preset with block 2 holding `model`, stored and played. */
void holdBlock (lumen::sim::SimulatedBorel& device, uint8_t model)
{
    const int current = device.getState().currentPreset();
    device.withState ([&] (lumen::sim::SimDeviceState& s) {
        for (auto* p : { &s.editBuffer, &s.presets[(size_t) current] })
            (*p)[efx] = model;
    });
}

/** The values of block 2's control change the device received, in order. */
std::vector<int> blockControlsReceived (const lumen::sim::SimulatedDevice& device)
{
    std::vector<int> values;
    for (const auto& e : device.getLog())
        if (! e.fromDevice && e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == efx)
            values.push_back (e.bytes[2]);
    return values;
}

/** The device's control change of block 2 to `value`, as the port received it at the millisecond
    counter's `receivedMs`: the device held it silently already. */
juce::MidiMessage stampedControl (int value, double receivedMs)
{
    auto m = juce::MidiMessage::controllerEvent (1, efx, value);
    m.setTimeStamp (receivedMs * 0.001);
    return m;
}

/** Waits until the link's wait after the last control change it sent has passed: a change the
    device sends from now on cannot have crossed it. */
bool linkWaitPassed (juce::KIV_MIDI_IO& io)
{
    return pumpUntil ([&io] { return ! io.controlMayHaveCrossed (std::chrono::steady_clock::now()); });
}
} // namespace

// The block the device's user gave a model plays on the device and is stored with its model by a
// Save in place, on every road and whatever read of the current preset crosses the device's change.
// The crossing read's answer left the device before its user turned the block (it says 0), and is
// taken after the program applied the device's control.
TEST (BorelBlockRoad, ABlockTheDeviceGaveAModelIsStoredWithItWhateverReadCrossesIt)
{
    for (const Road road : { Road::offJustNow, Road::offLongAgo, Road::empty, Road::notice })
        for (const Read read : { Read::none, Read::answeredBefore, Read::crossing, Read::askedAfter })
        {
            SCOPED_TRACE (nameOf (road) + ", " + nameOf (read));
            lumen::sim::SimulatedBorel device;
            const int current = device.getState().currentPreset();
            holdBlock (device, road == Road::empty ? 0 : storedModel);
            BorelLink link (device);
            ASSERT_TRUE (link.connect());
            auto& m = link.proto.mirror;
            const auto deviceByte = [&] { return (int) device.getState().editBuffer[efx]; };

            double switchedMs = 0;
            if (road != Road::empty)
            {
                link.io->addControllerEvent (efx, m.switchBlockInEditor (efx, false), 20);   // as the block's switch sends it
                switchedMs = juce::Time::getMillisecondCounterHiRes();
                ASSERT_TRUE (link.drained());
                ASSERT_TRUE (pumpUntil ([&] { return deviceByte() == 0; })) << "the device took the switch";
            }
            if (road == Road::offLongAgo)
                ASSERT_TRUE (linkWaitPassed (*link.io));

            std::atomic<int> reads { 0 };   // answers are taken on the input thread
            const auto askRead = [&] { link.proto.getCurrentPreset ([&] (int type, void*, unsigned long) { reads += type == 2 ? 1 : 0; }); };
            if (read == Read::answeredBefore)
            {
                askRead();
                ASSERT_TRUE (pumpUntil ([&] { return reads > 0; }));
                ASSERT_TRUE (settleLink (*link.io));
            }
            if (read == Read::crossing)
            {
                device.setFault (K::currentPresetRead, lumen::sim::SimFault::held());
                askRead();
                ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; })) << "answered before the turn";
            }

            // The device's user gives the block a model.
            switch (road)
            {
                case Road::offJustNow:
                    device.withState ([&] (lumen::sim::SimDeviceState& s) { s.editBuffer[efx] = deviceModel; });
                    link.proto.handleIncomingMidiMessage (nullptr, stampedControl (deviceModel, switchedMs));
                    break;
                case Road::offLongAgo:
                case Road::empty:
                    device.turnKnob (efx, deviceModel);
                    break;
                case Road::notice:
                    device.changeBlock (efx, deviceModel, { 1, 2, 3, 4, 5, 6, 7 });
                    break;
            }
            ASSERT_TRUE (pumpUntil ([&] { return m.getEditBuffer()[efx] == deviceModel && m.getBlockState (efx) == 2; }))
                << "the program applied the device's change";

            if (read == Read::crossing)
            {
                device.releaseHeldAnswers();
                ASSERT_TRUE (pumpUntil ([&] { return reads > 0; }));
            }
            if (read == Read::askedAfter)
            {
                askRead();
                ASSERT_TRUE (pumpUntil ([&] { return reads > 0; }));
            }
            ASSERT_TRUE (settleLink (*link.io, 10000, 300));
            EXPECT_EQ (deviceByte(), deviceModel) << "the device plays the block" << device.dumpLog (12);
            EXPECT_EQ (m.getBlockState (efx), 2) << "the window shows the block on";

            bool saved = false;
            ASSERT_TRUE (link.proto.savePreset (m.storedFormOfEditBuffer(), current, false, [&] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
            ASSERT_TRUE (pumpUntil ([&] { return saved; }));
            EXPECT_EQ (device.getState().presets[(size_t) current][efx], deviceModel) << "stored with the device's model" << device.dumpLog (12);
        }
}

// The device's own change of a block switched off in the editor goes back to the device only
// while the editor's 0 could still reach the device after it; once the link's wait after the 0
// passed, the device's change is its own last word, and a quick turn is not echoed.
TEST (BorelBlockRoad, TheDevicesBlockChangeGoesBackOnlyWhileTheEditorsOwnCanStillArrive)
{
    struct Case
    {
        const char* what;
        bool justNow;                 ///< the device's control left it while our 0 was on its way
        std::vector<uint8_t> turns;   ///< the device's user's models for the block, in order
        std::vector<int> received;    ///< block 2's controls the device receives after the program's 0
    };
    const Case cases[] {
        { "within the link's wait: sent back", true, { 5 }, { 5 } },
        { "long ago: nothing sent back", false, { 5 }, {} },
        { "a quick turn long ago: no echo", false, { 5, 6, 7 }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        lumen::sim::SimulatedBorel device;
        holdBlock (device, storedModel);
        BorelLink link (device);
        ASSERT_TRUE (link.connect());
        auto& m = link.proto.mirror;
        device.clearLog();

        link.io->addControllerEvent (efx, m.switchBlockInEditor (efx, false), 20);
        const double switchedMs = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (link.drained());
        ASSERT_TRUE (pumpUntil ([&] { return device.getState().editBuffer[efx] == 0; }));
        if (c.justNow)
        {
            device.withState ([&] (lumen::sim::SimDeviceState& s) { s.editBuffer[efx] = c.turns.back(); });
            for (const auto t : c.turns)
                link.proto.handleIncomingMidiMessage (nullptr, stampedControl (t, switchedMs));
        }
        else
        {
            ASSERT_TRUE (linkWaitPassed (*link.io));
            for (const auto t : c.turns)
                device.turnKnob (efx, t);
        }
        ASSERT_TRUE (pumpUntil ([&] { return m.getEditBuffer()[efx] == c.turns.back(); }));
        ASSERT_TRUE (settleLink (*link.io, 10000, 300));

        auto expected = c.received;
        expected.insert (expected.begin(), 0);
        EXPECT_EQ (blockControlsReceived (device), expected) << device.dumpLog (12);
        EXPECT_EQ (device.getState().editBuffer[efx], c.turns.back()) << "the device plays its user's last model";
        EXPECT_EQ (m.getBlockState (efx), 2);
    }
}
