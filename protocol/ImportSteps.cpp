/*
 * Remembers what the acknowledgement of a preset write leads to: the end of a single import or the
 * next step of a bulk one. beginSingle or beginStep arms it, and continueAfterAcknowledgement
 * consumes it. The lock covers only the flag and the stored step; callbacks run after its release.
 */
#include "protocol/ImportSteps.h"

#include "protocol/ProtocolHost.h"

#include <utility>

void ImportSteps::beginSingle()
{
    const juce::ScopedLock sl (lock);
    single = true;
}

void ImportSteps::beginStep (std::function<void()> next)
{
    const juce::ScopedLock sl (lock);
    single = false;
    pending = std::move (next);
}

void ImportSteps::clear()
{
    std::function<void()> dropped;   // let go outside the lock
    const juce::ScopedLock sl (lock);
    single = false;
    dropped = std::exchange (pending, nullptr);
}

bool ImportSteps::isSingle() const
{
    const juce::ScopedLock sl (lock);
    return single;
}

bool ImportSteps::hasNext() const
{
    const juce::ScopedLock sl (lock);
    return pending != nullptr;
}

void ImportSteps::continueAfterAcknowledgement (std::function<void()> singleEnded, std::function<void (std::function<void()>)> runNext)
{
    std::function<void()> next;
    bool wasSingle;
    {
        const juce::ScopedLock sl (lock);
        // A single import ends with its acknowledgement: a later write must not show its hint.
        wasSingle = std::exchange (single, false);
        // Emptying pending before the step runs lets that step call beginStep again without its
        // successor being lost.
        if (! wasSingle)
            std::swap (next, pending);
    }
    if (wasSingle)
    {
        if (singleEnded)
            singleEnded();
        ProtocolHost::get().showLoadPresetHint();
        return;
    }
    if (next)
    {
        if (runNext)
            runNext (std::move (next));
        else
            next();
    }
    ProtocolHost::get().addPresetProgress();
}

void ImportSteps::recordFailed (bool bulk, bool refused)
{
    {
        const juce::ScopedLock sl (lock);
        // Only the single flag drops here; a pending bulk step stays until it is cleared, replaced
        // or run.
        single = false;
    }
    if (! bulk && refused)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferRefused);
}
