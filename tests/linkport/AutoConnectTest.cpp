/*
 * Drives KIV_MIDI_IO's automatic connection against virtual MIDI ports and a fake USB event
 * source. Tests plug and unplug ports in the harness, then pump until the polling has reacted, and
 * BusRecorder collects the device change payloads it announces. The sequence of those payloads is
 * the main thing checked: a connection is announced once both sides are open, and a loss is
 * announced per side, output before input. Requests still waiting when the output is lost must go
 * with it.
 */
#include <gtest/gtest.h>

#include "PortHarness.h"
#include "support/TestSupport.h"

using juce::KIV_MIDI_IO;
using lumen::test::Bytes;
using lumen::test::BusRecorder;
using lumen::test::PortHarness;
using lumen::test::pumpFor;
using lumen::test::pumpUntil;

namespace
{
// Has no behaviour of its own. It is needed because ports are opened only when a connect listener
// is given, as MatchingRules shows.
struct Window : KIV_MIDI_IO::Listener
{
};

// The payloads of the device change notification. The first byte is 1 for connected and 0 for
// closed; for a closed side the second byte tells the output (0) from the input (1).
const Bytes opened { 1, 1 }, outputClosed { 0, 0 }, inputClosed { 0, 1 };

// Queues a request that stays pending: its check function claims no incoming message as the
// answer. The tests use it to see whether the queue is dropped or kept when the device state
// changes.
void queueUnanswered (KIV_MIDI_IO& io)
{
    const Bytes request { 0xF0, 0x43, 0x58, 0x00, 0xF7 };
    io.addOutputMessageFromData (request.data(), (int) request.size(),
                                 [] (const juce::MidiMessage&, const KIV_MIDI_IO::SendData*) { return juce::SEND_CHECK_NOT_MINE; },
                                 nullptr, 10000);
}
} // namespace

TEST (AutoConnect, FindsOpensAndLosesTheDevicePortsByName)
{
    // Declared before the harness and therefore destroyed after it, since the port object keeps a
    // pointer to the window.
    Window window;
    PortHarness h;
    BusRecorder bus;
    h.io->setAutoConnectMidiDevice ("KIV DOVAN", "KIV DOVAN", &window);
    // A second pair of names beside the first. The port plugged in below matches only this one,
    // and the window given with the first pair is still registered as a listener.
    h.io->addAutoConnectMidiDevcie ("KIV OSTRA", "KIV OSTRA");
    h.io->startAutoConnect();

    // Gives the polling time to run with no ports present: searching without a find must announce
    // nothing.
    pumpFor (40);
    EXPECT_TRUE (bus.deviceChanges.empty());

    h.plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return ! bus.deviceChanges.empty(); }));
    EXPECT_EQ (bus.deviceChanges, std::vector<Bytes> { opened });
    EXPECT_EQ (h.io->getInputIdentifier(), "KIV OSTRA");
    EXPECT_EQ (h.io->getOutputIdentifier(), "KIV OSTRA");
    EXPECT_TRUE (h.io->portListeners.contains (&window));

    queueUnanswered (*h.io);
    // Waits until the request has gone out, so the device is lost with a request under way and not
    // one still to be sent.
    ASSERT_TRUE (h.output.waitForCount (1));

    h.unplug();
    // Waits for the third entry because the two sides are reported separately. Stopping at the
    // first change would compare too early.
    ASSERT_TRUE (pumpUntil ([&] { return bus.deviceChanges.size() >= 3; }));
    EXPECT_EQ (bus.deviceChanges, (std::vector<Bytes> { opened, outputClosed, inputClosed }));
    EXPECT_FALSE (h.io->isInputOpen());
    EXPECT_FALSE (h.io->isOutputOpen());
    EXPECT_EQ (h.io->getNumPendingMessages(), 0) << "a lost device's requests do not wait for the next one";
}

TEST (AutoConnect, BothSidesAreExaminedEveryTick)
{
    Window window;
    PortHarness h;
    BusRecorder bus;
    h.io->setAutoConnectMidiDevice ("KIV OSTRA", "KIV OSTRA", &window);
    h.io->startAutoConnect();

    // The input comes alone, so the sides are seen to open independently. The announcement waits
    // for the pair.
    h.backend->addInputPort ("KIV OSTRA");
    ASSERT_TRUE (pumpUntil ([&] { return h.io->isInputOpen(); }));
    pumpFor (40);
    EXPECT_TRUE (bus.deviceChanges.empty()) << "nothing is announced while the output is missing";

    h.backend->addOutputPort ("KIV OSTRA", [&] (const juce::MidiMessage& m) { h.output.record (m); });
    ASSERT_TRUE (pumpUntil ([&] { return ! bus.deviceChanges.empty(); }));
    EXPECT_EQ (bus.deviceChanges, std::vector<Bytes> { opened });

    queueUnanswered (*h.io);
    ASSERT_TRUE (h.output.waitForCount (1));
    // Only the output goes. One closing is reported, the input stays open, and the pending request
    // is dropped although half the connection is still there.
    h.backend->removeOutputPort ("KIV OSTRA");
    ASSERT_TRUE (pumpUntil ([&] { return bus.deviceChanges.size() >= 2; }));
    EXPECT_EQ (bus.deviceChanges.back(), outputClosed);
    EXPECT_TRUE (h.io->isInputOpen());
    EXPECT_EQ (h.io->getNumPendingMessages(), 0);
}

