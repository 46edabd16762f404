#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include "link/KivLibUSBManager.h"
#include "link/ListenerManager.h"
#include "link/MidiPortBackend.h"

namespace juce
{
/** Results of a reply check. */
constexpr int SEND_CHECK_NOT_MINE = -1;   ///< not an answer to the head; the message goes on to the port listeners
constexpr int SEND_CHECK_DONE = 0;        ///< the head is answered: it is removed and the next request goes out at once
                                          ///  (from the MIDI input thread when it has answerNamesRequest or sendsOnAnswer set)
constexpr int SEND_CHECK_RESEND = 1;      ///< send the head again at once (counts towards its sends)
constexpr int SEND_CHECK_CLEAR_QUEUE = 2; ///< drop every queued request unsent
constexpr int SEND_CHECK_REFUSED = 3;     ///< the head is answered with a refusal: it is removed, and
                                          ///  the rest of its transfer (if any) is dropped unsent

/** The one object through which the program talks to the connected device.

    It owns the open MIDI input and output port (opened through MidiPortBackend::getDefault()),
    a queue of outgoing requests drained by its send thread, and the port listeners that get
    every incoming message that the request in flight does not claim. It also finds the
    device's ports by name, polls them during short windows after start-up and after USB
    hot-plug events, and posts "MIDI Device Change" on the bus when ports open or close.

    Threads: the builders may be called from any thread; port operations, timers and posts run
    on the message thread; incoming messages and reply checks run on the backend's MIDI input
    thread; the send thread writes to the output port. One recursive lock guards the queue;
    reply checks run while it is held.

    Invariant: the queue holds requests only while both ports are open. A request queued while
    a port is closed is dropped unsent, and closing (or losing) either port empties the queue.

    Nothing answers a request without a reply check (a control change): whether it reached the
    device is known only from its port. So its holds (ScopedHold) are let go on the message
    thread after its wait, once the ports have been looked at: a port that has gone by then is
    closed first, and whoever waited on the request (an operation) ends with the ports closed,
    as one cut by the lost connection.
*/
class KIV_MIDI_IO : public MidiInputCallback,
                    public KivLibUSBManager::Listener,
                    private MultiTimer,
                    private AsyncUpdater
{
public:
    //==============================================================================
    /** Several requests that stand or fall together (a preset write, an IR, a capture, the boot
        picture, an import): when one of them is dropped unanswered or refused, the rest of the
        transfer is dropped unsent and `failed` is called once. Requests join a transfer through
        a ScopedTransfer; they share one object. */
    struct Transfer
    {
        enum class Failure
        {
            notAnswered, ///< a request ran out of sends (the link posts NOTIFY_DEVICE_NOT_ANSWERING)
            refused      ///< the device refused a request (its check returned SEND_CHECK_REFUSED)
        };
        /** Called once, outside the queue lock, on the send thread (notAnswered) or the MIDI
            input thread (refused). Not called when the queue is emptied (a closed port). */
        std::function<void (Failure)> failed;
        /** Its owner tells the user of a request dropped unanswered itself: the link posts no
            NOTIFY_DEVICE_NOT_ANSWERING for it (a connect tried again while the device stays
            silent says so once for all its tries). Set before its requests are queued. */
        bool quiet = false;

        /** True once a request of this transfer went out more than once (a time-out or a
            check's SEND_CHECK_RESEND). An acknowledgement that does not name its request may
            then have been a late answer to the earlier sending, taken for the next request's:
            the device may lack a message whose answer was counted. A chunked transfer whose
            acknowledgements do not name their chunk is therefore verified by reading back what
            the device holds when this is true, never by asking more of the answers. Any thread. */
        bool wasResent() const noexcept { return resent; }

        /** How many of its requests have gone out (each counted at its first sending): a
            request queued after them never reached the device. Any thread. */
        int requestsSent() const noexcept { return sent.load(); }

    private:
        friend class KIV_MIDI_IO;
        std::atomic<bool> ended { false };
        std::atomic<bool> resent { false };
        std::atomic<int> sent { 0 };
    };

    /** While it lives, every request queued on the constructing thread joins one new transfer
        (nesting joins the outer one). Any thread; keep it on the stack.

            {
                KIV_MIDI_IO::ScopedTransfer transfer ([] (auto) { report(); });
                queue the transfer's requests...
            }
    */
    class ScopedTransfer
    {
    public:
        explicit ScopedTransfer (std::function<void (Transfer::Failure)> onFailed = nullptr);
        /** Joins `existing` (a reply check queuing more of its own request's transfer); a null
            one opens no transfer. Nested in another, it joins the outer one as well. */
        explicit ScopedTransfer (std::shared_ptr<Transfer> existing);
        ~ScopedTransfer();
        /** The transfer the requests join. */
        std::shared_ptr<Transfer> getTransfer() const { return transfer; }
        /** The transfer open on the calling thread, or null. */
        static std::shared_ptr<Transfer> current();

    private:
        std::shared_ptr<Transfer> transfer;
        std::shared_ptr<Transfer> outer;
        JUCE_DECLARE_NON_COPYABLE (ScopedTransfer)
    };

    /** While it lives, every transfer opened on the constructing thread (ScopedTransfer) is
        also handed to `seen`, so that whoever starts a transfer through a protocol object can
        follow how far it went out. Nesting is allowed. Any thread; keep it on the stack. */
    class ScopedTransferWatch
    {
    public:
        explicit ScopedTransferWatch (std::function<void (std::shared_ptr<Transfer>)> seen);
        ~ScopedTransferWatch();

    private:
        std::function<void (std::shared_ptr<Transfer>)> seen;
        ScopedTransferWatch* outer;
        friend class ScopedTransfer;
        JUCE_DECLARE_NON_COPYABLE (ScopedTransferWatch)
    };

    /** While it lives, every request queued on the constructing thread is a background read
        (the IR read-back that keeps the local cache in step): a request queued later that is
        not one goes ahead of every background request not yet sent, so what the user asks for
        leaves within one round trip; the background reads resume after it, in their order.
        Nesting is allowed. Any thread; keep it on the stack. */
    class ScopedBackground
    {
    public:
        ScopedBackground();
        ~ScopedBackground();
        /** Whether requests queued on the calling thread now are background reads. */
        static bool active();

    private:
        bool outer;
        JUCE_DECLARE_NON_COPYABLE (ScopedBackground)
    };

    /** While it lives, every request queued on the constructing thread keeps `hold` (a share
        of whatever must last while the request is on its way, such as the ticket of the
        operation it belongs to) until the request has left the queue: answered, dropped
        unanswered or refused, or emptied with a closing port. Holds nest: a request keeps every
        hold open on its thread.

        A request's holds are open again on the thread that runs its reply check (with the
        completion the check calls) and its `failed` handler, and on the thread that calls its
        transfer's `failed` handler for it: so every request queued by its answer, or by its
        failure, keeps them in turn, and what the first request was for lasts until the last
        step it led to is answered. A request queued with no hold open (a background read of
        its own, a notice's follow-up) keeps none and passes none on.

        Steps handed to another thread (the message thread) carry current() themselves. Any
        thread; keep it on the stack. */
    class ScopedHold
    {
    public:
        explicit ScopedHold (std::shared_ptr<void> hold);
        ~ScopedHold();
        /** The holds open on the calling thread as one share (null when none is). */
        static std::shared_ptr<void> current();

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedHold)
    };

