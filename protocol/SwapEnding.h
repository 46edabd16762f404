#pragma once

#include <cstdint>
#include <vector>

/** How every exchange of two stored presets ends, on every model: the one decision that the
    swap's roads (answered on time, answered after the link's wait, unanswered or garbled, a
    stale repeated answer, a preset chosen on the device meanwhile) all come to once they know
    what the device holds. The protocol objects gather the facts and carry the decision out with
    their own messages; the decision itself knows no model. Pure: any thread. */
namespace swapending
{
using Bytes = std::vector<uint8_t>;

/** What the program knew when the swap went out. */
struct Start
{
    int source = -1, target = -1;
    /** The program's current slot (-1 none): the slot of the preset its edit buffer edits. */
    int current = -1;
    /** The preset each slot held as the program last read it. */
    Bytes sourceHeld, targetHeld;
    /** Beside them, each slot's IR as last read (framing A: its IR record; Borel: its samples,
        read before a swap of equal presets); empty where not read. Equal presets are told apart
        by their IRs. */
    Bytes sourceIR, targetIR;
    /** The device's own preset choices counted when the swap went out. */
    uint32_t choices = 0;
    /** The scene the program showed (0 on a model without scenes): a carried edit ends there. */
    int scene = 0;
    /** Whether the edit buffer differed from what the current slot stores (an unsaved edit). */
    bool edited = false;

    /** The slot the swap sends the preset of `slot` to (`slot` itself when the swap names it not). */
    int movedTo (int slot) const { return slot == source ? target : slot == target ? source : slot; }
    bool names (int slot) const { return slot >= 0 && (slot == source || slot == target); }
};

/** Whether the device exchanged the two slots. */
enum class Exchange
{
    done,     ///< each slot holds what the other held
    notDone,  ///< each slot holds what it held
    unknown   ///< the slots hold something else (the device changed them on its own), or unread
};

/** Judged from what the two slots hold now against what they held when the swap went out. Two
    slots that held the same bytes read alike exchanged or not: unknown. */
Exchange exchangeOf (const Bytes& sourceWas, const Bytes& targetWas, const Bytes& sourceNow, const Bytes& targetNow);
/** The presets' exchange (exchangeOf of the start's presets). */
Exchange exchangeOf (const Start& start, const Bytes& sourceNow, const Bytes& targetNow);

/** What the two slots hold as read back after a swap whose answer did not settle it: their
    presets and, where they were read again, their IRs (empty: not read). */
struct ReadBack
{
    Bytes sourceNow, targetNow;
    Bytes sourceIR, targetIR;
};

/** Whether the IRs are read again to judge the swap: the presets were equal (only their IRs
    tell), or the swap went unanswered (the device may have gone on with the slots), and the
    IRs were known before it went. */
bool readsIRs (const Start& start, bool unanswered);

/** The one judgement of a swap read back: by the presets; equal presets by their IRs, known only
    where the IRs differed before and both were read again; where a preset and its IR disagree,
    or the two cannot be told apart, unknown. */
Exchange judge (const Start& start, const ReadBack& now);

/** What the device holds after the swap, as far as it was read back. */
struct Found
{
    Exchange exchange = Exchange::unknown;
    /** The slot the device stands on (-1 not known). */
    int standing = -1;
    /** The device's own preset choices counted now (a choice made while the swap ran). */
    uint32_t choices = 0;
    /** Where a choice crossed the swap: the device's edit buffer as read back, and what the
        slots it may have come from (the two slots and the one the device stands on) store now,
        each as slot and preset. */
    Bytes playing;
    std::vector<std::pair<int, Bytes>> storedNow;
};

/** What a reconnect found of a swap that a lost connection cut: `exchange` as the reconnect's
    reads judge the two slots, the slot the device stands on, what it plays (its edit buffer) and
    what the slots it may have come from store now (the slot it stands on and the swap's two),
    each as slot and preset. Where the device stands neither where the current preset was nor
    where the exchange sent it, its user chose a preset while the cable was out: that counts as
    a choice made during the swap, judged by what the device plays against what the slots
    store. */
Found foundAfterReconnect (const Start& start, Exchange exchange, int standing, const Bytes& playing,
                           const std::vector<std::pair<int, Bytes>>& storedNow);

/** What the program does. */
struct Ending
{
    /** The slot that is current afterwards (-1: wherever the device stands). */
    int current = -1;
    /** Select `current` on the device: it stands elsewhere. */
    bool select = false;
    /** The current preset moved: its unsaved edit goes to the device again, from the stored
        preset it was loaded from (the start's bytes of the slot it came from). */
    bool carry = false;
    /** The device's user threw an unsaved edit away with a preset chosen meanwhile: the user is
        told the swap's end is not what was asked for. */
    bool tell = false;
    /** Where the moved preset came from (its stored bytes are the start's of this slot). */
    int movedFrom = -1;
    /** The program follows the device: reads where it stands and what it plays, and shows it. */
    bool follow = false;
    /** The slot the edit buffer comes from afterwards (EditOrigin), -1 where that is not known
        (a Save in place then asks for a slot). */
    int origin = -1;
};

/** The one ending. The current preset moved when the device exchanged the slots and one of
    them was current: the slot it moved to becomes current (selected where the device stands
    elsewhere) and its unsaved edit is carried there. A preset the device's user chose meanwhile
    ends that: the device plays the preset chosen, which may itself have moved with the swap
    (chosen before the swap reached the device) and is then made current on the slot it went to,
    and an unsaved edit it replaced is told. In every other case the program follows the device:
    it stands on the slot the device stands on and shows what that slot stores and the device
    plays. */
Ending decide (const Start& start, const Found& found);
} // namespace swapending