TEST (AutoConnect, MatchingRules)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> ports; // each listed as an input and an output
        bool withListener;
        // In this table both are set or both are empty, so the wait below can decide by the input
        // alone.
        juce::String input, output; // opened, empty for none
    };
    // With both ports listed, the input search stops at "A KIV OSTRA", the first name containing
    // the wanted one, while the output search prefers the identical "KIV OSTRA". The two sides can
    // thus end up on different ports.
    const Case cases[] = {
        // The virtual backend lists names sorted: "A KIV OSTRA" comes before "KIV OSTRA".
        { "input: first containing port; output: exact match wins over an earlier containing one",
          { "A KIV OSTRA", "KIV OSTRA" }, true, "A KIV OSTRA", "KIV OSTRA" },
        { "output falls back to containment", { "A KIV OSTRA" }, true, "A KIV OSTRA", "A KIV OSTRA" },
        { "case-sensitive", { "kiv ostra" }, true, "", "" },
        { "no connect listener, nothing is opened", { "KIV OSTRA" }, false, "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Window window;
        // A fresh harness for each case, so ports of an earlier case are not listed in a later
        // one.
        PortHarness h;
        for (auto& p : c.ports)
            h.plugIn (p);
        h.io->setAutoConnectMidiDevice ("KIV OSTRA", "KIV OSTRA", c.withListener ? &window : nullptr);
        h.io->startAutoConnect();

        // Where ports should open, the wait ends as soon as both are open. Where nothing should
        // happen there is no event to wait for, so a fixed time is pumped instead.
        if (c.input.isNotEmpty())
            ASSERT_TRUE (pumpUntil ([&] { return h.io->isInputOpen() && h.io->isOutputOpen(); }));
        else
            pumpFor (60);
        EXPECT_EQ (h.io->getInputIdentifier(), c.input);
        EXPECT_EQ (h.io->getOutputIdentifier(), c.output);
    }
}

TEST (AutoConnect, HotPlugEventsOpenAPollingWindowAndCloseAConnectedDevice)
{
    Window window;
    PortHarness h;
    BusRecorder bus;
    auto timings = PortHarness::fastTimings();
    // Kept short so that the test can quickly get past the end of a window, which it needs to do
    // twice.
    timings.pollWindow = 30;
    h.io->setTimings (timings);
    // Matches every vendor and product id, so the event of an unrelated USB device also reaches
    // the connection code.
    h.io->addUSBListener (juce::HotPlugSource::matchAny, juce::HotPlugSource::matchAny);
    h.io->setAutoConnectMidiDevice ("KIV OSTRA", "KIV OSTRA", &window);
    h.io->startAutoConnect();
    ASSERT_TRUE (lumen::test::drainDeferred (timings.pollDelay + timings.pollWindow)); // the start-up window is over

    h.plugIn();
    pumpFor (40);
    EXPECT_TRUE (bus.deviceChanges.empty()) << "outside a polling window nothing is found";

    // The ports have been there since plugIn, but it takes this event to open a new window in
    // which they are found.
    h.hotPlug->fire (juce::HotPlugSource::deviceArrived, 0x1234, 0x5678);
    ASSERT_TRUE (pumpUntil ([&] { return ! bus.deviceChanges.empty(); }));
    EXPECT_EQ (bus.deviceChanges, std::vector<Bytes> { opened });
    ASSERT_TRUE (lumen::test::drainDeferred (timings.pollDelay + timings.pollWindow)); // that window is over too

    queueUnanswered (*h.io);
    ASSERT_TRUE (h.output.waitForCount (1));

    // Another USB device: the unknown ids match it too, but the device's ports are still there.
    h.hotPlug->fire (juce::HotPlugSource::deviceArrived, 0x0AAA, 0x0BBB);
    // There is nothing to wait for, since the expected result is no change. The time lets a wrong
    // disconnect show up.
    pumpFor (60);
    EXPECT_EQ (bus.deviceChanges, std::vector<Bytes> { opened }) << "the connection is kept";
    EXPECT_EQ (h.io->getNumPendingMessages(), 1) << "and so is its queue";

    // The ports are removed before the event is fired, so they are already missing when it is
    // handled. The event alone does not disconnect, as the step before showed.
    h.unplug();
    h.hotPlug->fire (juce::HotPlugSource::deviceLeft, 0x1234, 0x5678);
    ASSERT_TRUE (pumpUntil ([&] { return bus.deviceChanges.size() >= 3; }));
    EXPECT_EQ (bus.deviceChanges, (std::vector<Bytes> { opened, outputClosed, inputClosed }));
    EXPECT_EQ (h.io->getNumPendingMessages(), 0);

    // No further event is fired: the window opened by the departure is what finds the returning
    // ports.
    h.plugIn(); // back within the hot-plug window
    ASSERT_TRUE (pumpUntil ([&] { return bus.deviceChanges.size() >= 4; }));
    EXPECT_EQ (bus.deviceChanges.back(), opened);
}

