#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The figures a soak run keeps about the process, and the rule that decides whether they stayed
    flat. Pure, apart from readProcessSample(). */
namespace soak
{
/** One look at the process after a cycle. */
struct ProcessSample
{
    int cycle = 0;       ///< cycles finished when it was taken (1-based)
    long rssKb = 0;      ///< resident memory, VmRSS of /proc/self/status, kB
    int fds = 0;         ///< entries of /proc/self/fd
    int threads = 0;     ///< Threads of /proc/self/status
};

/** The process now; fields it cannot read stay 0. `cycle` is left 0. */
ProcessSample readProcessSample();

/** How much growth the rule lets pass after the warm-up. */
struct Tolerance
{
    long rssKb = 16 * 1024;       ///< above the largest resident memory seen during the warm-up
    double rssSlopeKb = 24.0;     ///< fitted growth per cycle, kB, judged once there are minSlopeSamples
    int minSlopeSamples = 120;     ///< fewer samples after the warm-up: the slope is too noisy to judge
    int fds = 0;                  ///< open files above the warm-up's largest count
    int threads = 0;              ///< threads above the warm-up's largest count
    /** False under a sanitizer: its shadow memory and quarantine grow by design, and its own
        leak report replaces the memory rule. */
    bool judgeMemory = true;
};

/** first / last / max of each figure, and the least-squares slope of resident memory per cycle
    over the samples after the warm-up (0 when fewer than two). */
struct Summary
{
    int samples = 0;
    long rssFirst = 0, rssLast = 0, rssMax = 0, rssWarmMax = 0;
    int fdsFirst = 0, fdsLast = 0, fdsMax = 0, fdsWarmMax = 0;
    int threadsFirst = 0, threadsLast = 0, threadsMax = 0, threadsWarmMax = 0;
    double rssSlopeKb = 0;
};

/** The warm-up is the samples of the first `warmupCycles` cycles: every model's panels, pictures
    and caches are made there once. */
Summary summarise (const std::vector<ProcessSample>& samples, int warmupCycles);

/** Empty when the figures after the warm-up stayed within the tolerance, else why not (one line
    per broken limit). No samples after the warm-up: nothing to judge, empty. */
juce::String judge (const Summary& summary, const std::vector<ProcessSample>& samples, int warmupCycles,
                    const Tolerance& tolerance = {});
} // namespace soak
