#pragma once

#include "device/Operations.h"
#include "protocol/SwapEnding.h"
#include "protocol/codec/WriteLists.h"

#include "link/KIV_MIDI_IO.h"

#include <memory>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class UserDataFramingA;
class KivMidiTransmissionFramingA;
class KivMidiTransmissionBorel;

namespace device
{
/** How a device object reads back the regions an operation writes (writecheck::Written), so
    that one judgement serves every operation. */
struct RegionReads
{
    /** Queues the requests that read `w` back; null where what the connect read serves.
        Message thread. */
    std::function<void (const writecheck::Written& w)> queue;
    /** What `w` holds now, as read; nothing when it cannot be read back. Message thread. */
    std::function<std::optional<std::vector<uint8_t>> (const writecheck::Written& w)> now;
    /** The slot of `w` as the window names it ("3B", "IR library 4"). */
    std::function<std::string (const writecheck::Written& w)> slotName;
    /** How many of the operation's messages went out before the link stopped, where the
        operation follows it; null or nothing: any of them may have. Message thread. */
    std::function<std::optional<size_t>()> messagesSent;
    /** Each slot's regions are judged on their own and the finding is how many slots hold the
        change (Holds::count): an import of every preset tells how many of them the device holds. */
    bool countSlots = false;
};

/** Follows how far the transfers an operation starts went out: the transfers opened while a
    watch() lives count. Copies share the count. */
class SentCount
{
public:
    SentCount();
    /** While the returned object lives, transfers opened on this thread count. */
    std::unique_ptr<juce::KIV_MIDI_IO::ScopedTransferWatch> watch() const;
    /** Requests of the counted transfers that went out. Any thread. */
    size_t sent() const;
    /** As RegionReads::messagesSent. */
    std::function<std::optional<size_t>()> reader() const;

private:
    struct Seen;
    std::shared_ptr<Seen> seen;
};

/** Judges `writes` from what each region reads now: done, untouched, part or unknown, with the
    slots that do not hold the change. Message thread. */
Operations::CutReport::Found judgeWrites (const Operations::Writes& writes, const RegionReads& reads);

/** Reads back every region of `writes` (RegionReads::queue), with the holds open on this thread
    (an operation's Ticket::Open keeps it running until the reads are answered). `then` runs on
    the message thread once every request those reads queued, and every one their answers
    queued in turn, has been answered or dropped: judgeWrites then tells what they found. */
void readBack (const Operations::Writes& writes, const RegionReads& reads, std::function<void()> then);

/** The cut report of an operation that writes `writes`: once the device is back, every region
    is read again (and every request those reads queue answered) and judged as one. The reads
    make the program's copy of what the operation touched the device's again (an IR slot's
    record read again reads its IR into the cache). */
Operations::CutReport writesReport (Operations::Writes writes, RegionReads reads);

/** How a swap's two slots were found after a reconnect (its cut report's finding): exchanged
    where they hold the change, not exchanged where they hold what they held, else unknown. */
swapending::Exchange swapFound (Operations::Holds holds);

/** The framing-A reads: presets from the mirror (the connect read them again), IR records read
    again, IR samples and curves read from the device itself, capture names read again. */
RegionReads framingAReads (UserDataFramingA& mirror, KivMidiTransmissionFramingA& protocol);

/** The cut report of a Borel operation that writes `writes`: presets as the reconnect read them
    again (`stored`: a slot's stored preset, empty when unknown), an IR as read back from the
    device itself (read first, for every slot whose IR the operation writes). `slotName`: a slot
    as the window names it. */
Operations::CutReport borelWritesReport (Operations::Writes writes, KivMidiTransmissionBorel& protocol,
                                         std::function<std::vector<uint8_t> (int slot)> stored,
                                         std::function<std::string (int slot)> slotName, bool countSlots = false);

/** The cut report of a factory restore the device with id `deviceId` runs on its own: every
    preset and preset IR record, as the program holds them now, is what the restore may write
    over with content of the device's own. A device without such a restore: the window shows
    what is read again. */
Operations::CutReport factoryRestoreReport (int deviceId);

/** What the program holds of a framing-A IR slot (a preset's, or an IR library slot's with
    `library`): its record, and its samples and display curve from the cache where it keeps
    them (empty where not). The curve only where the model reads that curve back. */
writelist::IRContent irContentOf (UserDataFramingA& mirror, bool library, int slot);
} // namespace device
