/*
 * Hands a transfer's steps to the message thread and lets go of the transfer when it ends. A step
 * passes from TransferRun, which adds a reference to the run, to TransferRuns, which ties it to
 * its own lifetime, and then to buspost. The list of runs is shared between threads under one
 * lock, while each run's atomic flag decides which end counts.
 */
#include "protocol/TransferRun.h"

#include "protocol/BusPost.h"
#include "protocol/RequestHold.h"
#include "link/DeviceTime.h"
#include "link/KivMidi.h"

#include <algorithm>

bool TransferRun::end()
{
    if (ended.exchange (true))
        return false;
    // Drops the list's reference, which may be the last: a caller that goes on using the run needs
    // its own.
    runs.remove (this);
    return true;
}

void TransferRun::later (std::function<void()> fn)
{
    runs.later ([self = shared_from_this(), fn = std::move (fn)] { fn(); });
}

void TransferRun::afterDelay (int ms, std::function<void()> fn)
{
    runs.afterDelay (ms, [self = shared_from_this(), fn = std::move (fn)] { fn(); });
}

void TransferRun::watchQueue (int ms, std::function<std::shared_ptr<juce::KIV_MIDI_IO::Transfer>()> current, std::function<void()> gone)
{
    // The bare `this` stays valid because afterDelay keeps the run for the step.
    afterDelay (ms, [this, ms, current = std::move (current), gone = std::move (gone)]() mutable {
        if (hasEnded())
            return;
        auto* midi = KivMidi::getInstanceWithoutCreating();
        if (midi != nullptr && midi->getMidiIO() != nullptr && midi->getMidiIO()->isQueued (current()))
            watchQueue (ms, std::move (current), std::move (gone));
        else
            gone();
    });
}

void TransferRuns::remove (const TransferRun* run)
{
    std::shared_ptr<TransferRun> released;   // let go outside the lock
    const juce::ScopedLock sl (lock);
    const auto it = std::find_if (running.begin(), running.end(), [run] (const auto& r) { return r.get() == run; });
    if (it != running.end())
    {
        released = std::move (*it);
        running.erase (it);
    }
}

void TransferRuns::portsClosed()
{
    std::vector<std::shared_ptr<TransferRun>> open;
    {
        const juce::ScopedLock sl (lock);
        // Copied because a run that ends in portsClosed() erases itself from `running` during the
        // loop.
        open = running;
    }
    for (auto& run : open)
        if (! run->hasEnded())
            run->portsClosed();
}

void TransferRuns::later (std::function<void()> fn)
{
    // A step handed over from an answer or a failure keeps the holds of the request that led to
    // it, and so does every request it queues.
    if (auto hold = RequestHold::current())
        fn = [hold = std::move (hold), fn = std::move (fn)] {
            const RequestHold keep (hold);
            fn();
        };
    buspost::later (whileAlive (std::move (fn)));
}

void TransferRuns::afterDelay (int ms, std::function<void()> fn)
{
    // Unlike later(), this does not carry the calling thread's holds into the step.
    buspost::afterDelay (juce::KivDeviceTime::scaled (ms), whileAlive (std::move (fn)));
}

std::function<void()> TransferRuns::whileAlive (std::function<void()> fn) const
{
    return buspost::whileAlive (lifetime, std::move (fn));
}