    /** One queued outgoing request; the queue owns it. */
    struct SendData
    {
        /** Reply check, called on the MIDI input thread with the queue lock held, for each
            incoming message while this request is the head. Returns a SEND_CHECK_* value. */
        using Check = std::function<int (const MidiMessage&, const SendData*)>;
        /** Called by the reply check (through the request pointer) when the answer is complete;
            the port object itself never calls it. */
        using Completion = std::function<void (int, void*, unsigned long)>;
        /** Called on the send thread, outside the queue lock, when the request was dropped
            because its sends ran out without an accepted answer. */
        using Failed = std::function<void (const SendData&)>;

        static constexpr int defaultMaxSends = 5;

        MidiMessage message;
        Check check;
        Completion completion;
        Failed failed;
        int waitMs = 0;        ///< how long the send thread waits after each sending, ms (at KivDeviceTime's scale)
        int mismatchCount = 0; ///< incoming messages this head did not claim
        bool mergeable = false; ///< control change queued by addControllerEvent
        int maxSends = defaultMaxSends; ///< sendings before an unanswered request is dropped
        int sendCount = 0;     ///< sendings so far (queue lock)
        /** Its reply check claims only an answer that names this very request (its slot, part
            or offset), so a repeated or late answer to another request never passes for its
            answer. Such a request goes out from the MIDI input thread the moment the request
            before it is answered, unless it is the same message as that one. Any other request
            goes out from the send thread, so that a repeat of the answer before it, arriving
            right behind that answer, still finds it unsent and is not taken for its answer. */
        bool answerNamesRequest = false;
        /** Goes out from the MIDI input thread the moment the request before it is answered,
            like a request whose answer names it, although its answer does not (a chunk of a
            train whose acknowledgements are all alike). A repeated or late answer to the chunk
            before may then be taken for its own: its transfer accepts that and makes sure of the
            train's end itself. */
        bool sendsOnAnswer = false;
        /** A write the device must not take twice (a swap, a message of a train whose answers
            do not name it): it goes out once. When its wait ends unanswered it is dropped and
            `failed` is called, without the "not answering" hint: an answer may still be on its
            way, so the device may or may not have done it, and its owner reads back what the
            device holds and tells the user. A check's SEND_CHECK_RESEND drops it the same way. */
        bool sendOnce = false;
        /** The transfer this request belongs to, or null. Set from the ScopedTransfer of the
            queuing thread when the request is queued without one. */
        std::shared_ptr<Transfer> transfer;
        /** A background read (see ScopedBackground; set from it when queued). */
        bool background = false;
        /** What the request keeps while it is queued (see ScopedHold; set from the holds open
            on the queuing thread when queued without one). */
        std::shared_ptr<void> holds;

