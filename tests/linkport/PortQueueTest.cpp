#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "PortHarness.h"
#include "support/TestSupport.h"

using juce::KIV_MIDI_IO;
using lumen::test::Bytes;
using lumen::test::PortHarness;

namespace
{
const Bytes request { 0xF0, 0x43, 0x58, 0x00, 0xF7 };
const Bytes reply { 0xF0, 0x43, 0x58, 0x01, 0xF7 };
const Bytes marker { 0xF0, 0x7D, 0x7F, 0xF7 };

KIV_MIDI_IO::SendData::Check answeredBy (const Bytes& expected, int result)
{
    return [expected, result] (const juce::MidiMessage& m, const KIV_MIDI_IO::SendData*)
    {
        return lumen::test::bytesOf (m) == expected ? result : juce::SEND_CHECK_NOT_MINE;
    };
}

void queue (KIV_MIDI_IO& io, const Bytes& bytes, KIV_MIDI_IO::SendData::Check check = nullptr, int waitMs = 10000,
            KIV_MIDI_IO::SendData::Failed failed = nullptr, int maxSends = KIV_MIDI_IO::SendData::defaultMaxSends)
{
    io.addOutputMessageFromData (bytes.data(), (int) bytes.size(), std::move (check), nullptr, waitMs, std::move (failed), maxSends);
}

/** Queues a marker without a check and waits until it was written: everything queued before
    it has then gone out or been dropped. */
std::vector<Bytes> drain (PortHarness& h)
{
    queue (*h.io, marker, nullptr, 0);
    EXPECT_TRUE (lumen::test::pumpUntil ([&] { return h.output.count (marker) > 0; }, 3000));
    auto all = h.output.all();
    all.erase (std::remove (all.begin(), all.end(), marker), all.end());
    return all;
}

struct CountingListener : KIV_MIDI_IO::Listener
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { ++received; }
    std::atomic<int> received { 0 };
};

/** The harness's virtual backend with a step run once, as the port object next lists the input
    ports (after it has listed the outputs), after the list was taken. */
struct InputListingStep final : juce::MidiPortBackend
{
    explicit InputListingStep (std::shared_ptr<juce::VirtualMidiPortBackend> b) : inner (std::move (b)) {}

    juce::Array<juce::MidiDeviceInfo> getInputDevices() override
    {
        auto listed = inner->getInputDevices();
        if (auto run = std::exchange (step, nullptr))
            run();
        return listed;
    }
    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override { return inner->getOutputDevices(); }
    std::unique_ptr<InputPort> openInput (const juce::String& id, juce::MidiInputCallback* callback) override { return inner->openInput (id, callback); }
    std::unique_ptr<OutputPort> openOutput (const juce::String& id) override { return inner->openOutput (id); }

    std::shared_ptr<juce::VirtualMidiPortBackend> inner;
    std::function<void()> step;   ///< message thread
};

/** A hold that notes, as it is let go, whether the output port was open and on which thread. */
struct NotedRelease
{
    std::atomic<int> outputOpen { -1 }, onMessageThread { -1 };

    std::shared_ptr<void> hold (KIV_MIDI_IO& io)
    {
        return std::shared_ptr<int> (new int (0), [this, &io] (int* p) {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
            outputOpen = io.isOutputOpen() ? 1 : 0;
            delete p;
        });
    }
};
} // namespace

TEST (PortQueue, FramingAddsOnlyWhatIsMissing)
{
    struct Case
    {
        Bytes given, written;
    };
    const Case cases[] = {
        { { 0xF0, 0x43, 0x58, 0x00, 0xF7 }, { 0xF0, 0x43, 0x58, 0x00, 0xF7 } },
        { { 0x43, 0x58, 0x00 }, { 0xF0, 0x43, 0x58, 0x00, 0xF7 } },
        { { 0xF0, 0x43, 0x58, 0x00 }, { 0xF0, 0x43, 0x58, 0x00, 0xF7 } },
        { { 0x43, 0x58, 0x00, 0xF7 }, { 0xF0, 0x43, 0x58, 0x00, 0xF7 } },
    };

    PortHarness h;
    h.connect();
    for (auto& c : cases)
        queue (*h.io, c.given, nullptr, 0);
    ASSERT_TRUE (h.output.waitForCount (std::size (cases)));

    const auto written = h.output.all();
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (written[i], cases[i].written) << "case " << i;
}

