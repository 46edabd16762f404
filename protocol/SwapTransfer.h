#pragma once

#include "protocol/SwapEnding.h"
#include "protocol/TransferRun.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

/** The exchange of two stored presets (the side list's drag) on every model, as one transfer:
    sent once (a swap taken twice exchanges the slots back), then settled by its answer or, where
    the answer does not settle it, by reading back what the two slots hold, and ended in the
    swap's one ending (swapending::decide). Each protocol object supplies its reads and sends
    through Framing; the roads and their rules live here:

    - an answer that names this swap: the device exchanged the slots;
    - an answer that names nothing that tells it from an earlier one (Borel's echo, framing A's
      answer naming the same target as the swap before), or none at all: both slots are read
      back, with their IRs where the presets were equal or the swap went unanswered, and judged
      (swapending::judge); equal presets whose IRs cannot tell leave the exchange unknown, and
      the program follows the device with no origin on the two slots (a Save asks for a slot);
    - a read-back the device leaves unanswered: nothing is known of the two slots; the edit
      buffer keeps no origin (the link tells the user the device does not answer);
    - a lost connection: the last swap that went out is kept with the edit the program held,
      and ends once the reconnect has read what the device holds (endAfterReconnect).

    Threads: the swap's answer comes on the MIDI input thread, its unanswered end on the send
    thread, the framing's reads complete on the MIDI input thread (Borel's IR reads on the
    message thread); every step may run on any of them. */
class SwapTransfer final : public TransferRun
{
public:
    using Bytes = swapending::Bytes;

    /** How the swap's answer came. */
    enum class Road
    {
        answered,     ///< an answer that names this swap
        unconfirmed,  ///< an answer that may be an earlier swap's again
        unanswered    ///< the link's wait ended without an answer
    };

    /** What a protocol object reads and sends for a swap. Each read's `done` runs once, when its
        answer is in the mirror; a read the device leaves unanswered calls nothing (the run hears
        it from the link). Any thread unless said otherwise. */
    struct Framing
    {
        virtual ~Framing() = default;
        /** The runs of the protocol object. */
        virtual TransferRuns& swapRuns() = 0;
        /** What the program knows now of the two slots and the current preset (IRs where it
            keeps them). */
        virtual swapending::Start swapKnown (int source, int target) const = 0;
        /** Queues the swap message, once; its answer reaches answered() through the protocol
            object's reply check, and `unanswered` runs when the link's wait ends without one. */
        virtual void sendSwap (int source, int target, std::function<void()> unanswered) = 0;
        /** The mirror (and the IR cache) take the exchange; the current slot stays. */
        virtual void exchangeInMirror (int source, int target) = 0;
        /** Unanswered: the device may have gone on with the slots, whose cached IRs no longer
            stand for them. */
        virtual void forgetSlotIRs (int source, int target) = 0;
        /** Reads both slots' presets into the mirror. */
        virtual void readPresets (int source, int target, std::function<void()> done) = 0;
        /** Reads both slots' IRs as swapKnown gives them; `done` with the two, or nothing where
            the read failed. */
        virtual void readIRs (int source, int target, std::function<void (std::optional<std::pair<Bytes, Bytes>>)> done) = 0;
        /** Not exchanged, or not known: what the framing caches of the two slots is read again. */
        virtual void rereadSlots (int source, int target) = 0;
        /** Reads where the device stands; `done` with the slot. */
        virtual void readStanding (std::function<void (int standing)> done) = 0;
        /** Reads what the device plays; `done` with it and where the device stands then
            (`standing` where the read does not say). */
        virtual void readPlaying (int standing, std::function<void (Bytes playing, int standingNow)> done) = 0;
        /** What the mirror holds of a stored slot (empty: none). */
        virtual Bytes storedAt (int slot) const = 0;
        /** The device's own preset choices counted so far. */
        virtual uint32_t choicesNow() const = 0;
        /** Makes `slot` current, program and device. */
        virtual void selectSlot (int slot) = 0;
        /** Sends the moved preset's unsaved edit (what the edit buffer changed of `stored`)
            again to the device, first selecting `ending.current` where `ending.select` says so;
            it ends on scene `scene`. */
        virtual void carryEdit (const Bytes& stored, const swapending::Ending& ending, int scene) = 0;
        /** The edit buffer's origin (EditOrigin) becomes `slot` (-1: not known). */
        virtual void anchorOrigin (int slot) = 0;
        /** Reads back what the device plays and shows it. */
        virtual void showDevice() = 0;
        /** The slot the mirror says the device stands on. */
        virtual int standingHeld() const = 0;
        /** What the mirror holds of the edit buffer. */
        virtual Bytes editBufferHeld() const = 0;
        /** What the program edits now (Borel: with its blocks' use flags), as a step that puts
            it back into the edit buffer; the step changes nothing where what it kept does not
            fit the edit buffer. */
        virtual std::function<void()> keepEdit() const = 0;

