#include "protocol/WriteConfirmation.h"

#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"

#include <algorithm>

std::shared_ptr<WriteConfirmation> WriteConfirmation::start (TransferRuns& runs, Steps steps)
{
    auto run = runs.start (std::make_shared<WriteConfirmation> (runs, std::move (steps)));
    run->sendOnce();
    return run;
}

namespace
{
/** Where the device copies region `w`'s content from (Written::copiedFrom): the same area of
    that slot. */
writecheck::Written sourceOf (const writecheck::Written& w)
{
    auto from = w;
    from.slot = w.copiedFrom;
    from.copiedFrom = -1;
    return from;
}
} // namespace

WriteConfirmation::List WriteConfirmation::regionsToRead (const List& list)
{
    List read;
    const auto add = [&read] (const writecheck::Written& w) {
        if (std::none_of (read.begin(), read.end(), [&w] (const writecheck::Written& r) { return r.area == w.area && r.slot == w.slot; }))
            read.push_back (w);
    };
    for (const auto& w : list)
    {
        add (w);
        // A region the device fills from another slot is judged against what that slot holds.
        if (w.copiedFrom >= 0)
            add (sourceOf (w));
    }
    return read;
}

WriteConfirmation::Ending WriteConfirmation::endingOf (const writecheck::Finding& finding, bool wasAnswered, bool wasRefused)
{
    using H = writecheck::Finding::Holds;
    switch (finding.holds)
    {
        // Read back as sent: the device holds it. Without its answer, or against an answer
        // that refused it, it is still not confirmed: the device may have taken it from an
        // earlier sending, or be taking it still; the caller takes what it holds all the same
        // (Steps::held).
        case H::done: return wasAnswered && ! wasRefused ? Ending::done : Ending::notKnown;
        // Read back as before: the device lacks the write. Where it never answered, the write
        // may still be on its way to the device: that is not known.
        case H::untouched: return wasAnswered ? Ending::notDone : Ending::notKnown;
        // Read back with part of it: the device holds something of the change, so "does not
        // hold your change" would not be true of it, answered or not.
        case H::part:
        case H::unknown:
        case H::shown: return Ending::notKnown;
    }
    return Ending::notKnown;
}

void WriteConfirmation::afterQueued (const std::function<void()>& queue, std::function<void()> then)
{
    // The last request to let go of `gone` hands `then` to the message thread; a queue that
    // queues nothing lets go of it at the end of this call.
    struct WhenGone
    {
        std::function<void()> then;
        ~WhenGone() { then(); }
    };
    auto gone = std::make_shared<WhenGone>();
    gone->then = [self = std::static_pointer_cast<WriteConfirmation> (shared_from_this()), then = std::move (then)] { self->later (then); };
    const RequestHold hold (gone);
    gone = nullptr;
    if (steps.open)
        steps.open (queue);
    else
        queue();
}

void WriteConfirmation::sendOnce()
{
    answered = std::make_shared<std::atomic<bool>> (false);
    afterQueued ([this] {
        steps.send ([flag = answered] { flag->store (true); });
    }, [this] { readBack(); });
}

void WriteConfirmation::readBack()
{
    if (steps.cut && steps.cut())
        return finish (std::nullopt);
    list = steps.list();
    afterQueued ([this] {
        if (steps.reads.queue)
            for (const auto& w : regionsToRead (list))
                steps.reads.queue (w);
    }, [this] { judge(); });
}

void WriteConfirmation::judge()
{
    if (steps.cut && steps.cut())
        return finish (std::nullopt);
    const auto read = [this] (const writecheck::Written& w) { return steps.reads.now ? steps.reads.now (w) : std::nullopt; };
    // A region the device fills from another slot holds the change where it reads as that slot
    // does now; where that slot cannot be read, neither can the region be judged.
    auto judged = list;
    std::vector<std::optional<std::vector<uint8_t>>> held;
    for (auto& w : judged)
    {
        if (w.copiedFrom >= 0)
        {
            const auto from = read (sourceOf (w));
            if (! from)
            {
                held.push_back (std::nullopt);
                continue;
            }
            w.bytes.sent = *from;
            w.bytes.partSize = from->size();
        }
        held.push_back (read (w));
    }
    std::vector<const std::vector<uint8_t>*> each;
    for (const auto& h : held)
        each.push_back (h ? &*h : nullptr);
    const auto finding = writecheck::judgeList (judged, each);
    if (finding.holds == writecheck::Finding::Holds::done)
    {
        if (steps.held)
            steps.held();
        return finish (endingOf (finding, answered->load(), steps.refused && steps.refused()));
    }

    // The list may have leaned on a cache the device no longer stands behind (an IR trusted by
    // its name since the connect): that source is read again and the same reads judged against
    // what it holds, before anything goes again or is told.
    if (steps.rereadSource && ! sourceRead)
    {
        sourceRead = true;
        afterQueued (steps.rereadSource, [this] {
            if (steps.cut && steps.cut())
                return finish (std::nullopt);
            list = steps.list();
            judge();
        });
        return;
    }

    const auto ending = endingOf (finding, answered->load(), steps.refused && steps.refused());
    if (finding.holds == writecheck::Finding::Holds::unknown || finding.holds == writecheck::Finding::Holds::shown)
        return finish (ending);
    switch (settle.afterRead (false))
    {
        case writecheck::Settle::Step::writeAgain:
            if (steps.mayWriteAgain && steps.mayWriteAgain())
                return sendOnce();
            break;
        case writecheck::Settle::Step::lost:
        case writecheck::Settle::Step::held: break;
    }
    finish (ending);
}

void WriteConfirmation::finish (std::optional<Ending> ending)
{
    if (! ending)
    {
        if (end() && steps.ended)
            steps.ended (std::nullopt);
        return;
    }
    const auto e = *ending;
    afterQueued ([this, e] {
        if (steps.follow)
            steps.follow (e);
    }, [this, e] {
        if (steps.cut && steps.cut())
            return finish (std::nullopt);
        if (! end())
            return;
        if (e == Ending::notDone)
            ProtocolHost::get().showFailure (ProtocolHost::Failure::operationNotDone);
        else if (e == Ending::notKnown)
            ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
        if (steps.ended)
            steps.ended (e);
    });
}
