#pragma once

#include "protocol/TransferRun.h"
#include "protocol/codec/WriteCheck.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The confirmation of a write whose answer names nothing of what it wrote (an Apply, a paste,
    a delete, the settings block, the controller table, Borel's USB settings, a preset save): an earlier
    write's answer, repeated or late, reads the same as its own, so the answer alone confirms
    nothing. One run of it, as a transfer:

    - the write goes out once;
    - every region its write list names is read back, each once (regions of one area and slot
      share one read), and the list is judged (writecheck::judgeList); a region the device fills
      by copying another slot (Borel's save as carries the current slot's IR) is judged against
      what that slot reads as, read in the same pass;
    - where the judgement leaned on a cache that the reads contradict (a paste's source IR,
      trusted by its name, whose samples the target does not read as), that source is read
      again (its cache takes the device's), the list made again from it, and judged once more
      before any doubt is told;
    - a write that did not land goes again only under writecheck::Settle, and only where the
      caller allows it (the device still stands on the slot the user acted on, with no choice
      of its own since);
    - nothing is committed on the way: the caller's mirror, origin and caches move only from
      what the reads bring, from a list judged held (Steps::held) and from the ending;
    - it ends in one writecheck::Ending, told in words that stay true: done (the caller tells
      its own success), not done (ProtocolHost::Failure::operationNotDone) or not known
      (ProtocolHost::Failure::operationUncertain). A lost connection ends it silently: the
      operation's cut report tells what the reconnect finds.

    Threads: every step on the message thread; the write's answer may come on the MIDI input
    thread (Steps::send's `answered`). */
class WriteConfirmation final : public TransferRun
{
public:
    using Ending = writecheck::Ending;
    using List = std::vector<writecheck::Written>;

    /** How the caller reads a region back and what it reads as. */
    struct Reads
    {
        /** Queues the requests that read `w` back (message thread). Called once per area and
            slot of a list; null where nothing is to be queued. */
        std::function<void (const writecheck::Written& w)> queue;
        /** What `w` holds now, as the reads brought it; nothing when it was not read back. */
        std::function<std::optional<std::vector<uint8_t>> (const writecheck::Written& w)> now;
    };

    /** What the caller supplies; every function runs on the message thread unless said. */
    struct Steps
    {
        /** Queues the write, once; `answered` runs (any thread) when the device answers it. */
        std::function<void (std::function<void()> answered)> send;
        /** Whether the device's answer refused the write (a status that says no); null: its
            answer has no refusal. A refused write the reads find held is not confirmed. */
        std::function<bool()> refused;
        /** The write list as it is judged now (made again after a source was read again). */
        std::function<List()> list;
        Reads reads;
        /** Queues the read of the cache the list leans on (a paste's source, an Apply's library
            slot); null where it leans on none. */
        std::function<void()> rereadSource;
        /** Whether the write may go once more; null: never. */
        std::function<bool()> mayWriteAgain;
        /** Runs `fn` with the operation's holds open, so that what it queues keeps the
            operation running and passes its gate. */
        std::function<void (const std::function<void()>& fn)> open;
        /** Whether a lost connection cut the operation (its reconnect tells). */
        std::function<bool()> cut;
        /** Runs once the reads find every region held, whatever became of the write's answer,
            before `follow`: what the caller takes from a write the device holds (a save's
            mirror and edit origin); null: nothing. */
        std::function<void()> held;
        /** Queues what follows the device once the ending is known, before it is told (an
            Apply not held reads the preset the device plays); null: nothing. */
        std::function<void (Ending)> follow;
        /** The ending, once told (nothing: cut by a lost connection). */
        std::function<void (std::optional<Ending>)> ended;
    };

    /** Starts a confirmation on `runs` (which outlives it or ends it). Message thread. */
    static std::shared_ptr<WriteConfirmation> start (TransferRuns& runs, Steps steps);

    WriteConfirmation (TransferRuns& owner, Steps s) : TransferRun (owner), steps (std::move (s)) {}

    /** The regions of `list` read by one read each: the first of every area and slot, and
        for a region the device fills from another slot (Written::copiedFrom), that slot's. */
    static List regionsToRead (const List& list);
    /** How a judged list ends where no further step is due (a source to read again, a write
        again): `answered`, whether the device answered the write; `refused`, whether that
        answer refused it. The one rule for every kind: done where every region holds and the
        device accepted the write; not done only where every region reads as before and the
        device answered; not known otherwise (part held, no answer, a refusal the device's state
        belies, nothing to tell by). */
    static Ending endingOf (const writecheck::Finding& finding, bool answered, bool refused = false);

private:
    void sendOnce();
    void readBack();
    void judge();
    void finish (std::optional<Ending> ending);
    /** Runs `queue` with the operation's holds and `then` on the message thread once every
        request it queued, and every one their answers queued, has left the link's queue. */
    void afterQueued (const std::function<void()>& queue, std::function<void()> then);

    Steps steps;
    List list;
    writecheck::Settle settle;
    std::shared_ptr<std::atomic<bool>> answered;
    bool sourceRead = false;
};
