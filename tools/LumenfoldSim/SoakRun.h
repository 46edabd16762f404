#pragma once

#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

class StandaloneFilterWindow;

namespace juce
{
class VirtualMidiPortBackend;
class FakeHotPlugSource;
} // namespace juce

/** The soak: plug, connect, edit, unplug, again and again, over every model, with faults from a
    fixed seed, while the process's memory, open files and threads are watched. */
namespace soak
{
struct Options
{
    int cycles = 0;
    uint32_t seed = 1;
    int warmupCycles = 6;   ///< one round over the six models
    /** Bound of every wait of a cycle (connect, an edit's answer, the unplug being noticed). */
    int waitLimitMs = 90000;
};

/** Runs the cycles on the program in `window`, whose port object opens its ports on `backend`
    and whose USB watcher listens to `hotPlug`. Each cycle, with model i % 6:
    - a new simulated device of the model, seeded from the run's seed, with at most one fault
      drawn from the seed, armed on a connect read or on one of the edits' requests;
    - the device is plugged in and its arrival reported; the program finds and connects to it
      (the whole connect burst and mirror);
    - when connected: a stored user preset is recalled through the preset library, a knob on
      the editing panel is turned, and the edited preset is saved in place, each waited for;
    - the device is pulled out and its departure reported, and the program must notice (both
      ports closed, the disconnected look).
    After each cycle one line with the process's figures; at the end a summary and the verdict
    of judge(). Returns the process exit code: 0 when every cycle ended and the figures stayed
    within the tolerance, 1 otherwise (a wait that ran out is reported as a hang and ends the run).
    Message thread, from a place where nested message loops are allowed. */
int run (StandaloneFilterWindow& window, std::shared_ptr<juce::VirtualMidiPortBackend> backend,
         std::shared_ptr<juce::FakeHotPlugSource> hotPlug, const Options& options);
} // namespace soak
