#pragma once

#include "ProtocolTestSupport.h"
#include "support/LinkSettle.h"
#include "protocol/BusPost.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumen::test
{
/** The virtual MIDI service of this test program: the installed default when it is one (the
    port object keeps the service it was made with), else a new one installed as the default. */
inline std::shared_ptr<juce::VirtualMidiPortBackend> virtualBackend()
{
    auto backend = std::dynamic_pointer_cast<juce::VirtualMidiPortBackend> (juce::MidiPortBackend::getDefault());
    if (backend == nullptr)
    {
        backend = std::make_shared<juce::VirtualMidiPortBackend>();
        juce::MidiPortBackend::setDefault (backend);
    }
    return backend;
}

/** Plugs the device into the virtual service and opens its ports with the real port object,
    the dispatcher listening; returns the port object. */
inline juce::KIV_MIDI_IO* plugAndOpen (lumen::sim::SimulatedDevice& device)
{
    device.plugInto (virtualBackend());
    auto* midi = KivMidi::GetInstancePtr();
    midi->removeAllListeners();
    const auto name = device.getPortName();
    EXPECT_TRUE (midi->getMidiIO()->setMidiInput (name, midi) && midi->getMidiIO()->setMidiOutput (name));
    return midi->getMidiIO();
}

/** Unplugs the device from `backend` and waits until nothing of it is left in flight: a
    message the service is delivering may still be inside a listener or a reply check, and
    what that handed to the message thread has not run yet. Objects the listeners and checks
    use may go only after this. */
inline void unplugAndSettle (lumen::sim::SimulatedDevice& device, juce::VirtualMidiPortBackend& backend)
{
    device.unplug();
    backend.waitUntilInputIdle (10000);
    EXPECT_TRUE (drainMessageThread());
}

/** Drops the listeners and the queue, then unplugs the device and lets what was in flight end
    (endDeviceLink). */
inline void closeAndUnplug (lumen::sim::SimulatedDevice& device, juce::KIV_MIDI_IO* io)
{
    lumen::test::endDeviceLink (*io, [&] { device.unplug(); });
}

/** A framing-A model as the value-parameterised integration tests take it: the program's
    traits row and the simulated device's. */
struct FramingAModel
{
    const char* name;
    const FramingATraits& traits;
    const lumen::sim::SimModelTraits* simTraits;

    const lumen::sim::SimModelTraits& sim() const { return *simTraits; }
};

/** Every framing-A row of the program (traits::all()), each with the simulated device of its
    name: the list the integration tests run over, so that a row added to the program is run by
    all of them. A row without a simulated device stops the test program at once, naming it,
    rather than leaving its model untested. */
inline std::vector<FramingAModel> framingAModels()
{
    std::vector<FramingAModel> models;
    for (const auto* row : traits::all())
    {
        const char* name = row->modelName;
        const auto* sim = lumen::sim::findSimModel (name);
        if (sim == nullptr)
        {
            std::fprintf (stderr, "The model %s has no simulated device (tests/sim)\n", name);
            std::abort();
        }
        models.push_back ({ name, *row, sim });
    }
    return models;
}

/** The models of framingAModels() that `keep` takes. */
template <typename Keep>
std::vector<FramingAModel> framingAModelsWhere (Keep keep)
{
    std::vector<FramingAModel> models;
    for (const auto& m : framingAModels())
        if (keep (m.traits))
            models.push_back (m);
    return models;
}

/** The program's protocol object, with a place where a test makes the thread that queues a
    request lose the processor: the hook given to pauseAfterSubmit runs on the thread that gave
    it, right after each request that thread handed to the link, before the code that queued it
    goes on. Requests queued on other threads (an answer's check on the MIDI input thread queues
    reads) pass it by: only the thread that set the hook ever calls it, so what it captures
    needs no lock, and nothing calls it once that thread has cleared it. */
struct ProtocolWithPause : KivMidiTransmissionFramingA
{
    using KivMidiTransmissionFramingA::KivMidiTransmissionFramingA;

    /** Sets the hook for the calling thread, or clears it (nullptr). */
    void pauseAfterSubmit (std::function<void (const SysexBytes&)> hook)
    {
        const std::lock_guard<std::mutex> lock (hookLock);
        afterSubmit = std::move (hook);
        hookThread = afterSubmit ? std::this_thread::get_id() : std::thread::id();
    }

protected:
    /** Called on the thread that queues the request (message or MIDI input thread). */
    void submit (const SysexBytes& bytes, Check check, Completion completion) override
    {
        KivMidiTransmissionFramingA::submit (bytes, check, std::move (completion));
        bool pauseHere;
        {
            const std::lock_guard<std::mutex> lock (hookLock);
            pauseHere = hookThread == std::this_thread::get_id();
        }
        if (pauseHere)
            afterSubmit (bytes);
    }

private:
    std::mutex hookLock;
    std::thread::id hookThread;                          // guarded by hookLock; none while no hook is set
    std::function<void (const SysexBytes&)> afterSubmit; // set under hookLock; called only on hookThread
};

/** The program's side over the virtual MIDI service: the real port object and dispatcher, a
    mirror and protocol object of the model, connected to the simulated device's ports. */
struct Connection
{
    explicit Connection (lumen::sim::SimulatedDevice& d, const FramingATraits& t)
        : device (d), mirror (t), proto (t, mirror)
    {
        auto backend = virtualBackend();
        device.plugInto (backend);
        io = KivMidi::GetInstancePtr()->getMidiIO();
        EXPECT_TRUE (openPorts());
    }

    ~Connection() { closeAndUnplug (device, io); }

    /** Opens the device's ports by name and registers the protocol object, as the shell does
        when it recognises the model on the ports. */
    bool openPorts()
    {
        auto* midi = KivMidi::GetInstancePtr();
        midi->removeAllListeners();
        const auto name = device.getPortName();
        const bool opened = io->setMidiInput (name, midi) && io->setMidiOutput (name);
        proto.registerListener();
        return opened;
    }

    /** Queues the burst as the shell does; the completion posts NOTIFY_CONNECTION_STATE. */
    void startConnect()
    {
        proto.queueConnectRequests ([] (int type, void*, unsigned long) {
            if (type == 2)
                buspost::laterIds ({ NOTIFY_CONNECTION_STATE });
        });
    }

    /** Queues the burst and waits until it and every follow-up are done. */
    bool connect (int timeoutMs = 60000)
    {
        startConnect();
        return pumpUntil ([this] { return connected() && io->getNumPendingMessages() == 0; }, timeoutMs);
    }

    bool connected() const { return posts (NOTIFY_CONNECTION_STATE) > 0; }

    int posts (int id) const
    {
        const auto ids = bus.ids();
        return (int) std::count (ids.begin(), ids.end(), id);
    }

    lumen::sim::SimulatedDevice& device;
    TempAppData appData;
    BusRecorder bus;
    UserDataFramingA mirror;
    ProtocolWithPause proto;
    juce::KIV_MIDI_IO* io = nullptr;
};

/** The mirror holds `s`: texts, blocks, every stored preset, the edit buffer, both IR record
    tables, the cached IRs of the named preset IRs and the capture names. */
inline void expectMirrorEquals (Connection& c, const lumen::sim::SimDeviceState& s)
{
    const auto& m = c.mirror;
    EXPECT_EQ (m.getName().toStdString(), s.deviceName);
    EXPECT_EQ (m.getVersion().toStdString(), s.firmwareVersion);
    EXPECT_EQ (m.getSystemSettings(), s.systemSettings);
    // The device state as the model's state reply carries it (the simulator keeps the wire's bytes).
    for (int i = 0; i < m.traits.deviceStateSize; ++i)
        if (const int from = m.traits.stateFromReply[i]; from >= 0)
            EXPECT_EQ (m.getDeviceStateByte (i), s.deviceState[(size_t) from]) << "device state byte " << i;
    EXPECT_EQ (m.getCCTable(), s.ccTable);
    EXPECT_EQ (m.getDrumBlock(), std::vector<uint8_t> (s.drum.begin(), s.drum.end()));
    EXPECT_EQ (m.getLoopBlock(), std::vector<uint8_t> (s.loop.begin(), s.loop.end()));
    const auto presets = m.getStoredPresets();
    ASSERT_EQ (presets.size(), s.presets.size());
    for (size_t i = 0; i < s.presets.size(); ++i)
        EXPECT_EQ (presets[i], s.presets[i]) << "slot " << i;
    EXPECT_EQ (m.getEditBuffer(), s.editBuffer);
    for (size_t i = 0; i < s.presetIrs.size(); ++i)
    {
        EXPECT_EQ (m.getPresetIRRecord ((int) i).toBytes(), _IRCrcAndName::fromBytes (s.presetIrs[i].record.data()).toBytes()) << "IR " << i;
        if (s.presetIrs[i].crc() != 0 && ! s.presetIrs[i].name().empty())
        {
            const auto cached = m.loadLocalIRData ((uint8_t) i);
            EXPECT_EQ (cached.nameText(), s.presetIrs[i].name());
            EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), s.presetIrs[i].samples) << "IR " << i;
        }
    }
    for (size_t i = 0; i < s.libraryIrs.size(); ++i)
        EXPECT_EQ (m.getCollectionIRRecord ((int) i).nameText(), s.libraryIrs[i].name()) << "library IR " << i;
    ASSERT_EQ (m.getCaptureNames().size(), (int) s.captures.size());
    for (size_t i = 0; i < s.captures.size(); ++i)
        EXPECT_EQ (m.getCaptureNames()[(int) i].toStdString(), s.captures[i].name());
}

inline void expectMirrorEqualsDevice (Connection& c) { expectMirrorEquals (c, c.device.getState()); }
} // namespace lumen::test