TEST (PortQueue, ControlChangeRunsBehindAWaitingRequestGoOutAsTheirLastValue)
{
    PortHarness h;
    h.connect();

    queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE));
    ASSERT_TRUE (h.output.waitForCount (1));

    for (int v : { 1, 2, 3 })
        h.io->addControllerEvent (7, v, 0);
    for (auto [cc, v] : { std::pair { 7, 10 }, { 8, 11 }, { 7, 12 } })
        h.io->addControllerEvent (cc, v, 0);
    h.io->addControllerEvent (9, 200, 0); // values are masked to 7 bits
    h.io->addProgramChange (130);
    h.deviceSends (reply);

    const std::vector<Bytes> expected { request,
                                        { 0xB0, 7, 10 }, // 1, 2, 3 and 10 are one run of controller 7
                                        { 0xB0, 8, 11 },
                                        { 0xB0, 7, 12 },
                                        { 0xB0, 9, 200 & 0x7F },
                                        { 0xC0, 130 & 0x7F } };
    EXPECT_EQ (drain (h), expected);
}

TEST (PortQueue, ReplyCheckResultsDecideTheHeadAndTheMessage)
{
    struct Case
    {
        int result;
        size_t headWrites;      // sendings of the head after the reply (wait is 10 s, so none by time-out)
        bool nextWritten;       // the request queued behind goes out at once
        int listenerSees;       // the reply reaches the port listeners
        int pendingAfterReply;  // queued requests right after the reply
    };
    const Case cases[] = {
        { juce::SEND_CHECK_DONE, 1, true, 0, 1 },
        { juce::SEND_CHECK_RESEND, 2, false, 0, 2 },
        { juce::SEND_CHECK_CLEAR_QUEUE, 1, false, 0, 0 },
        { 7, 1, false, 0, 2 },                     // any other value: consumed, queue unchanged
        { juce::SEND_CHECK_NOT_MINE, 1, false, 1, 2 },
    };

    const Bytes next { 0xF0, 0x43, 0x58, 0x02, 0xF7 };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        CountingListener listener;
        PortHarness h;
        h.connect (&listener);

        std::atomic<int> mismatches { -1 };
        queue (*h.io, request, [&, result = c.result] (const juce::MidiMessage&, const KIV_MIDI_IO::SendData* head)
        {
            mismatches = head->mismatchCount;
            return result;
        });
        queue (*h.io, next, answeredBy (reply, juce::SEND_CHECK_NOT_MINE));
        ASSERT_TRUE (h.output.waitForCount (1));

        h.deviceSends (reply);
        if (c.headWrites > 1)
            ASSERT_TRUE (h.output.waitForCount (c.headWrites));
        if (c.nextWritten)
            ASSERT_TRUE (h.output.waitForCount (2));
        EXPECT_EQ (h.io->getNumPendingMessages(), c.pendingAfterReply);

        EXPECT_EQ (h.output.count (request), c.headWrites);
        EXPECT_EQ (h.output.count (next), c.nextWritten ? 1u : 0u);
        EXPECT_EQ (listener.received.load(), c.listenerSees);

        if (c.result == juce::SEND_CHECK_NOT_MINE)
        {
            h.deviceSends (reply);
            EXPECT_EQ (mismatches.load(), 1) << "the first unclaimed message was counted";
        }
    }
}

TEST (PortQueue, ARequestNotYetSentIsNotOfferedTheRepliesThatArrive)
{
    CountingListener listener;
    PortHarness h;
    h.connect (&listener);

    // Two requests answered by the same reply; the device repeats the first answer at once,
    // before the second request can have gone out.
    std::atomic<int> offeredUnsent { 0 }, offered { 0 };
    queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE));
    queue (*h.io, request, [&] (const juce::MidiMessage& m, const KIV_MIDI_IO::SendData* head)
    {
        ++offered;
        if (head->sendCount == 0)
            ++offeredUnsent;
        return lumen::test::bytesOf (m) == reply ? juce::SEND_CHECK_DONE : juce::SEND_CHECK_NOT_MINE;
    });
    ASSERT_TRUE (h.output.waitForCount (1));
    for (int i = 0; i < 3; ++i)
        h.backend->sendToInput (PortHarness::deviceName, juce::MidiMessage (reply.data(), (int) reply.size()));
    h.backend->waitUntilInputIdle();
    EXPECT_EQ (offeredUnsent.load(), 0);
    // The second request went out and took a later reply (or waits for one); a reply it was not
    // offered reached the listeners.
    ASSERT_TRUE (h.output.waitForCount (2));
    EXPECT_EQ (listener.received.load() + offered.load(), 2);
}

