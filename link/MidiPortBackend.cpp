/*
 * Implements port access twice: over JUCE's system MIDI devices, and in-process with ports that
 * are just map entries. In the virtual half, sendToInput() stamps and queues a message, then one
 * delivery thread takes it off, picks the matching open inputs and calls their callbacks. Output
 * skips the queue and goes straight to a receiver on the writer's thread. Handles and backend
 * share one State, so a handle can outlive the backend object. Generation numbers tell a port that
 * was removed and added again from the one a handle was opened on.
 */
#include "link/MidiPortBackend.h"
#include "link/VirtualInputDelay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace juce
{
namespace
{
/** The longest a message took in a virtual backend from sendToInput until the open input's
    callback was through with it, ms (takeLongestVirtualInputDelayMs). */
std::mutex inputDelayMutex;
double longestInputDelayMs = 0.0;
/** How long the input thread takes over each message before its callback (setVirtualInputLagMs). */
std::atomic<double> inputLagMs { 0.0 };

void noteInputDelay (double ms)
{
    const std::lock_guard<std::mutex> l (inputDelayMutex);
    // Keeps the peak, not the latest: delays of 3, 8 and 5 ms leave 8.
    longestInputDelayMs = std::max (longestInputDelayMs, ms);
}
} // namespace

double takeLongestVirtualInputDelayMs()
{
    const std::lock_guard<std::mutex> l (inputDelayMutex);
    // Reading and resetting under one lock means a delay noted by the delivery thread cannot fall
    // between the two and be lost.
    return std::exchange (longestInputDelayMs, 0.0);
}

void setVirtualInputLagMs (double ms)
{
    // A negative lag becomes 0, which run() treats as no sleep.
    inputLagMs = std::max (0.0, ms);
}

namespace
{
std::mutex defaultBackendMutex;
// Null until the first getDefault(), and again after setDefault (nullptr); the next getDefault()
// then makes a system backend.
std::shared_ptr<MidiPortBackend> defaultBackend;
} // namespace

std::shared_ptr<MidiPortBackend> MidiPortBackend::getDefault()
{
    // The lock spans both test and creation, so two first callers get the same object.
    std::lock_guard<std::mutex> lock (defaultBackendMutex);
    if (defaultBackend == nullptr)
        defaultBackend = std::make_shared<SystemMidiPortBackend>();
    return defaultBackend;
}

void MidiPortBackend::setDefault (std::shared_ptr<MidiPortBackend> backend)
{
    std::lock_guard<std::mutex> lock (defaultBackendMutex);
    // Affects later getDefault() calls only: whoever already holds the old backend shares its
    // ownership and keeps using it.
    defaultBackend = std::move (backend);
}

namespace
{
StringArray namesOf (const Array<MidiDeviceInfo>& devices)
{
    StringArray names;
    for (auto& d : devices)
        names.add (d.name);
    return names;
}
} // namespace

StringArray MidiPortBackend::getInputNames() { return namesOf (getInputDevices()); }
StringArray MidiPortBackend::getOutputNames() { return namesOf (getOutputDevices()); }

//==============================================================================
namespace
{
/** True while the system still lists a port with this identifier. A device plugged out and in
    again gets new identifiers under the same names, so this tells its stale handles apart. */
bool isListed (const Array<MidiDeviceInfo>& devices, const String& identifier)
{
    for (auto& d : devices)
        if (d.identifier == identifier)
            return true;
    return false;
}

class SystemInputPort final : public MidiPortBackend::InputPort
{
public:
    // `in` must not be null, since the methods use it unchecked; openInput() wraps only a port
    // that really opened.
    explicit SystemInputPort (std::unique_ptr<MidiInput> in) : input (std::move (in)) {}
    ~SystemInputPort() override { input->stop(); }
    String getName() const override { return input->getName(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }
    MidiInput* getMidiInput() override { return input.get(); }
    // Lists the system's devices anew on each call, so the answer is current but costs an
    // enumeration.
    bool isAlive() const override { return isListed (MidiInput::getAvailableDevices(), input->getIdentifier()); }

private:
    std::unique_ptr<MidiInput> input;
};

class SystemOutputPort final : public MidiPortBackend::OutputPort
{
public:
    explicit SystemOutputPort (std::unique_ptr<MidiOutput> out) : output (std::move (out)) {}
    String getName() const override { return output->getName(); }
    void sendMessageNow (const MidiMessage& message) override { output->sendMessageNow (message); }
    bool isAlive() const override { return isListed (MidiOutput::getAvailableDevices(), output->getIdentifier()); }

private:
    std::unique_ptr<MidiOutput> output;
};

} // namespace

Array<MidiDeviceInfo> SystemMidiPortBackend::getInputDevices() { return MidiInput::getAvailableDevices(); }
Array<MidiDeviceInfo> SystemMidiPortBackend::getOutputDevices() { return MidiOutput::getAvailableDevices(); }

std::unique_ptr<MidiPortBackend::InputPort> SystemMidiPortBackend::openInput (const String& identifier, MidiInputCallback* callback)
{
    // Two separate failures end in null: the identifier is no longer listed, or the port is listed
    // but the system does not open it.
    if (identifier.isNotEmpty() && isListed (MidiInput::getAvailableDevices(), identifier))
        if (auto in = MidiInput::openDevice (identifier, callback))
            return std::make_unique<SystemInputPort> (std::move (in));
    return nullptr;
}

std::unique_ptr<MidiPortBackend::OutputPort> SystemMidiPortBackend::openOutput (const String& identifier)
{
    if (identifier.isNotEmpty() && isListed (MidiOutput::getAvailableDevices(), identifier))
        if (auto out = MidiOutput::openDevice (identifier))
            return std::make_unique<SystemOutputPort> (std::move (out));
    return nullptr;
}

//==============================================================================
struct VirtualMidiPortBackend::State
{
    // One record per openInput() call, shared by its handle, openInputs and the delivery thread's
    // targets. It therefore stays valid if the handle is destroyed while a delivery still refers
    // to it.
    struct OpenInput
    {
        String name;   // the identifier of the port
        MidiInputCallback* callback = nullptr;
        int generation = 0;
        // start() and stop() switch this back and forth, while `closed` is set once, by the
        // handle's destructor, and start() has no effect after it.
        bool started = false;
        bool closed = false;
    };

    // Guards all the fields here except callbackMutex and thread. Lock order: run() takes this one
    // while holding callbackMutex, so callbackMutex must never be requested while this is held.
    std::mutex mutex;
    // `wake` tells the delivery thread of new work or quit; `idle` tells waitUntilInputIdle() that
    // the queue has run dry.
    std::condition_variable wake, idle;
    std::map<String, int> inputs;  // identifier -> generation of the present port
    std::map<String, std::pair<int, Receiver>> outputs;
    std::map<String, String> inputNames, outputNames;  // identifier -> the port's name
    std::vector<std::shared_ptr<OpenInput>> openInputs;
    std::deque<std::pair<String, MidiMessage>> pending;
    // Shared by inputs and outputs and never reused. If a port gets 1, is removed and then added
    // again as 2, a handle opened on 1 stays dead although the identifier is back.
    int nextGeneration = 1;
    // True from taking a message off the queue until its last callback returns, so an empty queue
    // alone is not mistaken for idle.
    bool delivering = false;
    bool quit = false;

    // Held while a callback runs, so that stop() returns only when no callback is running.
    // Recursive: a callback may stop its own port.
    std::recursive_mutex callbackMutex;
    std::thread thread;

    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            // Quit is tested before the queue is served, so messages still pending at teardown are
            // dropped.
            wake.wait (lock, [this] { return quit || ! pending.empty(); });
            if (quit)
                break;

            // Moves the entry into a local pair first, because pop_front() destroys the original.
            auto [name, message] = std::move (pending.front());
            pending.pop_front();
            delivering = true;

            // Chosen under the lock; the shared pointers keep the entries valid after it is
            // released. If the port is gone or no handle has started, the list stays empty and the
            // message is dropped.
            std::vector<std::shared_ptr<OpenInput>> targets;
            auto present = inputs.find (name);
            if (present != inputs.end())
                for (auto& in : openInputs)
                    if (in->name == name && in->generation == present->second && in->started && ! in->closed)
                        targets.push_back (in);
            // Callbacks run without this lock because it is not recursive: one that calls
            // sendToInput() or opens a port would otherwise block itself.
            lock.unlock();

            // Sleeps once per message, not per target, and with no lock held, so senders can go on
            // queueing. A lag of 2.5 ms becomes 2500 microseconds.
            if (const double lag = inputLagMs.load(); lag > 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds ((std::int64_t) (lag * 1000.0)));
            for (auto& target : targets)
            {
                // Taken before the flags are read again. A stop() that has already returned is
                // seen below, and one that comes later waits here until the callback is through.
                std::lock_guard<std::recursive_mutex> cb (callbackMutex);
                bool live;
                {
                    std::lock_guard<std::mutex> l (mutex);
                    live = target->started && ! target->closed;
                }
                if (live)
                {
                    // The source is null because no framework port stands behind a virtual input.
                    target->callback->handleIncomingMidiMessage (nullptr, message);
                    // The stamp is in seconds and the counter in milliseconds: stamped 12.5 and
                    // finished at 12507, the delay is 7 ms. It includes queueing, the lag and the
                    // callbacks of earlier targets.
                    noteInputDelay (Time::getMillisecondCounterHiRes() - message.getTimeStamp() * 1000.0);
                }
            }

            lock.lock();
            delivering = false;
            // A callback may have queued more meanwhile; waiters are woken only once nothing is
            // left.
            if (pending.empty())
                idle.notify_all();
        }
    }
};

