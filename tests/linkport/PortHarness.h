#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "link/HotPlugSource.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/MidiPortBackend.h"
#include "link/NotificationId.h"
#include "support/TestSupport.h"

namespace lumen::test
{
using Bytes = std::vector<juce::uint8>;

inline Bytes bytesOf (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

/** Everything written to a virtual output port, in order; written on the send thread. */
class OutputRecorder
{
public:
    void record (const juce::MidiMessage& m)
    {
        {
            std::lock_guard<std::mutex> l (mutex);
            written.push_back (bytesOf (m));
        }
        changed.notify_all();
        if (onWrite)
            onWrite (m);
    }

    /** Waits (capped) until `n` messages have been written. */
    bool waitForCount (size_t n, int timeoutMs = 3000)
    {
        std::unique_lock<std::mutex> l (mutex);
        return changed.wait_for (l, std::chrono::milliseconds (giveUpMs (timeoutMs)), [&] { return written.size() >= n; });
    }

    std::vector<Bytes> all()
    {
        std::lock_guard<std::mutex> l (mutex);
        return written;
    }

    size_t count (const Bytes& b)
    {
        std::lock_guard<std::mutex> l (mutex);
        return (size_t) std::count (written.begin(), written.end(), b);
    }

    /** Called on the send thread after each write (set before anything is queued). */
    std::function<void (const juce::MidiMessage&)> onWrite;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> written;
};

/** Records the bus's notifications (message thread). */
struct BusRecorder : juce::KivMessageManagerListener
{
    BusRecorder() { juce::KivMessageManager::getInstance()->addListener (this); }
    ~BusRecorder() override { juce::KivMessageManager::getInstance()->removeListener (this); }

    void handleNotification (juce::String name, void* data, int size) override
    {
        if (name == NOTIFY_NAME_MIDI_DEVICE_CHANGE && size == 2)
        {
            auto* p = static_cast<const juce::uint8*> (data);
            deviceChanges.push_back ({ p[0], p[1] });
        }
    }
    void handleNotification (int id, void*, int) override { ids.push_back (id); }

    std::vector<Bytes> deviceChanges;
    std::vector<int> ids;
};

/** A port object over a fresh virtual backend and fake hot-plug source, with fast timers. */
class PortHarness
{
public:
    static constexpr const char* deviceName = "KIV OSTRA";

    PortHarness()
    {
        juce::MidiPortBackend::setDefault (backend);
        juce::HotPlugSource::setDefault (hotPlug);
        io = std::make_unique<juce::KIV_MIDI_IO>();
        io->setTimings (fastTimings());
    }

    ~PortHarness()
    {
        io.reset();
        juce::MidiPortBackend::setDefault (nullptr);
        juce::HotPlugSource::setDefault (nullptr);
    }

    static juce::KIV_MIDI_IO::Timings fastTimings()
    {
        juce::KIV_MIDI_IO::Timings t;
        t.pollInterval = 10;
        t.pollDelay = 5;
        t.pollWindow = 3000;
        t.hotPlugDelay = 5;
        t.hotPlugWindow = 3000;
        t.deviceChangeDelay = 0;
        return t;
    }

    void plugIn (const juce::String& name = deviceName)
    {
        backend->addInputPort (name);
        backend->addOutputPort (name, [this] (const juce::MidiMessage& m) { output.record (m); });
    }

    void unplug (const juce::String& name = deviceName)
    {
        backend->removeInputPort (name);
        backend->removeOutputPort (name);
    }

    /** Plugs the device in and opens both ports directly (no polling). */
    void connect (juce::KIV_MIDI_IO::Listener* listener = nullptr)
    {
        plugIn();
        io->setMidiInput (deviceName, listener);
        io->setMidiOutput (deviceName);
    }

    /** The device sends a message; returns when it has been handled. */
    void deviceSends (const Bytes& bytes)
    {
        backend->sendToInput (deviceName, juce::MidiMessage (bytes.data(), (int) bytes.size()));
        backend->waitUntilInputIdle();
    }

    /** JUCE's timer thread subtracts the time it slept before a timer was started from that
        timer's first period (up to 100 ms). A short timer that always runs keeps that error
        far below the harness's millisecond-scale timings. */
    struct KeepTimerThreadAwake : juce::Timer
    {
        KeepTimerThreadAwake() { startTimer (2); }
        ~KeepTimerThreadAwake() override { stopTimer(); }
        void timerCallback() override {}
    } keepTimerThreadAwake;

    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    std::shared_ptr<juce::FakeHotPlugSource> hotPlug = std::make_shared<juce::FakeHotPlugSource>();
    OutputRecorder output;
    std::unique_ptr<juce::KIV_MIDI_IO> io;
};
} // namespace lumen::test
