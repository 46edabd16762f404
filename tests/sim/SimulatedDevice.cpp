/*
 * Plays a device on a virtual MIDI backend: messages the program writes to its port are
 * classified, applied to a state by the framing's responder and answered, with faults and
 * behaviour options bending that path. Impl::receive is the centre; a timer thread sends whatever
 * must leave later. Actions of the device's own user change the same state and then send a notice.
 * The turn mutex is taken first and held over both the change and its message, the state mutex
 * only for the change. Messages in both directions end up in one log.
 */
#include "tests/sim/SimulatedDevice.h"

#include "tests/sim/SimResponder.h"
#include "tests/sim/FramingBResponder.h"
#include "link/DeviceTime.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <thread>

namespace lumen::sim
{
namespace
{
/** How long after a message the same message comes again at the earliest when the program's
    link sends it again after its wait of `waitMs` (device time). The device logs a message as
    the link's send thread writes it, just after the link took the time its wait counts from; a
    tenth of the wait covers the difference. */
double linkRepeatAfterMs (int waitMs = 1000)
{
    // With the default wait of 1000 the threshold is 900 device milliseconds: the same bytes after
    // 950 count as the link's repeat, after 300 as a second message the program meant.
    return 0.9 * juce::KivDeviceTime::scaled (waitMs);
}
} // namespace

// Shared ownership lets port callbacks and queued work hold a weak reference. The backend keeps
// the callback and Impl keeps the backend, so a strong reference in the callback would be a cycle
// that never frees the device.
struct SimulatedDevice::Impl : std::enable_shared_from_this<Impl>
{
    Impl (const SimModelTraits& t, uint32_t s)
        : traits (t), seed (s), state (seedState (t, s)), responder (makeResponder (t)),
          startMs (juce::Time::getMillisecondCounterHiRes())
    {
        responder->setAnswerForm (answerForm = SimulatedDevice::defaultAnswerForm());
        // Started in the body, when all members exist, because runTimer uses the mutex, the queue
        // and the clock at once.
        timer = std::thread ([this] { runTimer(); });
    }

    ~Impl() { shutdown(); }

    const SimModelTraits& traits;
    const uint32_t seed;

    /** Held while the device does one thing: takes a message of the program's and sends the
        answers it gives at once, or carries out one action of its user and sends its notice. A
        device does one thing at a time, so what it sends keeps the order in which its state
        changed: a notice never follows a choice made after the change it reports. Taken before
        any other lock of the device. */
    std::recursive_mutex turnMutex;

    // State, faults and counters.
    mutable std::mutex stateMutex;
    SimDeviceState state;
    std::unique_ptr<SimResponder> responder;
    // A copy of what the responder was given, as is `behaviour`: the responder offers no getter,
    // and receive and the ledger need the values too. The setters change both under the state
    // lock.
    SimAnswerForm answerForm = SimAnswerForm::standard;
    SimBehaviour behaviour;
    /** When the device's own user last chose a preset (now()), or below 0. */
    double ownChoiceMs = -1.0e9;

    // `matched` counts the requests seen since the fault was installed, whether or not they were
    // hit; skip and times are measured against it.
    struct Installed
    {
        bool set = false;
        SimFault fault;
        int matched = 0;
        std::vector<SimFault> more;   ///< further faults over the same count (addFault)
    };
    std::array<Installed, (size_t) SimRequest::count_> faults {};
    Installed globalFault;
    // Each received message counts here under its kind, including those a fault then loses and
    // those the link sent again.
    std::array<int, (size_t) SimRequest::count_> counts {};
    /** The ledger of writes, and the cut it decides (the state lock). */
    bool keepingLedger = false;
    SimLedger writes;
    /** The last write message the ledger recorded, and when it arrived (ms since creation). */
    Bytes lastLedgerWrite;
    double lastLedgerWriteMs = 0;
    std::function<SimulatedDevice::Cut (const SimLedger&, const SimLedgerEntry&)> ledgerCut;
    /** The first answer last given to each kind (the state lock): what a stale fault repeats. */
    std::array<Bytes, (size_t) SimRequest::count_> lastAnswers {};

    // Log.
    const double startMs;
    mutable std::mutex logMutex;
    std::vector<LogEntry> log;
    std::function<void (const LogEntry&)> logObserver;
    std::mutex plugObserverMutex;
    std::function<void()> plugObserver;

    // Ports.
    mutable std::mutex portMutex;
    // Stays set after an unplug, so that replug can return to the same backend; `plugged` alone
    // says whether the ports exist.
    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    juce::String portName;
    juce::String portId;   ///< the identifier of both ports on the backend (the name unless told another)
    bool plugged = false;

    // Late answers.
    std::mutex timerMutex;
    std::condition_variable timerWake;
    /** A late answer, or a slow request the device takes when its time comes (`work`). */
    struct Due
    {
        Bytes bytes;
        std::function<void()> work;
    };
    // Keyed by the now() time at which each entry is due. A multimap keeps entries with equal keys
    // in the order they were added, which keeps an answer ahead of its notices.
    std::multimap<double, Due> due;
    Bytes chatter;             ///< sent every chatterPeriodMs while not empty
    double chatterPeriodMs = 0, nextChatterMs = 0;
    // Without this count, hasLateAnswersPending would say no in the moment between taking an entry
    // off the queue and sending it.
    int delivering = 0;   // late answers taken off `due` and not yet handed to the port (timerMutex)
    std::vector<Bytes> held;  // answers SimFault::held keeps until they are released (timerMutex)
    /** Answers SimFault::afterNext keeps until the program's next message, each with the delay
        of its repeat or -1 (timerMutex). */
    std::vector<std::pair<Bytes, int>> afterNext;
    bool stopping = false;
    std::thread timer;

    //==========================================================================
    double now() const { return juce::Time::getMillisecondCounterHiRes() - startMs; }

