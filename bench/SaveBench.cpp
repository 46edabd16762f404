#include <benchmark/benchmark.h>

#include "SimRig.h"

namespace
{
using namespace benchrig;

// A save in place of a stored preset, from the first message to `done`, against a simulated
// device that answers at once: every message of the save, and what it reads to know that the
// device holds what was sent. Round trips and bytes are those of one save.
template <typename Device>
void framingASave (benchmark::State& state, const FramingATraits& traits)
{
    Device device;
    Rig rig (device, traits);
    if (! rig.connect())
    {
        state.SkipWithError ("the connect did not finish");
        return;
    }

    const int slot = 5;
    double wallMs = 0;
    BurstTraffic traffic;
    for (auto _ : state)
    {
        auto group = rig.mirror->getStoredPreset (slot);
        group[group.size() - 1] ^= 1;   // a change, so the device's copy is not already equal
        const auto before = device.getState();
        device.clearLog();
        std::atomic<bool> finished { false }, ok { false };
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        if (! rig.proto->savePreset ({ group, slot, -1, false }, [&] (writecheck::Ending e) { ok = e == writecheck::Ending::done; finished = true; }))
        {
            state.SkipWithError ("the save was not queued");
            return;
        }
        if (! Rig::waitForConnect (*rig.io, finished) || ! ok)
        {
            state.SkipWithError ("the save did not succeed");
            return;
        }
        wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
        state.PauseTiming();
        traffic.addRun (measureTraffic (device, before));
        state.ResumeTiming();
    }
    state.counters["round_trips"] = traffic.roundTrips;
    state.counters["bytes_out"] = (double) traffic.bytesOut;
    state.counters["bytes_in"] = (double) traffic.bytesIn;
    state.counters["wire_ms_usb_fs"] = traffic.wireMs;
    state.counters["wall_ms"] = wallMs / (double) state.iterations();
}
} // namespace

static void BM_SaveInPlaceOstra (benchmark::State& state) { framingASave<lumen::sim::SimulatedOstra> (state, traits::ostra); }
BENCHMARK (BM_SaveInPlaceOstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
static void BM_SaveInPlaceElvar (benchmark::State& state) { framingASave<lumen::sim::SimulatedElvar> (state, traits::elvar); }
BENCHMARK (BM_SaveInPlaceElvar)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
