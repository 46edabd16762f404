/*
 * Turns Linux process figures into a pass or fail verdict on growth. A caller takes a sample after
 * each cycle and sets its cycle number, then passes the collected samples to summarise and the
 * result to judge. Both split the samples at the same warm-up boundary, so they need the same list
 * and the same warmupCycles.
 */
#include "SoakFigures.h"

#include <algorithm>

namespace soak
{
namespace
{
long statusField (const juce::StringArray& lines, const juce::String& key)
{
    // The colon keeps a key from matching a longer field name that starts with it. Parsing stops
    // at the unit, so "VmRSS:  5120 kB" gives 5120.
    for (auto& line : lines)
        if (line.startsWith (key + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}
} // namespace

ProcessSample readProcessSample()
{
    ProcessSample s;
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
    s.rssKb = statusField (lines, "VmRSS");
    s.threads = (int) statusField (lines, "Threads");
    // The iterator's own handle on the folder is listed too; it is there in every sample alike.
    s.fds = juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
    return s;
}

Summary summarise (const std::vector<ProcessSample>& samples, int warmupCycles)
{
    Summary m;
    m.samples = (int) samples.size();
    if (samples.empty())
        return m;

    m.rssFirst = samples.front().rssKb, m.rssLast = samples.back().rssKb;
    m.fdsFirst = samples.front().fds, m.fdsLast = samples.back().fds;
    m.threadsFirst = samples.front().threads, m.threadsLast = samples.back().threads;

    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto& s : samples)
    {
        m.rssMax = std::max (m.rssMax, s.rssKb);
        m.fdsMax = std::max (m.fdsMax, s.fds);
        m.threadsMax = std::max (m.threadsMax, s.threads);
        // Warm-up samples set the baseline maxima and stay out of the slope sums, so one-time
        // allocations don't tilt the fit.
        if (s.cycle <= warmupCycles)
        {
            m.rssWarmMax = std::max (m.rssWarmMax, s.rssKb);
            m.fdsWarmMax = std::max (m.fdsWarmMax, s.fds);
            m.threadsWarmMax = std::max (m.threadsWarmMax, s.threads);
            continue;
        }
        const double x = s.cycle, y = (double) s.rssKb;
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    // Cycles 1, 2, 3 with 100, 110, 120 kB give d = 3 * 14 - 36 = 6 and a slope of (3 * 680 - 6 *
    // 330) / 6 = 10. d is 0 when all cycle numbers are equal, which would divide by zero.
    const double d = n * sxx - sx * sx;
    if (n >= 2 && d > 0)
        m.rssSlopeKb = (n * sxy - sx * sy) / d;
    return m;
}

juce::String judge (const Summary& m, const std::vector<ProcessSample>& samples, int warmupCycles, const Tolerance& t)
{
    juce::StringArray broken;
    int after = 0;
    for (auto& s : samples)
    {
        if (s.cycle <= warmupCycles)
            continue;
        ++after;
        // Only the first sample over the limit is reported; later ones find the list filled.
        if (t.judgeMemory && s.rssKb > m.rssWarmMax + t.rssKb && broken.isEmpty())
            broken.add ("resident memory " + juce::String (s.rssKb) + " kB after cycle " + juce::String (s.cycle)
                        + " exceeds the warm-up's " + juce::String (m.rssWarmMax) + " kB by more than " + juce::String (t.rssKb) + " kB");
    }
    if (after == 0)
        return {};

    // The maximum covers the warm-up too, but it can exceed the warm-up's own only through a later
    // sample.
    if (m.fdsMax > m.fdsWarmMax + t.fds)
        broken.add ("open files grew to " + juce::String (m.fdsMax) + " after the warm-up's " + juce::String (m.fdsWarmMax));
    if (m.threadsMax > m.threadsWarmMax + t.threads)
        broken.add ("threads grew to " + juce::String (m.threadsMax) + " after the warm-up's " + juce::String (m.threadsWarmMax));
    if (t.judgeMemory && after >= t.minSlopeSamples && m.rssSlopeKb > t.rssSlopeKb)
        broken.add ("resident memory grows by " + juce::String (m.rssSlopeKb, 1) + " kB per cycle (limit "
                    + juce::String (t.rssSlopeKb, 1) + ")");
    return broken.joinIntoString ("\n");
}
} // namespace soak
