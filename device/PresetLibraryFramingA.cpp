#include "device/PresetLibraryFramingA.h"
#include "device/ModelDeviceEditions.h"
#include "device/NameFilters.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"
#include "protocol/IRImport.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "protocol/BusPost.h"
#include "link/NotificationId.h"

#include <set>

namespace device
{
PresetLibraryFramingA::PresetLibraryFramingA (UserDataFramingA& m, KivMidiTransmissionFramingA& p, int users)
    : mirror (m), protocol (p), userPresets (users)
{
}

int PresetLibraryFramingA::presetCount() const { return mirror.traits.presetCount; }
int PresetLibraryFramingA::nameLength() const { return mirror.traits.presetNameLength; }
juce::String PresetLibraryFramingA::indexName (int slot) const { return mirror.getUserPresetIndexName (slot); }
juce::String PresetLibraryFramingA::presetName (int slot) const { return mirror.getUserPresetName (slot); }
int PresetLibraryFramingA::currentSlot() const { return mirror.getCurrentPresetSlot(); }

juce::String PresetLibraryFramingA::currentName() const { return mirror.getCurrentPresetName(); }

juce::String PresetLibraryFramingA::filterName (const juce::String& typed) const
{
    return device::names::printableAscii (typed, nameLength());
}

bool PresetLibraryFramingA::choose (int slot)
{
    if (operations().refuse())
        return false;
    if (! protocol.followPresetChoice (slot))
        return false;
    if (auto* io = device::port())
        io->addProgramChange (slot);
    return true;
}

std::vector<uint8_t> PresetLibraryFramingA::namedEditBuffer (const juce::String& name) const
{
    auto group = mirror.getEditBuffer();
    const auto& t = mirror.traits;
    for (int scene = 0; scene < t.sceneCount; ++scene)
        for (int i = 0; i < mirror.traits.presetNameLength; ++i)
        {
            const auto at = (size_t) (scene * t.scene.size + t.scene.name + i);
            if (at < group.size())
                group[at] = i < name.length() ? (uint8_t) name[i] : 0;
        }
    return group;
}

KivMidiTransmissionFramingA::PresetSave PresetLibraryFramingA::saveRequest (int target, bool asNew, const juce::String& name) const
{
    KivMidiTransmissionFramingA::PresetSave request;
    request.target = target;
    if (! asNew)
    {
        // Stored as it is: every scene keeps its own name bytes.
        request.group = mirror.getEditBuffer();
        return request;
    }
    request.group = namedEditBuffer (name);
    request.copyFrom = currentSlot();
    request.selectAfter = true;
    return request;
}

bool PresetLibraryFramingA::save (int target, bool asNew, const juce::String& name, std::function<void (writecheck::Ending)> done)
{
    if (! isUserSlot (target) || protocol.isSavingPreset() || (! asNew && ! savesInPlace (target)))
        return false;
    auto request = saveRequest (target, asNew, name);
    // Cut by a lost connection, the save is told after the reconnect from what the device then
    // holds of what it wrote (a save as: the device's copy of the source with its IR, then
    // each part).
    const bool copies = request.copyFrom >= 0;
    auto writes = writelist::framingAPreset (mirror.traits, target, mirror.getStoredPreset (target), request.group, request.copyFrom,
                                             copies ? mirror.getStoredPreset (request.copyFrom) : std::vector<uint8_t>(),
                                             copies ? writelist::IRMove { device::irContentOf (mirror, false, target),
                                                                          device::irContentOf (mirror, false, request.copyFrom) }
                                                    : writelist::IRMove {});
    // The read-back that settles the save judges the same list.
    request.writes = writes;
    auto report = device::writesReport (std::move (writes), device::framingAReads (mirror, protocol));
    if (request.selectAfter)
        // Cut, a save as that the device holds ends as its answer would have ended it: the device
        // switches to the slot saved into, whose preset the edit buffer is from then on. Held in
        // part or not at all, the device's preset is still the one the edit buffer edits.
        report.ending = [this, target] (const Operations::CutReport::Found& found)
        {
            if (found.holds != Operations::Holds::done || currentSlot() == target || ! protocol.followPresetChoice (target))
                return;
            if (auto* io = device::port())
                io->addProgramChange (target);
            buspost::presetRecalled (PresetRecallOrigin::toolbarList);
        };
    auto ticket = operations().start (asNew ? device::Operations::Kind::saveAs : device::Operations::Kind::save, std::move (report));
    if (! ticket)
        return false;
    // The reads that settle the save (what the device selected and holds afterwards) hold the
    // operation: it ends when the last of them is answered, not with the result.
    const Operations::Ticket::Open open (ticket);
    return protocol.savePreset (std::move (request), [ticket, done = std::move (done)] (writecheck::Ending ending) mutable
    {
        if (ending == writecheck::Ending::done)
            ticket.told();
        ticket = {};
        if (done)
            done (ending);
    });
}

bool PresetLibraryFramingA::savesInPlace (int target) const { return mirror.editOriginHolds (target); }

device::Operations& PresetLibraryFramingA::operations() const { return device::operationsFor (mirror.traits.deviceId); }

bool PresetLibraryFramingA::isSaving() const { return protocol.isSavingPreset(); }

juce::String PresetLibraryFramingA::filePattern() const { return "*" + presetfile::extension (mirror.traits); }

juce::String PresetLibraryFramingA::presetFileName (int slot) const
{
    return presetfile::singlePatchFileName (mirror.traits, indexName (slot), presetName (slot));
}

juce::String PresetLibraryFramingA::allPresetsFileName() const { return presetfile::allPatchFileName (mirror.traits); }

juce::MemoryBlock PresetLibraryFramingA::presetFileBytes (int slot) const
{
    if (slot < 0 || slot >= presetCount())
        return {};
    const auto group = mirror.getStoredPreset (slot);
    const auto record = presetfile::recordBytes (mirror.traits, slot, group, mirror.loadLocalIRData ((uint8_t) slot));
    return { record.data(), record.size() };
}

int PresetLibraryFramingA::allPresetsFileSlots() const
{
    return juce::jmin (mirror.traits.patchSlots(), mirror.traits.patchFiles.recordsPerAllFile.get());
}

juce::MemoryBlock PresetLibraryFramingA::allPresetsFileBytes() const
{
    // Record i at i record sizes; the records after the last slot the file carries stay zero.
    juce::MemoryBlock file (presetfile::allFileSizeOf (mirror.traits), true);
    for (int slot = 0; slot < allPresetsFileSlots(); ++slot)
    {
        const auto record = presetFileBytes (slot);
        file.copyFrom (record.getData(), (int) (record.getSize() * (size_t) slot), record.getSize());
    }
    return file;
}

int PresetLibraryFramingA::firstUnrestorableSlot (const juce::Array<int>& slots, bool gathered) const
{
    // Each file is read as the import reads it, migration and checks included. Before the
    // export has gathered the IRs, the cache may still lack them: only the presets count then.
    const auto& t = mirror.traits;
    for (int slot : slots)
    {
        const auto bytes = gathered ? presetFileBytes (slot)
                                    : [&] {
                                          const auto r = presetfile::recordBytes (t, slot, mirror.getStoredPreset (slot), {});
                                          return juce::MemoryBlock (r.data(), r.size());
                                      }();
        const auto records = presetfile::readRecords (t, static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
        if (! records || records->size() != 1 || presetfile::firstUnfitRecord (t, *records, true) >= 0)
            return slot;
    }
    return -1;
}

bool PresetLibraryFramingA::prepareExport (const juce::Array<int>& slots, std::function<void (bool)> ready)
{
    // Each file takes its IR from the local cache, which the device's IRs reach only after the
    // read-backs that the connect queued: the export waits for them, and a slot whose IR does
    // not arrive is reported instead of being written as one without an IR.
    std::vector<int> wanted (slots.begin(), slots.end());
    return protocol.readPresetIRsForExport (std::move (wanted), [ready = std::move (ready)] (std::vector<int> missing)
    {
        // The export closes its own progress panel.
        if (! missing.empty())
            ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
        ready (missing.empty());
    });
}

bool PresetLibraryFramingA::importPresetFile (int slot, const juce::File& file)
{
    using Failure = ProtocolHost::Failure;
    // Cut by a lost connection, the import is told from what the device then holds of what it
    // wrote: the file's IR (record, samples, curve), then the preset.
    // A file the import refuses writes nothing.
    auto writes = isUserSlot (slot) ? importWrites (slot, file) : device::Operations::Writes();
    auto ticket = operations().tryStart (device::Operations::Kind::presetImport,
                                         writes.empty() ? device::Operations::CutReport::fixed (device::Operations::Holds::untouched)
                                                        : device::writesReport (std::move (writes), device::framingAReads (mirror, protocol)));
    if (! ticket || protocol.isBulkImportRunning())
    {
        ProtocolHost::get().showFailure (Failure::transferBusy);
        return false;
    }
    // The import is the requests it queues now: it runs until the device has taken the last.
    const Operations::Ticket::Open open (ticket);
    if (isUserSlot (slot) && protocol.importPreset (slot, file))
        return true;
    ProtocolHost::get().showFailure (Failure::presetFileUnreadable);
    return false;
}

device::Operations::Writes PresetLibraryFramingA::importWrites (int slot, const juce::File& file) const
{
    const auto& t = mirror.traits;
    const auto bytes = presetfile::readFileOfKind (t, file, { presetfile::FileKind::single, presetfile::FileKind::singleOld });
    const auto records = bytes ? presetfile::readRecords (t, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize())
                               : std::nullopt;
    if (! records || records->size() != 1)
        return {};
    const auto& record = records->front();
    return writelist::framingAImport (t, slot, device::irContentOf (mirror, false, slot), presetfile::carriedIR (t, record),
                                      mirror.getStoredPreset (slot), record.group);
}

PresetLibrary::FileKind PresetLibraryFramingA::fileKindOfSize (juce::int64 size) const
{
    switch (presetfile::kindOfSize (mirror.traits, size))
    {
        case presetfile::FileKind::single:
        case presetfile::FileKind::singleOld: return FileKind::onePreset;
        case presetfile::FileKind::all:
        case presetfile::FileKind::allOld:    return FileKind::allPresets;
        case presetfile::FileKind::unknown:   break;
    }
    return FileKind::none;
}

bool PresetLibraryFramingA::importAllPresets (const juce::File& file)
{
    // Cut by a lost connection, the import never switched the device's bulk mode off: that goes
    // first after the reconnect, then the user hears how many of the file's presets the device
    // holds (the mirror has read them all from it again).
    // Each preset is judged over its own regions, as a save of it would be, after the IR its
    // record carries, as a single import's: a preset whose IR the device lacks is not held.
    device::Operations::Writes writes;
    const auto& t = mirror.traits;
    size_t index = 0;
    presetfile::forEachRecordOfFile (t, file, { presetfile::FileKind::all, presetfile::FileKind::allOld },
                                     [&] (const presetfile::PatchRecord& r) {
        if (! presetfile::isSentRecord (t, index++, r))
            return true;
        for (auto& w : writelist::framingAImport (t, r.slot, device::irContentOf (mirror, false, r.slot), presetfile::carriedIR (t, r),
                                                  mirror.getStoredPreset (r.slot), r.group))
            writes.push_back (std::move (w));
        return true;
    });
    auto reads = device::framingAReads (mirror, protocol);
    reads.countSlots = true;
    // The IRs are judged from the cache, which holds the device's IR wherever the device holds
    // one (an import caches an IR only once the device holds it): only a slot whose cache went
    // is read back, not every IR the file carries.
    const auto base = reads;
    auto reread = std::make_shared<std::set<int>>();
    reads.queue = [this, base, reread] (const writecheck::Written& w) {
        using Area = writecheck::Written::Area;
        if (w.area != Area::presetIRRecord && w.area != Area::presetIRSamples && w.area != Area::presetIRCurve)
        {
            if (base.queue)
                base.queue (w);
            return;
        }
        if (mirror.loadLocalIRData ((uint8_t) w.slot).irValid == 0 && reread->insert (w.slot).second)
            protocol.rereadIR (false, w.slot);
    };
    reads.now = [this, base] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
        using Area = writecheck::Written::Area;
        if (w.area != Area::presetIRSamples && w.area != Area::presetIRCurve)
            return base.now (w);
        auto held = device::irContentOf (mirror, false, w.slot);
        auto& bytes = w.area == Area::presetIRSamples ? held.samples : held.curve;
        return bytes.empty() ? std::nullopt : std::optional<std::vector<uint8_t>> (std::move (bytes));
    };
    auto report = device::writesReport (std::move (writes), std::move (reads));
    report.check = [this, judge = report.check] (device::Operations::CutReport::FoundFn found) {
        protocol.setCMD (0);
        judge (std::move (found));
    };
    auto ticket = operations().start (device::Operations::Kind::allPresetsImport, std::move (report));
    if (! ticket)
        return false;
    const device::Operations::Ticket::Open open (ticket);
    // A file refused before its first record drops the ticket with the callback.
    return protocol.importAllPresetList (file, [ticket] (bool) mutable { ticket.finish(); });
}
} // namespace device
