#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Whether the device holds what was written to it: the one judgement behind every read-back
    after a write, every check after a reconnect and every count of what an import left.

    An operation writes one or more regions, in order (a save as: the device's copy of the
    source, then each part of the preset; an IR upload: its samples, its record, its curve).
    Each region is judged byte by byte against what it held `before` and what was `sent`:

    - a byte the device is known to keep in a form of its own (a range named in the model's row,
      with its reason) decides nothing;
    - every other byte must read back as sent for the region to hold the change; a byte the
      write changed that reads back as before has not landed, nor has one that reads back as
      what the device put there itself on the way (`interim`: a save as's copy of its source).

    So a region holds when it reads as sent, is untouched when it reads as before, reads as the
    device's copy when that is what it holds, and holds part of the change otherwise. The
    judgement of a whole operation (judgeList) uses the order of its regions: the device takes
    messages in the order they go out, and the program sends the next only once the one before
    was answered, so every region before one that shows a message landed was taken, and none
    after one that is still untouched; but only where those answers name what they answer
    (Written::namedAnswer): an answer that names nothing may be a repeat of an earlier one.

    Pure; any thread. */
namespace writecheck
{
/** Bytes first..last (inclusive) of a region that the device may keep in a form of its own. */
struct OwnForm
{
    size_t first = 0, last = 0;
    const char* reason = "";
};

/** One region a write changes. */
struct Region
{
    std::vector<uint8_t> before;   ///< what it held before, as last read; empty when unknown
    std::vector<uint8_t> sent;     ///< what the write puts there
    std::vector<uint8_t> interim;  ///< what the device itself puts there first (a save as's copy); empty: nothing
    std::vector<OwnForm> ownForm;  ///< ranges of `sent` the device may keep in its own form
    /** Bytes of `sent` each message carries, in order (0: not known). Where `before` is unknown
        this still tells an untouched region: the device takes the messages in order, so one
        whose first message's bytes do not read as sent took none of them. */
    size_t partSize = 0;
    /** The device writes content of its own there (a factory restore): `sent` is empty, as the
        program does not know it; the region holds what it held or what the device put there. */
    bool byDevice = false;
};

/** What a region reads back as. */
enum class Reads
{
    asSent,     ///< every byte as sent (named own-form bytes aside)
    unchanged,  ///< the write changed nothing in it, and it reads so: as sent and as before alike
    asBefore,   ///< every byte as before: the write did not land
    asInterim,  ///< as the device's own interim content (a save as's copy): the write did not land on it
    part,       ///< some changed bytes as sent, others as before or as the interim content
    other,      ///< bytes that read as none of those (another length, another change)
    unread,     ///< it cannot be read back
    ownContent  ///< a region the device writes itself (Region::byDevice) no longer reads as before
};

/** How a write whose answer names nothing (no slot, no part) ends once its regions are read
    back and judged: the device holds every region (`done`); it refused, or the read-back shows
    it lacks the write (`notDone`); no answer, or a read-back that cannot tell (`notKnown`). Each
    is told in words that stay true of what the device holds. */
enum class Ending
{
    done,
    notDone,
    notKnown
};

/** Judges one region from what it reads now; null `read`: it cannot be read back. */
Reads judge (const Region& region, const std::vector<uint8_t>* read);

/** Whether a reading holds the change (as sent, or nothing to change). */
inline bool holds (Reads r) { return r == Reads::asSent || r == Reads::unchanged; }

/** One region of an operation's list: where it lies on the device and how it went out. */
struct Written
{
    /** Where the region lies (the device object reads it back from there). */
    enum class Area
    {
        preset,          ///< bytes `offset` .. of the stored preset in `slot`
        presetIRRecord,  ///< the IR record (crc and name) of preset `slot`
        presetIRSamples, ///< the IR samples of preset `slot`
        presetIRCurve,   ///< the IR display curve of preset `slot`
        libraryRecord,   ///< the record of IR library slot `slot`
        librarySamples,
        libraryCurve,
        captureInfo,     ///< the info record of capture slot `slot`
        captureFilters,  ///< the filters of capture slot `slot` (the device reads none back)
        settings,        ///< bytes `offset` .. of the device's settings block
        controllerTable, ///< the controller table (the MIDI map)
        bootPicture,     ///< the boot picture (the device reads none back)
        currentPreset    ///< bytes `offset` .. of the preset the device plays (its edit buffer)
    };
    Area area = Area::preset;
    int slot = 0;
    size_t offset = 0;          ///< first byte of the area the region starts at
    int messages = 1;           ///< messages that carry it, in the order they go out
    std::string what;           ///< "copy", "scene 2", "IR samples"... (logs and test names)
    Region bytes;
    /** Later regions write these bytes again (a save as's copy under the parts): its own read
        counts only while no later region shows a landed message. */
    bool overwrittenLater = false;
    /** It goes out in the message of the region before it (`messages` 0): a copy that moves a
        preset with its IR, a swap of two slots. The device takes one message whole or not at
        all, so the regions of one message landed together or not at all. */
    bool withPrevious = false;
    /** The answer to its message names what it wrote (its slot, and its part where it has
        parts), so that a repeat of an earlier answer cannot stand for it. Where it names
        nothing (a save as's copy, an Apply, a part of a framing-A preset, whose answer names
        only the slot), the order of the messages tells nothing of it: a later region that
        landed does not show that it was taken, nor does an earlier one still untouched show
        that it was not (the program went on after a repeated answer); it is confirmed only by
        its own reading, or by its message's other regions. */
    bool namedAnswer = true;
    /** The device copies there what slot `copiedFrom` holds in the same area (Borel's save
        message carries the current slot's IR into the target): `bytes.sent` is empty, as the
        program does not keep that content, and the judgement reads it from that slot. -1: the
        program sends the bytes itself. */
    int copiedFrom = -1;
};

/** What an operation left, judged over its list. */
struct Finding
{
    enum class Holds
    {
        done,       ///< every region holds the change
        untouched,  ///< every region reads as before
        part,       ///< some do, some do not
        unknown,    ///< what decides cannot be read back
        shown       ///< the device wrote content of its own (Region::byDevice): what it holds is read again
    };
    Holds holds = Holds::unknown;
    /** The regions (indices into the list) that do not hold the change, in order: those that
        lost it, or cannot be read back. Empty when done or untouched. */
    std::vector<size_t> notHeld;
};

/** Judges an operation's regions, `reads[i]` what region i reads now (null: cannot be read
    back). `messagesSent`, where known: how many of the operation's messages (each region's
    `messages`, in list order) went out before the link stopped; a region whose first message
    never went out cannot have changed, whether or not it can be read back. */
Finding judgeList (const std::vector<Written>& list, const std::vector<const std::vector<uint8_t>*>& reads,
                   std::optional<size_t> messagesSent = std::nullopt);

/** The rule after a write whose answers cannot be trusted on their own (a repeated
    acknowledgement may stand in for a lost message): read the region back; when it does not
    hold the change, write it once more and read again; what then still does not hold was lost.
    One Settle per write; message thread or under the owner's lock. */
class Settle
{
public:
    enum class Step
    {
        held,        ///< it holds the change (the device's form of it is what was read)
        writeAgain,  ///< write it once more and read again
        lost         ///< written twice and still not held
    };
    /** After a read-back: `held`, whether the write's list holds it (judgeList done). */
    Step afterRead (bool held);
    /** Whether it has been written again. */
    bool again() const noexcept { return wroteAgain; }

private:
    bool wroteAgain = false;
};

/** `ranges` (each first..last, inside one block of `blockSize` bytes) repeated over `blocks`
    blocks: the own-form ranges of a preset sent as parts of one scene each. */
std::vector<OwnForm> repeated (const std::vector<OwnForm>& ranges, size_t blockSize, int blocks);

/** Whether `a` and `b` (`size` bytes each) are alike but for bytes inside `own`: the same preset,
    one of them perhaps in the device's own form. */
bool alikeBeyondOwnForm (const uint8_t* a, const uint8_t* b, size_t size, const std::vector<OwnForm>& own);

/** The part of `region` from byte `from`, `count` bytes long (own-form ranges moved along). */
Region slice (const Region& region, size_t from, size_t count);
} // namespace writecheck