    void addLog (bool fromDevice, const Bytes& bytes, SimRequest kind, std::string note)
    {
        // The time is read under the lock, so entries stand in the log in time order. The observer
        // runs under it too: it must not call getLog, clearLog, dumpLog or setLogObserver on this
        // device, which would wait for the same lock forever.
        std::lock_guard<std::mutex> l (logMutex);
        log.push_back ({ now(), fromDevice, bytes, kind, std::move (note) });
        if (logObserver)
            logObserver (log.back());
    }

    /** Sends one message to the program now (any thread). */
    void deliver (const Bytes& bytes, const std::string& note = {})
    {
        // The backend and identifier are copied under the port lock and used after it is released,
        // so the backend is not called with that lock held.
        std::shared_ptr<juce::VirtualMidiPortBackend> b;
        juce::String name;
        {
            std::lock_guard<std::mutex> l (portMutex);
            if (plugged)
            {
                b = backend;
                name = portId;
            }
        }
        if (b == nullptr)
        {
            addLog (true, bytes, SimRequest::unknown, note.empty() ? "dropped: unplugged" : note + "; dropped: unplugged");
            return;
        }
        // Logged before it is sent, so that the program's reaction to this message cannot appear
        // in the log ahead of it.
        addLog (true, bytes, SimRequest::unknown, note);
        b->sendToInput (name, juce::MidiMessage (bytes.data(), (int) bytes.size()));
    }

    void schedule (double atMs, Bytes bytes, std::function<void()> work = {})
    {
        {
            // Once shutdown has set `stopping`, new entries are discarded, since no thread would
            // send them.
            std::lock_guard<std::mutex> l (timerMutex);
            if (stopping)
                return;
            due.emplace (atMs, Due { std::move (bytes), std::move (work) });
        }
        timerWake.notify_all();
    }

    // The timer thread's loop. Each round does one thing, sending chatter, sending one due entry
    // or waiting, and then looks at everything again, because a new entry may be earlier than the
    // one waited for. The lock is given up whenever something is sent.
    void runTimer()
    {
        std::unique_lock<std::mutex> lock (timerMutex);
        while (! stopping)
        {
            if (! chatter.empty() && now() >= nextChatterMs)
            {
                // The next time is set and the message copied before the lock is released, since
                // setChatter may change both while this one is being sent.
                nextChatterMs = now() + chatterPeriodMs;
                const auto message = chatter;
                lock.unlock();
                bool isPlugged;
                {
                    std::lock_guard<std::mutex> l (portMutex);
                    isPlugged = plugged;
                }
                // Checked here so that an unplugged device does not fill the log with a "dropped"
                // line each period; deliver would write one.
                if (isPlugged)
                    deliver (message, "chatter");
                lock.lock();
                continue;
            }
            if (due.empty())
            {
                if (chatter.empty())
                    timerWake.wait (lock);
                else
                    timerWake.wait_for (lock, std::chrono::microseconds ((int64_t) ((nextChatterMs - now()) * 1000.0) + 1));
                continue;
            }
            // Waits for whichever comes first, the earliest entry or the next chatter.
            double wait = due.begin()->first - now();
            if (! chatter.empty())
                wait = std::min (wait, nextChatterMs - now());
            if (wait > 0)
            {
                // The conversion to whole microseconds rounds down, so one is added: 2.5 ms
                // becomes 2501. Otherwise the thread could wake just before the time and loop
                // without waiting.
                timerWake.wait_for (lock, std::chrono::microseconds ((int64_t) (wait * 1000.0) + 1));
                continue;
            }
            // Moved out and erased before unlocking, so that an unplug clearing the queue
            // meanwhile cannot touch the entry in hand. deliver then finds the port gone and logs
            // the message as dropped.
            auto item = std::move (due.begin()->second);
            due.erase (due.begin());
            ++delivering;
            lock.unlock();
            // Run without the timer lock: takeSlowly waits for the device's turn and may call
            // schedule, which takes the timer lock itself.
            if (item.work)
                item.work();
            else
                deliver (item.bytes, "late");
            lock.lock();
            --delivering;
        }
    }

    // Empties what would still leave by itself, including slow requests not yet taken, which are
    // then never applied. Answers in `held` stay until the test releases them.
    void dropLateAnswers()
    {
        std::lock_guard<std::mutex> l (timerMutex);
        due.clear();
        afterNext.clear();
    }

    /** Sends the answers kept for the program's next message (it has just been handled). */
    void sendKeptForNext (std::vector<std::pair<Bytes, int>> kept)
    {
        for (auto& [answer, repeatMs] : kept)
        {
            deliver (answer, "after the next message");
            // The repeat is timed from this sending, not from when the request was handled; -1
            // means there is none.
            if (repeatMs >= 0)
                schedule (now() + juce::KivDeviceTime::scaled (repeatMs), answer);
        }
    }

    // Can run twice, from SimulatedDevice's destructor and again from Impl's: the second time the
    // ports are already gone and the thread is no longer joinable. The ports go first, so that no
    // further message is accepted while the thread is being stopped.
    void shutdown()
    {
        unplugPorts();
        {
            std::lock_guard<std::mutex> l (timerMutex);
            stopping = true;
            due.clear();
        }
        timerWake.notify_all();
        if (timer.joinable() && timer.get_id() != std::this_thread::get_id())
            timer.join();
        else if (timer.joinable())
            timer.detach();
    }

    //==========================================================================
    void plugPorts (std::shared_ptr<juce::VirtualMidiPortBackend> b, const juce::String& name, const juce::String& id)
    {
        // Plugging in a plugged device first takes the old ports away, so one device never has two
        // pairs.
        unplugPorts();
        std::weak_ptr<Impl> weak = shared_from_this();
        {
            std::lock_guard<std::mutex> l (portMutex);
            backend = std::move (b);
            portName = name;
            portId = id.isNotEmpty() ? id : name;
            // Set before the ports are added, because the program may write as soon as it sees the
            // output port, and the answer would otherwise be dropped as unplugged.
            plugged = true;
        }
        backend->addOutputPort (name, [weak] (const juce::MidiMessage& m) {
            if (auto self = weak.lock())
                self->receive (m);
        }, portId);
        backend->addInputPort (name, portId);
        plugChanged();
    }

