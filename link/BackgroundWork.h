#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace juce
{
/** Work that must not hold the message thread: reading and checking a file the user chose
    (a picture, a model file). The pieces of work run one at a time, in the order given, on a
    worker thread of their own; each hands its result to the message thread itself
    (MessageManager::callAsync with a Component::SafePointer).

    The worker goes with the framework's shutdown: work still waiting is dropped, and the
    piece that runs is asked to stop (its `shouldStop` turns true) and waited for. */
struct KivBackgroundWork
{
    /** Asked now and then by a long piece of work: true when it should give up. */
    using ShouldStop = std::function<bool()>;
    using Work = std::function<void (const ShouldStop& shouldStop)>;

    /** Queues `work` for the worker. Any thread. */
    static void start (Work work);
};
} // namespace juce
