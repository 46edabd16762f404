#pragma once

#include "link/KIV_MIDI_IO.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TransferRuns;

/** One transfer of a protocol object (a preset save, an import, an IR upload, ...) while it
    runs: what every transfer repeats lives here, each transfer's own steps in its subclass.

    - Its lifetime: the protocol object's TransferRuns holds the run from start() until the
      run ends; what the run hands to the message thread holds it too.
    - Delayed steps: later() and afterDelay() run on the message thread and do nothing once the
      protocol object is gone (which can happen before a delay or the link's queue ends).
    - The ports closing: the link empties its queue without a word to the requests, so each run
      under way hears portsClosed() from its protocol object (message thread).
    - A result delivered once: end() is true for its first caller only, from any thread; that
      caller delivers the result, every later end (a late answer, a time limit, the ports
      closing after the last answer) changes nothing.
*/
class TransferRun : public std::enable_shared_from_this<TransferRun>
{
public:
    virtual ~TransferRun() = default;

    /** True once end() has been called. Any thread. */
    bool hasEnded() const noexcept { return ended.load(); }

    /** A port of the device closed under the run: the requests the link held are gone unsent
        and unanswered. Message thread; nothing by default. */
    virtual void portsClosed() {}

protected:
    explicit TransferRun (TransferRuns& owner) : runs (owner) {}

    /** Ends the run: true for the first call only, which takes the run off the runs under
        way; its caller delivers the result. Any thread. */
    bool end();

    /** Runs `fn` on the message thread after everything handed over before it, unless the
        protocol object is gone by then; the run is kept until then, and the holds open on the
        calling thread too (TransferRuns::later). Any thread. */
    void later (std::function<void()> fn);
    /** Runs `fn` on the message thread after `ms` of device time (at KivDeviceTime's scale),
        unless the protocol object is gone by then; the run is kept until then. Any thread. */
    void afterDelay (int ms, std::function<void()> fn);
    /** The backstop of a run whose requests may vanish without a word (a closing port empties
        the link's queue and calls nothing): every `ms` of device time until the run ends, looks
        whether the link still holds a request of the transfer `current()` gives; once it holds
        none, `gone` runs. Both on the message thread; nothing once the protocol object is gone.
        Any thread. */
    void watchQueue (int ms, std::function<std::shared_ptr<juce::KIV_MIDI_IO::Transfer>()> current, std::function<void()> gone);

    TransferRuns& runs;

private:
    std::atomic<bool> ended { false };

    JUCE_DECLARE_NON_COPYABLE (TransferRun)
};

/** The transfers under way of one protocol object, and its hand-over to the message thread.
    Lives as long as the protocol object; what it hands over holds it weakly. Any thread unless
    said otherwise. */
class TransferRuns
{
public:
    TransferRuns() = default;
    ~TransferRuns() = default;

    /** Holds `run` until it ends and returns it. */
    template <class Run>
    std::shared_ptr<Run> start (std::shared_ptr<Run> run)
    {
        const juce::ScopedLock sl (lock);
        running.push_back (run);
        return run;
    }

    /** The first run under way of kind `Run`, or null. */
    template <class Run>
    std::shared_ptr<Run> find() const
    {
        const juce::ScopedLock sl (lock);
        for (const auto& r : running)
            if (auto run = std::dynamic_pointer_cast<Run> (r))
                return run;
        return nullptr;
    }

    /** Every run under way of kind `Run`. */
    template <class Run>
    std::vector<std::shared_ptr<Run>> findAll() const
    {
        std::vector<std::shared_ptr<Run>> found;
        const juce::ScopedLock sl (lock);
        for (const auto& r : running)
            if (auto run = std::dynamic_pointer_cast<Run> (r))
                found.push_back (std::move (run));
        return found;
    }

    /** A port closed: each run under way hears it, in the order they started (message thread). */
    void portsClosed();

    /** `fn` on the message thread after everything handed over before it (FIFO), unless the
        owner is gone by then; with the holds open on the calling thread (RequestHold) open
        again while it runs, so that what it queues keeps them. */
    void later (std::function<void()> fn);
    /** `fn` on the message thread after `ms` of device time (at KivDeviceTime's scale), unless
        the owner is gone by then. */
    void afterDelay (int ms, std::function<void()> fn);
    /** `fn` wrapped so that it does nothing once the owner is gone. */
    std::function<void()> whileAlive (std::function<void()> fn) const;

private:
    friend class TransferRun;
    void remove (const TransferRun* run);

    mutable juce::CriticalSection lock;
    std::vector<std::shared_ptr<TransferRun>> running;   // lock
    /** Expires with the owner; what later() and afterDelay() hand over holds it weakly. */
    std::shared_ptr<char> lifetime = std::make_shared<char> (0);

    JUCE_DECLARE_NON_COPYABLE (TransferRuns)
};
