/*
 * Checks the figures drawn from a soak run's process samples and the rule that passes or fails
 * them. Most of the input is made up: a formula gives one sample per cycle, summarise() reduces
 * them, and judge() turns summary and samples into a verdict that is empty on a pass. Both calls
 * must get the same warm-up length, six cycles here. One last test reads the running process
 * instead.
 */
#include <gtest/gtest.h>

#include "SoakFigures.h"

#include <cmath>
#include <functional>

using soak::ProcessSample;

namespace
{
/** `cycles` samples, one per cycle, from a formula over the cycle number (1-based). */
std::vector<ProcessSample> samples (int cycles, const std::function<ProcessSample (int)>& at)
{
    std::vector<ProcessSample> v;
    for (int c = 1; c <= cycles; ++c)
    {
        auto s = at (c);
        // The cycle number is set here, over whatever the formula returned, which is why the
        // formulas can leave that field 0.
        s.cycle = c;
        v.push_back (s);
    }
    return v;
}

/** Resident memory that wobbles by a few MB from model to model, as a real run does. */
long wobble (int cycle) { return 70000 + (long) (4000 * std::sin (cycle * 1.047)); }
} // namespace

TEST (SoakFigures, TheRuleCatchesGrowthAfterTheWarmUpOnly)
{
    struct Case
    {
        const char* name;
        int cycles;
        std::function<ProcessSample (int)> at;
        const char* brokenLimit; // a word of the verdict, or null when the run passes
    };
    // The numbers sit on either side of the limits. A 40 kB leak adds 12000 kB over 300 cycles and
    // must be named, while the same slope over 60 cycles adds 2400 kB, within the wobble's swing
    // of about 8000 kB, and passes. In the warm-up case memory and handles climb until cycle 6 and
    // then hold at 30000 kB extra and 9 handles.
    const Case cases[] = {
        { "flat with a wobble", 300, [] (int c) { return ProcessSample { 0, wobble (c), 9, 5 }; }, nullptr },
        { "growth during the warm-up only", 300,
          [] (int c) { return ProcessSample { 0, wobble (c) + (c <= 6 ? c * 5000 : 30000), c <= 6 ? 7 + c / 3 : 9, 5 }; }, nullptr },
        { "a slow leak of 40 kB a cycle", 300, [] (int c) { return ProcessSample { 0, wobble (c) + c * 40, 9, 5 }; }, "per cycle" },
        { "too few samples to judge a slope", 60, [] (int c) { return ProcessSample { 0, wobble (c) + c * 40, 9, 5 }; }, nullptr },
        { "a jump in a short run", 12, [] (int c) { return ProcessSample { 0, wobble (c) + (c == 10 ? 30000 : 0), 9, 5 }; }, "resident" },
        { "one handle more each cycle", 12, [] (int c) { return ProcessSample { 0, wobble (c), 9 + c, 5 }; }, "open files" },
        { "a thread left behind", 12, [] (int c) { return ProcessSample { 0, wobble (c), 9, c > 8 ? 6 : 5 }; }, "threads" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = samples (c.cycles, c.at);
        const auto summary = soak::summarise (s, 6);
        const auto verdict = soak::judge (summary, s, 6);
        if (c.brokenLimit == nullptr)
            EXPECT_TRUE (verdict.isEmpty()) << verdict;
        else
            EXPECT_TRUE (verdict.contains (c.brokenLimit)) << verdict;
    }
}

TEST (SoakFigures, SummaryAndSlope)
{
    // Cycles 1 to 6 sit at 6000 kB, then memory drops to 1070 and climbs 10 a cycle to 1200. A fit
    // that included the warm-up would slope downwards instead of giving 10.
    const auto s = samples (20, [] (int c) { return ProcessSample { 0, 1000 + (c <= 6 ? 5000 : c * 10), 8 + c % 2, 4 }; });
    const auto m = soak::summarise (s, 6);
    EXPECT_EQ (m.samples, 20);
    EXPECT_EQ (m.rssFirst, 6000);
    EXPECT_EQ (m.rssLast, 1200);
    EXPECT_EQ (m.rssMax, 6000);
    EXPECT_EQ (m.rssWarmMax, 6000);
    EXPECT_NEAR (m.rssSlopeKb, 10.0, 1e-9) << "fitted over the samples after the warm-up";
    EXPECT_EQ (m.fdsMax, 9);
    EXPECT_EQ (m.threadsLast, 4);

    EXPECT_TRUE (soak::judge (soak::summarise ({}, 6), {}, 6).isEmpty()) << "nothing to judge";
}

TEST (SoakFigures, ReadsThisProcess)
{
    const auto s = soak::readProcessSample();
    EXPECT_GT (s.rssKb, 1000);
    // Three is the usual standard input, output and error; the bounds are kept low because the
    // real figures vary by machine.
    EXPECT_GE (s.fds, 3);
    EXPECT_GE (s.threads, 1);
}
