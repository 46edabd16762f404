#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <stdexcept>
#include <stdlib.h>

#include <sys/resource.h>

#include "link/ConfigLoader.h"
#include "link/KivMidi.h"
#include "protocol/KivMidiTransmissionFramingA.h"
#include "tests/sim/SimResponder.h"
#include "tests/sim/SimulatedDevice.h"

namespace
{
double processCpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** USB-MIDI carries three data bytes in each four-byte event packet. */
double usbBytes (size_t midiBytes) { return (double) ((midiBytes + 2) / 3 * 4); }

constexpr double usbFullSpeedBitsPerSecond = 12.0e6;

/** A new folder in the temporary folder, its unique name taken atomically (mkdtemp), so that
    two benchmark or test processes never share it. */
static juce::File uniqueTempFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("lumen-connect-bench-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder");
    return juce::File (juce::String (pattern));
}

/** The program's side (port object, dispatcher, mirror, protocol object) on a fresh port object
    over the virtual MIDI service, with the simulated device plugged in and answering at once. */
struct Rig
{
    explicit Rig (lumen::sim::SimulatedDevice& d, const FramingATraits& t)
        : device (d)
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.getChildFile ("KIV"));
        juce::MidiPortBackend::setDefault (backend);
        replacePortObject();
        device.plugInto (backend);
        mirror = std::make_unique<UserDataFramingA> (t);
        proto = std::make_unique<KivMidiTransmissionFramingA> (t, *mirror);
        auto* midi = KivMidi::GetInstancePtr();
        io = midi->midiIO;
        io->setMidiInput (device.getPortName(), midi);
        io->setMidiOutput (device.getPortName());
    }

    ~Rig()
    {
        replacePortObject();   // the port object goes before the protocol object
        proto.reset();
        mirror.reset();
        device.unplug();
        juce::MidiPortBackend::setDefault (nullptr);
        juce::ConfigLoader::setApplicationDataRoot ({});
        appData.deleteRecursively();
    }

    static void replacePortObject()
    {
        juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();
        KivMidi::DestroyInstance();
    }

    /** One connect as the shell runs it; true when the burst and every follow-up are done. */
    bool connect()
    {
        mirror->initEffectorParameter (device.getPortName());
        KivMidi::GetInstancePtr()->removeAllListeners();
        proto->registerListener();
        completed = false;
        proto->queueConnectRequests ([this] (int type, void*, unsigned long) {
            if (type == 2)
                completed = true;
        });
        // Follow-ups (capture names) are queued from the message thread: the queue counts as
        // drained only when it is still empty after the message loop has run once more.
        auto* mm = juce::MessageManager::getInstance();
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        int quietPasses = 0;
        while (quietPasses < 2)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            mm->runDispatchLoopUntil (1);
            quietPasses = completed && io->getNumPendingMessages() == 0 ? quietPasses + 1 : 0;
        }
        return true;
    }

    lumen::sim::SimulatedDevice& device;
    juce::File appData = uniqueTempFolder();
    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    std::unique_ptr<UserDataFramingA> mirror;
    std::unique_ptr<KivMidiTransmissionFramingA> proto;
    juce::KIV_MIDI_IO* io = nullptr;
    std::atomic<bool> completed { false };   // set by the edit-buffer read's completion (MIDI input thread)
};

/** What one connect moved, from the device's log, and the device's own CPU cost for it: the
    program's requests replayed through a fresh responder on the same state. */
struct BurstTraffic
{
    int roundTrips = 0;
    size_t bytesOut = 0, bytesIn = 0;
    double wireMs = 0, deviceCpuMs = 0;
};

BurstTraffic measureTraffic (lumen::sim::SimulatedDevice& device, const lumen::sim::SimDeviceState& before)
{
    BurstTraffic t;
    double usb = 0;
    std::vector<lumen::sim::Bytes> requests;
    for (const auto& e : device.getLog())
    {
        usb += usbBytes (e.bytes.size());
        if (e.fromDevice)
            t.bytesIn += e.bytes.size();
        else
        {
            t.bytesOut += e.bytes.size();
            ++t.roundTrips;
            requests.push_back (e.bytes);
        }
    }
    t.wireMs = usb * 8.0 / usbFullSpeedBitsPerSecond * 1000.0;

    auto responder = lumen::sim::makeResponder (device.traits());
    auto state = before;
    const auto start = threadCpuMs();
    for (const auto& r : requests)
        benchmark::DoNotOptimize (responder->respond (state, r, false));
    t.deviceCpuMs = threadCpuMs() - start;
    return t;
}

template <typename Device>
void connectBench (benchmark::State& state, const FramingATraits& traits)
{
    Device device;
    Rig rig (device, traits);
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
        const auto t = measureTraffic (device, deviceState);
        traffic.deviceCpuMs += t.deviceCpuMs;
        traffic.roundTrips = t.roundTrips;
        traffic.bytesOut = t.bytesOut;
        traffic.bytesIn = t.bytesIn;
        traffic.wireMs = t.wireMs;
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
// library, capture slots, the current preset) against a simulated device that answers at once.
// Process CPU includes the simulated device and the virtual MIDI service; cpu_ms_device_sim is
// the device's responder alone (the requests replayed), and cpu_ms_program the rest. The wire
// time is that of the same bytes both ways at USB full speed, four-byte USB-MIDI packets per
// three bytes, without bus overhead or the device's own turnaround: a floor for a real device.
static void BM_ConnectSyncOstra (benchmark::State& state)
{
    connectBench<lumen::sim::SimulatedOstra> (state, traits::ostra);
}
BENCHMARK (BM_ConnectSyncOstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);

static void BM_ConnectSyncOstraPlus (benchmark::State& state)
{
    connectBench<lumen::sim::SimulatedOstraPlus> (state, traits::ostraPlus);
}
BENCHMARK (BM_ConnectSyncOstraPlus)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);