namespace
{
class VirtualInputPort final : public MidiPortBackend::InputPort
{
public:
    using State = VirtualMidiPortBackend::State;
    VirtualInputPort (std::shared_ptr<State> s, std::shared_ptr<State::OpenInput> e)
        : state (std::move (s)), entry (std::move (e)) {}

    ~VirtualInputPort() override
    {
        close (true);
    }

    String getName() const override
    {
        std::lock_guard<std::mutex> l (state->mutex);
        auto it = state->inputNames.find (entry->name);
        // Falls back to the identifier once the port is removed, as its name entry goes with it.
        return it != state->inputNames.end() ? it->second : entry->name;
    }

    void start() override
    {
        std::lock_guard<std::mutex> l (state->mutex);
        if (! entry->closed)
            entry->started = true;
    }

    void stop() override { close (false); }

    bool isAlive() const override
    {
        std::lock_guard<std::mutex> l (state->mutex);
        auto present = state->inputs.find (entry->name);
        // The identifier being present is not enough: a port added again has a new generation, and
        // this handle does not belong to it.
        return present != state->inputs.end() && present->second == entry->generation;
    }

private:
    // With false the entry stays listed, so a later start() resumes delivery; with true it is
    // marked closed and taken out of openInputs.
    void close (bool forGood)
    {
        {
            // This lock ends with the inner block, before the wait on callbackMutex. Holding it
            // there would deadlock with run(), which needs it inside callbackMutex to check the
            // flags.
            std::lock_guard<std::mutex> l (state->mutex);
            entry->started = false;
            if (forGood)
            {
                entry->closed = true;
                auto& list = state->openInputs;
                list.erase (std::remove (list.begin(), list.end(), entry), list.end());
            }
        }
        // Wait for a callback in flight to finish.
        std::lock_guard<std::recursive_mutex> cb (state->callbackMutex);
    }

