#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "PortHarness.h"
#include "link/PortArrival.h"
#include "support/TestSupport.h"

using juce::KIV_MIDI_IO;
using lumen::test::PortHarness;

namespace
{
juce::MidiMessage stampedAt (double seconds)
{
    auto m = juce::MidiMessage::programChange (1, 3);
    m.setTimeStamp (seconds);
    return m;
}

/** A port listener whose first message keeps the input thread until it is let go, and which
    notes, as it takes the next one, whether the port received it before a moment and when it
    arrived. */
struct BusyInputThread : KIV_MIDI_IO::Listener
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::unique_lock<std::mutex> l (mutex);
        if (++taken == 1)
        {
            busy = true;
            changed.notify_all();
            changed.wait (l, [this] { return letGo; });
            return;
        }
        receivedBeforeMoment = juce::portReceivedBefore (m, momentMs);
        receivedBeforeSend = juce::portReceivedBefore (m, beforeSendMs);
        arrival = juce::portArrivalOf (m);
        handled = std::chrono::steady_clock::now();
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    int taken = 0;
    bool busy = false, letGo = false;
    double beforeSendMs = 0, momentMs = 0;
    bool receivedBeforeMoment = false, receivedBeforeSend = true;
    std::chrono::steady_clock::time_point arrival, moment, handled;
};
} // namespace

