// The one rule by which a write confirmed by reading it back ends, whatever kind it is (a save, an
// Apply, a paste, the settings block): what the reads found, whether the device answered the
// write, and whether that answer refused it. "Not done" says the device does not hold the change,
// so it stands only where every region reads as before; "done" only where the device holds it
// and said so.

#include "protocol/WriteConfirmation.h"

#include <gtest/gtest.h>

namespace
{
using Holds = writecheck::Finding::Holds;
using Ending = writecheck::Ending;

struct Case
{
    Holds holds;
    bool answered, refused;
    Ending ending;
    const char* why;
};

const Case cases[] = {
    { Holds::done, true, false, Ending::done, "held and accepted" },
    { Holds::done, false, false, Ending::notKnown, "held, but never answered: not confirmed" },
    { Holds::done, true, true, Ending::notKnown, "held against a refusal: not confirmed" },
    { Holds::untouched, true, false, Ending::notDone, "answered, and every region as before" },
    { Holds::untouched, true, true, Ending::notDone, "refused, and every region as before" },
    { Holds::untouched, false, false, Ending::notKnown, "unanswered: the write may still land" },
    { Holds::part, true, false, Ending::notKnown, "part held: the device holds something of the change" },
    { Holds::part, true, true, Ending::notKnown, "part held after a refusal (a save as's copy landed)" },
    { Holds::part, false, false, Ending::notKnown, "part held, unanswered" },
    { Holds::unknown, true, false, Ending::notKnown, "the reads cannot tell" },
    { Holds::shown, true, false, Ending::notKnown, "the device wrote content of its own" },
};

TEST (WriteEnding, EveryKindEndsTheSameFindingAndAnswerTheSameWay)
{
    for (const auto& c : cases)
    {
        writecheck::Finding finding;
        finding.holds = c.holds;
        EXPECT_EQ (WriteConfirmation::endingOf (finding, c.answered, c.refused), c.ending) << c.why;
    }
}
} // namespace
