#include "device/Operations.h"
#include "protocol/ProtocolHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <thread>

using device::Operations;
using Kind = Operations::Kind;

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
    auto save = ops.start (Kind::saveAs);
    ASSERT_TRUE (save);
    EXPECT_EQ (ops.running(), Kind::saveAs);

    EXPECT_FALSE (ops.start (Kind::irUpload));
    EXPECT_FALSE (ops.tryStart (Kind::save));
    EXPECT_TRUE (ops.refuse());
    EXPECT_EQ (busyHints(), 2u);   // start and refuse show it, tryStart does not
    EXPECT_EQ (ops.running(), Kind::saveAs);   // a refused start ends nothing

    save.finish();
    EXPECT_FALSE (ops.busy());
    EXPECT_FALSE (ops.refuse());
    EXPECT_TRUE (ops.start (Kind::irUpload));
}

TEST_F (OperationsTest, TicketEndsOnceWithItsLastCopyAndNeverEndsALaterOne)
{
    {
        auto first = ops.start (Kind::captureUpload);
        std::function<void()> done = [copy = first] {};
        juce::ignoreUnused (done);
        first = {};
        EXPECT_TRUE (ops.busy());   // the callback's copy still holds it
    }
    EXPECT_FALSE (ops.busy());   // dropped unreported: the device is free again

    auto old = ops.start (Kind::save);
    auto oldCopy = old;
    old.finish();
    auto next = ops.start (Kind::sceneCopy);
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

    auto upload = ops.start (Kind::irUpload);
    Operations::Ticket restarted;
    ops.whenIdle ([&] { ran.push_back (1); restarted = ops.start (Kind::save); });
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