        /** Only a request with a reply check waits for an answer; every other one is sent once
            and dropped after its wait. */
        bool expectsAnswer() const { return check != nullptr; }

    private:
        friend class KIV_MIDI_IO;
        std::uint64_t sequence = 0; // identity in the queue; pointers may be reused
        bool resendRequested = false;
        std::chrono::steady_clock::time_point lastSent; // the wait after a sending is counted from here, whichever thread sent it
    };

    //==============================================================================
    /** A port listener. Every callback has a default that does nothing. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** An incoming message no reply check claimed. MIDI input thread. */
        virtual void handleIncomingMidiMessage (MidiInput* source, const MidiMessage& message);
        /** A piece of a system-exclusive message. MIDI input thread. */
        virtual void handlePartialSysexMessage (MidiInput* source, const uint8* data, int numBytes, double timestamp);
        /** A port of that side was opened, once per auto-connect name. Message thread. */
        virtual void deviceConnectChange (bool connected, bool isInput, String name);
        /** Never called by the port object. */
        virtual void cancleAllOutputMessage();
        /** The port object is going: its threads have stopped and its destructor ends after
            this call, so whoever kept a pointer to it lets it go. Called on the listeners
            listed when its destruction began, from the destructor. Message thread. */
        virtual void portObjectGoing (KIV_MIDI_IO&) {}
    };

    //==============================================================================
    /** Timer settings in milliseconds; tests shorten them. */
    struct Timings
    {
        int pollInterval = 1000;    ///< period of the port poll
        int pollDelay = 2000;       ///< from startAutoConnect or a hot-plug event to the first poll period
        int pollWindow = 10000;     ///< how long polling runs after pollDelay
        int hotPlugDelay = 100;     ///< from a hot-plug event while connected to closing both ports
        int hotPlugWindow = 10000;  ///< how long polling runs after hotPlugDelay
        int deviceChangeDelay = 0;  ///< from a poll that connected both ports to the post (at least 1); a
                                    ///  hot-plug event meanwhile does not cancel the post, ports lost
                                    ///  meanwhile are not announced open
    };

    enum TimerId
    {
        MIDI_IO_TIMER_POLL = 0,
        MIDI_IO_TIMER_POLL_DELAY = 1,
        MIDI_IO_TIMER_POLL_WINDOW = 2,
        MIDI_IO_TIMER_HOTPLUG_DISCONNECT = 3,
        MIDI_IO_TIMER_HOTPLUG_WINDOW = 4,
        MIDI_IO_TIMER_DEVICE_CHANGE = 6
    };

    /** Starts the send thread and joins (creating if needed) the shared USB manager.
        Message thread. */
    KIV_MIDI_IO();

    /** Empties the port listeners, deletes the shared USB manager, stops the timers, closes
        the output and the input, stops the send thread and waits until it has ended, and drops
        the queue unsent (callables uncalled). Message thread. */
    ~KIV_MIDI_IO() override;

    //==============================================================================
    // Queue builders, any thread.

    /** Queues B0 cc vv (MIDI channel 1), paced by `waitMs` (5, or 20 for some buttons). A run
        of queued changes to one controller at the head goes out as its last value. */
    void addControllerEvent (int controller, int value, int waitMs);

    /** Queues C0 pp (MIDI channel 1), paced by 5 ms. */
    void addProgramChange (int program);

    /** Queues a system-exclusive request. F0 is added in front when the data does not start
        with it and F7 at the end when the data does not end with it. The request waits
        `waitMs` after each sending and, with a check, is sent again after each time-out up to
        `maxSends` sendings; then it is dropped, `failed` is called, the rest of its transfer
        is dropped and NOTIFY_DEVICE_NOT_ANSWERING is posted (once per silent stretch: not
        again until a reply check claims a message). Empty data is ignored. */
    void addOutputMessageFromData (const uint8* data, int size,
                                   SendData::Check check, SendData::Completion completion, int waitMs,
                                   SendData::Failed failed = nullptr, int maxSends = SendData::defaultMaxSends,
                                   bool answerNamesRequest = false);

    /** Appends a request (dropped at once, unsent and uncalled, while a port is closed or when
        its transfer has already ended). */
    void addOutputMessage (std::unique_ptr<SendData> request);

    /** Drops every queued request unsent; callables are not called. Any thread. */
    void removeAllMsgInList();

    /** Whether a request of `transfer` is queued (the head included). Any thread. */
    bool isQueued (const std::shared_ptr<Transfer>& transfer) const;

    /** Number of queued requests, the head included. Any thread. */
    int getNumPendingMessages() const;

    //==============================================================================
    // Control and program changes the program sends cross what the device's own user does: a
    // preset chosen on the device takes a control change that reaches it after the choice,
    // while the program applied it to the preset before.

    /** How long before a message from the device arrived a control or program change the
        program wrote may still have reached the device after the device sent that message
        (both wire directions and the device's own handling), and how long after choosing a
        preset on its own a device may still be loading it; ms at KivDeviceTime's scale. */
    static constexpr int controlCrossingMs = 200;

    /** Whether a control or program change of the program may have reached the device after
        the device sent a message that arrived here at `arrived` (taken on the MIDI input
        thread): one went out at most controlCrossingMs before it, or went out after it, or is
        queued unsent. Any thread. */
    bool controlMayHaveCrossed (std::chrono::steady_clock::time_point arrived) const;
    /** Whether a control or program change is queued and not sent yet. Any thread. */
    bool controlChangeUnsent() const;

    /** Counts the control and program changes queued so far (a request that was read from the
        device after this count was taken went out before every change counted later). Any
        thread. */
    std::uint64_t getControlChangesQueued() const noexcept { return controlChangesQueued.load(); }

    //==============================================================================
    // Ports and automatic connection, message thread.

    /** Empties both name lists, adds the pair, and makes `listener` the one that polling
        registers as a port listener when it opens an input. */
    void setAutoConnectMidiDevice (String inputName, String outputName, Listener* listener);
    /** Adds a pair of names (no duplicate check). */
    void addAutoConnectMidiDevcie (String inputName, String outputName);

    /** Starts a polling window: polls every pollInterval from pollDelay to pollDelay + pollWindow,
        and at least once before the window closes. */
    void startAutoConnect();

    /** Examines one side: a lost open port is closed; a closed port is opened when a listed
        port matches an auto-connect name (input: the port name contains a name; output: an
        exact name match anywhere wins over containment); the port found is opened by its
        identifier. True when that side changed, also
        when a matching port could not be opened. */
    bool checkDeivceIfChanged (bool isInput);

    /** Opens the input port with this identifier (the backend's, which tells two units of one
        model apart where their names are the same). On success
        `listener` (null too) is listed once, at the end of the port listeners, and a previously
        open input is closed, also when it is the same port: that port is opened anew. On failure an open input is closed. Either way the queue is
        emptied when an input closes. */
    bool setMidiInput (String identifier, Listener* listener);

    /** Opens the output port with this identifier; closing a previous or failing output empties
        the queue. */
    bool setMidiOutput (String identifier);

    /** Closes one side (the output first empties the queue) and posts "MIDI Device Change" with
        {0, isInput}, also when that side was already closed. */
    void disConnectDevice (bool isInput);

    /** Calls deviceConnectChange (true, isInput, name) on every port listener for each
        auto-connect name of that side, then posts "MIDI Device Change" with {1, isInput}. */
    void sentDeviceChangeEvent (bool isInput);

    /** Registers a USB vendor/product pair with the shared USB manager. */
    void addUSBListener (int vendorId, int productId);

    bool isInputOpen() const { return midiInput != nullptr; }
    bool isOutputOpen() const { return midiOutput != nullptr; }
    /** The open port's identifier (the backend's), or empty when closed. */
    String getInputIdentifier() const { return inputIdentifier; }
    String getOutputIdentifier() const { return outputIdentifier; }
    /** Counts every port opened or closed, a port opened again under the same identifier too:
        while it stays the same, the open ports and their queue are the ones it was read with.
        Message thread. */
    uint32 getPortChangeCount() const noexcept { return portChangeCount; }

    void setTimings (const Timings& newTimings) { timings = newTimings; }
    const Timings& getTimings() const { return timings; }
    /** Whether the ports are looked at now or will be soon (a window after start-up or after a
        USB event): outside such a window only a USB event tells the link that a port went.
        Message thread. */
    bool isPolling() const
    {
        return isTimerRunning (MIDI_IO_TIMER_POLL) || isTimerRunning (MIDI_IO_TIMER_POLL_DELAY)
               || isTimerRunning (MIDI_IO_TIMER_HOTPLUG_DISCONNECT);
    }

    /** The backend the ports are opened through (fixed at construction). */
    MidiPortBackend& getBackend() const { return *backend; }

    //==============================================================================
    /** The hot-plug listener operation: 1 arrived, 2 left; other values are ignored. Runs on
        the "libusb" thread and only schedules the reaction on the message thread: a polling
        window; while connected, first a look at the open ports hotPlugDelay later, which closes
        both (output first) unless both are still present. */
    void hotPlugEvent (KivLibUSBManager::HotPlugEvent event) override;

    /** MIDI input thread. */
    void handleIncomingMidiMessage (MidiInput* source, const MidiMessage& message) override;
    void handlePartialSysexMessage (MidiInput* source, const uint8* data, int numBytes, double timestamp) override;

    /** Port listeners, in registration order. */
    ListenerManager<Listener> portListeners;