// A message is placed in time by the stamp its port gave it on reception, on the millisecond
// counter: what the boot picture's chunks take as an answer to them (not one that reached the
// port before the chunk was queued) and when a device's choice arrived rest on it. A stamp the
// counter cannot have given places nothing.
TEST (PortArrival, AStampPlacesAMessageOnlyWhereTheCounterCanHaveGivenIt)
{
    constexpr double wrapMs = 4294967296.0;
    struct Case { const char* what; double stampSeconds, counterMs; bool before; };
    const Case cases[] = {
        { "a second earlier",                          99.0,  100000.0, true },
        { "the same moment",                          100.0,  100000.0, false },
        { "later",                                    100.5,  100000.0, false },
        { "no stamp",                                   0.0,  100000.0, false },
        { "59 seconds earlier",                        41.0,  100000.0, true },
        { "more than a minute earlier",                39.9,  100000.0, false },
        { "earlier, across the counter's wrap",       (wrapMs - 1000.0) / 1000.0, 500.0, true },
        { "a minute and more across the wrap",        (wrapMs - 61000.0) / 1000.0, 500.0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (juce::portReceivedBefore (stampedAt (c.stampSeconds), c.counterMs), c.before) << c.what;

    // Its arrival on the steady clock: as long before now as the stamp is before the counter;
    // now where the stamp places nothing.
    using std::chrono::milliseconds;
    const auto arrivalOf = [] (double agoMs, std::chrono::steady_clock::time_point& from, std::chrono::steady_clock::time_point& to) {
        from = std::chrono::steady_clock::now();
        const auto message = stampedAt ((juce::Time::getMillisecondCounterHiRes() - agoMs) / 1000.0);
        const auto arrived = juce::portArrivalOf (message);
        to = std::chrono::steady_clock::now();
        return arrived;
    };
    std::chrono::steady_clock::time_point from, to;
    // The counter and the steady clock tick alike: a millisecond allows for their rounding.
    const auto slack = milliseconds (1);
    auto arrived = arrivalOf (5000.0, from, to);
    EXPECT_LE (arrived, to - milliseconds (5000) + slack) << "five seconds before";
    EXPECT_GE (arrived, from - milliseconds (5000) - (to - from) - slack) << "five seconds before";
    for (const double ago : { -3000.0, 61000.0 })
    {
        arrived = arrivalOf (ago, from, to);
        EXPECT_GE (arrived, from) << ago << " ms: now";
        EXPECT_LE (arrived, to) << ago << " ms: now";
    }
    const auto unstamped = juce::MidiMessage::programChange (1, 3);
    from = std::chrono::steady_clock::now();
    arrived = juce::portArrivalOf (unstamped);
    EXPECT_GE (arrived, from) << "no stamp: now";
    EXPECT_LE (arrived, std::chrono::steady_clock::now()) << "no stamp: now";
}

// The port stamps a message as it receives it, so a message that waited behind a busy input
// thread still counts as received before a moment that came after its reception and before the
// thread took it, and its arrival lies before that moment.
TEST (PortArrival, AMessageTakenLateByTheInputThreadKeepsTheMomentThePortReceivedIt)
{
    BusyInputThread listener;
    PortHarness h;
    h.connect();
    h.io->portListeners.add (&listener);

    h.backend->sendToInput (PortHarness::deviceName, juce::MidiMessage::controllerEvent (1, 7, 1));
    {
        std::unique_lock<std::mutex> l (listener.mutex);
        ASSERT_TRUE (listener.changed.wait_for (l, std::chrono::milliseconds (lumen::test::giveUpMs (10000)), [&] { return listener.busy; }));
        listener.beforeSendMs = juce::Time::getMillisecondCounterHiRes();
    }
    h.backend->sendToInput (PortHarness::deviceName, juce::MidiMessage::programChange (1, 3));
    {
        std::unique_lock<std::mutex> l (listener.mutex);
        // A moment after the port received it, before the input thread takes it.
        listener.momentMs = juce::Time::getMillisecondCounterHiRes() + 0.001;
        listener.moment = std::chrono::steady_clock::now();
        listener.letGo = true;
        listener.changed.notify_all();
        ASSERT_TRUE (listener.changed.wait_for (l, std::chrono::milliseconds (lumen::test::giveUpMs (10000)), [&] { return listener.taken == 2; }));
    }
    h.backend->waitUntilInputIdle();
    h.io->portListeners.remove (&listener);

    EXPECT_TRUE (listener.receivedBeforeMoment) << "received before the moment, though taken after it";
    EXPECT_FALSE (listener.receivedBeforeSend) << "not received before it was sent";
    EXPECT_LE (listener.arrival, listener.moment + std::chrono::milliseconds (1));
    EXPECT_LE (listener.moment, listener.handled);
}

// The port object tells each listener listed when its destruction began that it goes, once, on
// the message thread, after its threads stopped and its ports closed: a listener that keeps a
// pointer to it lets it go there, and nothing reaches it through that pointer afterwards.
TEST (PortArrival, ThePortObjectTellsItsListenersOnceThatItGoes)
{
    struct Told : KIV_MIDI_IO::Listener
    {
        void portObjectGoing (KIV_MIDI_IO& going) override
        {
            ++calls;
            object = &going;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            portsClosed = ! going.isInputOpen() && ! going.isOutputOpen();
            queueEmpty = going.getNumPendingMessages() == 0;
        }
        int calls = 0;
        KIV_MIDI_IO* object = nullptr;
        bool onMessageThread = false, portsClosed = false, queueEmpty = false;
    };

    Told kept, removed;
    KIV_MIDI_IO* io = nullptr;
    {
        PortHarness h;
        h.connect();
        io = h.io.get();
        h.io->portListeners.add (&kept);
        h.io->portListeners.add (&removed);
        h.io->portListeners.remove (&removed);
        // A request that waits for an answer stays queued until the object goes.
        const lumen::test::Bytes request { 0xF0, 0x43, 0x58, 0x00, 0xF7 };
        h.io->addOutputMessageFromData (request.data(), (int) request.size(),
                                        [] (const juce::MidiMessage&, const KIV_MIDI_IO::SendData*) { return juce::SEND_CHECK_NOT_MINE; },
                                        nullptr, 60000);
        ASSERT_TRUE (h.output.waitForCount (1));
    }
    EXPECT_EQ (kept.calls, 1);
    EXPECT_EQ (kept.object, io);
    EXPECT_TRUE (kept.onMessageThread);
    EXPECT_TRUE (kept.portsClosed);
    EXPECT_TRUE (kept.queueEmpty);
    EXPECT_EQ (removed.calls, 0) << "no longer listed";
}