TEST (PortQueue, ARequestWhoseAnswerNamesItGoesOutFromTheInputThreadAtOnceAndStillWaitsAndResends)
{
    PortHarness h;
    h.connect();

    // Slot reads F0 7D 01 s F7, answered by F0 7D 02 s F7; each check takes only the answer
    // naming its own slot. The device answers every sending twice, at once, except the first
    // sending of slot 2, which it ignores, and the first read, which the test answers once all
    // five reads are queued: answered before the next read is queued, that read would rightly
    // go out from the send thread.
    auto readOf = [] (int slot) { return Bytes { 0xF0, 0x7D, 0x01, (juce::uint8) slot, 0xF7 }; };
    auto answerOf = [] (int slot) { return Bytes { 0xF0, 0x7D, 0x02, (juce::uint8) slot, 0xF7 }; };
    std::mutex mutex;
    std::vector<std::pair<Bytes, std::thread::id>> writes;
    std::vector<std::pair<int, int>> taken;   // (slot asked, slot answered)
    std::thread::id inputThread;
    bool slot2Ignored = false;
    auto answer = [&] (int slot)
    {
        for (int i = 0; i < 2; ++i)
            h.backend->sendToInput (PortHarness::deviceName, juce::MidiMessage (answerOf (slot).data(), 5));
    };
    h.output.onWrite = [&] (const juce::MidiMessage& m)
    {
        const auto bytes = lumen::test::bytesOf (m);
        {
            std::lock_guard<std::mutex> l (mutex);
            writes.emplace_back (bytes, std::this_thread::get_id());
            if (writes.size() == 1 || (bytes == readOf (2) && ! std::exchange (slot2Ignored, true)))
                return;
        }
        answer (bytes[3]);
    };
    auto read = [&] (int slot, bool namesRequest, int waitMs = 1000)
    {
        const auto bytes = readOf (slot);
        auto check = [&, slot] (const juce::MidiMessage& m, const KIV_MIDI_IO::SendData*)
        {
            const auto b = lumen::test::bytesOf (m);
            if (b.size() != 5 || b[2] != 0x02 || b[3] != slot)
                return juce::SEND_CHECK_NOT_MINE;
            std::lock_guard<std::mutex> l (mutex);
            inputThread = std::this_thread::get_id();
            taken.emplace_back (slot, b[3]);
            return juce::SEND_CHECK_DONE;
        };
        // A wait long enough that the send thread never wakes for a request whose answer the
        // input thread is still taking (a loaded machine can hold that thread for 200 ms).
        h.io->addOutputMessageFromData (bytes.data(), (int) bytes.size(), check, nullptr, waitMs, nullptr,
                                        KIV_MIDI_IO::SendData::defaultMaxSends, namesRequest);
    };
    // The first read waits for the test's answer however long the test thread is held, far
    // longer than the cap below: slot 2, sent from the input thread when it is answered, is
    // sent again after its own wait, not after the first read's.
    read (1, true, 40000);
    read (2, true);   // ignored once: sent again after its wait
    read (3, true);
    read (3, true);   // the same message as the one before
    read (4, false);
    ASSERT_TRUE (h.output.waitForCount (1));
    answer (1);
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return h.io->getNumPendingMessages() == 0; }, 5000));
    h.backend->waitUntilInputIdle();

    std::lock_guard<std::mutex> l (mutex);
    const std::vector<Bytes> expectedWrites { readOf (1), readOf (2), readOf (2), readOf (3), readOf (3), readOf (4) };
    std::vector<Bytes> written;
    for (auto& w : writes)
        written.push_back (w.first);
    EXPECT_EQ (written, expectedWrites);
    EXPECT_EQ (taken, (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 3, 3 }, { 4, 4 } }));
    ASSERT_EQ (writes.size(), expectedWrites.size());
    const auto sendThread = writes[0].second;
    EXPECT_NE (sendThread, inputThread);
    // Sent by the thread that took the answer before it: slot 2 and the first slot-3 read.
    // The send thread sends the first read, repeats slot 2, and sends the repeated slot-3 read
    // and the read without the flag.
    const std::vector<std::thread::id> expectedThreads { sendThread, inputThread, sendThread, inputThread, sendThread, sendThread };
    for (size_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ (writes[i].second, expectedThreads[i]) << "write " << i;
}

