// The pure parts of the confirmation step every write whose answer names nothing runs through: the
// one rule by which it ends, whatever kind it is (a save, an Apply, a paste, the settings block),
// from what the reads found, whether the device answered the write and whether that answer refused
// it ("not done" says the device does not hold the change, so it stands only where every region
// reads as before; "done" only where the device holds it and said so); and which reads one
// read-back makes.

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

TEST (WriteConfirmation, EveryKindEndsTheSameFindingAndAnswerTheSameWay)
{
    for (const auto& c : cases)
    {
        writecheck::Finding finding;
        finding.holds = c.holds;
        EXPECT_EQ (WriteConfirmation::endingOf (finding, c.answered, c.refused), c.ending) << c.why;
    }
}

TEST (WriteConfirmation, OneReadPerAreaAndSlotWithTheSourceOfACopy)
{
    using Area = writecheck::Written::Area;
    const auto region = [] (Area area, int slot, size_t offset, int copiedFrom = -1) {
        writecheck::Written w;
        w.area = area;
        w.slot = slot;
        w.offset = offset;
        w.copiedFrom = copiedFrom;
        return w;
    };
    // A preset in three parts, the IR the device copies into it from slot 1, and a second copy
    // from the same source: the preset read once, the target's IR once, the source's IR once.
    const WriteConfirmation::List list { region (Area::preset, 6, 0), region (Area::preset, 6, 126), region (Area::preset, 6, 252),
                                         region (Area::presetIRSamples, 6, 0, 1), region (Area::presetIRSamples, 6, 0, 1) };
    std::vector<std::pair<Area, int>> read;
    for (const auto& w : WriteConfirmation::regionsToRead (list))
        read.emplace_back (w.area, w.slot);
    const std::vector<std::pair<Area, int>> want { { Area::preset, 6 }, { Area::presetIRSamples, 6 }, { Area::presetIRSamples, 1 } };
    EXPECT_EQ (read, want);
}
} // namespace
