#include <benchmark/benchmark.h>

#include "SimRig.h"

namespace
{
using namespace benchrig;

template <typename Device, typename ProgramSide>
void connectBench (benchmark::State& state, Device& device, ProgramSide& rig)
{
    // The first connect fills the IR cache (read-backs); the measured ones find it in place.
    if (! rig.connect())
    {
        state.SkipWithError ("the warm-up connect did not finish");
        return;
    }

    const auto deviceState = device.getState();
    double wallMs = 0, cpuMs = 0;
    BurstTraffic traffic;
    for (auto _ : state)
    {
        device.clearLog();
        const auto cpuStart = processCpuMs();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const bool done = rig.connect();
        wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
        cpuMs += processCpuMs() - cpuStart;
        if (! done)
        {
            state.SkipWithError ("a connect did not finish");
            return;
        }
        state.PauseTiming();
        traffic.addRun (measureTraffic (device, deviceState));
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["round_trips"] = traffic.roundTrips;
    state.counters["bytes_out"] = (double) traffic.bytesOut;
    state.counters["bytes_in"] = (double) traffic.bytesIn;
    state.counters["wire_ms_usb_fs"] = traffic.wireMs;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["cpu_ms_process"] = cpuMs / n;
    state.counters["cpu_ms_device_sim"] = traffic.deviceCpuMs / n;
    state.counters["cpu_ms_program"] = (cpuMs - traffic.deviceCpuMs) / n;
    state.counters["program_share_of_wire"] = (cpuMs - traffic.deviceCpuMs) / n / traffic.wireMs;
}
} // namespace

// A whole connect sync (version, settings, CC table, IR records, every stored preset, the IR
// library, capture slots, the current preset; Borel's own burst) against a simulated device that
// answers at once. Process CPU includes the simulated device and the virtual MIDI service;
// cpu_ms_device_sim is the device's responder alone (the requests replayed), and cpu_ms_program
// the rest. The wire time is that of the same bytes both ways at USB full speed, four-byte
// USB-MIDI packets per three bytes, without bus overhead or the device's own turnaround: a floor
// for a real device.
template <typename Device>
void framingAConnect (benchmark::State& state, const FramingATraits& traits)
{
    Device device;
    Rig rig (device, traits);
    connectBench (state, device, rig);
}

static void BM_ConnectSyncOstra (benchmark::State& state) { framingAConnect<lumen::sim::SimulatedOstra> (state, traits::ostra); }
BENCHMARK (BM_ConnectSyncOstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

static void BM_ConnectSyncOstraPlus (benchmark::State& state) { framingAConnect<lumen::sim::SimulatedOstraPlus> (state, traits::ostraPlus); }
BENCHMARK (BM_ConnectSyncOstraPlus)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

static void BM_ConnectSyncCindra (benchmark::State& state) { framingAConnect<lumen::sim::SimulatedCindra> (state, traits::cindra); }
BENCHMARK (BM_ConnectSyncCindra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

static void BM_ConnectSyncBorelPlus (benchmark::State& state) { framingAConnect<lumen::sim::SimulatedBorelPlus> (state, traits::borelPlus); }
BENCHMARK (BM_ConnectSyncBorelPlus)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

static void BM_ConnectSyncElvar (benchmark::State& state) { framingAConnect<lumen::sim::SimulatedElvar> (state, traits::elvar); }
BENCHMARK (BM_ConnectSyncElvar)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

static void BM_ConnectSyncBorel (benchmark::State& state)
{
    lumen::sim::SimulatedBorel device;
    BorelRig rig (device);
    connectBench (state, device, rig);
}
BENCHMARK (BM_ConnectSyncBorel)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);
