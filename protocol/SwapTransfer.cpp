#include "protocol/SwapTransfer.h"

#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"

#include <utility>
#include <vector>

using swapending::Exchange;

namespace
{
/** Runs a step of the ending; a running swap opens its read transfer around it. */
using Wrap = std::function<void (const std::function<void()>&)>;

void finishEnding (SwapTransfer::Framing& framing, const swapending::Start& start, const swapending::Found& found, bool tell,
                   const std::function<void()>& ended)
{
    const auto ending = swapending::decide (start, found);
    if (ending.carry)
        framing.carryEdit (ending.movedFrom == start.source ? start.sourceHeld : start.targetHeld, ending, start.scene);
    else if (ending.select)
        framing.selectSlot (ending.current);
    framing.anchorOrigin (ending.origin);
    framing.showDevice();
    if (tell || ending.tell)
        framing.swapRuns().later ([] { ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain); });
    if (ended)
        ended();
}

void endWith (SwapTransfer::Framing& framing, const swapending::Start& start, Exchange exchange, bool tell, const Wrap& wrap,
              std::function<void()> ended)
{
    // Where the device stands now (the framing's read moves the mirror's current slot there; the
    // edit buffer keeps what the program edits until it is read back). Where its user chose a
    // preset meanwhile, what it plays too, and what the slots it may have come from store.
    wrap ([&framing, start, exchange, tell, wrap, ended] {
        framing.readStanding ([&framing, start, exchange, tell, wrap, ended] (int standing) {
            swapending::Found found;
            found.exchange = exchange;
            found.standing = standing;
            found.choices = framing.choicesNow();
            if (found.choices == start.choices)
                return finishEnding (framing, start, found, tell, ended);
            wrap ([&framing, start, found, tell, ended] {
                framing.readPlaying (found.standing, [&framing, start, found, tell, ended] (SwapTransfer::Bytes playing, int standingNow) mutable {
                    found.playing = std::move (playing);
                    found.standing = standingNow;
                    for (int slot : { found.standing, start.source, start.target })
                        if (auto stored = framing.storedAt (slot); ! stored.empty())
                            found.storedNow.emplace_back (slot, std::move (stored));
                    finishEnding (framing, start, found, tell, ended);
                });
            });
        });
    });
}
} // namespace

void SwapTransfer::connectionBegins (Framing& framing)
{
    const std::lock_guard<std::mutex> sl (framing.lastSwapLock);
    if (framing.lastSwap && ! framing.lastSwap->restoreEdit)
        framing.lastSwap->restoreEdit = framing.keepEdit();
}

void SwapTransfer::endAfterReconnect (Framing& framing, int source, int target, Exchange exchange)
{
    std::optional<Framing::LastSwap> cut;
    {
        const std::lock_guard<std::mutex> sl (framing.lastSwapLock);
        if (! framing.lastSwap || framing.lastSwap->start.source != source || framing.lastSwap->start.target != target)
            return;
        cut = std::exchange (framing.lastSwap, std::nullopt);
    }
    // An answer that never came is not waited for any more.
    if (auto run = awaiting (framing.swapRuns(), source, target))
        run->abandon();
    const auto& start = cut->start;
    // The connect read where the device stands, what it plays and what every slot stores.
    const int standing = framing.standingHeld();
    std::vector<std::pair<int, Bytes>> storedNow;
    for (int slot : { standing, start.source, start.target })
        storedNow.emplace_back (slot, framing.storedAt (slot));
    const auto found = swapending::foundAfterReconnect (start, exchange, standing, framing.editBufferHeld(), storedNow);
    // The moved preset made current carries the edit the program held when the connection went
    // (the device may since play another preset, or the moved one reloaded without the edit).
    if (swapending::decide (start, found).carry && cut->restoreEdit)
        cut->restoreEdit();
    finishEnding (framing, start, found, false, {});
}

void SwapTransfer::abandon()
{
    answerTaken = true;
    end();
}

SwapTransfer::SwapTransfer (Framing& f, swapending::Start start)
    : TransferRun (f.swapRuns()), framing (f), begun (std::move (start))
{
}

std::shared_ptr<SwapTransfer> SwapTransfer::start (Framing& framing, swapending::Start start)
{
    {
        const std::lock_guard<std::mutex> sl (framing.lastSwapLock);
        framing.lastSwap = Framing::LastSwap { start, {} };
    }
    auto run = framing.swapRuns().start (std::make_shared<SwapTransfer> (framing, std::move (start)));
    run->send();
    return run;
}