    void unplugPorts()
    {
        std::shared_ptr<juce::VirtualMidiPortBackend> b;
        juce::String name;
        {
            std::lock_guard<std::mutex> l (portMutex);
            // A second unplug returns here and does not call the observer again.
            if (! plugged)
                return;
            // Cleared before the ports are removed, so that the timer thread stops sending to them
            // at once.
            plugged = false;
            b = backend;
            name = portId;
        }
        b->removeInputPort (name);
        b->removeOutputPort (name);
        dropLateAnswers();
        plugChanged();
    }

    void plugChanged()
    {
        // The observer runs under this lock and must not plug, unplug or set an observer on this
        // device: each would need the lock again.
        std::lock_guard<std::mutex> l (plugObserverMutex);
        if (plugObserver)
            plugObserver();
    }

    //==========================================================================
    /** The fault that applies to this request (under the state lock). */
    SimFault takeFault (SimRequest kind)
    {
        // A fault installed for the kind hides the global one entirely, even when its `times` are
        // used up. The global count therefore grows only with requests whose kind has no fault of
        // its own.
        auto& own = faults[(size_t) kind];
        auto& f = own.set ? own : globalFault;
        if (! f.set)
            return {};
        const int n = ++f.matched;
        // With skip 2 and times 1, request 3 is hit (3 > 2, 3 - 2 <= 1) and request 4 is not (4 -
        // 2 = 2). With times -1 every request from the third on is hit.
        const auto holds = [n] (const SimFault& fault) { return n > fault.skip && (fault.times < 0 || n - fault.skip <= fault.times); };
        if (holds (f.fault))
            return f.fault;
        // The first fault in order of installation wins where several cover the same request.
        for (const auto& more : f.more)
            if (holds (more))
                return more;
        return {};
    }

