#include <benchmark/benchmark.h>

#include "SimRig.h"

#include "protocol/ProtocolHost.h"
#include "protocol/framingA/PresetFiles.h"

#include <cstring>

namespace
{
using namespace benchrig;

/** Learns the ends the shell is told of: the single import's load hint and any failure. */
struct EndWatcher : ProtocolHost
{
    std::atomic<int> loadHints { 0 }, failures { 0 };
    void showLoadPresetHint() override { ++loadHints; }
    void showFailure (Failure) override { ++failures; }
};

/** The messages of one run each way, from the device's log, and the longest quiet stretch
    between two of them and the span from the first to the last: what the wall time holds
    beyond the span is spent before the first message or after the last. */
struct MessageCount
{
    int toDevice = 0, fromDevice = 0;
    double longestGapMs = 0;
    double spanMs = 0;   ///< first message to last
};

MessageCount countMessages (const lumen::sim::SimulatedDevice& device)
{
    MessageCount c;
    const auto log = device.getLog();
    for (size_t i = 0; i < log.size(); ++i)
    {
        ++(log[i].fromDevice ? c.fromDevice : c.toDevice);
        if (i > 0)
            c.longestGapMs = std::max (c.longestGapMs, log[i].timeMs - log[i - 1].timeMs);
    }
    if (log.size() > 1)
        c.spanMs = log.back().timeMs - log.front().timeMs;
    return c;
}

/** A record's IR, named and shaped after `seed`, so that each run sends samples the device does
    not already hold. */
LocalIRRecord benchIR (int seed)
{
    LocalIRRecord ir;
    ir.irValid = 1;
    const auto name = "Bench IR " + std::to_string (seed % 1000);
    std::memcpy (ir.irName.data(), name.data(), std::min (name.size(), ir.irName.size() - 1));
    for (size_t i = 0; i < ir.irData.size(); ++i)
        ir.irData[i] = (float) ((int) ((i * 7 + (size_t) seed) % 200) - 100) / 128.0f;
    for (size_t i = 0; i < ir.irCurve.size(); ++i)
        ir.irCurve[i] = (int16_t) ((i + (size_t) seed) % 64);
    return ir;
}

juce::String patchExtension (const FramingATraits& t)
{
    return juce::File (presetfile::allPatchFileName (t)).getFileExtension();
}

/** USB wire time as the connect benches count it, and the MIDI DIN time of the same bytes
    (31250 bit/s, ten bits a byte with start and stop). */
void reportTraffic (benchmark::State& state, const BurstTraffic& traffic, const MessageCount& messages,
                    double wallMs, double cpuMs)
{
    const auto n = (double) state.iterations();
    const auto dinMs = (double) (traffic.bytesOut + traffic.bytesIn) * 10.0 / 31250.0 * 1000.0;
    state.counters["msgs_to_device"] = messages.toDevice;
    state.counters["msgs_from_device"] = messages.fromDevice;
    state.counters["longest_gap_ms"] = messages.longestGapMs;
    state.counters["traffic_span_ms"] = messages.spanMs;
    state.counters["bytes_out"] = (double) traffic.bytesOut;
    state.counters["bytes_in"] = (double) traffic.bytesIn;
    state.counters["wire_ms_usb_fs"] = traffic.wireMs;
    state.counters["wire_ms_din"] = dinMs;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["cpu_ms_process"] = cpuMs / n;
    state.counters["cpu_ms_device_sim"] = traffic.deviceCpuMs / n;
    state.counters["cpu_ms_program"] = (cpuMs - traffic.deviceCpuMs) / n;
    state.counters["program_share_of_wire"] = (cpuMs - traffic.deviceCpuMs) / n / traffic.wireMs;
    state.counters["wall_share_of_wire"] = wallMs / n / traffic.wireMs;
}

// A single preset file carrying an IR, imported into a stored slot, from importPreset to the
// load hint with the queue drained: the IR's record and samples, its read-back, the preset's
// parts and what the program reads afterwards, against a simulated device that answers at once.
template <typename Device>
void singleImport (benchmark::State& state, const FramingATraits& traits)
{
    Device device;
    Rig rig (device, traits);
    auto host = std::make_shared<EndWatcher>();
    ProtocolHost::set (host);
    if (! rig.connect())
    {
        ProtocolHost::set (nullptr);
        state.SkipWithError ("the connect did not finish");
        return;
    }

    const int slot = 5;
    const auto folder = uniqueTempFolder();
    const auto file = folder.getChildFile ("one" + patchExtension (traits));
    double wallMs = 0, cpuMs = 0;
    BurstTraffic traffic;
    MessageCount messages;
    int run = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto group = rig.mirror->getStoredPreset (slot);
        group[group.size() - 1] ^= 1;
        const auto record = presetfile::recordBytes (traits, slot, group, benchIR (++run));
        file.replaceWithData (record.data(), record.size());
        const auto before = device.getState();
        device.clearLog();
        host->loadHints = 0;
        host->failures = 0;
        state.ResumeTiming();

        const auto cpuStart = processCpuMs();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        std::atomic<bool> ended { false };
        if (! rig.proto->importPreset (slot, file))
        {
            state.SkipWithError ("the import did not start");
            break;
        }
        auto* mm = juce::MessageManager::getInstance();
        const auto deadline = wallStart + 60000.0;
        while (host->loadHints == 0 && host->failures == 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
            mm->runDispatchLoopUntil (1);
        ended = true;
        const bool drained = Rig::waitForConnect (*rig.io, ended);
        wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
        cpuMs += processCpuMs() - cpuStart;
        if (host->loadHints != 1 || host->failures != 0 || ! drained)
        {
            state.SkipWithError ("the import did not succeed");
            break;
        }

        state.PauseTiming();
        const auto held = device.getState();
        if (held.presetIrs[(size_t) slot].samples[3] != benchIR (run).irData[3])
        {
            state.SkipWithError ("the device does not hold the imported IR");
            break;
        }
        traffic.addRun (measureTraffic (device, before));
        messages = countMessages (device);
        state.ResumeTiming();
    }
    ProtocolHost::set (nullptr);
    folder.deleteRecursively();
    if (state.iterations() > 0 && ! state.error_occurred())
        reportTraffic (state, traffic, messages, wallMs, cpuMs);
}

// An all-presets file (its fixed 128 records, each with an IR of its own) imported on Ostra,
// from importAllPresetList to its `done` with the queue drained, the IR read-backs among it.
void allImport (benchmark::State& state, lumen::sim::SimulatedDevice& device, const FramingATraits& traits)
{
    Rig rig (device, traits);
    auto host = std::make_shared<EndWatcher>();
    ProtocolHost::set (host);
    if (! rig.connect())
    {
        ProtocolHost::set (nullptr);
        state.SkipWithError ("the connect did not finish");
        return;
    }

    const auto folder = uniqueTempFolder();
    const auto file = folder.getChildFile (presetfile::allPatchFileName (traits));
    double wallMs = 0, cpuMs = 0;
    BurstTraffic traffic;
    MessageCount messages;
    const int stored = rig.mirror->getStoredPresetCount();
    int run = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++run;
        std::vector<uint8_t> all;
        // Records past the model's stored presets name a slot it lacks; the import skips them.
        for (int i = 0; i < traits.patchFiles.recordsPerAllFile; ++i)
        {
            auto group = rig.mirror->getStoredPreset (std::min (i, stored - 1));
            group[group.size() - 1] ^= 1;
            const auto r = presetfile::recordBytes (traits, i < stored ? i : 200, group, benchIR (run * 1000 + i));
            all.insert (all.end(), r.begin(), r.end());
        }
        file.replaceWithData (all.data(), all.size());
        const auto before = device.getState();
        device.clearLog();
        host->failures = 0;
        state.ResumeTiming();

        const auto cpuStart = processCpuMs();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        std::atomic<bool> finished { false }, ok { false };
        if (! rig.proto->importAllPresetList (file, [&] (bool done) { ok = done; finished = true; }))
        {
            state.SkipWithError ("the import did not start");
            break;
        }
        const bool drained = Rig::waitForConnect (*rig.io, finished);
        wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
        cpuMs += processCpuMs() - cpuStart;
        if (! drained || ! ok || host->failures != 0)
        {
            state.SkipWithError ("the import did not succeed");
            break;
        }

        state.PauseTiming();
        const auto held = device.getState();
        if (held.presetIrs[(size_t) stored - 1].samples[3] != benchIR (run * 1000 + stored - 1).irData[3])
        {
            state.SkipWithError ("the device does not hold the imported IRs");
            break;
        }
        traffic.addRun (measureTraffic (device, before));
        messages = countMessages (device);
        state.ResumeTiming();
    }
    ProtocolHost::set (nullptr);
    folder.deleteRecursively();
    if (state.iterations() > 0 && ! state.error_occurred())
        reportTraffic (state, traffic, messages, wallMs, cpuMs);
}
} // namespace

static void BM_ImportPresetWithIROstra (benchmark::State& state) { singleImport<lumen::sim::SimulatedOstra> (state, traits::ostra); }
BENCHMARK (BM_ImportPresetWithIROstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
static void BM_ImportPresetWithIRElvar (benchmark::State& state) { singleImport<lumen::sim::SimulatedElvar> (state, traits::elvar); }
BENCHMARK (BM_ImportPresetWithIRElvar)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
static void BM_ImportAllPresetsWithIRsOstra (benchmark::State& state)
{
    lumen::sim::SimulatedOstra device;
    allImport (state, device, traits::ostra);
}
BENCHMARK (BM_ImportAllPresetsWithIRsOstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
