#include "device/Operations.h"
#include "protocol/ProtocolHost.h"
#include "support/OperationsProbe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using device::Operations;
using Kind = Operations::Kind;

/** What the operations of these tests tell when cut: nothing is cut here. */
const Operations::CutReport told = Operations::CutReport::fixed (Operations::Holds::shown);

namespace
{
struct Failures : ProtocolHost
{
    std::vector<Failure> shown;
    void showFailure (Failure kind) override { shown.push_back (kind); }
};

struct OperationsTest : ::testing::Test
{
    std::shared_ptr<Failures> host = std::make_shared<Failures>();
    Operations ops;
    void SetUp() override { ProtocolHost::set (host); }
    void TearDown() override
    {
        lumen::test::drainMessageThread();
        ProtocolHost::set (nullptr);
    }
    size_t busyHints() const
    {
        return (size_t) std::count (host->shown.begin(), host->shown.end(), ProtocolHost::Failure::transferBusy);
    }
};
} // namespace

TEST_F (OperationsTest, OneAtATimeRefusedAsBusyUntilItEnds)
{
    auto save = ops.start (Kind::saveAs, told);
    ASSERT_TRUE (save);
    EXPECT_EQ (ops.running(), Kind::saveAs);

    EXPECT_FALSE (ops.start (Kind::irUpload, told));
    EXPECT_FALSE (ops.tryStart (Kind::save, told));
    EXPECT_TRUE (ops.refuse());
    EXPECT_EQ (busyHints(), 2u);   // start and refuse show it, tryStart does not
    EXPECT_EQ (ops.running(), Kind::saveAs);   // a refused start ends nothing

    save.finish();
    EXPECT_FALSE (ops.busy());
    EXPECT_FALSE (ops.refuse());
    EXPECT_TRUE (ops.start (Kind::irUpload, told));
}

TEST_F (OperationsTest, OnlyTheRunningTicketOpensTheGateOfTheProtocolTransfers)
{
    EXPECT_TRUE (OperationGate::mayStart()) << "nothing holds the device";
    auto save = ops.start (Kind::save, told);
    ASSERT_TRUE (save);
    EXPECT_FALSE (OperationGate::mayStart()) << "a transfer that holds no operation";
    {
        const Operations::Ticket::Open open (save);
        EXPECT_TRUE (OperationGate::mayStart());
        // A start refused meanwhile, opened by a facet that goes on regardless, opens nothing.
        auto refused = ops.tryStart (Kind::irUpload, told);
        const Operations::Ticket::Open alsoOpen (refused);
        EXPECT_TRUE (OperationGate::mayStart()) << "the running ticket is still open outside it";
    }
    {
        auto refused = ops.tryStart (Kind::irUpload, told);
        const Operations::Ticket::Open open (refused);
        EXPECT_FALSE (OperationGate::mayStart());
    }
    auto ended = save;
    save.finish();
    auto next = ops.start (Kind::sceneCopy, told);
    ASSERT_TRUE (next);
    {
        const Operations::Ticket::Open open (ended);
        EXPECT_FALSE (OperationGate::mayStart()) << "an ended operation's ticket opens nothing";
    }
    std::thread other ([&] { EXPECT_FALSE (OperationGate::mayStart()) << "open on this thread only"; });
    {
        const Operations::Ticket::Open open (next);
        other.join();
    }
    next.finish();
    EXPECT_TRUE (OperationGate::mayStart());
}

TEST_F (OperationsTest, TicketEndsOnceWithItsLastCopyAndNeverEndsALaterOne)
{
    {
        auto first = ops.start (Kind::captureUpload, told);
        std::function<void()> done = [copy = first] {};
        juce::ignoreUnused (done);
        first = {};
        EXPECT_TRUE (ops.busy());   // the callback's copy still holds it
    }
    EXPECT_FALSE (ops.busy());   // dropped unreported: the device is free again

    auto old = ops.start (Kind::save, told);
    auto oldCopy = old;
    old.finish();
    auto next = ops.start (Kind::sceneCopy, told);
    ASSERT_TRUE (next);
    oldCopy.finish();
    oldCopy = {};
    EXPECT_EQ (ops.running(), Kind::sceneCopy);
}

TEST_F (OperationsTest, WaitingCallsRunInOrderOnTheMessageThreadAfterTheEnd)
{
    std::vector<int> ran;
    ops.whenIdle ([&] { ran.push_back (0); });
    EXPECT_EQ (ran, std::vector<int> { 0 });   // idle: at once

    auto upload = ops.start (Kind::irUpload, told);
    Operations::Ticket restarted;
    ops.whenIdle ([&] { ran.push_back (1); restarted = ops.start (Kind::save, told); });
    ops.whenIdle ([&] { ran.push_back (2); });
    EXPECT_EQ (ran.size(), 1u);

    std::thread midiThread ([upload]() mutable { upload.finish(); });
    midiThread.join();
    upload = {};
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (ran, (std::vector<int> { 0, 1 }));   // the second waits on behind the save

    restarted.finish();
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (ran, (std::vector<int> { 0, 1, 2 }));
}

