#pragma once

#include "protocol/OperationGate.h"
#include "protocol/RequestHold.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/codec/WriteCheck.h"

namespace lumen::test
{
struct OperationsProbe;
}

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
        midiMapApply,      ///< the MIDI map (controller table) written
        factoryRestore     ///< the device's factory presets restored (stays the last)
    };
    /** Every kind: what loops over the operations (their cable-pull cells) takes this list. */
    static constexpr Kind kinds[] = { Kind::save, Kind::saveAs, Kind::presetImport, Kind::allPresetsImport, Kind::irUpload,
                                      Kind::irApply, Kind::irDelete, Kind::irPaste, Kind::captureUpload, Kind::captureDelete,
                                      Kind::presetSwap, Kind::sceneCopy, Kind::bootPicture, Kind::settingsWrite,
                                      Kind::midiMapApply, Kind::factoryRestore };
    static_assert (sizeof (kinds) / sizeof (kinds[0]) == (size_t) Kind::factoryRestore + 1, "a kind is missing from the list");
    /** "save", "allPresetsImport"... (logs and test names). */
    static const char* nameOf (Kind kind);

    /** What an operation cut by a lost connection left on the device, as found after the
        reconnect. */
    enum class Holds
    {
        done,       ///< the device holds what the operation sent: it took effect
        untouched,  ///< the device holds what it held before: nothing changed
        part,       ///< the device holds part of what was sent (the window shows what it holds)
        count,      ///< the device holds `held` of the `total` items the operation sent
        shown,      ///< what the device holds was read again and is shown; no more can be said
        unknown     ///< the device reports nothing of it: whether it took it cannot be known
    };

    /** What only the device's confirmation of an operation sends, left unsent by the cut. */
    enum class Unsent
    {
        nothing,
        irNameAndCabinet   ///< an IR the device took whole keeps the slot's old name; no cabinet was chosen for it
    };

    /** What the user is told of an operation that a lost connection cut. */
    struct CutNews
    {
        Kind kind = Kind::save;
        Holds holds = Holds::shown;
        int held = 0;    ///< with Holds::count
        int total = 0;   ///< with Holds::count
        /** The slots that do not hold the change (with Holds::part and Holds::unknown), as the
            window names them ("3B", "IR library 4"); empty when the news names none. */
        std::vector<std::string> slots;
        Unsent unsent = Unsent::nothing;
    };

    /** What a device-changing operation writes, region by region in the order it sends them
        (writecheck): its cut report judges it after a lost connection. */
    using Writes = std::vector<writecheck::Written>;

    /** How an operation learns after the reconnect what a lost connection left: every
        operation starts with one. `check` runs once, on the message thread, when the device is
        connected again and everything the window shows was read from it, and calls `found`
        once, on any thread, with what the device holds. On its way it also acts: it closes
        what the operation left open on the device (an all-presets import switches bulk mode
        off first), ends what the operation still owed (Borel's IR upload sends no name and
        cabinet after a cut, and says so), and the reads it queues make the program's copies
        (mirror records, the IR cache) the device's again (writesReport). */
    struct CutReport
    {
        struct Found
        {
            Holds holds = Holds::shown;
            int held = 0, total = 0;
            std::vector<std::string> slots;   ///< as CutNews::slots
            Unsent unsent = Unsent::nothing;
        };
        using FoundFn = std::function<void (Found)>;
        std::function<void (FoundFn found)> check;
        /** The regions the operation writes, when it lists them (the check judges them). */
        std::shared_ptr<const Writes> writes;
        /** What the operation's own ending does with what the device was found to hold, as it
            would have done with the device's answer had the connection stayed: the program
            makes current the preset the device plays, carries or tells an unsaved edit, and
            anchors the edit's origin where a Save in place may write. Runs once, on the message
            thread, after the finding and before the news is shown; the requests it queues keep
            the operation running. Null where the operation's ending changes nothing the
            reconnect has not read again. */
        std::function<void (const Found&)> ending;

        /** A report whose finding is known when the operation starts (it has written nothing
            yet). What an operation writes is judged from its list (device/WriteRegions). */
        static CutReport fixed (Holds holds);
    };

    /** Runs `then` on the message thread once the requests `queue` queues, and every one their
        answers queue in turn, have left the link's queue (answered, dropped, or gone with the
        ports); at once (on the next turn) when it queues none. Message thread. */
    static void afterReads (const std::function<void()>& queue, std::function<void()> then);

    /** Shows the news of a cut operation (the shell's message). */
    using ShowNews = std::function<void (const CutNews&)>;

    /** The right to run one operation. Copies share it; it ends with finish() or when the last
        copy goes, so a transfer whose end is never reported still frees the device. An empty
        ticket (refused) is false.

        The protocol objects start a device-changing transfer only under the running
        operation's pass (OperationGate): a facet opens its ticket (Open) around the calls that
        start its transfer, so one whose start was refused sends nothing even if it went on. */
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
        /** The ticket's right to start device-changing transfers (OperationGate): it holds the
            device while the operation runs; an empty ticket's holds nothing. */
        std::shared_ptr<const OperationGate::Pass> pass() const;

        /** While it lives, the ticket is open on the constructing thread: the requests queued
            keep a share of it (RequestHold) and the protocol objects' device-changing
            transfers may start under it (OperationGate). An empty ticket opens nothing, so
            what it would start is turned away. Keep it on the stack. */
        class Open
        {
        public:
            explicit Open (const Ticket& ticket) : hold (ticket.hold()), gate (ticket.pass()) {}

        private:
            const RequestHold hold;
            const OperationGate::Open gate;
        };
        /** The operation's result has reached the user: a connection lost from now on
            leaves nothing to tell. Any thread. */
        void told();
        /** Replaces what the operation tells when cut (a later step of it leaves something
            else on the device). Any thread. */
        void whenCut (CutReport report);

    private:
        friend class Operations;
        struct State;
        std::shared_ptr<State> state;
    };

    Operations();
    ~Operations();

    /** Starts `kind`, which tells `whenCut` if a lost connection cuts it; while another runs,
        refuses it with the "Transfer Busy" hint and returns an empty ticket. A report without
        a check starts nothing. Message thread. */
    Ticket start (Kind kind, CutReport whenCut);
    /** As start, without the hint when refused. */
    Ticket tryStart (Kind kind, CutReport whenCut);

    /** Whether an operation runs. Any thread. */
    bool busy() const;
    /** The operation that runs, if one does. Any thread. */
    std::optional<Kind> running() const;
    /** For an action that must not run beside an operation (a preset selection): true, with the
        "Transfer Busy" hint, while one runs. Message thread. */
    bool refuse() const;
    /** Starts `kind` once no operation runs (at once when none does) and runs `queue` under its
        ticket, whose requests hold the operation until the device has answered the last of
        them or they were dropped: for a write that must reach the device and takes the
        program's state when it is sent, such as a setting the user has just changed. Refused as
        start refuses it ("Transfer Busy", nothing queued) when another thread started an
        operation just as the wait ended. Message thread. */
    void queueWhenIdle (Kind kind, CutReport whenCut, std::function<void()> queue);
    /** As queueWhenIdle, with the report made when the operation starts, just before `queue`
        runs: for a write whose list is known only when it goes out (it takes the program's
        state then). When the start is refused, `refused` runs instead of `queue` (the caller's
        own note that a write waits is cleared there). Message thread. */
    void queueWhenIdleWith (Kind kind, std::function<CutReport()> makeReport, std::function<void()> queue,
                            std::function<void()> refused = nullptr);

    /** Runs `fn` on the message thread once no operation runs: at once when none does, else
        after the running one ends, in the order asked. A waiting call that finds the next
        operation already started waits on. Message thread. */
    void whenIdle (std::function<void()> fn);

    /** The device is connected again and everything the window shows was read from it: what
        an operation cut by the lost connection left is found now (its CutReport), the
        operation ends by its own rule from that finding (CutReport::ending), and the news is
        handed to `show` on the message thread, once. Until the ending's requests have been
        answered the cut operation runs again: a second operation, a Save or a selection is
        refused as busy, and a connection lost once more leaves the same report to the next
        reconnect. Message thread. */
    void reconnected (ShowNews show);
    /** Whether an operation was cut by a lost connection and its user is still to be told (or
        one has just ended and whether the connection cut it is being looked at). Any thread. */
    bool cutPending() const;
    /** Whether the connection is lost and an operation it cut (or one that runs still) will be
        told after the reconnect: a failure it brings about is not told now. Any thread. */
    bool cutByLostConnection() const;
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

    /** The regions the running operation writes, as its cut report lists them; null when none
        runs or it lists none. Any thread. Read by the tests (lumen::test::OperationsProbe). */
    std::shared_ptr<const Writes> writes() const;
    friend struct lumen::test::OperationsProbe;

    /** Starts `kind` (refused as start refuses it) and runs `queue` with the ticket open. False
        when refused. Message thread. */
    bool runQueued (Kind kind, CutReport whenCut, const std::function<void()>& queue);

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
