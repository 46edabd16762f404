#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace juce
{
/** Calls made a while later on the message thread, as Timer::callAfterDelay does, except that
    a call still waiting when the program ends is freed with the framework's shutdown instead
    of being left behind with everything it holds. */
struct KivDelayedCalls
{
    /** Runs fn on the message thread after ms milliseconds, never sooner. Any thread. */
    static void callAfterDelay (int ms, std::function<void()> fn);

    /** Frees every waiting call without running it (the framework's shutdown does this). */
    static void dropAll();

    /** How many calls are waiting. */
    static int numWaiting();

    /** When the first waiting call is due, on Time::getMillisecondCounterHiRes's clock; a
        negative value when none waits. For a test that waits for the calls due within a time,
        and no longer than they need. */
    static double firstDueMs();
};
} // namespace juce