    /** The program wrote a message to the device's port (the program's send thread). */
    void receive (const juce::MidiMessage& message)
    {
        // Declared first and so released last: the kept answers sent by SendKept's destructor
        // still go out within this turn.
        const std::lock_guard<std::recursive_mutex> turn (turnMutex);
        const auto* raw = message.getRawData();
        const Bytes bytes (raw, raw + message.getRawDataSize());

        // Answers kept for this message go out once it has been handled (and answered), however
        // that ends.
        std::vector<std::pair<Bytes, int>> keptForThis;
        {
            std::lock_guard<std::mutex> l (timerMutex);
            // Taken out before this message is handled. An afterNext fault on this very message
            // then adds to an empty list, and its answer waits for the message after it.
            keptForThis.swap (afterNext);
        }
        // A destructor does the sending because the function returns from many places, and each of
        // them must let the kept answers go.
        struct SendKept
        {
            Impl& device;
            std::vector<std::pair<Bytes, int>>& kept;
            ~SendKept() { device.sendKeptForNext (std::move (kept)); }
        } sendKept { *this, keptForThis };

        SimResponse response;
        SimFault fault;
        Bytes chosen;   // the program change of a preset the device's user chose just now
        Bytes repeated; // the previous answer of this kind, going again first (SimFault::repeatBefore)
        int repeatMs = -1;  // the acknowledgement goes again this long after it (SimBehaviour)
        {
            std::lock_guard<std::mutex> l (stateMutex);
            response.kind = responder->classify (bytes);
            ++counts[(size_t) response.kind];
            fault = takeFault (response.kind);
            const auto kind = response.kind;
            SimLedgerEntry entry;
            if (keepingLedger)
            {
                const bool linkRepeat = bytes == lastLedgerWrite && now() - lastLedgerWriteMs >= linkRepeatAfterMs();
                // Built before the responder runs, so the ledger is shown the state as it was
                // before this write.
                entry = writes.entryFor (bytes, kind, state, linkRepeat);
                if (! entry.stores.empty() && ledgerCut)
                    if (const auto cut = ledgerCut (writes, entry); cut != SimulatedDevice::Cut::none)
                    {
                        // The cut replaces a fault taken above. Length 1 lets the request be
                        // applied before the ports vanish, -1 loses it. The callback is then
                        // removed, so one installation pulls the cable once.
                        fault = { SimFault::Type::unplug, 0, -1, cut == SimulatedDevice::Cut::pullAfterTaking ? 1 : -1, 0, 1 };
                        ledgerCut = nullptr;
                    }
            }
            bool responded = false;
            if (isWrite (kind))
                repeatMs = behaviour.repeatsWriteAnswersMs;
            // Runs before the responder and sets ownChoiceMs, so this same request already counts
            // as arriving while the preset loads.
            if (fault.type == SimFault::Type::choose)
                chosen = chooseOwn (fault.length);
            // On framing A this fault changes nothing and the request is handled normally.
            if (fault.type == SimFault::Type::turn && traits.framing == SimFraming::b)
            {
                const auto control = (uint8_t) (fault.byteIndex & 0x7F), value = (uint8_t) (fault.length & 0x7F);
                borel::applyControlChange (state, control, value);
                chosen = { 0xB0, control, value };
            }
            // Read now, because the responder's answer to this request overwrites the entry below.
            if (fault.type == SimFault::Type::repeatBefore)
                repeated = lastAnswers[(size_t) kind];
            // The request is not applied and the stored answer is not renewed, so several stale
            // faults in a row repeat the same one.
            if (fault.type == SimFault::Type::stale)
            {
                if (! lastAnswers[(size_t) kind].empty())
                    response.replies.push_back (lastAnswers[(size_t) kind]);
            }
            else if ((kind == SimRequest::controlChange || kind == SimRequest::programChange || kind == SimRequest::currentPresetWrite
                      || kind == SimRequest::libraryIrApply)
                     && behaviour.whileLoading == SimLateControl::dropped && now() - ownChoiceMs < juce::KivDeviceTime::scaled (SimBehaviour::loadingMs))
            {
                response.note = "ignored: loading the preset chosen on the device";
            }
            else if (fault.type != SimFault::Type::silence && fault.type != SimFault::Type::slow
                     && (fault.type != SimFault::Type::unplug || fault.length == 1))
            {
                response = responder->respond (state, bytes, fault.type == SimFault::Type::refuse);
                responded = true;
                // Stored before corrupt or truncate alters the reply, so a later stale or repeated
                // answer is the intact one.
                if (! response.replies.empty())
                    lastAnswers[(size_t) kind] = response.replies.front();
            }
            if (keepingLedger && ! entry.stores.empty())
            {
                // Taken: applied, neither refused nor ignored (a note says why a message was not).
                entry.taken = responded && fault.type != SimFault::Type::refuse && response.note.empty();
                lastLedgerWrite = bytes;
                lastLedgerWriteMs = now();
                writes.record (bytes, std::move (entry));
            }
        }

        std::string note = response.note;
        if (fault.type != SimFault::Type::none)
            note = "fault " + faultName (fault.type) + (note.empty() ? "" : "; " + note);
        // Logged after handling, when the note is known, but before anything is delivered, so the
        // request still precedes its answers in the log.
        addLog (false, bytes, response.kind, note);
        if (! chosen.empty())
            deliver (chosen);

        // With length 1 the request has been applied above and only its answer is lost.
        // unplugAfterTaking (2) thus answers two requests, applies the third and vanishes.
        if (fault.type == SimFault::Type::unplug)
        {
            unplugPorts();
            return;
        }
        if (fault.type == SimFault::Type::slow)
        {
            std::weak_ptr<Impl> weak = shared_from_this();
            const int repeatMs = fault.length;
            // The bytes are copied into the work, as the incoming message does not outlive this
            // call. For this fault `length` is the repeat delay, and the option for repeated
            // acknowledgements is not used.
            schedule (now() + juce::KivDeviceTime::scaled (fault.delayMs), {}, [weak, bytes, repeatMs] {
                if (auto self = weak.lock())
                    self->takeSlowly (bytes, repeatMs);
            });
            return;
        }
        if (response.replies.empty())
            return;

        // The faults below change the first reply only; notices behind it go out as built. The
        // insertions can move the vector's storage, so `answer` must not be used after them.
        auto& answer = response.replies.front();
        if (fault.type == SimFault::Type::corrupt && answer.size() > 2)
        {
            // An index outside the answer falls back to the byte before the closing F7. The mask
            // keeps the result a data byte: 0x7F becomes 0x00.
            const size_t at = fault.byteIndex >= 0 && (size_t) fault.byteIndex < answer.size() ? (size_t) fault.byteIndex
                                                                                              : answer.size() - 2;
            answer[at] = (uint8_t) ((answer[at] + 1) & 0x7F);
        }
        else if (fault.type == SimFault::Type::truncate && answer.size() > 2)
        {
            // At least one byte is always cut. A 15-byte answer keeps 7 by default and 14 when 20
            // are asked for, and the last one kept is overwritten with F7 so that the message
            // still ends.
            const size_t keep = fault.length > 0 ? std::min ((size_t) fault.length, answer.size() - 1) : answer.size() / 2;
            answer.resize (keep);
            if (answer.front() == 0xF0)
                answer.back() = 0xF7;
        }
        else if (fault.type == SimFault::Type::duplicate)
        {
            // Placed right behind the original, ahead of any notices.
            response.replies.insert (response.replies.begin() + 1, answer);
        }
        else if (fault.type == SimFault::Type::repeatBefore && ! repeated.empty())
        {
            response.replies.insert (response.replies.begin(), repeated);
        }

        if (fault.type == SimFault::Type::unanswered)
        {
            response.replies.erase (response.replies.begin());
            for (const auto& r : response.replies)
                deliver (r);
            return;
        }
        if (fault.type == SimFault::Type::held)
        {
            // Notices are held along with the answer, so their order survives the release.
            std::lock_guard<std::mutex> l (timerMutex);
            for (auto& r : response.replies)
                held.push_back (std::move (r));
            return;
        }
        if (fault.type == SimFault::Type::afterNext)
        {
            std::lock_guard<std::mutex> l (timerMutex);
            // Only the answer carries the repeat delay; notices are not repeated.
            for (size_t i = 0; i < response.replies.size(); ++i)
                afterNext.emplace_back (std::move (response.replies[i]), i == 0 ? repeatMs : -1);
            return;
        }
        // A device time, like the link's waits it is measured against.
        const double at = fault.type == SimFault::Type::late ? now() + juce::KivDeviceTime::scaled (fault.delayMs) : now();
        // Queued before the loop below moves the replies away. For a late answer the repeat counts
        // from the late time: delay 200 and repeat 50 give 200 and 250. A stale answer
        // acknowledges nothing and gets no repeat.
        if (repeatMs >= 0 && fault.type != SimFault::Type::stale)
            schedule (at + juce::KivDeviceTime::scaled (repeatMs), response.replies.front());
        if (fault.type == SimFault::Type::late)
        {
            for (auto& r : response.replies)
                schedule (at, std::move (r)); // equal keys keep their order
            return;
        }
        for (const auto& r : response.replies)
            deliver (r);
        if (fault.type == SimFault::Type::chooseAfter)
        {
            {
                // The state lock was released for sending and is taken again for the choice; the
                // turn is still held, so no other action of the device comes between answer and
                // announcement.
                std::lock_guard<std::mutex> l (stateMutex);
                chosen = chooseOwn (fault.length);
            }
            if (! chosen.empty())
                deliver (chosen);
        }
    }

