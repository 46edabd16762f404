#pragma once

// What the benchmarks against the simulated device share: the program's side of one connected
// framing-A model on a fresh port object, CPU clocks, the traffic of a run and the USB
// full-speed wire time of its bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <stdexcept>
#include <stdlib.h>

#include <sys/resource.h>

#include "link/ConfigLoader.h"
#include "link/KivMidi.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "tests/sim/SimResponder.h"
#include "tests/sim/SimulatedDevice.h"

namespace benchrig
{
inline double processCpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

inline double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** USB-MIDI carries three data bytes in each four-byte event packet. */
inline double usbBytes (size_t midiBytes) { return (double) ((midiBytes + 2) / 3 * 4); }

constexpr double usbFullSpeedBitsPerSecond = 12.0e6;

/** A new folder in the temporary folder, its unique name taken atomically (mkdtemp), so that
    two benchmark or test processes never share it. */
inline juce::File uniqueTempFolder()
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
        io = midi->getMidiIO();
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
        return waitForConnect (*io, completed);
    }

    /** Pumps the message loop until the connect's last read has completed and the queue has
        drained. Follow-ups (capture names) are queued from the message thread: the queue counts
        as drained only when it is still empty after the message loop has run once more. */
    static bool waitForConnect (juce::KIV_MIDI_IO& io, const std::atomic<bool>& completed)
    {
        auto* mm = juce::MessageManager::getInstance();
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        int quietPasses = 0;
        while (quietPasses < 2)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            mm->runDispatchLoopUntil (1);
            quietPasses = completed && io.getNumPendingMessages() == 0 ? quietPasses + 1 : 0;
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

/** The program's side of a connected Borel (framing B), as Rig is a framing-A model's. */
struct BorelRig
{
    explicit BorelRig (lumen::sim::SimulatedDevice& d)
        : device (d)
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.getChildFile ("KIV"));
        juce::MidiPortBackend::setDefault (backend);
        Rig::replacePortObject();
        device.plugInto (backend);
        proto = std::make_unique<KivMidiTransmissionBorel>();
        auto* midi = KivMidi::GetInstancePtr();
        io = midi->getMidiIO();
        io->setMidiInput (device.getPortName(), midi);
        io->setMidiOutput (device.getPortName());
    }

    ~BorelRig()
    {
        Rig::replacePortObject();
        proto.reset();
        device.unplug();
        juce::MidiPortBackend::setDefault (nullptr);
        juce::ConfigLoader::setApplicationDataRoot ({});
        appData.deleteRecursively();
    }

    bool connect()
    {
        proto->prepareConnect();
        KivMidi::GetInstancePtr()->removeAllListeners();
        proto->registerListener();
        completed = false;
        proto->queueConnectRequests ([this] (int type, void*, unsigned long) {
            if (type == 2)
                completed = true;
        });
        return Rig::waitForConnect (*io, completed);
    }

    lumen::sim::SimulatedDevice& device;
    juce::File appData = uniqueTempFolder();
    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    std::unique_ptr<KivMidiTransmissionBorel> proto;
    juce::KIV_MIDI_IO* io = nullptr;
    std::atomic<bool> completed { false };
};

/** What a run (a connect, an upload) moved, from the device's log, and the device's own CPU cost for it: the
    program's requests replayed through a fresh responder on the same state. */
struct BurstTraffic
{
    int roundTrips = 0;
    size_t bytesOut = 0, bytesIn = 0;
    double wireMs = 0, deviceCpuMs = 0;

    /** Takes one more run: the device's CPU adds up, the traffic is the latest run's. */
    void addRun (const BurstTraffic& t)
    {
        deviceCpuMs += t.deviceCpuMs;
        roundTrips = t.roundTrips;
        bytesOut = t.bytesOut;
        bytesIn = t.bytesIn;
        wireMs = t.wireMs;
    }
};

inline BurstTraffic measureTraffic (lumen::sim::SimulatedDevice& device, const lumen::sim::SimDeviceState& before)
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

} // namespace benchrig
