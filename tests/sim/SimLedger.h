#pragma once

#include "tests/sim/SimDeviceState.h"
#include "tests/sim/SimRequest.h"
#include "tests/sim/SimResponder.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lumen::sim
{
/** One of the device's own stores, as a ledger names it: a stored preset, one field of a preset
    IR or IR library slot, one field of a capture slot, the boot picture, the settings block, the
    controller table or the edit buffer. */
struct SimStore
{
    enum class Kind
    {
        preset,
        presetIrRecord, presetIrSamples, presetIrCurve,
        libraryIrRecord, libraryIrSamples, libraryIrCurve,
        captureInfo, captureData,
        bootPicture, systemSettings, ccTable, editBuffer
    };
    Kind kind = Kind::preset;
    int slot = 0;

    bool operator< (const SimStore& o) const { return kind != o.kind ? kind < o.kind : slot < o.slot; }
    bool operator== (const SimStore& o) const { return kind == o.kind && slot == o.slot; }
};

/** "preset 4", "library IR 2 samples"... for failure messages. */
std::string describe (const SimStore& store);

/** The bytes of a store as the device keeps them (samples and curve points in memory order). */
Bytes storeBytes (const SimDeviceState& state, const SimStore& store);

/** Whether a device of model `t` answers any read of the store (the boot picture and a
    capture's filters are never read back, nor a preset IR's curve on a model that only writes
    it). */
bool readable (const SimStore& store, const SimModelTraits& t);

/** The part of the device one write message addresses: its request, its slot and, for a stored
    preset sent scene by scene, the part. The messages of one region come one after another (the
    chunks of an upload); a region is over when a message of another arrives. */
struct SimRegion
{
    SimRequest kind = SimRequest::unknown;
    int slot = -1;
    int part = -1;

    bool operator== (const SimRegion& o) const { return kind == o.kind && slot == o.slot && part == o.part; }
    bool operator!= (const SimRegion& o) const { return ! (*this == o); }
};

std::string describe (const SimRegion& region);

/** One write message the device received while a ledger was kept. */
struct SimLedgerEntry
{
    SimRegion region;
    std::vector<SimStore> stores;   ///< what the message can change, from its table
    int regionIndex = 0;            ///< the ordinal of its region in the ledger (0: the first region written)
    int inRegion = 0;               ///< its ordinal among its region's messages
    bool taken = false;             ///< the device applied it (not lost to a fault, not refused, not ignored)
    /** The message of the entry before it, received again most of the link's wait later: the
        program's link sent it again because its answer came after the wait (a loaded machine).
        It is one message of the operation: it takes the place and ordinals of the one before. */
    bool linkRepeat = false;
};

/** The write messages among `entries`, each the link sent again counted once. */
int countOnce (const std::vector<SimLedgerEntry>& entries);

/** What each write changed in the device's own stores, from the moment it was started: the
    state before, every write message received in order (taken or lost), and a shadow of the
    device that took every one of them (what the program sent). Written from the message tables:
    the regions come from each message's command, op, slot and part bytes, and the shadow is the
    device's own responder, never the program's builders or parsers.

    Kept under the device's state lock (SimulatedDevice::startLedger); the copy a test reads is
    plain data. */
class SimLedger
{
public:
    SimLedger() = default;
    SimLedger (const SimModelTraits& traits, const SimDeviceState& before, SimAnswerForm form, SimBehaviour behaviour);

    /** The entry a message would make (no change to the ledger), regionIndex and inRegion
        counted on from the entries so far; its stores are empty for a message that changes none
        of them (a tempo, a selection), which the ledger does not record. */
    SimLedgerEntry entryFor (const Bytes& message, SimRequest kind, const SimDeviceState& now, bool linkRepeat = false) const;
    /** Records a received write: the shadow takes it whether or not the device did. */
    void record (const Bytes& message, SimLedgerEntry entry);

    const std::vector<SimLedgerEntry>& entries() const { return written; }
    const SimDeviceState& before() const { return beforeState; }
    /** The device as if it had taken every write message it received. */
    const SimDeviceState& sent() const { return shadowState; }
    /** Every store a received message addresses, in store order. */
    std::set<SimStore> touched() const;
    /** The regions in the order they were first written. */
    std::vector<SimRegion> regions() const;
    int takenCount() const;

    /** What the device holds of what was written, judged store by store against `now`:
        - unreadable: a message wrote only stores the device never reports (a store it never
          reports that a message wrote beside one it reports is judged by that one);
        - asBefore: every addressed store holds what it held before;
        - asSent: every addressed store holds what was sent (the shadow), and `complete`;
        - part: anything else (some of it, the device's copy, or what the device stored itself).
        `complete`: the program sent everything the operation writes. */
    enum class Finding { asBefore, asSent, part, unreadable };
    Finding judge (const SimDeviceState& now, bool complete) const;
    /** The stores that hold neither what they held before nor what was sent. */
    std::vector<SimStore> strays (const SimDeviceState& now) const;

    /** One line per entry, for failure messages. */
    std::string dump() const;

private:
    const SimModelTraits* traits = nullptr;
    SimDeviceState beforeState, shadowState;
    std::shared_ptr<SimResponder> shadow;   ///< only the device's own ledger records (copies are read)
    std::vector<SimLedgerEntry> written;
    int borelUploadSlot = -1;   ///< the slot Borel's upload start named
};

const char* describe (SimLedger::Finding finding);
} // namespace lumen::sim