    /** The device's own user chooses preset `slot` (under the state lock): it becomes current,
        and the message announcing the choice is returned (empty for a slot out of range).
        Framing A's device announces it with a program change, Borel with its preset control 60. */
    Bytes chooseOwn (int slot)
    {
        const bool b = traits.framing == SimFraming::b;
        if (! (b ? borel::selectPreset (state, slot) : selectPreset (state, traits, slot)))
            return {};
        // Starts the loading time that receive compares with SimBehaviour::loadingMs; a refused
        // slot leaves it alone.
        ownChoiceMs = now();
        return b ? Bytes { 0xB0, 60, (uint8_t) (slot & 0x7F) } : Bytes { 0xC0, (uint8_t) (slot & 0x7F) };
    }

    /** The device takes a request it was working on (SimFault::slow), on its timer thread. */
    void takeSlowly (const Bytes& bytes, int repeatMs)
    {
        const std::lock_guard<std::recursive_mutex> turn (turnMutex);
        SimResponse response;
        {
            // The request was counted and logged when it arrived, so neither happens here. It is
            // applied to the state as it is now, which may differ from the state at arrival.
            std::lock_guard<std::mutex> l (stateMutex);
            response = responder->respond (state, bytes, false);
            if (! response.replies.empty())
                lastAnswers[(size_t) response.kind] = response.replies.front();
        }
        for (const auto& r : response.replies)
            deliver (r, "slow");
        if (repeatMs >= 0 && ! response.replies.empty())
            schedule (now() + juce::KivDeviceTime::scaled (repeatMs), response.replies.front());
    }
};

//==============================================================================
bool SimulatedDevice::hasLateAnswersPending() const
{
    std::lock_guard<std::mutex> l (impl->timerMutex);
    // Held answers do not count, since they wait for the test and not for time or a message.
    return ! impl->due.empty() || ! impl->afterNext.empty() || impl->delivering > 0;
}

int SimulatedDevice::heldAnswerCount() const
{
    std::lock_guard<std::mutex> l (impl->timerMutex);
    return (int) impl->held.size();
}

void SimulatedDevice::releaseHeldAnswers()
{
    std::vector<Bytes> answers;
    {
        std::lock_guard<std::mutex> l (impl->timerMutex);
        // Swapped out first, because schedule takes the same lock. The timer thread sends them,
        // not the caller.
        answers.swap (impl->held);
    }
    const double at = impl->now();
    for (auto& a : answers)
        impl->schedule (at, std::move (a)); // equal keys keep their order
}

SimulatedDevice::SimulatedDevice (const SimModelTraits& traits, uint32_t seed)
    : impl (std::make_shared<Impl> (traits, seed))
{
}

// Called here explicitly because a callback running on another thread may still own Impl for a
// moment; the ports and the thread should be gone when the device is.
SimulatedDevice::~SimulatedDevice() { impl->shutdown(); }

const SimModelTraits& SimulatedDevice::traits() const { return impl->traits; }

void SimulatedDevice::plugInto (std::shared_ptr<juce::VirtualMidiPortBackend> backend, const juce::String& portName,
                                const juce::String& identifier)
{
    jassert (backend != nullptr);
    impl->plugPorts (std::move (backend), portName.isEmpty() ? juce::String (impl->traits.portName) : portName, identifier);
}

void SimulatedDevice::unplug() { impl->unplugPorts(); }

void SimulatedDevice::replug()
{
    std::shared_ptr<juce::VirtualMidiPortBackend> b;
    juce::String name, id;
    {
        // Copied and released before plugPorts, which takes this lock itself. A device that was
        // never plugged has no backend, and nothing happens.
        std::lock_guard<std::mutex> l (impl->portMutex);
        b = impl->backend;
        name = impl->portName;
        id = impl->portId;
    }
    if (b != nullptr)
        impl->plugPorts (b, name, id);
}

bool SimulatedDevice::isPlugged() const
{
    std::lock_guard<std::mutex> l (impl->portMutex);
    return impl->plugged;
}

juce::String SimulatedDevice::getPortName() const
{
    std::lock_guard<std::mutex> l (impl->portMutex);
    return impl->portName.isEmpty() ? juce::String (impl->traits.portName) : impl->portName;
}

std::mutex& SimulatedDevice::stateMutex() const { return impl->stateMutex; }

std::unique_lock<std::recursive_mutex> SimulatedDevice::deviceTurn() const
{
    // Must be taken before the state mutex, as receive does; the opposite order can deadlock. The
    // mutex is recursive, so an action may call another while it holds the turn.
    return std::unique_lock<std::recursive_mutex> (impl->turnMutex);
}
// Gives the state without locking it: the caller holds stateMutex() for as long as it uses the
// reference.
SimDeviceState& SimulatedDevice::stateRef() { return impl->state; }

SimDeviceState SimulatedDevice::getState() const
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    return impl->state;
}

//==============================================================================
void SimulatedDevice::setFault (SimRequest kind, SimFault fault)
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    // Replaces what the kind had: the count restarts at 0 and added faults are gone. A fault of
    // type none uninstalls, so the global fault applies to the kind again.
    impl->faults[(size_t) kind] = { fault.type != SimFault::Type::none, fault, 0, {} };
}

void SimulatedDevice::addFault (SimRequest kind, SimFault fault)
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    auto& installed = impl->faults[(size_t) kind];
    // Added faults share the first one's count. After setFault with silence (1) and addFault with
    // refuse (1, 2), request 1 is lost, request 2 is answered and request 3 is refused.
    if (! installed.set)
        installed = { fault.type != SimFault::Type::none, fault, 0, {} };
    else
        installed.more.push_back (fault);
}

void SimulatedDevice::setGlobalFault (SimFault fault)
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    impl->globalFault = { fault.type != SimFault::Type::none, fault, 0, {} };
}

