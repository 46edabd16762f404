#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What a preset import keeps between the device's acknowledgements of its preset writes, the
    same on both framings: whether the record out is a single file's, and a bulk import's next
    step. Any thread (its own lock) unless said otherwise. */
class ImportSteps
{
public:
    /** How long after the device acknowledged an import's preset write the import goes on, ms
        of device time: the device settles on the written slot meanwhile. */
    static constexpr int settleMs = 300;

    /** A single file's record goes out: its acknowledgement ends the import with its hint. */
    void beginSingle();
    /** A bulk import's record goes out: `next` runs after its acknowledgement. */
    void beginStep (std::function<void()> next);
    /** Forgets the single import and the next step (an import ended). */
    void clear();

    /** True from beginSingle until the acknowledgement's continuation or a failure. */
    bool isSingle() const;
    /** True while a bulk import's next step waits for an acknowledgement. */
    bool hasNext() const;

    /** The continuation of an acknowledged import write, settleMs after the acknowledgement
        (message thread). A single import ends: `singleEnded` (when given) and the load hint. A
        bulk import's next step goes out, through `runNext` when given, and its progress moves
        on. A write no import sent (the flag and the step are clear) only counts the progress. */
    void continueAfterAcknowledgement (std::function<void()> singleEnded = {},
                                       std::function<void (std::function<void()>)> runNext = {});

    /** A record's transfer failed (message thread): a single import ends, and when the device
        refused the record the user is told ("Transfer Refused"; an unanswered record already
        has the link's hint). A bulk import's end is its caller's. */
    void recordFailed (bool bulk, bool refused);

private:
    mutable juce::CriticalSection lock;
    bool single = false;
    std::function<void()> pending;
};