private:
    class SendThread;
    class SentHolds;

    void timerCallback (int timerId) override;
    void handleAsyncUpdate() override;
    void pollTick();
    /** True when that side's port is open and still listed by the backend under its identifier. */
    bool isOpenPortPresent (bool isInput) const;
    /** Closes each open port that has gone, as a poll does, and announces it. */
    void closeLostPorts();

    void runSendLoop (Thread& thread);
    SendData* sendHeadLocked();
    /** After `answered` was taken on the MIDI input thread: sends the new head at once when it
        may go out from there (see SendData::answerNamesRequest and sendsOnAnswer). True when it
        was sent. */
    bool sendNextFromInputLocked (const SendData& answered);
    SendData* findHeadLocked (std::uint64_t sequence) const;
    std::unique_ptr<SendData> takeLocked (std::uint64_t sequence);
    void removeAllLocked();
    /** Ends the transfer and removes its queued requests; returns its failure handler when the
        transfer had not ended before (to be called outside the lock). */
    std::function<void (Transfer::Failure)> endTransferLocked (const std::shared_ptr<Transfer>& transfer);
    void closeInput();
    void closeOutput();
    static void postDeviceChange (bool opened, bool isInput);

    std::shared_ptr<MidiPortBackend> backend;
    KivLibUSBManager* usbManager = nullptr;

    // Queue state, guarded by msgListLock.
    mutable std::recursive_mutex msgListLock;
    std::condition_variable_any queueChanged;
    std::deque<std::unique_ptr<SendData>> msgList;
    std::uint64_t lastSequence = 0;
    /** When the send thread, waiting for the head's answer, wakes by itself; the time_point's
        max while it is not in that wait (msgListLock). */
    std::chrono::steady_clock::time_point sendThreadWakesAt = std::chrono::steady_clock::time_point::max();
    /** When the last control or program change went out (msgListLock). */
    std::chrono::steady_clock::time_point lastControlSent;
    std::atomic<std::uint64_t> controlChangesQueued { 0 };
    /** A request was dropped unanswered and no reply has been claimed since: further drops of
        this silent stretch post no hint again. */
    bool silentStretch = false;
    bool inputAccepting = false; // an input port is open (written on the message thread)

    Listener* connectListener = nullptr;
    StringArray autoConnectInputNames, autoConnectOutputNames;

    std::unique_ptr<MidiPortBackend::InputPort> midiInput;   // message thread
    std::unique_ptr<MidiPortBackend::OutputPort> midiOutput; // written under msgListLock
    String inputIdentifier, outputIdentifier;                // message thread
    uint32 portChangeCount = 0;                              // message thread

    Timings timings;
    bool polledInWindow = false; // a poll ran since the current polling window began (message thread)
    std::unique_ptr<SendThread> sendThread;
    /** The holds of sent requests that wait for no answer, let go on the message thread once
        the ports have been looked at. */
    std::unique_ptr<SentHolds> sentHolds;

    JUCE_DECLARE_NON_COPYABLE (KIV_MIDI_IO)
};

/** Holder of the one port object. KivMidi creates it; the shell's teardown resets it first. */
struct KIV_MIDI_IO_Manager
{
    static std::unique_ptr<KIV_MIDI_IO> sharedMidiIO;
};
} // namespace juce