void SimulatedDevice::clearFaults()
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    impl->faults.fill ({});
    impl->globalFault = {};
}

void SimulatedDevice::refuseEditorVersion (bool refuse)
{
    setFault (SimRequest::editorVersion, refuse ? SimFault::refuse() : SimFault {});
}

namespace
{
/** LUMEN_SIM_ANSWERS=minimal or longest (set by the test programs' switches) gives the first default. */
int formFromEnvironment()
{
    const char* v = std::getenv ("LUMEN_SIM_ANSWERS");
    // getenv returns null for an unset variable, which a std::string cannot be built from. Unset
    // and unrecognised values both give the standard form.
    const std::string form (v != nullptr ? v : "");
    return (int) (form == "minimal" ? SimAnswerForm::minimal : form == "longest" ? SimAnswerForm::longest : SimAnswerForm::standard);
}

std::atomic<int> defaultForm { formFromEnvironment() };
}

void SimulatedDevice::setAnswerForm (SimAnswerForm form)
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    impl->answerForm = form;
    impl->responder->setAnswerForm (form);
}

SimAnswerForm SimulatedDevice::getAnswerForm() const
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    return impl->answerForm;
}

void SimulatedDevice::setBehaviour (SimBehaviour behaviour)
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    impl->behaviour = behaviour;
    impl->responder->setBehaviour (behaviour);
}

SimBehaviour SimulatedDevice::getBehaviour() const
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    return impl->behaviour;
}

// Affects devices created afterwards; existing ones took their form in the constructor.
void SimulatedDevice::setDefaultAnswerForm (SimAnswerForm form) { defaultForm = (int) form; }
SimAnswerForm SimulatedDevice::defaultAnswerForm() { return (SimAnswerForm) defaultForm.load(); }

bool SimulatedDevice::applyAnswerFormSwitch (int argc, char** argv)
{
    // Starts at 1 to pass over the program name. The first matching switch decides and replaces
    // the value from the environment.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--minimal-answers" || arg == "--longest-answers")
        {
            setDefaultAnswerForm (arg == "--minimal-answers" ? SimAnswerForm::minimal : SimAnswerForm::longest);
            return true;
        }
    }
    return false;
}

void SimulatedDevice::startLedger()
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    // Built from the state, answer form and behaviour of this moment, so set those up before
    // starting the ledger.
    impl->writes = SimLedger (impl->traits, impl->state, impl->answerForm, impl->behaviour);
    // Otherwise the first write could pass for a link repeat of one recorded by the previous
    // ledger.
    impl->lastLedgerWrite.clear();
    impl->keepingLedger = true;
}

SimLedger SimulatedDevice::ledger() const
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    return impl->writes;
}

void SimulatedDevice::setLedgerCut (std::function<Cut (const SimLedger&, const SimLedgerEntry&)> cut)
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    // Consulted only while a ledger is kept, and only for messages whose entry names something to
    // store.
    impl->ledgerCut = std::move (cut);
}

int SimulatedDevice::requestCount (SimRequest kind) const
{
    std::lock_guard<std::mutex> l (impl->stateMutex);
    return impl->counts[(size_t) kind];
}

//==============================================================================
void SimulatedDevice::send (const Bytes& message) { impl->deliver (message); }

void SimulatedDevice::setChatter (const Bytes& message, int periodMs)
{
    {
        std::lock_guard<std::mutex> l (impl->timerMutex);
        impl->chatter = message;
        // At least 1 ms, so that the timer thread cannot send without pause. The first message is
        // due at once; an empty message stops the chatter.
        impl->chatterPeriodMs = std::max (1, periodMs);
        impl->nextChatterMs = impl->now();
    }
    impl->timerWake.notify_all();
}

void SimulatedDevice::sendNotice (uint8_t subject, uint8_t op, std::initializer_list<uint8_t> data)
{
    send (noticeA (subject, op, data));
}

void SimulatedDevice::sendControlChange (uint8_t cc, uint8_t value, int channel)
{
    // Channels count from 1: channel 1 gives 0xB0 and channel 16 gives 0xBF.
    send ({ (uint8_t) (0xB0 | ((channel - 1) & 0x0F)), (uint8_t) (cc & 0x7F), (uint8_t) (value & 0x7F) });
}

void SimulatedDevice::sendProgramChange (uint8_t program, int channel)
{
    send ({ (uint8_t) (0xC0 | ((channel - 1) & 0x0F)), (uint8_t) (program & 0x7F) });
}

void SimulatedDevice::turnControl (int entry, uint8_t value)
{
    const auto turn = deviceTurn();
    uint8_t cc;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto& s = impl->state;
        // `entry` is an index into the CC table, not a control number; the number comes from the
        // table the program may have rewritten.
        if (entry < 0 || entry >= (int) s.ccTable.size())
            return;
        cc = s.ccTable[(size_t) entry];
        applyControlChange (s, impl->traits, cc, value);
        // The looper's buttons report the state they lead to.
        if (isLoopTransport (s, impl->traits, cc))
            value = s.loop[1];
    }
    sendControlChange (cc, value);
}

void SimulatedDevice::reportLooperState (uint8_t state)
{
    const auto turn = deviceTurn();
    int cc = -1;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto& s = impl->state;
        s.loop[1] = state;
        // Finds the lowest control number that leads to the looper's buttons. If the table has
        // none, the state still changes but nothing is sent.
        for (int c = 0; c < 128 && cc < 0; ++c)
            if (isLoopTransport (s, impl->traits, (uint8_t) c))
                cc = c;
    }
    if (cc >= 0)
        sendControlChange ((uint8_t) cc, state);
}

void SimulatedDevice::choosePreset (int slot)
{
    const auto turn = deviceTurn();
    Bytes chosen;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        chosen = impl->chooseOwn (slot);
    }
    if (! chosen.empty())
        send (chosen);
}

