/*
 * Keeps account of the messages that write to a simulated device and judges afterwards whether the
 * stores they touch hold their old content, the sent content or something between. entryFor works
 * out which stores a message writes and to which region it belongs; record then plays the message
 * on a shadow state and appends the entry. judge and strays compare the device with two
 * references, the state before the first write and the shadow. Messages must be recorded in
 * sending order, each before entryFor is asked about the next, since region numbers and a running
 * framing B upload's slot come from what was recorded last.
 */
#include "tests/sim/SimLedger.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace lumen::sim
{
namespace
{
// Gives the bytes as they lie in memory, for comparison and not for the wire. Comparing bytes is
// exact to the bit: a NaN equals itself, and 0.0 differs from -0.0.
Bytes floatBytes (const std::vector<float>& v)
{
    Bytes b (v.size() * sizeof (float));
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (! v.empty())
        std::memcpy (b.data(), v.data(), b.size());
    return b;
}

Bytes pointBytes (const std::vector<int16_t>& v)
{
    Bytes b (v.size() * sizeof (int16_t));
    if (! v.empty())
        std::memcpy (b.data(), v.data(), b.size());
    return b;
}

// Slot numbers come straight from messages, and -1 stands for one that was too short to name a
// slot; both that and a slot past the end give null.
const SimIr* irAt (const std::vector<SimIr>& irs, int slot)
{
    return slot >= 0 && slot < (int) irs.size() ? &irs[(size_t) slot] : nullptr;
}

// Framing B's commands, from its tables: the stored IR name, the upload's start packet.
constexpr uint8_t bIrName = 0x23, bUploadStart = 0x50;

/** The three fields of an IR slot. */
void addIr (std::vector<SimStore>& stores, bool library, int slot)
{
    using K = SimStore::Kind;
    static constexpr K preset[] = { K::presetIrRecord, K::presetIrSamples, K::presetIrCurve };
    static constexpr K inLibrary[] = { K::libraryIrRecord, K::libraryIrSamples, K::libraryIrCurve };
    // Both arrays need the same length, as the conditional has to yield one array type for the
    // loop to run over.
    for (auto k : library ? inLibrary : preset)
        stores.push_back ({ k, slot });
}
} // namespace

std::string describe (const SimStore& s)
{
    // Indexed by the numeric value of the kind, so the texts must stay in the order of the
    // enumerators.
    static const char* const names[] = { "preset", "preset IR record", "preset IR samples", "preset IR curve", "library IR record",
                                         "library IR samples", "library IR curve", "capture info", "capture filters",
                                         "boot picture", "settings", "controller table", "edit buffer" };
    return std::string (names[(int) s.kind]) + " " + std::to_string (s.slot);
}

// Copies one store's content out of a state as plain bytes, so that different kinds can be
// compared in the same way. A slot the state does not have gives empty bytes; as it does so in the
// device, the before state and the shadow alike, such a store counts as unchanged and as sent.
Bytes storeBytes (const SimDeviceState& state, const SimStore& s)
{
    using K = SimStore::Kind;
    const bool library = s.kind == K::libraryIrRecord || s.kind == K::libraryIrSamples || s.kind == K::libraryIrCurve;
    // For kinds that are not an IR this lookup has no effect, because their cases below do not use
    // it.
    const auto* ir = irAt (library ? state.libraryIrs : state.presetIrs, s.slot);
    const auto* capture = s.slot >= 0 && s.slot < (int) state.captures.size() ? &state.captures[(size_t) s.slot] : nullptr;
    switch (s.kind)
    {
        case K::preset:           return s.slot >= 0 && s.slot < (int) state.presets.size() ? state.presets[(size_t) s.slot] : Bytes();
        case K::presetIrRecord:
        case K::libraryIrRecord:  return ir != nullptr ? ir->record : Bytes();
        case K::presetIrSamples:
        case K::libraryIrSamples: return ir != nullptr ? floatBytes (ir->samples) : Bytes();
        case K::presetIrCurve:
        case K::libraryIrCurve:   return ir != nullptr ? pointBytes (ir->curve) : Bytes();
        case K::captureInfo:      return capture != nullptr ? capture->info : Bytes();
        case K::captureData:      return capture != nullptr ? capture->data : Bytes();
        case K::bootPicture:      return state.bootPicture;
        case K::systemSettings:   return state.systemSettings;
        case K::ccTable:          return state.ccTable;
        case K::editBuffer:       return state.editBuffer;
    }
    return {};
}

// Tells whether the program could read the store back from the device. judge leaves unreadable
// stores out of its comparison, while strays looks at them too.
bool readable (const SimStore& s, const SimModelTraits& t)
{
    // The tables have no read of the boot picture, nor of a capture's filters (only its info
    // record), nor of a preset IR's curve where the model only writes it.
    if (s.kind == SimStore::Kind::presetIrCurve)
        return t.presetCurveReads;
    return s.kind != SimStore::Kind::bootPicture && s.kind != SimStore::Kind::captureData;
}

std::string describe (const SimRegion& r)
{
    // A negative slot or part means the message names none, and the text leaves it out.
    return std::string (requestName (r.kind)) + (r.slot >= 0 ? " slot " + std::to_string (r.slot) : std::string())
         + (r.part >= 0 ? " part " + std::to_string (r.part) : std::string());
}

const char* describe (SimLedger::Finding f)
{
    switch (f)
    {
        case SimLedger::Finding::asBefore:   return "as before";
        case SimLedger::Finding::asSent:     return "as sent";
        case SimLedger::Finding::part:       return "part";
        case SimLedger::Finding::unreadable: return "unreadable";
    }
    return "?";
}

// The shadow begins equal to the before state and moves ahead with each recorded message, while
// the before state stays as the reference.
SimLedger::SimLedger (const SimModelTraits& t, const SimDeviceState& before, SimAnswerForm form, SimBehaviour behaviour)
    : traits (&t), beforeState (before), shadowState (before), shadow (makeResponder (t))
{
    // The form and behaviour must be those the real device runs with. Behaviour decides, for
    // instance, what a swap does to the current preset, so a shadow set up differently would end
    // in another state after the same messages.
    shadow->setAnswerForm (form);
    shadow->setBehaviour (behaviour);
}

// Leaves out what the link sent again, so the result is the number of messages the program itself
// sent.
int countOnce (const std::vector<SimLedgerEntry>& entries)
{
    return (int) std::count_if (entries.begin(), entries.end(), [] (const SimLedgerEntry& e) { return ! e.linkRepeat; });
}

// Describes a message without changing the ledger; the entry takes effect when it is passed to
// record. A message that writes no tracked store comes back with an empty store list, which record
// ignores.
SimLedgerEntry SimLedger::entryFor (const Bytes& m, SimRequest kind, const SimDeviceState& now, bool linkRepeat) const
{
    using K = SimStore::Kind;
    SimLedgerEntry e;
    e.region.kind = kind;
    // Without an earlier entry there is nothing to repeat, so the first entry is not marked as a
    // repeat.
    e.linkRepeat = linkRepeat && ! written.empty();
    if (traits == nullptr)
        return e;
    auto& stores = e.stores;
    if (traits->framing == SimFraming::b)
    {
        // F0 00 11 22 66 00 70 cmd: the slot follows the command, where a message names one.
        const auto at = [&m] (size_t i) { return i < m.size() ? (int) m[i] : -1; };
        switch (kind)
        {
            case SimRequest::presetWrite: e.region.slot = at (8); stores.push_back ({ K::preset, e.region.slot }); break;
            case SimRequest::saveAs:
                e.region.slot = at (9);
                stores.push_back ({ K::preset, e.region.slot });
                stores.push_back ({ K::presetIrSamples, e.region.slot });
                break;
            case SimRequest::swap:
                // Both slots change, so both are listed with their IRs; the region is named after
                // the first.
                for (int slot : { at (8), at (9) })
                {
                    stores.push_back ({ K::preset, slot });
                    stores.push_back ({ K::presetIrSamples, slot });
                }
                e.region.slot = at (8);
                break;
            case SimRequest::irRecordWrite:
                // The stored IR name lives in the preset; the current one's only in the edit buffer.
                e.region.slot = at (8);
                stores.push_back (at (7) == bIrName ? SimStore { K::preset, e.region.slot } : SimStore { K::editBuffer, 0 });
                break;
            case SimRequest::irSamplesWrite:
            {
                // The upload's start packet names the slot; its data packets and its end do not.
                const int offset = m.size() > 10 ? (m[8] << 14 | m[9] << 7 | m[10]) : -1;
                // The three 7-bit bytes form one offset: 00 01 00 is 128. Only a start packet with
                // offset 0 carries the slot, in byte 11. The other packets take the slot that
                // record remembered, which puts the whole upload in one region.
                int slot = borelUploadSlot;
                if (at (7) == bUploadStart && offset == 0)
                    slot = at (11);
                e.region.slot = slot;
                stores.push_back ({ K::presetIrSamples, slot });
                break;
            }
            case SimRequest::controlChange:
            {
                // The fixed controls of the settings block (the others edit the current preset).
                const int cc = at (1);
                // The CC number takes the place of the slot, so different controls form different
                // regions though they share one store. Other control changes get no store and are
                // not recorded.
                if (cc == 62 || cc == 66 || (cc >= 67 && cc <= 69))
                {
                    e.region.slot = cc;
                    stores.push_back ({ K::systemSettings, 0 });
                }
                break;
            }
            default: break;
        }
    }
    else
    {
        const bool partByte = traits->presetPartByte;
        // Six packed bytes unpack to four, and the first two are the slot, low byte first: a group
        // 00 06 00 gives 03 00, slot 3. The length check covers the six header bytes, the six
        // packed ones and the end byte.
        const auto chunkSlot = [&m] { return m.size() >= 13 ? (int) getU16 (pairUnpack (m.data() + 6, 6).data()) : -1; };
        const auto captureSlot = [&m] {
            // Leaves out the six header bytes and the end byte, then unpacks just two bytes, of
            // which the second is the slot. Two bytes need three packed ones; with fewer the
            // result is -1.
            const auto header = m.size() > 8 ? sevenBitUnpack (m.data() + 6, m.size() - 7, 2) : Bytes();
            return header.size() >= 2 ? (int) header[1] : -1;
        };
        // The size checks ask for one byte more than the index needs, so the end byte F7 is not
        // taken for an argument.
        const int b6 = m.size() > 7 ? m[6] : -1, b7 = m.size() > 8 ? m[7] : -1;
        switch (kind)
        {
            case SimRequest::presetWrite:
                e.region.slot = b6;
                // Where the model sends no part byte, the part stays -1 and all writes to one slot
                // fall into the same region.
                e.region.part = partByte ? b7 : -1;
                stores.push_back ({ K::preset, b6 });
                break;
            case SimRequest::currentPresetWrite:
                e.region.part = b7;
                stores.push_back ({ K::editBuffer, 0 });
                break;
            case SimRequest::saveAs:
                // The device copies its current preset, with the IR of the slot named first.
                e.region.slot = b7;
                stores.push_back ({ K::preset, b7 });
                addIr (stores, false, b7);
                break;
            case SimRequest::swap:
                e.region.slot = b6;
                // Eight stores in all: the preset and three IR fields for each of the two slots.
                for (int slot : { b6, b7 })
                {
                    stores.push_back ({ K::preset, slot });
                    addIr (stores, false, slot);
                }
                break;
            // A rename changes just the name, but the store is the whole preset, so the whole
            // preset is compared later.
            case SimRequest::rename:             e.region.slot = b6; stores.push_back ({ K::preset, b6 }); break;
            case SimRequest::irRecordWrite:      e.region.slot = b6; stores.push_back ({ K::presetIrRecord, b6 }); break;
            case SimRequest::libraryRecordWrite: e.region.slot = b6; stores.push_back ({ K::libraryIrRecord, b6 }); break;
            case SimRequest::irSamplesWrite:     e.region.slot = chunkSlot(); stores.push_back ({ K::presetIrSamples, e.region.slot }); break;
            case SimRequest::irCurveWrite:       e.region.slot = chunkSlot(); stores.push_back ({ K::presetIrCurve, e.region.slot }); break;
            case SimRequest::librarySamplesWrite: e.region.slot = chunkSlot(); stores.push_back ({ K::libraryIrSamples, e.region.slot }); break;
            case SimRequest::libraryCurveWrite:  e.region.slot = chunkSlot(); stores.push_back ({ K::libraryIrCurve, e.region.slot }); break;
            case SimRequest::irDelete:           e.region.slot = b6; addIr (stores, false, b6); break;
            case SimRequest::libraryIrDelete:    e.region.slot = b6; addIr (stores, true, b6); break;
            case SimRequest::irPaste:            e.region.slot = b7; addIr (stores, false, b7); break;
            case SimRequest::libraryIrApply:
                // The library slot goes into the preset the device plays now.
                e.region.slot = b6;
                // The target depends on the device, not on the message, so `now` has to be the
                // state in which the device receives it.
                addIr (stores, false, now.currentPreset());
                break;
            case SimRequest::bootPicture:         e.region.slot = 0; stores.push_back ({ K::bootPicture, 0 }); break;
            case SimRequest::captureLoad:         e.region.slot = captureSlot(); stores.push_back ({ K::captureData, e.region.slot }); break;
            case SimRequest::captureSetInfo:      e.region.slot = captureSlot(); stores.push_back ({ K::captureInfo, e.region.slot }); break;
            case SimRequest::captureDelete:
                e.region.slot = captureSlot();
                stores.push_back ({ K::captureInfo, e.region.slot });
                stores.push_back ({ K::captureData, e.region.slot });
                break;
            case SimRequest::systemSettingsWrite: stores.push_back ({ K::systemSettings, 0 }); break;
            case SimRequest::ccTableWrite:        stores.push_back ({ K::ccTable, 0 }); break;
            default: break;
        }
    }
    // Numbers the entry from the last recorded one. After 4.2, a message for the same region
    // becomes 4.3, a repeat by the link stays 4.2, and a message for another region becomes 5.0.
    // Coming back to an earlier region also opens a new number, because the comparison looks no
    // further than the last entry.
    if (! written.empty())
    {
        const auto& last = written.back();
        e.regionIndex = last.region == e.region ? last.regionIndex : last.regionIndex + 1;
        e.inRegion = last.region == e.region ? last.inRegion + (e.linkRepeat ? 0 : 1) : 0;
    }
    return e;
}

// Messages that write no tracked store are dropped here, so every kept entry has at least one
// store; judge relies on that, as an empty list would count as unreadable.
void SimLedger::record (const Bytes& message, SimLedgerEntry entry)
{
    if (traits == nullptr || entry.stores.empty())
        return;
    // Kept for the packets that follow, which do not name their slot; entryFor reads it back.
    if (traits->framing == SimFraming::b && entry.region.kind == SimRequest::irSamplesWrite)
        borelUploadSlot = entry.region.slot;
    // Played with no refusal whatever the device did, so the shadow shows the state in which every
    // recorded message was accepted. The answer is not used.
    shadow->respond (shadowState, message, false);
    written.push_back (std::move (entry));
}

// The set merges repeated stores, so an upload of many packets has its store compared once.
std::set<SimStore> SimLedger::touched() const
{
    std::set<SimStore> all;
    for (const auto& e : written)
        all.insert (e.stores.begin(), e.stores.end());
    return all;
}

// Lists regions in writing order by picking the entries at position 0; a region written again
// after another one appears again.
std::vector<SimRegion> SimLedger::regions() const
{
    std::vector<SimRegion> all;
    for (const auto& e : written)
        if (e.inRegion == 0)
            all.push_back (e.region);
    return all;
}

// Counts every taken entry, including those the link sent again, unlike countOnce.
int SimLedger::takenCount() const
{
    int n = 0;
    for (const auto& e : written)
        n += e.taken ? 1 : 0;
    return n;
}

SimLedger::Finding SimLedger::judge (const SimDeviceState& now, bool complete) const
{
    // A store the device never reports is judged by the message that wrote it: a message that
    // also wrote a store it does report (a capture's deletion, its info record) landed or not
    // whole; one that wrote only unreported stores leaves what the device holds unknowable.
    for (const auto& e : written)
        if (std::none_of (e.stores.begin(), e.stores.end(), [this] (const SimStore& s) { return readable (s, *traits); }))
            return Finding::unreadable;
    // Both can hold at once, when nothing was recorded or the messages sent what was already
    // there; `complete` then decides between as sent and as before.
    bool allBefore = true, allSent = true;
    for (const auto& s : touched())
    {
        if (! readable (s, *traits))
            continue;
        const auto held = storeBytes (now, s);
        allBefore = allBefore && held == storeBytes (beforeState, s);
        allSent = allSent && held == storeBytes (shadowState, s);
    }
    // Matching the shadow is not enough while the transfer is incomplete: the shadow then holds
    // just the messages recorded so far. Such a state is reported as before if nothing differs
    // from the old content, and as part otherwise.
    if (complete && allSent)
        return Finding::asSent;
    return allBefore ? Finding::asBefore : Finding::part;
}

// Lists touched stores whose content is neither the old nor the sent one, such as an IR that took
// some of its packets and lacks others. It reads the state directly, so it also covers stores the
// device has no message to report.
std::vector<SimStore> SimLedger::strays (const SimDeviceState& now) const
{
    std::vector<SimStore> out;
    for (const auto& s : touched())
    {
        const auto held = storeBytes (now, s);
        if (held != storeBytes (beforeState, s) && held != storeBytes (shadowState, s))
            out.push_back (s);
    }
    return out;
}

std::string SimLedger::dump() const
{
    // Writes one line per entry, beginning with region number and position, such as 4.2.
    std::ostringstream out;
    for (const auto& e : written)
        out << e.regionIndex << "." << e.inRegion << " " << describe (e.region) << (e.taken ? "" : " (not taken)") << (e.linkRepeat ? " (sent again by the link)" : "") << "\n";
    return out.str();
}
} // namespace lumen::sim
