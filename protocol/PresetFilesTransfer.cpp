// Preset files of the framing-A protocol object: export of single-patch and all-patch files,
// single import and the bulk import of an all-patch file. Message thread throughout; the
// device's acknowledgements reach the bulk import through the load reaction of the preset
// write check.

#include "protocol/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/IRImport.h"
#include "protocol/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <optional>

namespace
{
constexpr int exportStepMs = 5;

/** The file's bytes when it is a readable file of one of the accepted sizes. */
std::optional<juce::MemoryBlock> readPresetFile (const FramingATraits& t, const juce::File& file,
                                                std::initializer_list<presetfile::FileKind> kinds)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;
    const auto kind = presetfile::kindOfSize (t, file.getSize());
    if (std::find (kinds.begin(), kinds.end(), kind) == kinds.end())
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || presetfile::kindOfSize (t, (juce::int64) bytes.getSize()) != kind)
        return std::nullopt;
    return bytes;
}
} // namespace

//==============================================================================
// Export.

void KivMidiTransmissionFramingA::exportPresetLogic()
{
    if (exportQueue.isEmpty())
        return;
    const int slot = exportQueue.getLast();
    exportQueue.removeLast();

    if (slot >= 0 && slot < traits.presetCount)
    {
        std::vector<uint8_t> group;
        {
            const juce::ScopedLock sl (mirror.getLock());
            group = mirror.presetGroups[(size_t) slot];
        }
        const auto record = presetfile::recordBytes (traits, slot, group, mirror.loadLocalIRData ((uint8_t) slot));
        const auto target = presetfile::exportTarget (exportFolder, presetfile::singlePatchFileName (traits, mirror.getUserPresetIndexName (slot),
                                                                                         mirror.getUserPresetName (slot)));
        if (! presetfile::writeFileReplacing (target, record.data(), record.size()))
        {
            exportQueue.clear();
            ProtocolHost::get().exportWriteFailed();
            return;
        }
    }
    afterDelay (exportStepMs, [this] {
        exportPresetLogic();
        ProtocolHost::get().addPresetProgress();
    });
}

bool KivMidiTransmissionFramingA::exportAllPresetLogic()
{
    std::vector<uint8_t> file (presetfile::allFileSizeOf (traits), 0);
    const int slots = std::min (traits.patchSlots(), traits.patchFiles.recordsPerAllFile);
    for (int slot = 0; slot < slots; ++slot)
    {
        std::vector<uint8_t> group;
        {
            const juce::ScopedLock sl (mirror.getLock());
            group = mirror.presetGroups[(size_t) slot];
        }
        const auto record = presetfile::recordBytes (traits, slot, group, mirror.loadLocalIRData ((uint8_t) slot));
        std::copy (record.begin(), record.end(), file.begin() + (std::ptrdiff_t) (record.size() * (size_t) slot));
    }
    const auto target = presetfile::exportTarget (exportFolder, presetfile::allPatchFileName (traits));
    if (! presetfile::writeFileReplacing (target, file.data(), file.size()))
    {
        ProtocolHost::get().exportWriteFailed();
        return false;
    }
    // The file is complete; the progress panel fills over the next moments.
    for (int slot = 0; slot < slots; ++slot)
        buspost::afterDelay (slot * exportStepMs, [] { ProtocolHost::get().addPresetProgress(); });
    return true;
}

//==============================================================================
// Import.

void KivMidiTransmissionFramingA::sendPatchRecord (uint8_t slot, const presetfile::PatchRecord& record)
{
    // The preset, with its IR when the record carries one, is one transfer.
    const bool withIR = record.hasIR();
    _IRCrcAndName recordBefore;
    {
        const juce::ScopedLock sl (mirror.getLock());
        if (slot < mirror.irInfoTable.size())
            recordBefore = mirror.irInfoTable[slot];
    }
    juce::KIV_MIDI_IO::ScopedTransfer transfer ([this, slot, withIR, recordBefore] (juce::KIV_MIDI_IO::Transfer::Failure failure) {
        later ([this, slot, withIR, recordBefore, failure] {
            patchRecordFailed (slot, withIR, recordBefore, failure == juce::KIV_MIDI_IO::Transfer::Failure::refused);
        });
    });

    if (! withIR)
    {
        sendLoadPreset (record.group.data(), slot);
        return;
    }
    const auto irName = irimport::nameFieldText (record.ir.irName.data(), record.ir.irName.size());
    mirror.setIRName (slot, irName);
    setIRCrcAndName (slot, irName);
    loadIR (slot, record.ir.irData.data());
    // Only records that carry the display curve send it; the others leave the device's curve.
    if (traits.patchFiles.carriesCurve)
        loadIRCurve (slot, record.ir.irCurve.data(), true);
    sendLoadPreset (record.group.data(), slot);

    // The cache keeps the name as the device now has it, so the next synchronisation finds
    // them equal and reads nothing back.
    auto cache = record.ir;
    cache.irIndex = slot;
    cache.irName = irimport::nameField (irName);
    mirror.saveLocalIRData (cache);
}

