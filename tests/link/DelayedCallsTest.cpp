#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "link/DelayedCalls.h"
#include "support/TestSupport.h"

using juce::KivDelayedCalls;

TEST (KivDelayedCalls, RunsOnceOnTheMessageThreadAndFreesWhatADroppedCallHolds)
{
    KivDelayedCalls::dropAll();

    // Asked from another thread, run on the message thread, once.
    int runs = 0;
    bool onMessageThread = false;
    std::thread asker ([&] {
        KivDelayedCalls::callAfterDelay (5, [&] {
            ++runs;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
    });
    asker.join();
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return runs == 1; }));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (KivDelayedCalls::numWaiting(), 0);

    // A call still waiting when it is dropped (as at shutdown) never runs, and what it held goes.
    auto held = std::make_shared<int> (7);
    std::weak_ptr<int> watch = held;
    bool ran = false;
    KivDelayedCalls::callAfterDelay (20, [&ran, held] { ran = true; });
    held.reset();
    EXPECT_EQ (KivDelayedCalls::numWaiting(), 1);
    KivDelayedCalls::dropAll();
    EXPECT_TRUE (watch.expired());
    bool later = false;   // a call asked afterwards, due after the dropped one would have been
    KivDelayedCalls::callAfterDelay (40, [&later] { later = true; });
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return later; }));
    EXPECT_FALSE (ran);
    EXPECT_EQ (runs, 1);
}

// The framework's timer thread takes the time it had been waiting before a timer started off
// that timer's first period: a call asked for while it waits must still run no sooner than asked.
TEST (KivDelayedCalls, ACallRunsNoSoonerThanItsDelay)
{
    KivDelayedCalls::dropAll();
    constexpr int delayMs = 60;
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        // The timer thread waits for a call due later; the call is asked for well into its wait.
        lumen::test::pumpFor (5);
        KivDelayedCalls::callAfterDelay (95, [] {});
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        const double asked = juce::Time::getMillisecondCounterHiRes();
        double ranAt = -1.0;
        KivDelayedCalls::callAfterDelay (delayMs, [&ranAt] { ranAt = juce::Time::getMillisecondCounterHiRes(); });
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return ranAt >= 0.0; }, 5000));
        EXPECT_GE (ranAt - asked, (double) delayMs);
    }
}
