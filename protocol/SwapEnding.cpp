#include "protocol/SwapEnding.h"

namespace swapending
{
Exchange exchangeOf (const Bytes& sourceWas, const Bytes& targetWas, const Bytes& sourceNow, const Bytes& targetNow)
{
    if (sourceNow.empty() || targetNow.empty() || sourceWas == targetWas)
        return Exchange::unknown;
    if (sourceNow == targetWas && targetNow == sourceWas)
        return Exchange::done;
    if (sourceNow == sourceWas && targetNow == targetWas)
        return Exchange::notDone;
    return Exchange::unknown;
}

Exchange exchangeOf (const Start& start, const Bytes& sourceNow, const Bytes& targetNow)
{
    return exchangeOf (start.sourceHeld, start.targetHeld, sourceNow, targetNow);
}

bool readsIRs (const Start& start, bool unanswered)
{
    return ! start.sourceIR.empty() && ! start.targetIR.empty() && (unanswered || start.sourceHeld == start.targetHeld);
}

Exchange judge (const Start& start, const ReadBack& now)
{
    const bool irsTell = ! start.sourceIR.empty() && start.sourceIR != start.targetIR && ! now.sourceIR.empty() && ! now.targetIR.empty();
    const auto irs = irsTell ? exchangeOf (start.sourceIR, start.targetIR, now.sourceIR, now.targetIR) : Exchange::unknown;
    if (start.sourceHeld == start.targetHeld)
    {
        // Equal presets: only their IRs tell, and only where both slots still hold the preset.
        const bool kept = ! start.sourceHeld.empty() && now.sourceNow == start.sourceHeld && now.targetNow == start.targetHeld;
        return kept ? irs : Exchange::unknown;
    }
    const auto presets = exchangeOf (start, now.sourceNow, now.targetNow);
    // A preset and its IR that moved apart: the device changed a slot on its own.
    return irsTell && irs != presets ? Exchange::unknown : presets;
}

Found foundAfterReconnect (const Start& start, Exchange exchange, int standing, const Bytes& playing,
                           const std::vector<std::pair<int, Bytes>>& storedNow)
{
    Found found;
    found.exchange = exchange;
    found.standing = standing;
    found.choices = start.choices;
    const bool stayed = standing == start.current || (exchange != Exchange::notDone && standing == start.movedTo (start.current));
    if (! stayed)
    {
        found.choices = start.choices + 1;
        found.playing = playing;
        found.storedNow = storedNow;
    }
    return found;
}

Ending decide (const Start& start, const Found& found)
{
    Ending ending;
    ending.current = found.standing;
    ending.follow = true;
    if (found.choices != start.choices)
    {
        // The device plays the preset its user chose, unedited: where it is stored now. The
        // slot the device stands on first (it was chosen after the swap, or went with it).
        ending.tell = start.edited;
        if (found.playing.empty())
            return ending;
        for (const auto& [slot, stored] : found.storedNow)
            if (slot == found.standing && stored == found.playing)
            {
                ending.origin = slot;
                return ending;
            }
        for (const auto& [slot, stored] : found.storedNow)
            if (slot >= 0 && stored == found.playing && start.names (slot))
            {
                ending.current = ending.origin = slot;
                ending.select = true;
                ending.follow = false;
                return ending;
            }
        return ending;
    }
    if (found.exchange == Exchange::done && start.source != start.target && start.names (start.current))
    {
        ending.current = start.movedTo (start.current);
        ending.movedFrom = start.current;
        ending.select = found.standing != ending.current;
        ending.carry = true;
        ending.follow = false;
        ending.origin = ending.current;
        return ending;
    }
    // A slot of the two that holds something else than either preset is no origin a Save may
    // write over.
    const bool slotUnsure = found.exchange == Exchange::unknown && start.names (found.standing);
    ending.origin = slotUnsure ? -1 : found.standing;
    return ending;
}
} // namespace swapending