TEST (PortQueue, UnansweredRequestIsDroppedAfterItsSendsAndTheQueueMovesOn)
{
    PortHarness h;
    lumen::test::BusRecorder bus;
    h.connect();

    std::atomic<int> failures { 0 };
    std::atomic<int> failedSends { 0 };
    queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE), 2,
           [&] (const KIV_MIDI_IO::SendData& r) { failedSends = r.sendCount; ++failures; }, 4);
    const Bytes next { 0xF0, 0x43, 0x58, 0x02, 0xF7 };
    queue (*h.io, next, answeredBy (reply, juce::SEND_CHECK_DONE), 10000);

    ASSERT_TRUE (h.output.waitForCount (5));
    EXPECT_EQ (h.output.count (request), 4u);
    EXPECT_EQ (failures.load(), 1);
    EXPECT_EQ (failedSends.load(), 4);
    EXPECT_EQ (h.output.all().back(), next);

    EXPECT_TRUE (lumen::test::pumpUntil ([&] { return ! bus.ids.empty(); }));
    EXPECT_EQ (bus.ids, std::vector<int> { NOTIFY_DEVICE_NOT_ANSWERING });
}

TEST (PortQueue, OnlyARequestWithACheckWaitsForAnAnswer)
{
    PortHarness h;
    h.connect();

    bool completionCalled = false;
    h.io->addOutputMessageFromData (request.data(), (int) request.size(), nullptr,
                                    [&] (int, void*, unsigned long) { completionCalled = true; }, 1);
    EXPECT_EQ (drain (h), std::vector<Bytes> { request });
    EXPECT_FALSE (completionCalled);
}

TEST (PortQueue, ARequestAfterAPacedChangeGoesOutOnce)
{
    PortHarness h;
    h.connect();

    h.io->addControllerEvent (7, 1, 1);
    queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE));
    ASSERT_TRUE (h.output.waitForCount (2));
    h.deviceSends (reply);

    EXPECT_EQ (drain (h), (std::vector<Bytes> { { 0xB0, 7, 1 }, request }));
}

TEST (PortQueue, NothingIsQueuedWhileAPortIsClosedAndClosingEmptiesTheQueue)
{
    PortHarness h;
    h.plugIn();

    auto queueAll = [&]
    {
        queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE));
        h.io->addControllerEvent (7, 1, 5);
        h.io->addProgramChange (3);
    };

    queueAll();
    EXPECT_EQ (h.io->getNumPendingMessages(), 0) << "no port open";
    h.io->setMidiOutput (PortHarness::deviceName);
    queueAll();
    EXPECT_EQ (h.io->getNumPendingMessages(), 0) << "input closed";

    h.io->setMidiInput (PortHarness::deviceName, nullptr);
    queueAll();
    ASSERT_TRUE (h.output.waitForCount (1));
    EXPECT_GT (h.io->getNumPendingMessages(), 0);

    h.io->disConnectDevice (false);
    EXPECT_EQ (h.io->getNumPendingMessages(), 0);

    h.io->setMidiOutput (PortHarness::deviceName);
    queueAll();
    h.io->disConnectDevice (true);
    EXPECT_EQ (h.io->getNumPendingMessages(), 0);
}

TEST (PortQueue, IncomingMessagesReachEveryPortListenerEvenWhenOneRemovesItself)
{
    PortHarness h;
    h.connect();

    struct SelfRemoving : KIV_MIDI_IO::Listener
    {
        KIV_MIDI_IO* io = nullptr;
        std::atomic<int> received { 0 };
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
        {
            ++received;
            io->portListeners.remove (this);
        }
    };

    CountingListener first, third;
    SelfRemoving second;
    second.io = h.io.get();
    h.io->portListeners.add (&first);
    h.io->portListeners.add (nullptr);
    h.io->portListeners.add (&second);
    h.io->portListeners.add (&third);

    h.deviceSends ({ 0xB0, 7, 1 });
    h.deviceSends ({ 0xB0, 7, 2 });
    EXPECT_EQ (first.received.load(), 2);
    EXPECT_EQ (second.received.load(), 1);
    EXPECT_EQ (third.received.load(), 2);
    // The port object tells its listeners when it goes: these go first.
    h.io->portListeners.remove (&first);
    h.io->portListeners.remove (&third);
}