    private:
        friend class SwapTransfer;
        /** The last swap that went out, kept for its ending after a reconnect should a lost
            connection cut it: its start, and the edit the program held when the connection went
            (kept as the next connect begins, before the device's preset is read into the edit
            buffer). Replaced by the next swap; taken by endAfterReconnect (lastSwapLock). */
        struct LastSwap
        {
            swapending::Start start;
            std::function<void()> restoreEdit;
        };
        std::mutex lastSwapLock;
        std::optional<LastSwap> lastSwap;
    };

    /** Sends the swap of `start`'s two slots through `framing` and runs it to its ending; it
        is the framing's last swap from now on. With the operation's holds open on the calling
        thread, every request of the swap keeps them, each passing them on to the next. Any
        thread. */
    static std::shared_ptr<SwapTransfer> start (Framing& framing, swapending::Start start);

    /** The swap of `source` and `target` under way in `runs` whose answer has not come. */
    static std::shared_ptr<SwapTransfer> awaiting (TransferRuns& runs, int source, int target);

    /** The swap's answer came (`road`), from the protocol object's reply check; only the first
        road of a swap counts. Any thread. */
    void answered (Road road);

    /** A connection begins, before its reads change the edit buffer: the framing's last swap,
        which the lost connection may have cut, keeps the edit the program held (the first
        connect after the swap only). Any thread. */
    static void connectionBegins (Framing& framing);

    /** The swap of `source` and `target` went out and a lost connection cut it; the reconnect
        has read again what the device holds (where it stands, what it plays, what the slots
        store), and `exchange` says whether the two slots were found exchanged. An answer still
        awaited is not waited for any more, and the swap ends by its one ending as an answered
        one does (swapending::foundAfterReconnect, then swapending::decide): where the device
        exchanged the slots and the current preset moved, that preset is made current on the
        slot it went to and carries the edit the program held when the connection went;
        otherwise the program follows the device, the edit's origin on the slot it stands on
        only where that slot provably holds the preset the edit buffer edits. Nothing when the
        framing's last swap was another. Message thread. */
    static void endAfterReconnect (Framing& framing, int source, int target, swapending::Exchange exchange);

    /** A port closed under the swap: what the link held is gone; the operation's report after
        the reconnect tells what the device holds. Message thread. */
    void portsClosed() override { end(); }

    SwapTransfer (Framing& framing, swapending::Start start);

private:
    /** The swap's answer is no longer waited for: another step (a reconnect's reads) ends it.
        Any thread. */
    void abandon();
    /** Sends the swap (calling thread). */
    void send();
    /** The answer did not settle the swap: reads both slots back and judges. */
    void verify (bool unanswered);
    /** The exchange is judged: not done or not known, the framing reads its caches again; then
        the one ending. */
    void judged (swapending::Exchange exchange, bool tell);
    /** A read of the swap was not answered: nothing is known of the two slots, whose origin is
        forgotten. */
    void readsFailed();
    /** Runs `step` with the swap's read transfer open on the calling thread where `joinReads`
        (the operation's holds are open where the swap's answers and reads come in). */
    void withReads (const std::function<void()>& step, bool joinReads = true);

    Framing& framing;
    const swapending::Start begun;
    std::atomic<bool> answerTaken { false };
    /** The transfer the swap's reads join: an unanswered read ends the swap as unknown. */
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> reads;
};