bool KivMidiTransmissionFramingA::importPreset (int slot, const juce::File& file)
{
    if (slot < 0 || slot >= traits.presetCount)
        return false;
    const auto bytes = readPresetFile (traits, file, { presetfile::FileKind::single, presetfile::FileKind::singleOld });
    if (! bytes)
        return false;
    const auto records = presetfile::readRecords (traits, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize());
    if (! records || records->size() != 1)
        return false;
    {
        const juce::ScopedLock sl (stateLock);
        singleImport = 1;
    }
    mirror.removeLocalIRData ((uint8_t) slot);
    if (! records->front().hasIR())
    {
        // The preset comes without an IR: the slot's IR goes on the device and in the mirror
        // too, so that device, record and cache agree.
        {
            const juce::ScopedLock sl (mirror.getLock());
            if ((size_t) slot < mirror.irInfoTable.size())
                mirror.irInfoTable[(size_t) slot] = _IRCrcAndName();
        }
        deleteIR ((uint8_t) slot);
    }
    sendPatchRecord ((uint8_t) slot, records->front());
    return true;
}

void KivMidiTransmissionFramingA::importAllPresetList (const juce::File& file)
{
    const auto bytes = readPresetFile (traits, file, { presetfile::FileKind::all, presetfile::FileKind::allOld });
    if (! bytes)
        return;
    const auto records = presetfile::readRecords (traits, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize());
    if (! records)
        return;

    ProtocolHost::get().showPresetProgressPanel (traits.patchSlots(), 1);
    bulkImportRecords.clear();
    bulkImportRecords.reserve (presetfile::allFileSizeOf (traits));
    for (const auto& r : *records)
    {
        const auto b = presetfile::recordBytes (traits, r.slot, r.group, r.ir);
        bulkImportRecords.insert (bulkImportRecords.end(), b.begin(), b.end());
    }
    bulkImportIndex = 0;
    bulkImportRunning = true;
    setCMD (1);
    importAllPresetLogic();
}

void KivMidiTransmissionFramingA::importAllPresetLogic()
{
    {
        const juce::ScopedLock sl (stateLock);
        singleImport = 0;
        pendingContinuation = [this] { importAllPresetLogic(); };
    }
    const auto recordSize = presetfile::recordSizeOf (traits);
    const int available = (int) (bulkImportRecords.size() / recordSize);
    while (bulkImportIndex >= 0 && bulkImportIndex < traits.patchSlots() && bulkImportIndex < available)
    {
        const auto record = presetfile::parseRecord (traits, bulkImportRecords.data() + recordSize * (size_t) bulkImportIndex);
        ++bulkImportIndex;
        const int slot = record.slot & 0xFF;
        if (slot >= traits.presetCount)
        {
            // No such slot on this model: the record is passed over and counted.
            ProtocolHost::get().addPresetProgress();
            continue;
        }
        mirror.removeLocalIRData ((uint8_t) slot);
        sendPatchRecord ((uint8_t) slot, record);
        return;
    }
    setCMD (0);
    endBulkImport (false);
}

void KivMidiTransmissionFramingA::patchRecordFailed (uint8_t slot, bool withIR, const _IRCrcAndName& recordBefore, bool refused)
{
    {
        const juce::ScopedLock sl (stateLock);
        pendingLoads.erase (slot);   // the mirror keeps the slot's preset as it was
        singleImport = 0;
    }
    if (withIR)
    {
        // The device may hold part of the new IR: the name goes back to the last one it
        // confirmed, the cache goes, and the record is read again, which reads the IR back when
        // the device's name differs.
        {
            const juce::ScopedLock sl (mirror.getLock());
            if (slot < mirror.irInfoTable.size())
                mirror.irInfoTable[slot] = recordBefore;
        }
        mirror.removeLocalIRData (slot);
        getIRCrcAndName (slot);
        buspost::now (NOTIFY_IR_NAME_CHANGED);
    }
    if (bulkImportRunning)
        stopBulkImport();   // reports the stopped import
    else if (refused)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    // Parts of the preset may have reached the device: the slot and the edit buffer are read again.
    getOnePreset (slot);
    getCurrentPreset ([] (int type, void*, unsigned long) {
        if (type == 2)
            buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
    });
}

void KivMidiTransmissionFramingA::stopBulkImport()
{
    if (! bulkImportRunning)
        return;
    setCMD (0);
    endBulkImport (true);
}

void KivMidiTransmissionFramingA::endBulkImport (bool failed)
{
    bulkImportIndex = -1;
    {
        const juce::ScopedLock sl (stateLock);
        pendingContinuation = nullptr;
    }
    const bool wasRunning = bulkImportRunning;
    bulkImportRunning = false;
    if (failed && wasRunning)
    {
        ProtocolHost::get().closePopupPanel();
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    }
}
