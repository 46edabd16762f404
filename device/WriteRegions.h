#pragma once

#include "device/Operations.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class UserDataFramingA;
class KivMidiTransmissionFramingA;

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
};

/** Judges `writes` from what each region reads now: done, untouched, part or unknown, with the
    slots that do not hold the change. Message thread. */
Operations::CutReport::Found judgeWrites (const Operations::Writes& writes, const RegionReads& reads);

/** The cut report of an operation that writes `writes`: once the device is back, every region
    is read again (and every request those reads queue answered) and judged as one. The reads
    make the program's copy of what the operation touched the device's again (an IR slot's
    record read again reads its IR into the cache). */
Operations::CutReport writesReport (Operations::Writes writes, RegionReads reads);

/** The framing-A reads: presets from the mirror (the connect read them again), IR records read
    again, IR samples and curves read from the device itself, capture names read again. */
RegionReads framingAReads (UserDataFramingA& mirror, KivMidiTransmissionFramingA& protocol);

/** The 32 name bytes of a capture's info record, as a capture name reads (zero-filled). */
std::vector<uint8_t> captureNameBytes (const std::string& name);
} // namespace device