TEST (PortQueue, TeardownStopsDeliveryAndSendingBeforeItReturns)
{
    CountingListener listener;
    PortHarness h;
    h.connect (&listener);

    std::atomic<int> checks { 0 }, failures { 0 };
    queue (*h.io, request, [&] (const juce::MidiMessage&, const KIV_MIDI_IO::SendData*)
    {
        ++checks;
        return juce::SEND_CHECK_NOT_MINE;
    }, 1, [&] (const KIV_MIDI_IO::SendData&) { ++failures; }, 1000);
    ASSERT_TRUE (h.output.waitForCount (3));

    std::atomic<bool> streaming { true };
    std::thread device ([&]
    {
        for (int v = 0; streaming; v = (v + 1) & 0x7F)
        {
            h.backend->sendToInput (PortHarness::deviceName, juce::MidiMessage::controllerEvent (1, 7, v));
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return listener.received > 10; }));

    h.io.reset();
    const int heard = listener.received, checked = checks;
    const auto written = h.output.all().size();
    h.backend->waitUntilInputIdle();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    streaming = false;
    device.join();
    h.backend->waitUntilInputIdle();

    EXPECT_EQ (listener.received.load(), heard);
    EXPECT_EQ (checks.load(), checked);
    EXPECT_EQ (h.output.all().size(), written);
    EXPECT_EQ (failures.load(), 0) << "a request dropped by teardown is not reported as failed";
}

// A transfer stands or falls together: a refused or unanswered request drops the rest of it,
// its owner hears of it once, and requests outside it go on.
TEST (PortQueue, AFailedRequestDropsTheRestOfItsTransferOnly)
{
    using Failure = KIV_MIDI_IO::Transfer::Failure;
    const Bytes a { 0xF0, 0x43, 0x58, 0x0A, 0xF7 }, b { 0xF0, 0x43, 0x58, 0x0B, 0xF7 }, c { 0xF0, 0x43, 0x58, 0x0C, 0xF7 };
    const Bytes after { 0xF0, 0x43, 0x58, 0x0D, 0xF7 };
    const Bytes refusal { 0xF0, 0x43, 0x58, 0x7F, 0xF7 };

    for (const bool refused : { true, false })
    {
        SCOPED_TRACE (refused ? "refused" : "not answered");
        PortHarness h;
        lumen::test::BusRecorder bus;
        h.connect();

        std::vector<Failure> failures;
        std::mutex failuresLock;
        {
            KIV_MIDI_IO::ScopedTransfer transfer ([&] (Failure f) { const std::lock_guard<std::mutex> l (failuresLock); failures.push_back (f); });
            queue (*h.io, a, answeredBy (reply, juce::SEND_CHECK_DONE));
            // b: refused by its answer, or never answered (2 sends 2 ms apart).
            queue (*h.io, b, answeredBy (refusal, juce::SEND_CHECK_REFUSED), refused ? 10000 : 2, nullptr, 2);
            {
                KIV_MIDI_IO::ScopedTransfer nested;   // joins the outer transfer
                queue (*h.io, c, answeredBy (reply, juce::SEND_CHECK_DONE));
            }
        }
        queue (*h.io, after, nullptr, 0);

        ASSERT_TRUE (h.output.waitForCount (1));
        h.deviceSends (reply);   // a is done
        ASSERT_TRUE (h.output.waitForCount (2));
        if (refused)
            h.deviceSends (refusal);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return h.output.count (after) == 1; }));

        EXPECT_EQ (h.output.count (c), 0u) << "the rest of the transfer is not sent";
        EXPECT_EQ (h.output.count (b), refused ? 1u : 2u);
        // "after" leaves the queue once its wait is over.
        EXPECT_TRUE (lumen::test::pumpUntil ([&] { return h.io->getNumPendingMessages() == 0; }));
        EXPECT_TRUE (lumen::test::pumpUntil ([&] { const std::lock_guard<std::mutex> l (failuresLock); return ! failures.empty(); }));
        lumen::test::pumpFor (30);   // and no second report
        {
            const std::lock_guard<std::mutex> l (failuresLock);
            EXPECT_EQ (failures, std::vector<Failure> { refused ? Failure::refused : Failure::notAnswered });
        }
        EXPECT_EQ (bus.ids, refused ? std::vector<int> {} : std::vector<int> { NOTIFY_DEVICE_NOT_ANSWERING });
    }
}

