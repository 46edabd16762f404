#include <benchmark/benchmark.h>

#include "SimRig.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

namespace
{
using namespace benchrig;

/** Waits on the bus for the end of a boot picture upload (message thread). */
struct UploadEnd : juce::KivMessageManagerListener
{
    UploadEnd() { juce::KivMessageManager::getInstance()->addListener (this); }
    ~UploadEnd() override { juce::KivMessageManager::getInstance()->removeListener (this); }
    void handleNotification (int id, void*, int) override
    {
        if (id == NOTIFY_BOOT_PICTURE_DONE || id == NOTIFY_BOOT_PICTURE_FAILED)
            ended = true, done = id == NOTIFY_BOOT_PICTURE_DONE;
    }
    using juce::KivMessageManagerListener::handleNotification;
    bool ended = false, done = false;
};

template <typename Device>
void bootPictureBench (benchmark::State& state, const FramingATraits& traits)
{
    Device device;
    Rig rig (device, traits);
    const auto deviceState = device.getState();
    std::vector<uint8_t> picture (768000);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = (uint8_t) (i * 31 + i / 1600);

    double wallMs = 0, cpuMs = 0;
    BurstTraffic traffic;
    auto* mm = juce::MessageManager::getInstance();
    for (auto _ : state)
    {
        device.clearLog();
        UploadEnd end;
        const auto cpuStart = processCpuMs();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        if (! rig.proto->uploadBootPicture (picture))
        {
            state.SkipWithError ("the upload did not start");
            return;
        }
        const auto deadline = wallStart + 120000.0;
        while (! end.ended && juce::Time::getMillisecondCounterHiRes() < deadline)
            mm->runDispatchLoopUntil (1);
        wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
        cpuMs += processCpuMs() - cpuStart;
        if (! end.done)
        {
            state.SkipWithError ("the upload did not finish");
            return;
        }
        state.PauseTiming();
        traffic.addRun (measureTraffic (device, deviceState));
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["messages"] = traffic.roundTrips;
    state.counters["bytes_out"] = (double) traffic.bytesOut;
    state.counters["wire_ms_usb_fs"] = traffic.wireMs;
    state.counters["wall_ms"] = wallMs / n;
    state.counters["cpu_ms_process"] = cpuMs / n;
    state.counters["cpu_ms_program"] = (cpuMs - traffic.deviceCpuMs) / n;
    state.counters["wall_over_wire"] = wallMs / n / traffic.wireMs;
    state.counters["program_cpu_over_wire"] = (cpuMs - traffic.deviceCpuMs) / n / traffic.wireMs;
}
} // namespace

// The boot picture upload (6000 acknowledged 205-byte messages, one in flight at a time) against
// a simulated device that answers at once: wall time and the program's CPU time beside the USB
// full-speed wire time of the same bytes both ways (four-byte USB-MIDI packets per three bytes).
void BM_BootPictureUploadOstra (benchmark::State& state) { bootPictureBench<lumen::sim::SimulatedOstra> (state, traits::ostra); }
BENCHMARK (BM_BootPictureUploadOstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