    std::shared_ptr<State> state;
    std::shared_ptr<State::OpenInput> entry;
};

// Holds the identifier and generation rather than the receiver. Each write looks the receiver up,
// so one replaced through addOutputPort() takes effect for handles already open.
class VirtualOutputPort final : public MidiPortBackend::OutputPort
{
public:
    using State = VirtualMidiPortBackend::State;
    VirtualOutputPort (std::shared_ptr<State> s, String n, int g)
        : state (std::move (s)), name (std::move (n)), generation (g) {}

    String getName() const override
    {
        std::lock_guard<std::mutex> l (state->mutex);
        auto it = state->outputNames.find (name);
        return it != state->outputNames.end() ? it->second : name;
    }

    bool isAlive() const override
    {
        std::lock_guard<std::mutex> l (state->mutex);
        auto it = state->outputs.find (name);
        return it != state->outputs.end() && it->second.first == generation;
    }

    void sendMessageNow (const MidiMessage& message) override
    {
        // Copied under the lock and called after it, so the receiver may call back into the
        // backend, and removing the port meanwhile cannot destroy the function being run.
        VirtualMidiPortBackend::Receiver receiver;
        {
            std::lock_guard<std::mutex> l (state->mutex);
            auto it = state->outputs.find (name);
            if (it == state->outputs.end() || it->second.first != generation)
                return; // unplugged: the bytes go nowhere
            receiver = it->second.second;
        }
        // Calling an empty std::function throws, so a port added without a receiver just swallows
        // its messages.
        if (receiver)
            receiver (message);
    }

private:
    std::shared_ptr<State> state;
    String name;
    int generation;
};
} // namespace

VirtualMidiPortBackend::VirtualMidiPortBackend() : state (std::make_shared<State>())
{
    // The thread gets a plain pointer, which stays valid because the destructor joins the thread
    // before giving up its share of the State.
    state->thread = std::thread ([s = state.get()] { s->run(); });
}

VirtualMidiPortBackend::~VirtualMidiPortBackend()
{
    {
        std::lock_guard<std::mutex> l (state->mutex);
        // Set under the mutex so that the delivery thread cannot miss it between testing its
        // condition and going to sleep.
        state->quit = true;
    }
    state->wake.notify_all();
    // Waits for the message in progress, callbacks included.
    state->thread.join();
}

