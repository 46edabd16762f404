#include "link/KIV_MIDI_IO.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "link/DeviceTime.h"
#include "link/PortArrival.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

namespace juce
{
std::unique_ptr<KIV_MIDI_IO> KIV_MIDI_IO_Manager::sharedMidiIO;

void KIV_MIDI_IO::Listener::handleIncomingMidiMessage (MidiInput*, const MidiMessage&) {}
void KIV_MIDI_IO::Listener::handlePartialSysexMessage (MidiInput*, const uint8*, int, double) {}
void KIV_MIDI_IO::Listener::deviceConnectChange (bool, bool, String) {}
void KIV_MIDI_IO::Listener::cancleAllOutputMessage() {}

//==============================================================================
namespace
{
/** The transfer that requests queued on this thread join (ScopedTransfer). */
thread_local std::shared_ptr<KIV_MIDI_IO::Transfer> openTransfer;
/** Requests queued on this thread are background reads (ScopedBackground). */
thread_local bool queuingBackground = false;
/** The holds that requests queued on this thread keep (ScopedHold), innermost last. */
thread_local std::vector<std::shared_ptr<void>> openHolds;
/** The innermost ScopedTransferWatch open on this thread. */
thread_local KIV_MIDI_IO::ScopedTransferWatch* openWatch = nullptr;
} // namespace

KIV_MIDI_IO::ScopedTransferWatch::ScopedTransferWatch (std::function<void (std::shared_ptr<Transfer>)> fn)
    : seen (std::move (fn)), outer (openWatch)
{
    openWatch = this;
}

KIV_MIDI_IO::ScopedTransferWatch::~ScopedTransferWatch() { openWatch = outer; }

KIV_MIDI_IO::ScopedHold::ScopedHold (std::shared_ptr<void> hold) { openHolds.push_back (std::move (hold)); }
KIV_MIDI_IO::ScopedHold::~ScopedHold() { openHolds.pop_back(); }

std::shared_ptr<void> KIV_MIDI_IO::ScopedHold::current()
{
    // One share for all of them; most of the time there is one, kept as it is.
    std::vector<std::shared_ptr<void>> open;
    for (const auto& h : openHolds)
        if (h != nullptr)
            open.push_back (h);
    if (open.empty())
        return nullptr;
    if (open.size() == 1)
        return open.front();
    return std::make_shared<std::vector<std::shared_ptr<void>>> (std::move (open));
}

KIV_MIDI_IO::ScopedBackground::ScopedBackground() : outer (queuingBackground) { queuingBackground = true; }
KIV_MIDI_IO::ScopedBackground::~ScopedBackground() { queuingBackground = outer; }
bool KIV_MIDI_IO::ScopedBackground::active() { return queuingBackground; }

KIV_MIDI_IO::ScopedTransfer::ScopedTransfer (std::function<void (Transfer::Failure)> onFailed)
    : outer (openTransfer)
{
    if (outer != nullptr)
    {
        transfer = outer; // nested: one transfer
        return;
    }
    transfer = std::make_shared<Transfer>();
    transfer->failed = std::move (onFailed);
    openTransfer = transfer;
    for (auto* w = openWatch; w != nullptr; w = w->outer)
        if (w->seen)
            w->seen (transfer);
}

KIV_MIDI_IO::ScopedTransfer::ScopedTransfer (std::shared_ptr<Transfer> existing)
    : outer (openTransfer)
{
    transfer = outer != nullptr ? outer : std::move (existing);
    openTransfer = transfer;
}

std::shared_ptr<KIV_MIDI_IO::Transfer> KIV_MIDI_IO::ScopedTransfer::current()
{
    return openTransfer;
}

KIV_MIDI_IO::ScopedTransfer::~ScopedTransfer()
{
    openTransfer = outer;
}

//==============================================================================
class KIV_MIDI_IO::SendThread final : public Thread
{
public:
    explicit SendThread (KIV_MIDI_IO& o) : Thread ("SendThread"), owner (o) {}
    void run() override { owner.runSendLoop (*this); }

private:
    KIV_MIDI_IO& owner;
};

//==============================================================================
class KIV_MIDI_IO::SentHolds final : private AsyncUpdater
{
public:
    explicit SentHolds (KIV_MIDI_IO& o) : owner (o) {}
    ~SentHolds() override { cancelPendingUpdate(); }

