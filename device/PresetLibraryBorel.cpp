#include "device/PresetLibraryBorel.h"
#include "device/NameFilters.h"
#include "catalogue/DeviceId.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/ProtocolHost.h"

#include <algorithm>

namespace device
{
PresetLibraryBorel::PresetLibraryBorel (UserDataBorel& m, KivMidiTransmissionBorel& p) : mirror (m), protocol (p) {}

int PresetLibraryBorel::presetCount() const
{
    return juce::jmin ((int) traits::borel.totalPresetCount, mirror.getStoredPresetCount());
}

int PresetLibraryBorel::userPresetCount() const
{
    return juce::jmin ((int) traits::borel.userPresetCount, borelfile::userSlots);
}

juce::String PresetLibraryBorel::filterName (const juce::String& typed) const
{
    return device::names::borelCharacters (typed, nameLength());
}

bool PresetLibraryBorel::choose (int slot)
{
    if (operations().refuse())
        return false;
    // Borel switches presets by control change 60, not by a program change.
    return protocol.selectPreset (slot);
}

bool PresetLibraryBorel::save (int target, bool asNew, const juce::String& name, std::function<void (writecheck::Ending)> done)
{
    if (! isUserSlot (target) || protocol.isSavingPreset() || (! asNew && ! savesInPlace (target)))
        return false;

    // The device gets exactly what the mirror will hold once it has accepted it.
    auto preset = mirror.storedFormOfEditBuffer();
    if (asNew)
    {
        uint8_t codes[traits::borel.presetNameLength + 1] {};
        UserDataBorel::asciiTransOrboTbl (filterName (name), codes);
        std::copy (std::begin (codes), std::end (codes), preset.begin() + framingB::preset::nameLength);
    }
    // Cut by a lost connection, the save is told after the reconnect from what the device then
    // holds in the target, which the mirror has read from it again; a save as into another slot,
    // from the target's IR too, which the device's own save after the write (unanswered) copies
    // from the current slot: a cut between them leaves the preset without that IR.
    auto writes = writelist::borelPreset (target, storedBytes (target), { preset.begin(), preset.end() }, traits::ownFormOf (traits::borel));
    const int current = mirror.getCurrentPresetSlot();
    if (asNew && target != current && current >= 0 && KivMidiTransmissionBorel::deviceSaveFollows (preset))
        for (auto& w : writelist::borelSaveAsIR (current, target))
            writes.push_back (std::move (w));
    auto ticket = operations().start (asNew ? device::Operations::Kind::saveAs : device::Operations::Kind::save, judgedReport (std::move (writes)));
    if (! ticket)
        return false;
    // The reads that settle the save (what the device holds afterwards) hold the operation: it
    // ends when the last of them is answered, not with the result.
    const Operations::Ticket::Open open (ticket);
    return protocol.savePreset (preset, target, asNew, [ticket, done = std::move (done)] (writecheck::Ending ending) mutable
    {
        if (ending == writecheck::Ending::done)
            ticket.told();
        ticket = {};
        if (done)
            done (ending);
    });
}

bool PresetLibraryBorel::savesInPlace (int target) const { return mirror.editOriginHolds (target); }

std::vector<uint8_t> PresetLibraryBorel::storedBytes (int slot) const
{
    const auto stored = mirror.getStoredPreset (slot);
    return stored ? std::vector<uint8_t> (stored->begin(), stored->end()) : std::vector<uint8_t>();
}

device::Operations::CutReport PresetLibraryBorel::importCutReport (const juce::File& file, int slot, bool all) const
{
    const auto own = traits::ownFormOf (traits::borel);
    if (! all)
    {
        // A single file: the IR it carries, then the preset.
        const auto presets = KivMidiTransmissionBorel::presetsOfFile (file, slot);
        if (presets.size() != 1)
            return device::Operations::CutReport::fixed (device::Operations::Holds::untouched);
        const auto& preset = presets.front().second;
        return judgedReport (writelist::borelImport (slot, KivMidiTransmissionBorel::irOfFile (file), (size_t) framingB::packetDataBytes,
                                                     framingB::irTrainPackets, storedBytes (slot), { preset.begin(), preset.end() }, own));
    }
    // How many of the file's presets the device holds, each judged over its own region against
    // what its slot held before; the mirror has read every slot again at the reconnect.
    device::Operations::Writes writes;
    for (auto& [target, preset] : KivMidiTransmissionBorel::presetsOfFile (file, slot))
        for (auto& w : writelist::borelPreset (target, storedBytes (target), { preset.begin(), preset.end() }, own))
            writes.push_back (std::move (w));
    return device::borelWritesReport (std::move (writes), protocol, [this] (int s) { return storedBytes (s); },
                                      [this] (int s) { return indexName (s).toStdString(); }, true);
}

device::Operations::CutReport PresetLibraryBorel::judgedReport (device::Operations::Writes writes) const
{
    return device::borelWritesReport (std::move (writes), protocol, [this] (int slot) { return storedBytes (slot); },
                                      [this] (int slot) { return indexName (slot).toStdString(); });
}

device::Operations& PresetLibraryBorel::operations() const { return device::operationsFor (DEVICE_ID_BOREL); }

juce::String PresetLibraryBorel::filePattern() const { return juce::String ("*") + borelfile::extension; }

juce::String PresetLibraryBorel::presetFileName (int slot) const
{
    return juce::String::fromUTF8 (borelfile::singleFileName (indexName (slot).toStdString(), presetName (slot).toStdString()).c_str());
}

juce::String PresetLibraryBorel::allPresetsFileName() const { return borelfile::allPresetFileName; }
int PresetLibraryBorel::allPresetsFileSlots() const { return userPresetCount(); }

std::optional<borelfile::Record> PresetLibraryBorel::record (int slot) const
{
    const auto stored = mirror.getStoredPreset (slot);
    if (! isUserSlot (slot) || ! stored)
        return std::nullopt;
    if (! protocol.presetHasIR (slot))
        return borelfile::buildRecord (slot, *stored, nullptr);
    const auto ir = exportIRs.find (slot);
    if (ir == exportIRs.end() || ir->second.size() < (size_t) framingB::irBytes)
        return std::nullopt;
    return borelfile::buildRecord (slot, *stored, ir->second.data());
}

juce::MemoryBlock PresetLibraryBorel::containerBytes (const std::vector<uint8_t>& payload)
{
    const juce::String key (borelfile::containerKey);
    const auto keyLength = (int) key.getNumBytesAsUTF8();
    juce::MemoryOutputStream out;
    out.writeInt (12 + keyLength + (int) payload.size());
    out.writeInt (keyLength);
    out.write (key.toRawUTF8(), (size_t) keyLength);
    out.writeInt ((int) payload.size());
    out.write (payload.data(), payload.size());
    return out.getMemoryBlock();
}

juce::MemoryBlock PresetLibraryBorel::presetFileBytes (int slot) const
{
    const auto r = record (slot);
    return r ? containerBytes (*r) : juce::MemoryBlock();
}

juce::MemoryBlock PresetLibraryBorel::allPresetsFileBytes() const
{
    std::vector<borelfile::Record> records;
    for (int slot = 0; slot < borelfile::userSlots; ++slot)
    {
        auto r = record (slot);
        if (! r)
            return {};
        records.push_back (std::move (*r));
    }
    return containerBytes (borelfile::allPayload (records));
}

bool PresetLibraryBorel::prepareExport (const juce::Array<int>& slots, std::function<void (bool)> ready)
{
    std::vector<int> wanted;
    for (int slot : slots)
        if (isUserSlot (slot))
            wanted.push_back (slot);
    return protocol.readPresetIRs (std::move (wanted), [this, ready = std::move (ready)] (std::optional<KivMidiTransmissionBorel::IRsBySlot> irs)
    {
        exportIRs = irs ? std::move (*irs) : KivMidiTransmissionBorel::IRsBySlot();
        ready (irs.has_value());
    });
}

int PresetLibraryBorel::firstUnrestorableSlot (const juce::Array<int>& slots, bool gathered) const
{
    for (int slot : slots)
    {
        // A slot the device did not deliver at connect keeps the mirror's zeros; once the export
        // has gathered the IRs, a slot whose IR is due but was not read has no record either.
        const auto stored = mirror.getStoredPreset (slot);
        const bool unread = ! stored || std::all_of (stored->begin(), stored->end(), [] (uint8_t b) { return b == 0; });
        if (isUserSlot (slot) && (unread || (gathered && ! record (slot))))
            return slot;
    }
    return -1;
}

bool PresetLibraryBorel::importPresetFile (int slot, const juce::File& file)
{
    using C = KivMidiTransmissionBorel::FileCheck;
    using Failure = ProtocolHost::Failure;
    auto failed = [] (Failure why)
    {
        ProtocolHost::get().showFailure (why);
        return false;
    };
    if (! isUserSlot (slot))
        return failed (Failure::presetFileUnreadable);
    auto ticket = operations().tryStart (device::Operations::Kind::presetImport, importCutReport (file, slot, false));
    if (! ticket)
        return failed (Failure::transferBusy);
    // The import is the requests it queues now: it runs until the device has taken the last.
    const Operations::Ticket::Open open (ticket);
    switch (protocol.importPreset (slot, file))
    {
        case C::ok:           return true;
        case C::wrongProduct: return failed (Failure::presetWrongProduct);
        case C::wrongVersion: return failed (Failure::presetWrongVersion);
        case C::busy:         return failed (Failure::transferBusy);
        case C::unreadable:   break;
    }
    return failed (Failure::presetFileUnreadable);
}

PresetLibrary::FileKind PresetLibraryBorel::fileKindOfSize (juce::int64 size) const
{
    // The files vary in length: anything from one record of the older layout up to an
    // all-presets file of it is one preset, anything longer all of them.
    if (size < (juce::int64) borelfile::oldRecordSize)
        return FileKind::none;
    return size < (juce::int64) borelfile::oldAllFileSize ? FileKind::onePreset : FileKind::allPresets;
}

bool PresetLibraryBorel::importAllPresets (const juce::File& file)
{
    // Cut by a lost connection, the import tells how many of the file's presets the device
    // holds.
    auto ticket = operations().start (device::Operations::Kind::allPresetsImport, importCutReport (file, -1, true));
    if (! ticket)
        return false;
    const device::Operations::Ticket::Open open (ticket);
    // A file refused before its first record drops the ticket with the callback.
    protocol.importAllPresetList (file, [ticket] (bool) mutable { ticket.finish(); });
    return protocol.isBulkImportRunning();
}
} // namespace device