std::shared_ptr<SwapTransfer> SwapTransfer::awaiting (TransferRuns& runs, int source, int target)
{
    // The newest first: a swap whose message the link let go without a word is never answered.
    const auto all = runs.findAll<SwapTransfer>();
    for (auto run = all.rbegin(); run != all.rend(); ++run)
        if ((*run)->begun.source == source && (*run)->begun.target == target && ! (*run)->answerTaken.load())
            return *run;
    return nullptr;
}

void SwapTransfer::send()
{
    // The reads that settle the swap are one transfer: one left unanswered leaves the exchange
    // unknown.
    reads = std::make_shared<juce::KIV_MIDI_IO::Transfer>();
    const std::weak_ptr<TransferRun> weak (shared_from_this());
    reads->failed = [this, weak] (juce::KIV_MIDI_IO::Transfer::Failure) {
        if (auto held = weak.lock())
            readsFailed();
    };
    const int a = begun.source, b = begun.target;
    framing.sendSwap (a, b, [this, self = shared_from_this()] { answered (Road::unanswered); });
}

void SwapTransfer::answered (Road road)
{
    if (answerTaken.exchange (true) || hasEnded())
        return;
    const int a = begun.source, b = begun.target;
    if (a == b || a < 0 || b < 0 || begun.sourceHeld.empty() || begun.targetHeld.empty())
    {
        // Not a swap of two stored presets: the program shows what the device plays.
        if (end())
            withReads ([this] { framing.showDevice(); }, false);
        return;
    }
    // The mirror and the cache take the exchange as the answer gives it (the edit buffer's
    // origin goes with its preset); read back in doubt, they keep it only where the device
    // holds it. The ending says which slot is current.
    framing.exchangeInMirror (a, b);
    if (road == Road::answered)
    {
        endWith (framing, begun, Exchange::done, false, [this] (const std::function<void()>& step) { withReads (step); },
                 [this, self = shared_from_this()] { end(); });
        return;
    }
    verify (road == Road::unanswered);
}

void SwapTransfer::verify (bool unanswered)
{
    const int a = begun.source, b = begun.target;
    if (unanswered)
        framing.forgetSlotIRs (a, b);
    auto self = std::static_pointer_cast<SwapTransfer> (shared_from_this());
    withReads ([this, self, a, b, unanswered] {
        framing.readPresets (a, b, [this, self, a, b, unanswered] {
            // What each slot holds now against what it held; equal presets read the same
            // exchanged or not, and only their IRs tell.
            const auto known = framing.swapKnown (a, b);
            swapending::ReadBack now;
            now.sourceNow = known.sourceHeld;
            now.targetNow = known.targetHeld;
            if (! swapending::readsIRs (begun, unanswered))
            {
                const auto exchange = swapending::judge (begun, now);
                return judged (exchange, unanswered || exchange != Exchange::done);
            }
            // The IRs may be read on another thread than the answer's: the holds go with them.
            withReads ([this, self, a, b, now, unanswered, held = RequestHold::current()] {
                framing.readIRs (a, b, [this, self, now, unanswered, held] (std::optional<std::pair<Bytes, Bytes>> irs) mutable {
                    const RequestHold keep (held);
                    if (irs)
                    {
                        now.sourceIR = std::move (irs->first);
                        now.targetIR = std::move (irs->second);
                    }
                    const auto exchange = swapending::judge (begun, now);
                    judged (exchange, unanswered || exchange != Exchange::done);
                });
            });
        });
    });
}

void SwapTransfer::judged (Exchange exchange, bool tell)
{
    if (hasEnded())
        return;
    // Not exchanged, or changed otherwise: what the framing keeps of the two slots beside their
    // presets (the IR caches moved with the mirror) is read again.
    if (exchange != Exchange::done)
        withReads ([this] { framing.rereadSlots (begun.source, begun.target); }, false);
    endWith (framing, begun, exchange, tell, [this] (const std::function<void()>& step) { withReads (step); },
             [this, self = shared_from_this()] { end(); });
}

void SwapTransfer::readsFailed()
{
    if (! end())
        return;
    // Nothing is known of the two slots, and the device does not answer (the link tells the
    // user so): no Save in place may aim at either of them.
    framing.anchorOrigin (-1);
}

void SwapTransfer::withReads (const std::function<void()>& step, bool joinReads)
{
    const juce::KIV_MIDI_IO::ScopedTransfer join (joinReads ? reads : nullptr);
    step();
}