    /** Any thread. */
    void add (std::shared_ptr<void> hold)
    {
        {
            std::lock_guard<std::mutex> l (lock);
            holds.push_back (std::move (hold));
        }
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        // Taken before the ports are looked at: a hold added while they are (its request sent
        // after the look) waits for the next look, which its add has asked for.
        std::vector<std::shared_ptr<void>> letGo;
        {
            std::lock_guard<std::mutex> l (lock);
            letGo.swap (holds);
        }
        owner.closeLostPorts();
        // What waited on them may end here, with the ports as they now are.
        letGo.clear();
    }

    KIV_MIDI_IO& owner;
    std::mutex lock;
    std::vector<std::shared_ptr<void>> holds;
};

//==============================================================================
namespace
{
/** Ends the port object while the framework still runs, should the program's own teardown not
    have done it first (tests, an early quit). JUCE deletes it at shutdown, before its message
    manager and its static timer lock go; the port object's timers and threads need both. */
struct PortObjectShutdown final : DeletedAtShutdown
{
    ~PortObjectShutdown() override { KIV_MIDI_IO_Manager::sharedMidiIO.reset(); }
};

/** One share of both holds (either may be null). */
std::shared_ptr<void> bothHolds (std::shared_ptr<void> a, std::shared_ptr<void> b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    return std::make_shared<std::vector<std::shared_ptr<void>>> (std::vector<std::shared_ptr<void>> { std::move (a), std::move (b) });
}

bool isControlOrProgramChange (const MidiMessage& m)
{
    const auto size = m.getRawDataSize();
    const auto status = size > 0 ? m.getRawData()[0] & 0xF0 : 0;
    return (size == 3 && status == 0xB0) || (size == 2 && status == 0xC0);
}
} // namespace

KIV_MIDI_IO::KIV_MIDI_IO() : backend (MidiPortBackend::getDefault())
{
    // Message thread. One guard per process is enough: it resets whichever port object the
    // holder has at shutdown.
    static std::atomic<bool> shutdownGuardMade { false };
    if (! shutdownGuardMade.exchange (true))
        new PortObjectShutdown();

    sentHolds = std::make_unique<SentHolds> (*this);
    sendThread = std::make_unique<SendThread> (*this);
    sendThread->startThread();

    if (KivLibUSBManager::shardManager == nullptr)
        KivLibUSBManager::shardManager = new KivLibUSBManager();
    usbManager = KivLibUSBManager::shardManager;
    usbManager->addListener (this);
}

KIV_MIDI_IO::~KIV_MIDI_IO()
{
    // No listener is called from here on; those listed now learn at the end that this object
    // has gone, once its threads, which may still use it through them, have stopped.
    std::vector<Listener*> listed;
    for (int i = 0; i < portListeners.size(); ++i)
        if (auto* l = portListeners.get (i))
            listed.push_back (l);
    portListeners.clear();

    // Ends the "libusb" thread, so no hot-plug event arrives after this.
    delete KivLibUSBManager::shardManager;
    KivLibUSBManager::shardManager = nullptr;
    usbManager = nullptr;

    cancelPendingUpdate();
    // The announcement of ports that a poll has just opened stays pending: an event arriving
    // between that poll and the announcement (the same device's, or any other USB device's)
    // would otherwise leave both ports open with nobody told, and the device never connected.
    for (auto id : { MIDI_IO_TIMER_POLL, MIDI_IO_TIMER_POLL_DELAY, MIDI_IO_TIMER_POLL_WINDOW,
                     MIDI_IO_TIMER_HOTPLUG_DISCONNECT, MIDI_IO_TIMER_HOTPLUG_WINDOW })
        stopTimer (id);

    closeOutput();
    closeInput();

    {
        std::lock_guard<std::recursive_mutex> lock (msgListLock);
        sendThread->signalThreadShouldExit();
    }
    queueChanged.notify_all();
    // The loop sees the exit flag at its next wake-up; wait for it however long the write in
    // progress takes, since the thread uses this object until it returns.
    sendThread->waitForThreadToExit (-1);
    sendThread.reset();
    sentHolds.reset();

    {
        std::lock_guard<std::recursive_mutex> lock (msgListLock);
        removeAllLocked();
    }
    for (auto* l : listed)
        l->portObjectGoing (*this);
}

//==============================================================================
void KIV_MIDI_IO::addControllerEvent (int controller, int value, int waitMs)
{
    auto request = std::make_unique<SendData>();
    request->message = MidiMessage (0xB0, controller & 0x7F, value & 0x7F);
    request->waitMs = waitMs;
    request->mergeable = true;
    addOutputMessage (std::move (request));
}

void KIV_MIDI_IO::addProgramChange (int program)
{
    auto request = std::make_unique<SendData>();
    request->message = MidiMessage (0xC0, program & 0x7F);
    request->waitMs = 5;
    addOutputMessage (std::move (request));
}

void KIV_MIDI_IO::addOutputMessageFromData (const uint8* data, int size,
                                            SendData::Check check, SendData::Completion completion, int waitMs,
                                            SendData::Failed failed, int maxSends, bool answerNamesRequest)
{
    if (data == nullptr || size <= 0)
        return;

    MemoryBlock bytes;
    if (data[0] != 0xF0)
        bytes.append ("\xF0", 1);
    bytes.append (data, (size_t) size);
    if (data[size - 1] != 0xF7)
        bytes.append ("\xF7", 1);

    auto request = std::make_unique<SendData>();
    request->message = MidiMessage (bytes.getData(), (int) bytes.getSize());
    request->check = std::move (check);
    request->completion = std::move (completion);
    request->failed = std::move (failed);
    request->waitMs = waitMs;
    request->maxSends = jmax (1, maxSends);
    request->answerNamesRequest = answerNamesRequest;
    addOutputMessage (std::move (request));
}

void KIV_MIDI_IO::addOutputMessage (std::unique_ptr<SendData> request)
{
    if (request == nullptr)
        return;

    if (request->transfer == nullptr)
        request->transfer = openTransfer;
    request->background = request->background || queuingBackground;
    if (request->holds == nullptr)
        request->holds = ScopedHold::current();

    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    if (! inputAccepting || midiOutput == nullptr)
        return; // dropped unsent
    if (request->transfer != nullptr && request->transfer->ended)
        return; // the rest of a failed transfer

    request->mismatchCount = 0;
    request->sendCount = 0;
    if (request->sendOnce)
        request->maxSends = 1;
    request->sequence = ++lastSequence;
    if (isControlOrProgramChange (request->message))
        ++controlChangesQueued;
    const bool wasEmpty = msgList.empty();
    // What the user asks for goes ahead of the background reads that have not gone out; those
    // keep their order and resume behind it. So every request not in the background precedes
    // every unsent background one.
    auto at = msgList.end();
    if (! request->background)
        at = std::find_if (msgList.begin(), msgList.end(), [] (const auto& r) { return r->background && r->sendCount == 0; });
    msgList.insert (at, std::move (request));
    if (wasEmpty)
        queueChanged.notify_all(); // the send thread sleeps only while the queue is empty
}

void KIV_MIDI_IO::removeAllMsgInList()
{
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    removeAllLocked();
}

std::function<void (KIV_MIDI_IO::Transfer::Failure)> KIV_MIDI_IO::endTransferLocked (const std::shared_ptr<Transfer>& transfer)
{
    if (transfer == nullptr || transfer->ended.exchange (true))
        return nullptr;

    for (auto it = msgList.begin(); it != msgList.end();)
        it = (*it)->transfer == transfer ? msgList.erase (it) : std::next (it);
    queueChanged.notify_all();
    return transfer->failed;
}

bool KIV_MIDI_IO::isQueued (const std::shared_ptr<Transfer>& transfer) const
{
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    return std::any_of (msgList.begin(), msgList.end(), [&] (const auto& r) { return r->transfer == transfer; });
}

int KIV_MIDI_IO::getNumPendingMessages() const
{
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    return (int) msgList.size();
}

bool KIV_MIDI_IO::controlMayHaveCrossed (std::chrono::steady_clock::time_point arrived) const
{
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    if (lastControlSent != std::chrono::steady_clock::time_point()
        && lastControlSent >= arrived - std::chrono::milliseconds (KivDeviceTime::scaled (controlCrossingMs)))
        return true;
    return controlChangeUnsent();
}

bool KIV_MIDI_IO::controlChangeUnsent() const
{
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    return std::any_of (msgList.begin(), msgList.end(), [] (const auto& r) {
        return r->sendCount == 0 && isControlOrProgramChange (r->message);
    });
}

namespace
{
/** How long before the moment the millisecond counter read `counterMs` the port received
    `message`, ms: nothing for a message without a stamp, or with one the counter cannot have
    given before then (later, or more than a minute older). */
std::optional<double> receivedAgoMs (const MidiMessage& message, double counterMs)
{
    const double stamp = message.getTimeStamp();
    if (! (stamp > 0.0))
        return std::nullopt;
    // The ports stamp with the 32-bit millisecond counter, which wraps.
    constexpr double counterSpanMs = 4294967296.0;
    const double ageMs = std::fmod (counterMs - stamp * 1000.0 + counterSpanMs, counterSpanMs);
    if (! (ageMs > 0.0) || ageMs > 60000.0)
        return std::nullopt;
    return ageMs;
}
} // namespace

std::chrono::steady_clock::time_point portArrivalOf (const MidiMessage& message)
{
    const auto now = std::chrono::steady_clock::now();
    const auto ageMs = receivedAgoMs (message, Time::getMillisecondCounterHiRes());
    if (! ageMs)
        return now;
    return now - std::chrono::microseconds ((std::int64_t) (*ageMs * 1000.0));
}

bool portReceivedBefore (const MidiMessage& message, double counterMs)
{
    return receivedAgoMs (message, counterMs).has_value();
}

void KIV_MIDI_IO::removeAllLocked()
{
    silentStretch = false;
    // Last first; callables are destroyed uncalled.
    while (! msgList.empty())
        msgList.pop_back();
    queueChanged.notify_all();
}

KIV_MIDI_IO::SendData* KIV_MIDI_IO::findHeadLocked (std::uint64_t sequence) const
{
    return ! msgList.empty() && msgList.front()->sequence == sequence ? msgList.front().get() : nullptr;
}

std::unique_ptr<KIV_MIDI_IO::SendData> KIV_MIDI_IO::takeLocked (std::uint64_t sequence)
{
    for (auto it = msgList.begin(); it != msgList.end(); ++it)
    {
        if ((*it)->sequence == sequence)
        {
            auto taken = std::move (*it);
            msgList.erase (it);
            return taken;
        }
    }
    return nullptr;
}

//==============================================================================
KIV_MIDI_IO::SendData* KIV_MIDI_IO::sendHeadLocked()
{
    if (midiOutput == nullptr || msgList.empty())
        return nullptr;

    // A run of queued changes to one controller at the front goes out as its last value.
    auto isControlChange = [] (const SendData& r)
    {
        return r.message.getRawDataSize() == 3 && (r.message.getRawData()[0] & 0xF0) == 0xB0;
    };
    while (msgList.size() >= 2)
    {
        auto& head = *msgList[0];
        auto& next = *msgList[1];
        if (! (head.mergeable && isControlChange (head) && isControlChange (next)
               && head.message.getRawData()[0] == next.message.getRawData()[0]
               && head.message.getRawData()[1] == next.message.getRawData()[1]))
            break;
        // The change goes out as the next one's value: what waited on it (an operation's hold)
        // waits on that one, let go once it was sent and its port looked at.
        next.holds = bothHolds (std::move (head.holds), std::move (next.holds));
        msgList.pop_front();
    }

    auto* head = msgList.front().get();
    head->lastSent = std::chrono::steady_clock::now();
    midiOutput->sendMessageNow (head->message);
    if (isControlOrProgramChange (head->message))
        lastControlSent = std::chrono::steady_clock::now();
    if (++head->sendCount > 1 && head->transfer != nullptr)
        head->transfer->resent = true;
    else if (head->sendCount == 1 && head->transfer != nullptr)
        ++head->transfer->sent;
    return head;
}

bool KIV_MIDI_IO::sendNextFromInputLocked (const SendData& answered)
{
    if (msgList.empty() || midiOutput == nullptr)
        return false;
    const auto& next = *msgList.front();
    if (next.sendCount > 0 || ! next.expectsAnswer() || ! (next.answerNamesRequest || next.sendsOnAnswer))
        return false;
    // The same request again (a slot read twice) would take a repeat of the answer just taken.
    const auto size = next.message.getRawDataSize();
    if (size == answered.message.getRawDataSize() && std::memcmp (next.message.getRawData(), answered.message.getRawData(), (size_t) size) == 0)
        return false;
    sendHeadLocked();
    return true;
}

namespace
{
/** The end of the wait after the request's last sending. */
std::chrono::steady_clock::time_point waitEnd (const KIV_MIDI_IO::SendData& request, std::chrono::steady_clock::time_point lastSent)
{
    return lastSent + std::chrono::milliseconds (KivDeviceTime::scaled (request.waitMs));
}
} // namespace

void KIV_MIDI_IO::runSendLoop (Thread& thread)
{
    std::unique_lock<std::recursive_mutex> lock (msgListLock);

    while (! thread.threadShouldExit())
    {
        if (msgList.empty())
        {
            queueChanged.wait (lock, [&] { return thread.threadShouldExit() || ! msgList.empty(); });
            continue;
        }

        // A head that the MIDI input thread has sent already is only waited on here.
        auto* head = msgList.front().get();
        if (head->sendCount == 0)
            head = sendHeadLocked();
        if (head == nullptr)
        {
            removeAllLocked(); // no output: nothing queued can go anywhere
            continue;
        }

        const auto sequence = head->sequence;
        const auto until = waitEnd (*head, head->lastSent);

        if (! head->expectsAnswer())
        {
            // Pacing of control and program changes. Sent and paced, its holds are let go
            // once the ports have been looked at (a request taken from the queue meanwhile,
            // emptied by a closing port, has let them go already).
            queueChanged.wait_until (lock, until, [&] { return thread.threadShouldExit(); });
            if (auto sent = takeLocked (sequence); sent != nullptr && sent->holds != nullptr)
                sentHolds->add (std::move (sent->holds));
            continue;
        }

        // Waits on the queue's own state, not on a latched event, so a wake-up meant for an
        // earlier request can never make this one go out twice. The input thread may send the
        // next request without waking this thread, when that one's wait ends after this
        // wake-up: it then finds that one sent and waits on for it from its own sending.
        sendThreadWakesAt = until;
        queueChanged.wait_until (lock, until, [&]
        {
            auto* h = findHeadLocked (sequence);
            return thread.threadShouldExit() || h == nullptr || h->resendRequested;
        });
        sendThreadWakesAt = std::chrono::steady_clock::time_point::max();

        auto* current = findHeadLocked (sequence);
        if (thread.threadShouldExit() || current == nullptr)
            continue; // answered, or the queue was cleared: on to the next one

        if (current->resendRequested)
        {
            current->resendRequested = false;
            if (current->sendCount < current->maxSends)
            {
                sendHeadLocked();
                continue;
            }
        }
        else if (current->sendCount < current->maxSends)
        {
            sendHeadLocked(); // timed out: the same head goes out again
            continue;
        }

        // Out of sends: drop it and the rest of its transfer, tell its owner and the shell
        // (once per silent stretch), and move on.
        auto dropped = takeLocked (sequence);
        auto transferFailed = endTransferLocked (dropped->transfer);
        // A write sent once may be answered after its wait: that is no silence of the device.
        const bool quiet = (dropped->transfer != nullptr && dropped->transfer->quiet) || dropped->sendOnce;
        const bool hint = ! quiet && ! std::exchange (silentStretch, true);
        lock.unlock();
        {
            // What the failure queues (a read-back of what the request touched) keeps its holds.
            const ScopedHold open (dropped->holds);
            if (dropped->failed)
                dropped->failed (*dropped);
            if (transferFailed)
                transferFailed (Transfer::Failure::notAnswered);
        }
        dropped.reset();
        if (hint)
            MessageManager::callAsync ([] { KivMessageManager::postNotification (NOTIFY_DEVICE_NOT_ANSWERING, nullptr, 0); });
        lock.lock();
    }
}

//==============================================================================
void KIV_MIDI_IO::handleIncomingMidiMessage (MidiInput* source, const MidiMessage& message)
{
    std::function<void (Transfer::Failure)> transferFailed;
    std::shared_ptr<void> refusedHolds;
    bool consumed = false, wakeSendThread = false;
    {
        std::lock_guard<std::recursive_mutex> lock (msgListLock);
        if (! msgList.empty())
        {
            auto* head = msgList.front().get();
            const auto sequence = head->sequence;

            // A request that has not gone out yet answers nothing: a late duplicate of the
            // previous request's reply must not be taken for its answer.
            if (head->check && head->sendCount > 0)
            {
                // The check may queue follow-up requests (the lock is recursive); they keep the
                // head's holds. A copy: a check that empties the queue deletes the head.
                int result = SEND_CHECK_NOT_MINE;
                {
                    const ScopedHold open (head->holds);
                    result = head->check (message, head);
                }
                if (result != SEND_CHECK_NOT_MINE)
                {
                    silentStretch = false; // the device answers again
                    if (result == SEND_CHECK_DONE)
                    {
                        // A run of requests whose answers name them needs no hand-over to the
                        // send thread: the next one goes out from here. The send thread sleeps
                        // on towards the answered request's time-out; it is woken only when the
                        // new head's wait ends before that, or it would resend it late.
                        if (auto answered = takeLocked (sequence))
                            wakeSendThread = ! sendNextFromInputLocked (*answered)
                                             || waitEnd (*msgList.front(), msgList.front()->lastSent) < sendThreadWakesAt;
                    }
                    else if (result == SEND_CHECK_REFUSED)
                    {
                        if (auto refused = takeLocked (sequence))
                        {
                            transferFailed = endTransferLocked (refused->transfer);
                            refusedHolds = refused->holds;
                        }
                        wakeSendThread = true;
                    }
                    else if (result == SEND_CHECK_RESEND)
                    {
                        if (auto* h = findHeadLocked (sequence))
                            h->resendRequested = true;
                        queueChanged.notify_all();
                    }
                    else if (result == SEND_CHECK_CLEAR_QUEUE)
                        removeAllLocked();
                    consumed = true;
                }
            }

            if (! consumed)
                if (auto* h = findHeadLocked (sequence))
                    ++h->mismatchCount;
        }
    }

    // Outside the lock, so that the woken send thread does not wait for it at once.
    if (wakeSendThread)
        queueChanged.notify_all();
    if (transferFailed)
    {
        const ScopedHold open (std::move (refusedHolds));
        transferFailed (Transfer::Failure::refused);
    }
    if (consumed)
        return;

    portListeners.call ([&] (Listener& l) { l.handleIncomingMidiMessage (source, message); });
}

void KIV_MIDI_IO::handlePartialSysexMessage (MidiInput* source, const uint8* data, int numBytes, double timestamp)
{
    portListeners.call ([&] (Listener& l) { l.handlePartialSysexMessage (source, data, numBytes, timestamp); });
}

//==============================================================================
void KIV_MIDI_IO::setAutoConnectMidiDevice (String inputName, String outputName, Listener* listener)
{
    autoConnectInputNames.clear();
    autoConnectOutputNames.clear();
    addAutoConnectMidiDevcie (inputName, outputName);
    connectListener = listener;
}

void KIV_MIDI_IO::addAutoConnectMidiDevcie (String inputName, String outputName)
{
    autoConnectInputNames.add (inputName);
    autoConnectOutputNames.add (outputName);
}

void KIV_MIDI_IO::startAutoConnect()
{
    polledInWindow = false;
    startTimer (MIDI_IO_TIMER_POLL_DELAY, timings.pollDelay);
    startTimer (MIDI_IO_TIMER_POLL_WINDOW, timings.pollDelay + timings.pollWindow);
}

bool KIV_MIDI_IO::checkDeivceIfChanged (bool isInput)
{
    if (isInput)
    {
        if (midiInput != nullptr)
        {
            if (isOpenPortPresent (true))
                return false;
            closeInput(); // it has disappeared
            return true;
        }

        if (autoConnectInputNames.isEmpty() || connectListener == nullptr)
            return false;

        for (auto& port : backend->getInputDevices())
            for (auto& name : autoConnectInputNames)
                if (port.name.contains (name))
                {
                    setMidiInput (port.identifier, connectListener);
                    return true;
                }
        return false;
    }

    if (midiOutput != nullptr)
    {
        if (isOpenPortPresent (false))
            return false;
        closeOutput();
        return true;
    }

    // Like the input side, automatic connection waits for a connect listener.
    if (autoConnectOutputNames.isEmpty() || connectListener == nullptr)
        return false;

    const auto ports = backend->getOutputDevices();
    for (auto& port : ports)
        for (auto& name : autoConnectOutputNames)
            if (port.name == name)
            {
                setMidiOutput (port.identifier);
                return true;
            }
    for (auto& port : ports)
        for (auto& name : autoConnectOutputNames)
            if (port.name.contains (name))
            {
                setMidiOutput (port.identifier);
                return true;
            }
    return false;
}

bool KIV_MIDI_IO::isOpenPortPresent (bool isInput) const
{
    const auto listed = [] (const Array<MidiDeviceInfo>& ports, const String& identifier)
    {
        return std::any_of (ports.begin(), ports.end(), [&] (const MidiDeviceInfo& p) { return p.identifier == identifier; });
    };
    if (isInput)
        return midiInput != nullptr && midiInput->isAlive() && listed (backend->getInputDevices(), inputIdentifier);
    return midiOutput != nullptr && midiOutput->isAlive() && listed (backend->getOutputDevices(), outputIdentifier);
}

void KIV_MIDI_IO::closeLostPorts()
{
    const bool outputLost = isOutputOpen() && ! isOpenPortPresent (false);
    const bool inputLost = isInputOpen() && ! isOpenPortPresent (true);
    if (outputLost)
        disConnectDevice (false);
    if (inputLost)
        disConnectDevice (true);
}

bool KIV_MIDI_IO::setMidiInput (String identifier, Listener* listener)
{
    std::unique_ptr<MidiPortBackend::InputPort> opened;
    if (identifier.isNotEmpty())
        opened = backend->openInput (identifier, this);

    if (opened == nullptr)
    {
        closeInput();
        return false;
    }

    portListeners.remove (listener);
    opened->start();
    portListeners.add (listener);

    closeInput();
    midiInput = std::move (opened);
    inputIdentifier = identifier;
    ++portChangeCount;
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    inputAccepting = true;
    return true;
}

bool KIV_MIDI_IO::setMidiOutput (String identifier)
{
    std::unique_ptr<MidiPortBackend::OutputPort> opened;
    if (identifier.isNotEmpty())
        opened = backend->openOutput (identifier);

    closeOutput();
    if (opened == nullptr)
        return false;

    ++portChangeCount;
    std::lock_guard<std::recursive_mutex> lock (msgListLock);
    midiOutput = std::move (opened);
    outputIdentifier = identifier;
    return true;
}

void KIV_MIDI_IO::closeInput()
{
    if (midiInput == nullptr)
        return;

    {
        std::lock_guard<std::recursive_mutex> lock (msgListLock);
        inputAccepting = false;
        removeAllLocked(); // requests of a lost device must not hold up the next connection
    }
    // Not under the queue lock: stopping waits for a delivery in progress, which may be
    // waiting for that lock.
    midiInput->stop();
    midiInput.reset();
    inputIdentifier.clear();
    ++portChangeCount;
}

void KIV_MIDI_IO::closeOutput()
{
    std::unique_ptr<MidiPortBackend::OutputPort> old;
    {
        std::lock_guard<std::recursive_mutex> lock (msgListLock);
        removeAllLocked();
        old = std::move (midiOutput);
    }
    if (old != nullptr)
        ++portChangeCount;
    outputIdentifier.clear();
}

void KIV_MIDI_IO::disConnectDevice (bool isInput)
{
    if (isInput)
        closeInput();
    else
        closeOutput();
    postDeviceChange (false, isInput);
}

void KIV_MIDI_IO::sentDeviceChangeEvent (bool isInput)
{
    const auto& names = isInput ? autoConnectInputNames : autoConnectOutputNames;
    portListeners.call ([&] (Listener& l)
    {
        for (auto& name : names)
            l.deviceConnectChange (true, isInput, name);
    });
    postDeviceChange (true, isInput);
}

void KIV_MIDI_IO::postDeviceChange (bool opened, bool isInput)
{
    uint8 payload[2] = { (uint8) (opened ? 1 : 0), (uint8) (isInput ? 1 : 0) };
    KivMessageManager::postNotification (String (NOTIFY_NAME_MIDI_DEVICE_CHANGE), payload, 2);
}

void KIV_MIDI_IO::addUSBListener (int vendorId, int productId)
{
    if (usbManager != nullptr)
        usbManager->registerDevice (vendorId, productId);
}

//==============================================================================
void KIV_MIDI_IO::hotPlugEvent (KivLibUSBManager::HotPlugEvent event)
{
    if (event != KivLibUSBManager::HotPlugArrived && event != KivLibUSBManager::HotPlugLeft)
        return;
    // Arrival and departure are handled alike; the ports and timers belong to the message thread.
    triggerAsyncUpdate();
}

void KIV_MIDI_IO::handleAsyncUpdate()
{
    // The announcement of ports that a poll has just opened stays pending: an event arriving
    // between that poll and the announcement (the same device's, or any other USB device's)
    // would otherwise leave both ports open with nobody told, and the device never connected.
    for (auto id : { MIDI_IO_TIMER_POLL, MIDI_IO_TIMER_POLL_DELAY, MIDI_IO_TIMER_POLL_WINDOW,
                     MIDI_IO_TIMER_HOTPLUG_DISCONNECT, MIDI_IO_TIMER_HOTPLUG_WINDOW })
        stopTimer (id);

    if (isInputOpen() && isOutputOpen())
    {
        polledInWindow = false;
        startTimer (MIDI_IO_TIMER_HOTPLUG_DISCONNECT, timings.hotPlugDelay);
        startTimer (MIDI_IO_TIMER_HOTPLUG_WINDOW, timings.hotPlugDelay + timings.hotPlugWindow);
    }
    else
    {
        startAutoConnect();
    }
}

void KIV_MIDI_IO::pollTick()
{
    polledInWindow = true;
    const bool inputWasOpen = isInputOpen(), outputWasOpen = isOutputOpen();

    // Both sides every tick: an output listed a tick after its input is still found, and a
    // lost output is seen while the input stays.
    const bool inputChanged = checkDeivceIfChanged (true);
    const bool outputChanged = checkDeivceIfChanged (false);

    if (outputWasOpen && ! isOutputOpen())
        postDeviceChange (false, false);
    if (inputWasOpen && ! isInputOpen())
        postDeviceChange (false, true);

    if ((inputChanged || outputChanged) && isInputOpen() && isOutputOpen())
    {
        stopTimer (MIDI_IO_TIMER_DEVICE_CHANGE);
        startTimer (MIDI_IO_TIMER_DEVICE_CHANGE, timings.deviceChangeDelay);
    }
}

void KIV_MIDI_IO::timerCallback (int timerId)
{
    switch (timerId)
    {
        case MIDI_IO_TIMER_POLL:
            pollTick();
            break;

        case MIDI_IO_TIMER_POLL_DELAY:
            stopTimer (MIDI_IO_TIMER_POLL_DELAY);
            startTimer (MIDI_IO_TIMER_POLL, timings.pollInterval);
            break;

        case MIDI_IO_TIMER_POLL_WINDOW:
        case MIDI_IO_TIMER_HOTPLUG_WINDOW:
            // A message thread held up (a busy machine) can reach the window's end before its
            // first period: every window looks at the ports at least once.
            if (! polledInWindow)
                pollTick();
            stopTimer (MIDI_IO_TIMER_POLL);
            stopTimer (timerId);
            break;

        case MIDI_IO_TIMER_HOTPLUG_DISCONNECT:
            stopTimer (MIDI_IO_TIMER_HOTPLUG_DISCONNECT);
            startTimer (MIDI_IO_TIMER_POLL, timings.pollInterval);
            // The USB ids match any device, so the event may have been another device's: a
            // connection whose two ports are still there keeps its ports and its queue. A device
            // that went is closed here (output first, which empties the queue); one whose ports
            // linger a little longer is closed by the next poll ticks of this window.
            if (! (isOpenPortPresent (false) && isOpenPortPresent (true)))
            {
                disConnectDevice (false);
                disConnectDevice (true);
            }
            break;

        case MIDI_IO_TIMER_DEVICE_CHANGE:
            stopTimer (MIDI_IO_TIMER_DEVICE_CHANGE);
            // Ports lost in the meantime were announced closed already.
            if (isInputOpen() && isOutputOpen())
                sentDeviceChangeEvent (true);
            break;

        default:
            break;
    }
}
} // namespace juce
