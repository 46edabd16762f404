#pragma once

#include "device/Operations.h"
#include "device/WriteRegions.h"

#include <functional>

class TransferRuns;

namespace device
{
/** A write whose answer names nothing of what it wrote (an earlier answer, repeated or late,
    reads the same), as a facet hands it to the confirmation step (WriteConfirmation::Steps):
    what sends it, its write list, what it leans on, and the news of its success. Every
    function runs on the message thread unless said. */
struct ConfirmedWrite
{
    /** Queues the write, once; `answered` runs (any thread) when the device answers it. */
    std::function<void (std::function<void()> answered)> send;
    /** The kind's write list, as it is judged now. */
    std::function<Operations::Writes()> list;
    /** Queues the read of the cache the list leans on; null where it leans on none. */
    std::function<void()> rereadSource;
    /** Whether the write may go once more; null: never. */
    std::function<bool()> mayWriteAgain;
    /** Queues what follows the device once the ending is known; null: nothing. */
    std::function<void (writecheck::Ending)> follow;
    /** Tells the write done (the step tells the other endings); null: nothing is told. */
    std::function<void()> done;
};

/** Runs `write` through the confirmation step on `runs` under `ticket`, which it holds until
    the ending is told. `readsOf` makes the reads of the device's regions: the step reads the
    list back with them, and every list it judges replaces the operation's cut report, read
    back the same way. Message thread. */
void confirmWrite (TransferRuns& runs, Operations& ops, Operations::Ticket ticket, std::function<RegionReads()> readsOf,
                   ConfirmedWrite write);
} // namespace device
