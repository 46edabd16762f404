#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace device
{
/** The one device-changing operation in progress on a device.

    Every operation that changes what the device holds (a save, an import, an upload, a
    restore, a settings write...) starts here and holds a Ticket while it runs; while a ticket
    is held, a second operation and a preset selection are refused as busy ("Transfer Busy",
    never reported as a failure), or wait for the end through whenIdle. The close guard and the
    system quit ask busy(). Background reads (the IR read-back after connecting) hold no ticket.

    One per device, owned by its ModelDevice; callers that have only a device id at hand reach
    it through operationsFor.

    Threads: start, refuse, whenIdle and the listener calls on the message thread; busy and
    running from any thread; a ticket may be finished or released on any thread (a transfer's
    last answer arrives on the MIDI input thread), what waits for the end then runs on the
    message thread.
*/
class Operations
{
public:
    /** What runs. */
    enum class Kind
    {
        save,              ///< a preset written over its own slot
        saveAs,            ///< a preset written to another slot under a new name
        presetImport,      ///< one preset file into one slot
        allPresetsImport,  ///< an all-presets file into every slot
        irUpload,          ///< an IR file into a preset or an IR library slot
        irApply,           ///< an IR library slot applied to the current preset
        irDelete,          ///< an IR deleted from a preset or an IR library slot
        irPaste,           ///< a preset's IR copied to another preset
        captureUpload,     ///< a capture file into a capture slot
        captureDelete,     ///< a capture slot emptied
        presetSwap,        ///< two preset slots exchanged
        sceneCopy,         ///< a scene copied over another in the current preset
        bootPicture,       ///< the boot picture upload
        settingsWrite,     ///< device settings written
        factoryRestore     ///< the device's factory presets restored
    };

    /** The right to run one operation. Copies share it; it ends with finish() or when the last
        copy goes, so a transfer whose end is never reported still frees the device. An empty
        ticket (refused) is false. */
    class Ticket
    {
    public:
        Ticket() = default;
        explicit operator bool() const noexcept { return state != nullptr; }
        /** Ends the operation (once; later calls and other copies change nothing). Any thread. */
        void finish();
        /** A share of this ticket for what carries the operation on (a queued request's
            RequestHold): the operation also runs while a share lives. */
        std::shared_ptr<void> hold() const { return state; }
        /** What the user is told after the reconnect when the connection is lost under the
            operation: `tell` runs once, on the message thread, when the device is connected
            again and everything the window shows was read from it, so that it can say what
            the operation left from what the device then reports. Null: nothing is told (an
            operation whose result was already told). Any thread. */
        void whenCut (std::function<void()> tell);

    private:
        friend class Operations;
        struct State;
        std::shared_ptr<State> state;
    };

    Operations();
    ~Operations();

    /** Starts `kind`; while another runs, refuses it with the "Transfer Busy" hint and returns
        an empty ticket. Message thread. */
    Ticket start (Kind kind);
    /** As start, without the hint when refused. */
    Ticket tryStart (Kind kind);

    /** Whether an operation runs. Any thread. */
    bool busy() const;
    /** The operation that runs, if one does. Any thread. */
    std::optional<Kind> running() const;
    /** For an action that must not run beside an operation (a preset selection): true, with the
        "Transfer Busy" hint, while one runs. Message thread. */
    bool refuse() const;
    /** Starts `kind` (refused as start refuses it) and runs `queue`, whose requests hold the
        operation until the device has answered the last of them or they were dropped: for an
        operation that is the requests it queues at once. False when refused. Message thread. */
    bool runQueued (Kind kind, const std::function<void()>& queue);
    /** As runQueued once no operation runs (at once when none does): for a write that must
        reach the device and takes the program's state when it is sent, such as a setting the
        user has just changed. Refused as start refuses it ("Transfer Busy", nothing queued) when
        another thread started an operation just as the wait ended. Message thread. */
    void queueWhenIdle (Kind kind, std::function<void()> queue);

    /** Runs `fn` on the message thread once no operation runs: at once when none does, else
        after the running one ends, in the order asked. A waiting call that finds the next
        operation already started waits on. Message thread. */
    void whenIdle (std::function<void()> fn);

    /** The device is connected again and everything the window shows was read from it: what
        an operation cut by the lost connection left is told now (Ticket::whenCut), once.
        Message thread. */
    void reconnected();
    /** Whether an operation was cut by a lost connection and its user is still to be told. Any
        thread. */
    bool cutPending() const;
    /** Drops what a cut operation left to tell: the program parts it would read from are going
        (teardown). Any thread. */
    void forgetCut();

    /** Hears operations start and end (message thread). */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void operationStarted (Kind) {}
        virtual void operationFinished (Kind) {}
    };
    void addListener (Listener*);
    void removeListener (Listener*);

private:
    struct Shared;
    std::shared_ptr<Shared> shared;

    /** Whether both ports of the device link are open. Any thread. */
    static bool portsOpen();

    Operations (const Operations&) = delete;
    Operations& operator= (const Operations&) = delete;
};

/** The operations of the device with id `deviceId` (a DeviceId): those its ModelDevice owns
    (device/ModelDevice.cpp); an id that names no model gets one shared object of its own. They live
    as long as the program. Message thread. */
Operations& operationsFor (int deviceId);
} // namespace device
