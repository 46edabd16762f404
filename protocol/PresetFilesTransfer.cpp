// Preset files of the framing-A protocol object: single import and the bulk import of an
// all-patch file (the export panel writes files through the model's PresetLibrary). Message
// thread throughout; the device's acknowledgements reach the bulk import through the load
// reaction of the preset write check.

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
/** How often a running import looks whether its ports are still open, ms. */
constexpr int portWatchMs = 250;

/** The first record an import would send that holds what the model cannot store, or -1. */
int firstUnfitRecord (const FramingATraits& t, const std::vector<presetfile::PatchRecord>& records, bool single)
{
    for (size_t i = 0; i < records.size(); ++i)
        if ((single || presetfile::isSentRecord (t, i, records[i])) && ! presetfile::recordFits (t, records[i]))
            return (int) i;
    return -1;
}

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
// Import.

bool KivMidiTransmissionFramingA::isImportingPreset() const { return importSteps.isSingle(); }
bool KivMidiTransmissionFramingA::hasPendingImportStep() const { return importSteps.hasNext(); }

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
    // A record of a single import would end a running bulk import's transfer with its own.
    if (slot < 0 || slot >= traits.presetCount || bulkImportRunning)
        return false;
    const auto bytes = readPresetFile (traits, file, { presetfile::FileKind::single, presetfile::FileKind::singleOld });
    if (! bytes)
        return false;
    const auto records = presetfile::readRecords (traits, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize());
    if (! records || records->size() != 1 || firstUnfitRecord (traits, *records, true) >= 0)
        return false;
    importSteps.beginSingle();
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
    watchImportPorts();
    return true;
}

bool KivMidiTransmissionFramingA::importAllPresetList (const juce::File& file, std::function<void (bool)> done)
{
    if (bulkImportRunning)
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
        return false;
    }
    const auto bytes = readPresetFile (traits, file, { presetfile::FileKind::all, presetfile::FileKind::allOld });
    if (! bytes)
        return false;
    const auto records = presetfile::readRecords (traits, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize());
    if (! records)
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetFileUnreadable);
        return false;
    }
    // The whole file is checked before its first record goes out; the user learns which
    // record holds what the device cannot store (by the slot it was exported from).
    if (const int unfit = firstUnfitRecord (traits, *records, false); unfit >= 0)
    {
        const int slot = (*records)[(size_t) unfit].slot;
        ProtocolHost::get().showUnfitPresetRecord (unfit, juce::isPositiveAndBelow (slot, traits.presetCount)
                                                              ? mirror.getUserPresetIndexName (slot) : juce::String (unfit + 1));
        return false;
    }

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
    bulkImportDone = std::move (done);
    setCMD (1);
    importAllPresetLogic();
    watchImportPorts();
    return true;
}

void KivMidiTransmissionFramingA::watchImportPorts()
{
    if (watchingImportPorts)
        return;   // one watch serves every import under way
    watchingImportPorts = true;
    afterDelay (portWatchMs, [this] {
        watchingImportPorts = false;
        bool loading;
        {
            const juce::ScopedLock sl (stateLock);
            loading = ! pendingLoads.empty();
        }
        if (! bulkImportRunning && ! loading)
            return;
        if (portsOpen())
        {
            watchImportPorts();
            return;
        }
        // The ports closed under the import: the link emptied its queue without a word, so no
        // acknowledgement and no failure will come. What was not acknowledged is not in the
        // mirror; the import ends and the user is told.
        {
            const juce::ScopedLock sl (stateLock);
            pendingLoads.clear();
        }
        importSteps.clear();
        if (bulkImportRunning)
            stopBulkImport();
        else
            ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    });
}

void KivMidiTransmissionFramingA::importAllPresetLogic()
{
    importSteps.beginStep ([this] { importAllPresetLogic(); });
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

bool KivMidiTransmissionFramingA::portsOpen() const
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr && midi->midiIO != nullptr && midi->midiIO->isInputOpen() && midi->midiIO->isOutputOpen();
}

bool KivMidiTransmissionFramingA::isChangingDevice() const
{
    if (! portsOpen())
        return false;   // nothing more reaches the device
    {
        const juce::ScopedLock sl (stateLock);
        if (! pendingLoads.empty())
            return true;
    }
    return bulkImportRunning || isSavingPreset() || isBootPictureUploading();
}

void KivMidiTransmissionFramingA::patchRecordFailed (uint8_t slot, bool withIR, const _IRCrcAndName& recordBefore, bool refused)
{
    {
        const juce::ScopedLock sl (stateLock);
        pendingLoads.erase (slot);   // the mirror keeps the slot's preset as it was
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
    importSteps.recordFailed (bulkImportRunning, refused);
    if (bulkImportRunning)
        stopBulkImport();   // reports the stopped import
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
    importSteps.clear();
    const bool wasRunning = bulkImportRunning;
    bulkImportRunning = false;
    if (failed && wasRunning)
    {
        ProtocolHost::get().closePopupPanel();
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    }
    if (auto done = std::exchange (bulkImportDone, nullptr))
        done (! failed);
}
