#include "protocol/SwapEnding.h"

namespace swapending
{
Exchange exchangeOf (const Start& start, const Bytes& sourceNow, const Bytes& targetNow)
{
    if (sourceNow.empty() || targetNow.empty())
        return Exchange::unknown;
    if (sourceNow == start.targetHeld && targetNow == start.sourceHeld)
        return Exchange::done;
    if (sourceNow == start.sourceHeld && targetNow == start.targetHeld)
        return Exchange::notDone;
    return Exchange::unknown;
}

Ending decide (const Start& start, const Found& found)
{
    Ending ending;
    const bool chose = found.choices != start.choices;
    if (found.exchange == Exchange::done && start.source != start.target && start.names (start.current) && ! chose)
    {
        ending.current = start.movedTo (start.current);
        ending.movedFrom = start.current;
        ending.select = found.standing != ending.current;
        ending.carry = true;
        return ending;
    }
    ending.current = found.standing;
    ending.follow = true;
    return ending;
}
} // namespace swapending