void SimulatedDevice::chooseScene (int scene)
{
    const auto turn = deviceTurn();
    const auto& t = impl->traits;
    // The scene goes through the same CC entry a control change would use, so a model without a
    // sceneSelect row does nothing.
    for (int r = 0; r < t.ccRowCount; ++r)
        if (t.ccRows[r].target == SimCcTarget::sceneSelect)
            turnControl (t.ccRows[r].firstEntry, (uint8_t) scene);
}

void SimulatedDevice::storePreset (int slot)
{
    const auto turn = deviceTurn();
    const auto& t = impl->traits;
    if (slot < 0 || slot >= t.presetCount)
        return;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto& s = impl->state;
        s.presets[(size_t) slot] = s.editBuffer;
        // The IR is fetched from the current preset's slot before deviceState[0] is set to the new
        // one.
        s.presetIrs[(size_t) slot] = s.presetIrs[(size_t) s.currentPreset()];
        s.deviceState[0] = (uint8_t) slot;
        // Some models may have a shorter device state block, hence the size check.
        if (s.deviceState.size() > 4)
            s.deviceState[4] = 0;
    }
    sendNotice (0x0B, 0x00, { (uint8_t) slot });
}

void SimulatedDevice::resetPreset (int slot, bool withIr)
{
    const auto turn = deviceTurn();
    const auto& t = impl->traits;
    if (slot < 0 || slot >= t.presetCount)
        return;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto& s = impl->state;
        // Built from the seed the device was created with, so resetting a slot twice gives the
        // same preset.
        s.presets[(size_t) slot] = factoryPreset (t, impl->seed, slot);
        if (withIr)
            s.presetIrs[(size_t) slot] = factoryIr (t, impl->seed, slot, false);
        // Only a reset of the current preset touches the edit buffer's side; another slot changes
        // in store alone.
        if (slot == s.currentPreset())
        {
            selectPreset (s, t, slot);
            if (s.deviceState.size() > 4)
                s.deviceState[4] = 1;
        }
    }
    sendNotice (0x0C, 0x00, { (uint8_t) slot, (uint8_t) (withIr ? 1 : 0), 1 });
}

void SimulatedDevice::applyLibraryIr (int slot)
{
    const auto turn = deviceTurn();
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto& s = impl->state;
        // Checked under the lock because the limit is read from the state. An early return sends
        // no notice.
        if (slot < 0 || slot >= (int) s.libraryIrs.size())
            return;
        s.presetIrs[(size_t) s.currentPreset()] = s.libraryIrs[(size_t) slot];
    }
    sendNotice (0x6C, 0x00, { (uint8_t) slot });
}

void SimulatedDevice::changeTempo (int bpm)
{
    const auto turn = deviceTurn();
    const auto& t = impl->traits;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto* scene = impl->state.currentScene (t);
        // Split into 7-bit halves: 140 is stored as 1 and 12. Only the current scene gets the new
        // tempo, and the notice carries no value.
        scene[t.tempoOffset] = (uint8_t) ((bpm >> 7) & 0x7F);
        scene[t.tempoOffset + 1] = (uint8_t) (bpm & 0x7F);
    }
    sendNotice (0x03, 0x00);
}

// Announces the start only. The state changes in finishFactoryRestore, so a test can act between
// the two notices, whose last byte goes from 0 to 1.
void SimulatedDevice::startFactoryRestore() { sendNotice (0x7B, 0x03, { 0, 0 }); }

void SimulatedDevice::finishFactoryRestore()
{
    const auto turn = deviceTurn();
    const auto& t = impl->traits;
    {
        std::lock_guard<std::mutex> l (impl->stateMutex);
        auto& s = impl->state;
        // Rewrites presets and their IRs; library IRs, captures and system settings are not
        // touched here.
        for (int slot = 0; slot < t.presetCount; ++slot)
        {
            s.presets[(size_t) slot] = factoryPreset (t, impl->seed, slot);
            s.presetIrs[(size_t) slot] = factoryIr (t, impl->seed, slot, false);
        }
        selectPreset (s, t, 0);
    }
    sendNotice (0x7B, 0x03, { 0, 1 });
}

void SimulatedDevice::sendLooperState()
{
    const auto turn = deviceTurn();
    // getState takes the state lock itself; the turn around it keeps the state from moving on
    // before the notice leaves.
    const auto loop = getState().loop;
    sendNotice (0x18, 0x03, { loop[0], loop[1], loop[2], loop[3] });
}

void SimulatedDevice::sendDrumState()
{
    const auto turn = deviceTurn();
    const auto drum = getState().drum;
    sendNotice (0x19, 0x03, { drum[3], drum[4], drum[5], drum[6], drum[7] });
}

//==============================================================================
std::vector<SimulatedDevice::LogEntry> SimulatedDevice::getLog() const
{
    std::lock_guard<std::mutex> l (impl->logMutex);
    return impl->log;
}

std::vector<SimulatedDevice::LogEntry> SimulatedDevice::withoutLinkRepeats (const std::vector<LogEntry>& log, int waitMs)
{
    const double repeatAfterMs = linkRepeatAfterMs (waitMs);
    std::vector<LogEntry> kept;
    const LogEntry* previous = nullptr;
    for (const auto& e : log)
    {
        // Device messages are kept and do not break a run, so an answer between two sendings does
        // not hide the repeat.
        if (e.fromDevice)
        {
            kept.push_back (e);
            continue;
        }
        const bool repeat = previous != nullptr && previous->bytes == e.bytes && e.timeMs - previous->timeMs >= repeatAfterMs;
        // Also moved on by a repeat, so each sending is measured from the one before. With a
        // threshold of 900, the same bytes at 0, 950 and 1900 ms count once; a different message
        // in between starts afresh.
        previous = &e;
        if (! repeat)
            kept.push_back (e);
    }
    return kept;
}