// A write whose list is made as it goes out: its report is made once, when it starts after the
// operation before it, and the running operation lists what that report lists.
TEST_F (OperationsTest, AQueuedWriteMakesItsListWhenItStarts)
{
    int made = 0;
    std::shared_ptr<const Operations::Writes> listedWhileQueued;
    auto upload = ops.start (Kind::irUpload, told);
    ops.queueWhenIdleWith (Kind::settingsWrite, [&] {
        ++made;
        auto report = told;
        report.writes = std::make_shared<const Operations::Writes> (Operations::Writes (1));
        return report;
    }, [&] { listedWhileQueued = lumen::test::OperationsProbe::writes (ops); });
    EXPECT_EQ (made, 0) << "made while another operation runs";
    upload.finish();
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (made, 1);
    ASSERT_NE (listedWhileQueued, nullptr);
    EXPECT_EQ (listedWhileQueued->size(), 1u);
}

// A queued write refused as busy (another thread started an operation just as the wait ended)
// runs its refusal instead of its queue, once: a caller that notes a write waiting can clear the
// note, so the next write is queued. Its report is made as it tries to start.
TEST_F (OperationsTest, AQueuedWriteRefusedAsBusyRunsItsRefusal)
{
    Operations::Ticket other;
    int queued = 0, refused = 0;
    auto write = [&] (bool race) {
        ops.queueWhenIdleWith (Kind::settingsWrite, [&, race] {
            if (race)
                std::thread ([&] { other = ops.tryStart (Kind::save, told); }).join();
            return told;
        }, [&] { ++queued; }, [&] { ++refused; });
    };
    write (true);
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (queued, 0);
    EXPECT_EQ (refused, 1);
    EXPECT_EQ (busyHints(), 1u);
    EXPECT_EQ (ops.running(), Kind::save);

    other.finish();
    write (false);
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (queued, 1);
    EXPECT_EQ (refused, 1);
}

// A queued write waits for the running operation and then runs as an operation of its own. When
// another thread starts an operation just as the wait ends, the write is refused as busy and
// sends nothing: it never runs beside another operation. The race is run many times; every round
// ends either with the write run under its own kind or with exactly one busy hint.
TEST_F (OperationsTest, QueuedWriteWaitsAndNeverRunsBesideAnotherOperation)
{
    std::vector<std::optional<Kind>> runningWhenQueued;
    auto queue = [&] { runningWhenQueued.push_back (ops.running()); };

    auto upload = ops.start (Kind::irUpload, told);
    ops.queueWhenIdle (Kind::settingsWrite, told, queue);
    EXPECT_TRUE (runningWhenQueued.empty());
    upload.finish();
    ASSERT_TRUE (lumen::test::drainMessageThread());
    ASSERT_EQ (runningWhenQueued, (std::vector<std::optional<Kind>> { Kind::settingsWrite }));
    EXPECT_FALSE (ops.busy());   // it held the operation only while it queued

    // The other thread starts an operation as each round's write is queued, and ends it once the
    // write was queued.
    constexpr int rounds = 5000;
    std::atomic<int> go { -1 }, queued { -1 }, ended { -1 };
    std::thread other ([&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            while (go.load() < round)
                std::this_thread::yield();
            auto ticket = ops.tryStart (Kind::save, told);
            while (queued.load() < round)
                std::this_thread::yield();
            ticket.finish();
            ended = round;
        }
    });
    bool failed = false;
    for (int round = 0; round < rounds && ! failed; ++round)
    {
        runningWhenQueued.clear();
        const auto hintsBefore = busyHints();
        go = round;
        ops.queueWhenIdle (Kind::settingsWrite, told, queue);
        queued = round;
        while (ended.load() < round)
            std::this_thread::yield();
        // A write that waited behind the other thread's operation runs on the message thread.
        failed = ! lumen::test::pumpUntil ([&] { return runningWhenQueued.size() + busyHints() > hintsBefore; }, 10000);
        EXPECT_FALSE (failed) << "round " << round;

        const auto hints = busyHints() - hintsBefore;
        if (hints == 0)
            EXPECT_EQ (runningWhenQueued, (std::vector<std::optional<Kind>> { Kind::settingsWrite })) << "round " << round;
        else
            EXPECT_TRUE (runningWhenQueued.empty()) << "round " << round;
        failed = failed || ::testing::Test::HasFailure() || ops.busy();
    }
    // Let the other thread run out its rounds.
    queued = go = rounds;
    other.join();
    EXPECT_FALSE (ops.busy());
}

// An operation that cannot say what a lost connection left does not start.
TEST_F (OperationsTest, AnOperationWithoutItsCutReportDoesNotStart)
{
#if JUCE_DEBUG
    GTEST_SKIP() << "asserts in debug builds";
#else
    EXPECT_FALSE (ops.tryStart (Kind::save, {}));
    EXPECT_FALSE (ops.busy());
    EXPECT_TRUE (ops.tryStart (Kind::save, told));
#endif
}
