/*
 * Adapts a facet's write to the shared confirmation step, wrapping its functions so that the
 * operation's ticket is held, given its cut report and finished along with that step.
 */
#include "device/ConfirmedWrite.h"

#include "protocol/WriteConfirmation.h"

namespace device
{
void confirmWrite (TransferRuns& runs, Operations& ops, Operations::Ticket ticket, std::function<RegionReads()> readsOf,
                   ConfirmedWrite write)
{
    const auto reads = readsOf();
    WriteConfirmation::Steps s;
    s.send = std::move (write.send);
    // Each call judges the list anew and replaces the cut report, with reads made afresh by
    // readsOf.
    s.list = [ticket, readsOf, list = std::move (write.list)]() mutable {
        auto writes = list();
        ticket.whenCut (writesReport (writes, readsOf()));
        return writes;
    };
    s.reads.queue = reads.queue;
    s.reads.now = reads.now;
    s.rereadSource = std::move (write.rereadSource);
    s.mayWriteAgain = std::move (write.mayWriteAgain);
    s.follow = std::move (write.follow);
    // The ticket stays open only until fn returns.
    s.open = [ticket] (const std::function<void()>& fn) {
        const Operations::Ticket::Open open (ticket);
        fn();
    };
    s.cut = [&ops] { return ops.cutByLostConnection(); };
    s.ended = [ticket, done = std::move (write.done)] (std::optional<writecheck::Ending> e) mutable {
        // Without an ending nothing is told, yet the ticket is still finished.
        if (e == writecheck::Ending::done && done)
            done();
        if (e)
            ticket.told();
        ticket.finish();
    };
    WriteConfirmation::start (runs, std::move (s));
}
} // namespace device