void VirtualMidiPortBackend::addInputPort (const String& name, const String& identifier)
{
    const auto id = identifier.isNotEmpty() ? identifier : name;
    std::lock_guard<std::mutex> l (state->mutex);
    // A port already there keeps its generation, so open handles stay alive and only the name is
    // updated.
    if (state->inputs.count (id) == 0)
        state->inputs[id] = state->nextGeneration++;
    state->inputNames[id] = name;
}

void VirtualMidiPortBackend::addOutputPort (const String& name, Receiver receiver, const String& identifier)
{
    const auto id = identifier.isNotEmpty() ? identifier : name;
    std::lock_guard<std::mutex> l (state->mutex);
    auto it = state->outputs.find (id);
    // Replaces the receiver but keeps the generation; a new number here would cut off the open
    // handles.
    if (it != state->outputs.end())
        it->second.second = std::move (receiver);
    else
        state->outputs[id] = { state->nextGeneration++, std::move (receiver) };
    state->outputNames[id] = name;
}

void VirtualMidiPortBackend::removeInputPort (const String& identifier)
{
    std::lock_guard<std::mutex> l (state->mutex);
    // Open entries remain in openInputs but match no port now. Messages already queued are dropped
    // at their turn, unless the identifier is added again first and a started handle on the new
    // port receives them.
    state->inputs.erase (identifier);
    state->inputNames.erase (identifier);
}

void VirtualMidiPortBackend::removeOutputPort (const String& identifier)
{
    std::lock_guard<std::mutex> l (state->mutex);
    state->outputs.erase (identifier);
    state->outputNames.erase (identifier);
}

bool VirtualMidiPortBackend::sendToInput (const String& identifier, const MidiMessage& message)
{
    {
        std::lock_guard<std::mutex> l (state->mutex);
        // Checked only at queueing time: true means queued, not delivered.
        if (state->inputs.count (identifier) == 0)
            return false;
        // Stamped on reception, as a system port stamps what it reads.
        state->pending.emplace_back (identifier, message);
        // Converts milliseconds to seconds, so 2500 becomes 2.5, and overwrites any stamp the
        // caller had set.
        state->pending.back().second.setTimeStamp (Time::getMillisecondCounterHiRes() * 0.001);
    }
    state->wake.notify_all();
    return true;
}

bool VirtualMidiPortBackend::waitUntilInputIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (state->mutex);
    // Inside an input callback this cannot succeed, since `delivering` stays true until that
    // callback returns.
    return state->idle.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                 [this] { return state->pending.empty() && ! state->delivering; });
}

Array<MidiDeviceInfo> VirtualMidiPortBackend::getInputDevices()
{
    std::lock_guard<std::mutex> l (state->mutex);
    Array<MidiDeviceInfo> devices;
    // The map sorts by identifier, so ports are listed in that order, not in the order they were
    // added.
    for (auto& [id, gen] : state->inputs)
        devices.add ({ state->inputNames[id], id });
    return devices;
}

Array<MidiDeviceInfo> VirtualMidiPortBackend::getOutputDevices()
{
    std::lock_guard<std::mutex> l (state->mutex);
    Array<MidiDeviceInfo> devices;
    for (auto& [id, entry] : state->outputs)
        devices.add ({ state->outputNames[id], id });
    return devices;
}

std::unique_ptr<MidiPortBackend::InputPort> VirtualMidiPortBackend::openInput (const String& identifier, MidiInputCallback* callback)
{
    std::lock_guard<std::mutex> l (state->mutex);
    auto it = state->inputs.find (identifier);
    // A null callback is refused here because run() calls it unchecked.
    if (it == state->inputs.end() || callback == nullptr)
        return nullptr;
    auto entry = std::make_shared<State::OpenInput>();
    entry->name = identifier;
    entry->callback = callback;
    // Binds the entry to the port as it is now. Each opening makes its own entry, so two started
    // handles on one port both get every message, in the order they were opened.
    entry->generation = it->second;
    state->openInputs.push_back (entry);
    return std::make_unique<VirtualInputPort> (state, entry);
}

std::unique_ptr<MidiPortBackend::OutputPort> VirtualMidiPortBackend::openOutput (const String& identifier)
{
    std::lock_guard<std::mutex> l (state->mutex);
    auto it = state->outputs.find (identifier);
    if (it == state->outputs.end())
        return nullptr;
    return std::make_unique<VirtualOutputPort> (state, identifier, it->second.first);
}
} // namespace juce