// A silent device drops request after request: one hint per silent stretch, not one per request.
TEST (PortQueue, ASilentStretchPostsOneNotAnsweringHint)
{
    PortHarness h;
    lumen::test::BusRecorder bus;
    h.connect();
    const Bytes answered { 0xF0, 0x43, 0x58, 0x05, 0xF7 };

    for (int i = 0; i < 3; ++i)
        queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE), 2, nullptr, 2);
    ASSERT_TRUE (h.output.waitForCount (6));
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return h.io->getNumPendingMessages() == 0; }));
    EXPECT_TRUE (lumen::test::pumpUntil ([&] { return ! bus.ids.empty(); }));
    lumen::test::pumpFor (30);   // and no second hint
    EXPECT_EQ (bus.ids, std::vector<int> { NOTIFY_DEVICE_NOT_ANSWERING });

    // The device answers again; a later silence is a new stretch.
    queue (*h.io, answered, answeredBy (reply, juce::SEND_CHECK_DONE));
    ASSERT_TRUE (h.output.waitForCount (7));
    h.deviceSends (reply);
    queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE), 2, nullptr, 2);
    ASSERT_TRUE (h.output.waitForCount (9));
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return bus.ids.size() == 2; }));
    EXPECT_EQ (bus.ids, (std::vector<int> { NOTIFY_DEVICE_NOT_ANSWERING, NOTIFY_DEVICE_NOT_ANSWERING }));
}

TEST (PortQueue, AHoldLastsUntilEveryRequestItsAnswersAndFailuresQueuedHasLeft)
{
    PortHarness h;
    h.connect();
    const Bytes second { 0xF0, 0x43, 0x58, 0x02, 0xF7 }, secondReply { 0xF0, 0x43, 0x58, 0x03, 0xF7 };
    const Bytes lost { 0xF0, 0x43, 0x58, 0x04, 0xF7 };

    // `first`'s check, and `lost`'s failure, each queue `second`; the holds open there are noted.
    std::atomic<int> heldInFollowUp { -1 };
    auto queueSecond = [&] {
        queue (*h.io, second, [&] (const juce::MidiMessage& m, const KIV_MIDI_IO::SendData*) {
            if (lumen::test::bytesOf (m) != secondReply)
                return juce::SEND_CHECK_NOT_MINE;
            heldInFollowUp = KIV_MIDI_IO::ScopedHold::current() != nullptr ? 1 : 0;
            return juce::SEND_CHECK_DONE;
        });
    };
    auto first = [&] (const juce::MidiMessage& m, const KIV_MIDI_IO::SendData*) {
        if (lumen::test::bytesOf (m) != reply)
            return juce::SEND_CHECK_NOT_MINE;
        queueSecond();
        return juce::SEND_CHECK_DONE;
    };
    struct Case { const char* name; bool held; bool answered; };
    const Case cases[] = { { "answered", true, true }, { "dropped", true, false }, { "queued with no hold", false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sentBefore = h.output.count (request), secondBefore = h.output.count (second);
        heldInFollowUp = -1;
        auto hold = std::make_shared<int> (0);
        std::weak_ptr<int> weak = hold;
        {
            const KIV_MIDI_IO::ScopedHold open (c.held ? hold : nullptr);
            if (c.answered)
                queue (*h.io, request, first);
            else
                queue (*h.io, lost, answeredBy (reply, juce::SEND_CHECK_DONE), 2, [&] (const KIV_MIDI_IO::SendData&) { queueSecond(); }, 1);
        }
        hold.reset();
        if (c.answered)
        {
            ASSERT_TRUE (lumen::test::pumpUntil ([&] { return h.output.count (request) > sentBefore; }, 3000));
            h.deviceSends (reply);
        }
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return h.output.count (second) > secondBefore; }, 3000));
        // The step the answer (or the failure) queued keeps the hold until it is answered.
        EXPECT_EQ (weak.expired(), ! c.held);
        h.deviceSends (secondReply);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return heldInFollowUp >= 0 && h.io->getNumPendingMessages() == 0; }, 3000));
        EXPECT_EQ (heldInFollowUp.load(), c.held ? 1 : 0);
        EXPECT_TRUE (lumen::test::pumpUntil ([&] { return weak.expired(); }, 3000));
    }
}