TEST (AutoConnect, AHotPlugEventDoesNotSwallowThePendingAnnouncement)
{
    // A poll opens both ports; before their announcement goes out, a USB event arrives (the
    // device's own, or any other device's). The ports must still be announced, else they stay
    // open with nobody told and the device is never connected.
    auto timings = PortHarness::fastTimings();
    // Stretches the time between opening the ports and announcing them, so that the event can be
    // placed in between.
    timings.deviceChangeDelay = 300;
    for (const bool lostMeanwhile : { false, true })
    {
        SCOPED_TRACE (lostMeanwhile ? "ports lost before the announcement" : "ports kept");
        Window window;
        PortHarness h;
        BusRecorder bus;
        h.io->setTimings (timings);
        h.io->addUSBListener (juce::HotPlugSource::matchAny, juce::HotPlugSource::matchAny);
        h.io->setAutoConnectMidiDevice ("KIV OSTRA", "KIV OSTRA", &window);
        h.plugIn();
        h.io->startAutoConnect();
        // Ports open and nothing announced yet is the state this test is about. The next line
        // makes sure the announcement is still outstanding.
        ASSERT_TRUE (pumpUntil ([&] { return h.io->isInputOpen() && h.io->isOutputOpen(); }));
        ASSERT_TRUE (bus.deviceChanges.empty());

        if (lostMeanwhile)
        {
            h.unplug();
            h.hotPlug->fire (juce::HotPlugSource::deviceLeft, 0x1234, 0x5678);
            ASSERT_TRUE (pumpUntil ([&] { return bus.deviceChanges.size() >= 2; }));
            // Longer than the announcement delay of 300, so an announcement that was not cancelled
            // would have arrived by now.
            pumpFor (400);
            EXPECT_EQ (bus.deviceChanges, (std::vector<Bytes> { outputClosed, inputClosed })) << "not announced open afterwards";
        }
        else
        {
            h.hotPlug->fire (juce::HotPlugSource::deviceArrived, 0x1234, 0x5678);
            ASSERT_TRUE (pumpUntil ([&] { return ! bus.deviceChanges.empty(); }));
            EXPECT_EQ (bus.deviceChanges, std::vector<Bytes> { opened });
        }
    }
}

TEST (AutoConnect, ADeviceReplacedBetweenTwoTicksIsReconnected)
{
    Window window;
    PortHarness h;
    BusRecorder bus;
    h.io->setAutoConnectMidiDevice ("KIV OSTRA", "KIV OSTRA", &window);
    h.io->startAutoConnect();
    h.plugIn();
    ASSERT_TRUE (pumpUntil ([&] { return ! bus.deviceChanges.empty(); }));

    // Nothing is pumped between the two calls, so no tick sees the ports missing. Looking for the
    // names in the port list would find everything in order; the loss shows only in the open
    // handles.
    h.unplug();
    h.plugIn(); // same names, new ports: the open handles are dead
    // Four entries: the first connection, both closings and the new connection. A replacement must
    // not pass silently, or listeners would keep state belonging to the old device.
    ASSERT_TRUE (pumpUntil ([&] { return bus.deviceChanges.size() >= 4; }));
    EXPECT_EQ (bus.deviceChanges, (std::vector<Bytes> { opened, outputClosed, inputClosed, opened }));

    // 0xC0 is a program change on the first channel, followed by program number 5.
    const Bytes programChange { 0xC0, 5 };
    h.io->addProgramChange (5);
    ASSERT_TRUE (h.output.waitForCount (1));
    EXPECT_EQ (h.output.all().back(), programChange) << "the new output port is the one written to";
}