int SimulatedDevice::requestCountOnce (SimRequest kind) const
{
    // Works from the log and therefore starts again after clearLog, while requestCount goes on
    // from the device's creation.
    const auto log = withoutLinkRepeats (getLog());
    return (int) std::count_if (log.begin(), log.end(), [kind] (const LogEntry& e) { return ! e.fromDevice && e.kind == kind; });
}

void SimulatedDevice::clearLog()
{
    std::lock_guard<std::mutex> l (impl->logMutex);
    impl->log.clear();
}

void SimulatedDevice::setPlugObserver (std::function<void()> observer)
{
    // The lock also waits for a call in progress, so the old observer no longer runs once this
    // returns.
    std::lock_guard<std::mutex> l (impl->plugObserverMutex);
    impl->plugObserver = std::move (observer);
}

void SimulatedDevice::setLogObserver (std::function<void (const LogEntry&)> observer)
{
    std::lock_guard<std::mutex> l (impl->logMutex);
    impl->logObserver = std::move (observer);
}

juce::String SimulatedDevice::logLine (const LogEntry& entry)
{
    juce::StringArray bytes;
    for (auto b : entry.bytes)
        bytes.add (juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase());
    // A program change to 5 from the program reads "> C0 05".
    return (entry.fromDevice ? "< " : "> ") + bytes.joinIntoString (" ");
}

juce::String SimulatedDevice::dumpLog (int lastEntries) const
{
    const auto entries = getLog();
    juce::String text;
    text << impl->traits.modelName << " device log, " << (int) entries.size() << " messages";
    // Of 10 entries with lastEntries 4, printing starts at index 6; a shorter log is printed
    // whole.
    const size_t first = entries.size() > (size_t) lastEntries ? entries.size() - (size_t) lastEntries : 0;
    if (first > 0)
        text << ", last " << lastEntries;
    text << ":\n";
    for (size_t i = first; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        text << juce::String (e.timeMs, 1).paddedLeft (' ', 9) << " ms "
             << (e.fromDevice ? "device -> " : "-> device ")
             << (e.fromDevice ? juce::String() : juce::String (requestName (e.kind)) + " ")
             << toHex (e.bytes, 24);
        if (! e.note.empty())
            text << "  [" << e.note << "]";
        text << "\n";
    }
    return text;
}
} // namespace lumen::sim

//==============================================================================
namespace lumen::sim
{
void SimulatedBorel::turnKnob (uint8_t cc, uint8_t value)
{
    const auto turn = deviceTurn();
    // State and message belong to one turn, so no answer to the program can come between them.
    withState ([&] (SimDeviceState& s) { borel::applyControlChange (s, cc, value); });
    sendControlChange (cc, value);
}

void SimulatedBorel::choosePresetByControl (int slot)
{
    // choosePreset already announces the choice with control 60 on framing B, so nothing more is
    // sent here.
    choosePreset (slot);
}

void SimulatedBorel::storePresetHere (int slot)
{
    const auto turn = deviceTurn();
    Bytes preset;
    const bool ok = withState ([&] (SimDeviceState& s) {
        if (slot < 0 || slot >= (int) s.presets.size())
            return false;
        s.presets[(size_t) slot] = s.editBuffer;
        borel::selectPreset (s, slot);
        // Copied while the state is accessible, because the message is built and sent after
        // withState has returned.
        preset = s.editBuffer;
        return true;
    });
    if (! ok)
        return;
    Bytes data { (uint8_t) slot };
    data.insert (data.end(), preset.begin(), preset.end());
    send (borel::frame (0x0E, data));
}

void SimulatedBorel::changeBorelTempo (int bpm)
{
    const auto turn = deviceTurn();
    // Split by 4 bits here, not 7 as in changeTempo: 140 becomes 8 and 12.
    const auto high = (uint8_t) (bpm >> 4), low = (uint8_t) (bpm & 0x0F);
    withState ([&] (SimDeviceState& s) {
        s.editBuffer[borel::tempoHigh] = high;
        s.editBuffer[borel::tempoLow] = low;
    });
    send (borel::frame (0x17, { 0x00, high, low }));
}

void SimulatedBorel::changeBlock (int block, uint8_t blockByte, const Bytes& group)
{
    const auto turn = deviceTurn();
    withState ([&] (SimDeviceState& s) {
        s.editBuffer[(size_t) block] = blockByte;
        // Each block owns seven bytes from 11 on: block 1 has 11 to 17, block 3 has 25 to 31.
        // `block` must be at least 1 and `group` must hold seven bytes.
        std::copy (group.begin(), group.begin() + 7, s.editBuffer.begin() + 11 + 7 * (block - 1));
        s.systemSettings[3] = (uint8_t) block;
    });
    Bytes data { 0x00, (uint8_t) block, blockByte };
    data.insert (data.end(), group.begin(), group.begin() + 7);
    send (borel::frame (0x2B, data));
}

void SimulatedBorel::changeAmp (uint8_t ampByte, uint8_t cabinet, uint8_t microphone, const Bytes& group, uint8_t micPosition)
{
    const auto turn = deviceTurn();
    // The amp is block 3, so its group lands at 25 to 31 by the same rule as in changeBlock.
    constexpr int amp = 3;
    withState ([&] (SimDeviceState& s) {
        s.editBuffer[amp] = ampByte;
        s.editBuffer[9] = cabinet;
        s.editBuffer[10] = microphone;
        std::copy (group.begin(), group.begin() + 7, s.editBuffer.begin() + 11 + 7 * (amp - 1));
        s.editBuffer[67] = micPosition;
        s.systemSettings[3] = (uint8_t) amp;
    });
    // The command is the one changeBlock uses, but the data has no block number and is 12 bytes
    // long instead of 10, with the microphone position last.
    Bytes data { 0x00, ampByte, cabinet, microphone };
    data.insert (data.end(), group.begin(), group.begin() + 7);
    data.push_back (micPosition);
    send (borel::frame (0x2B, data));
}
} // namespace lumen::sim
