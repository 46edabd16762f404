// Importing preset files into a framing-A device: a single file's record, and the transfer of one
// record (its preset and the IR it carries) that single and bulk imports send (the export panel
// writes files through the model's PresetLibrary). Message thread throughout; the device's
// acknowledgements reach the imports through the load reaction of the preset write check
// (ImportSteps).

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/IRImport.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <optional>

namespace
{
/** How often a running import looks whether its ports are still open, ms. */
constexpr int portWatchMs = 250;
} // namespace

//==============================================================================
// Import.

bool KivMidiTransmissionFramingA::isImportingPreset() const { return importSteps.isSingle(); }
bool KivMidiTransmissionFramingA::hasPendingImportStep() const { return importSteps.hasNext(); }

void KivMidiTransmissionFramingA::sendPatchRecord (uint8_t slot, const presetfile::PatchRecord& record)
{
    // The preset, with its IR when the record carries one, is one transfer.
    const bool withIR = record.hasIR();
    const auto recordBefore = mirror.getPresetIRRecord (slot);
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
    if (! OperationGate::mayStart())
        return false;
    // A record of a single import would end a running bulk import's transfer with its own.
    if (slot < 0 || slot >= traits.presetCount || isBulkImportRunning())
        return false;
    const auto bytes = presetfile::readFileOfKind (traits, file, { presetfile::FileKind::single, presetfile::FileKind::singleOld });
    if (! bytes)
        return false;
    const auto records = presetfile::readRecords (traits, static_cast<const uint8_t*> (bytes->getData()), bytes->getSize());
    if (! records || records->size() != 1 || presetfile::firstUnfitRecord (traits, *records, true) >= 0)
        return false;
    importSteps.beginSingle();
    importPatchRecord ((uint8_t) slot, records->front());
    watchImportPorts();
    return true;
}

void KivMidiTransmissionFramingA::importPatchRecord (uint8_t slot, const presetfile::PatchRecord& record)
{
    mirror.removeLocalIRData (slot);
    sendPatchRecord (slot, record);
    if (! record.hasIR())
    {
        // A record without an IR brings only its preset: the slot's IR stays on the device as
        // it was (a backup of a slot whose IR was not cached carries none). Its cache is gone,
        // so the slot's IR record is read again, which reads the IR itself back into the cache
        // when the device holds one: program, cache and device agree again.
        getIRCrcAndName (slot);
    }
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
        if (! isBulkImportRunning() && ! loading)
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
            loadsReadOnce.clear();
        }
        importSteps.clear();
        if (isBulkImportRunning())
            stopBulkImport();
        else
            ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    });
}

bool KivMidiTransmissionFramingA::portsOpen() const
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr && midi->getMidiIO() != nullptr && midi->getMidiIO()->isInputOpen() && midi->getMidiIO()->isOutputOpen();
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
    return isBulkImportRunning() || isSavingPreset() || isBootPictureUploading();
}

void KivMidiTransmissionFramingA::patchRecordFailed (uint8_t slot, bool withIR, const _IRCrcAndName& recordBefore, bool refused)
{
    {
        const juce::ScopedLock sl (stateLock);
        pendingLoads.erase (slot);   // the mirror keeps the slot's preset as it was
        loadsReadOnce.erase (slot);
    }
    if (withIR)
    {
        // The device may hold part of the new IR: the name goes back to the last one it
        // confirmed, the cache goes, and the record is read again, which reads the IR back when
        // the device's name differs.
        mirror.forgetPresetIR (slot, recordBefore);
        getIRCrcAndName (slot);
        buspost::now (NOTIFY_IR_NAME_CHANGED);
    }
    // A read-back that found the device without the preset refused the transfer: the device
    // may hold part of it, which is no refusal of the device's.
    const bool unconfirmed = loadUnconfirmed.exchange (false);
    importSteps.recordFailed (isBulkImportRunning(), refused && ! unconfirmed);
    if (isBulkImportRunning())
        stopBulkImport();   // reports the stopped import
    else if (unconfirmed)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
    // Parts of the preset may have reached the device: the slot, where the device stands and
    // what it plays are read again.
    getOnePreset (slot);
    readBackCurrentPreset();
}
