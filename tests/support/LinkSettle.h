#pragma once

#include "link/DelayedCalls.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMidi.h"
#include "link/MidiPortBackend.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumen::test
{
/** Runs the program's steps due within `delayMs` of now and what they post, as drainDeferred
    does, but is done as soon as none of its delayed calls waiting (every step the program takes
    after a time waits in KivDelayedCalls) is due within that time: the rest of it would only be
    waited out. Returns false when `timeoutMs` passed first. Message thread. */
inline bool drainProgramSteps (int delayMs, int timeoutMs)
{
    // A step handed over with a delay is posted first and waits only once that post has run.
    if (! drainMessageThread (timeoutMs))
        return false;
    const auto end = juce::Time::getMillisecondCounterHiRes() + juce::jmax (1, delayMs);
    if (! pumpUntil ([end] {
            const auto due = juce::KivDelayedCalls::firstDueMs();
            return due < 0.0 || due > end;
        }, delayMs + timeoutMs))
        return false;
    return drainMessageThread (timeoutMs);
}

/** Pumps the message loop until the link is quiet: what was posted to the message thread has
    run (a button's triggerClick is such a post) with the one-millisecond deferred steps it
    started (drainDeferred), the send queue is empty, every answer of the device has been
    delivered, and what those answers handed to the message thread has run too. Waits on these
    conditions, not on time, so a loaded machine only makes it slower. `deferMs`: the longest
    delay of a step the program takes after an answer (a device time, scaled as the program
    scales it), whose own requests count too; waited for only while such a step waits.
    Returns false when `timeoutMs` passed first. Call on the message thread. */
inline bool settleLink (juce::KIV_MIDI_IO& io, int timeoutMs = 10000, int deferMs = 1)
{
    auto backend = std::dynamic_pointer_cast<juce::VirtualMidiPortBackend> (juce::MidiPortBackend::getDefault());
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + giveUpMs (timeoutMs);
    // What is left of it, as the waits inside take it (each gives up that much later again).
    const auto left = [deadline] { return juce::jmax (1, (int) (deadline - juce::Time::getMillisecondCounterHiRes()) / giveUpMs (1)); };
    // Two quiet passes in a row: an answer can hand work to the message thread that queues
    // the next request.
    for (int quiet = 0; quiet < 2;)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        drainDeferred (1, left());
        pumpUntil ([&io] { return io.getNumPendingMessages() == 0; }, left());
        if (backend != nullptr)
            backend->waitUntilInputIdle (left());
        // Each pass runs the steps due within twice the delay: a step may follow another
        // (an answer's settle step, then what it queues), and a pass that waited out the
        // whole delay covered that much by the next one.
        drainProgramSteps (2 * deviceMs (deferMs), left());
        const bool idle = backend == nullptr || backend->waitUntilInputIdle (0);
        quiet = idle && io.getNumPendingMessages() == 0 ? quiet + 1 : 0;
    }
    return true;
}
/** Ends a test's link to a simulated device on the shared port object: the dispatcher's
    listeners and the queue go, `unplug` takes the device away, what it had in flight is
    delivered and what the program handed to the message thread runs; then the queue is emptied
    once more. The steps that last drain runs (a notice's follow-up reads) queue requests after
    the first emptying: left there, they would go on being sent to a device that is gone, run out
    of sends inside a later test of the process (which then hears that the device does not
    answer) and call into protocol objects that have gone. Message thread. */
inline void endDeviceLink (juce::KIV_MIDI_IO& io, const std::function<void()>& unplug)
{
    KivMidi::GetInstancePtr()->removeAllListeners();
    io.removeAllMsgInList();
    unplug();
    auto backend = std::dynamic_pointer_cast<juce::VirtualMidiPortBackend> (juce::MidiPortBackend::getDefault());
    if (backend != nullptr)
        backend->waitUntilInputIdle (10000);
    EXPECT_TRUE (drainMessageThread());
    io.removeAllMsgInList();
}
} // namespace lumen::test