TEST (PortQueue, AHeldChangeIsLetGoOnlyOnceItsPortWasLookedAtAndALostPortIsClosedFirst)
{
    // Nothing answers a control change: what waits on it (an operation) learns whether it may
    // have landed only from its port. The device vanishes as it gets the change 68 = 7. Merged,
    // the held change 68 = 6 goes out as that one's value, queued behind a request that waits.
    struct Case { const char* name; bool vanishes; bool merged; };
    const Case cases[] = { { "the port stays", false, false }, { "the port goes under the second", true, false },
                           { "merged into the next, the port stays", false, true },
                           { "merged into the next, the port goes under it", true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PortHarness h;
        lumen::test::BusRecorder bus;
        h.connect();
        const Bytes second { 0xB0, 68, 7 };
        h.output.onWrite = [&] (const juce::MidiMessage& m) {
            if (c.vanishes && lumen::test::bytesOf (m) == second)
                h.unplug();
        };
        NotedRelease released;
        if (c.merged)
        {
            queue (*h.io, request, answeredBy (reply, juce::SEND_CHECK_DONE));
            ASSERT_TRUE (h.output.waitForCount (1));
            {
                const KIV_MIDI_IO::ScopedHold open (released.hold (*h.io));
                h.io->addControllerEvent (68, 6, 5);
            }
            h.io->addControllerEvent (68, 7, 5);
            h.io->addControllerEvent (69, 9, 5);
            h.deviceSends (reply);
        }
        else
        {
            const KIV_MIDI_IO::ScopedHold open (released.hold (*h.io));
            h.io->addControllerEvent (67, 1, 5);
            h.io->addControllerEvent (68, 7, 5);
            h.io->addControllerEvent (69, 9, 5);
        }
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return released.outputOpen >= 0; }, 3000));
        EXPECT_EQ (released.outputOpen.load(), c.vanishes ? 0 : 1) << "the port as the hold was let go";
        EXPECT_EQ (released.onMessageThread.load(), 1);
        EXPECT_EQ (h.io->isInputOpen(), ! c.vanishes);
        EXPECT_EQ (bus.deviceChanges, c.vanishes ? (std::vector<Bytes> { { 0, 0 }, { 0, 1 } }) : std::vector<Bytes> {});
        if (c.merged)
            EXPECT_EQ (h.output.count ({ 0xB0, 68, 6 }), 0u) << "merged";
        else
            EXPECT_EQ (h.output.count ({ 0xB0, 67, 1 }), 1u);
    }
}

TEST (PortQueue, AHoldAddedWhileThePortsAreLookedAtWaitsForTheNextLook)
{
    // As the first change's hold waits for the look at the ports, a second change goes out and
    // its pacing ends while the look is under way, after it saw the output; the device vanishes
    // under that change. Its hold is let go only after a look that sees the port gone.
    PortHarness h;
    auto backend = std::make_shared<InputListingStep> (h.backend);
    h.io.reset();
    juce::MidiPortBackend::setDefault (backend);
    h.io = std::make_unique<KIV_MIDI_IO>();
    h.io->setTimings (PortHarness::fastTimings());
    h.connect();

    const Bytes second { 0xB0, 68, 7 };
    h.output.onWrite = [&] (const juce::MidiMessage& m) {
        if (lumen::test::bytesOf (m) == second)
            h.unplug();
    };
    NotedRelease released;
    std::atomic<bool> secondLeftTheQueue { false };
    backend->step = [&] {
        {
            const KIV_MIDI_IO::ScopedHold open (released.hold (*h.io));
            h.io->addControllerEvent (68, 7, 5);
        }
        // The message thread is inside the look: wait for the change's pacing without pumping.
        for (int i = 0; i < 3000 && h.io->getNumPendingMessages() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        secondLeftTheQueue = h.io->getNumPendingMessages() == 0;
    };
    {
        const KIV_MIDI_IO::ScopedHold open (std::make_shared<int> (0));
        h.io->addControllerEvent (67, 1, 5);
    }
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return released.outputOpen >= 0; }, 3000));
    EXPECT_TRUE (secondLeftTheQueue.load());
    EXPECT_EQ (h.output.count (second), 1u);
    EXPECT_EQ (released.outputOpen.load(), 0) << "the port as the hold was let go";
    EXPECT_FALSE (h.io->isInputOpen());
}
