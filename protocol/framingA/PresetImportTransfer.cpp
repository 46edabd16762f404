// Importing preset files into a framing-A device: a single file's record, and the transfer of one
// record (its preset and the IR it carries) that single and bulk imports send (the export panel
// writes files through the model's PresetLibrary). Message thread throughout; the device's
// acknowledgements reach the imports through the load reaction of the preset write check
// (ImportSteps).

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/IRImport.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>
#include <optional>

using namespace framingA;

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

    // The IR goes first and is read back before the preset follows: its chunks' answers name no
    // chunk, so a repeated answer may stand for a chunk the device lost. The cache takes the IR
    // once the device holds it (carriedIRReadCheck); until then the slot has none cached, so a
    // transfer cut meanwhile leaves the next connect to read the device's IR back.
    CarriedIR carried;
    carried.sent = record.ir;
    carried.sent.irIndex = slot;
    carried.sent.irName = irimport::nameField (irName);
    carried.record = irimport::namedRecord (irName).toBytes();
    carried.group = record.group;
    carried.readsCurve = presetfile::readsCarriedCurve (traits);
    const auto sent = carried.sent;
    {
        const juce::ScopedLock sl (stateLock);
        carriedIRs[slot] = std::move (carried);
        // The preset is under way from now (the import's port watch and the close guard look here).
        pendingLoads[slot] = { record.group, mirror.getStoredPreset (slot) };
        loadsReadOnce.erase (slot);
    }
    queueCarriedIR (slot, sent);
    queueCarriedIRRead (slot);
}

void KivMidiTransmissionFramingA::queueCarriedIR (uint8_t slot, const LocalIRRecord& ir)
{
    setIRCrcAndName (slot, irimport::nameFieldText (ir.irName.data(), ir.irName.size()));
    loadIR (slot, ir.irData.data());
    // Only records that carry the display curve send it; the others leave the device's curve.
    if (presetfile::sendsCarriedCurve (traits))
        loadIRCurve (slot, ir.irCurve.data(), true);
}

void KivMidiTransmissionFramingA::queueCarriedIRRead (uint8_t slot)
{
    bool curve = false;
    {
        const juce::ScopedLock sl (stateLock);
        const auto it = carriedIRs.find (slot);
        if (it == carriedIRs.end())
            return;
        auto& c = it->second;
        c.recordSeen = false;
        c.samplesSeen = 0;
        c.curveSeen = 0;
        curve = c.readsCurve;
    }
    const Check check = &KivMidiTransmissionFramingA::carriedIRReadCheck;
    queue (request::getIRCrcAndName (SYX_CMD_IR_CRC_NAME, slot), check);
    for (int offset = 0; offset < irSampleCount; offset += 32)
        queue (request::getIRChunk (SYX_CMD_IR_DATA, slot, (uint16_t) offset), check);
    if (curve)
        for (int offset = 0; offset < traits.irCurvePointCount; offset += 64)
            queue (request::getIRChunk (SYX_CMD_IR_CURVE, slot, (uint16_t) offset), check);
}

int KivMidiTransmissionFramingA::carriedIRReadCheck (const juce::MidiMessage& m, const SendData* head)
{
    using namespace framingA::head;
    const auto cmd = (uint8_t) requestByte (head, 4);
    const auto answer = view (m);
    int slot = -1;
    std::optional<reply::IRCrcAndName> record;
    std::optional<reply::IRChunk> chunk;
    if (cmd == SYX_CMD_IR_CRC_NAME)
    {
        const auto named = reply::irCrcAndNameSlot (answer, cmd);
        if (! named || *named >= traits.presetCount || ! asked (head, 6, *named))
            return juce::SEND_CHECK_NOT_MINE;
        record = reply::irCrcAndName (answer, cmd);
        slot = record->slot;
    }
    else if (cmd == SYX_CMD_IR_DATA || cmd == SYX_CMD_IR_CURVE)
    {
        const auto key = reply::irChunkKey (answer, cmd);
        if (! key || key->slot >= traits.presetCount || ! askedWord (head, 6, key->slot) || ! askedWord (head, 9, key->offset))
            return juce::SEND_CHECK_NOT_MINE;
        chunk = reply::irChunk (answer, cmd);
        slot = chunk->slot;
    }
    else
        return juce::SEND_CHECK_NOT_MINE;

    enum class Next { wait, held, again, lost } next = Next::wait;
    LocalIRRecord sent;
    std::vector<uint8_t> group;
    {
        const juce::ScopedLock sl (stateLock);
        const auto it = carriedIRs.find (slot);
        if (it == carriedIRs.end())
            return juce::SEND_CHECK_DONE;   // the record's transfer ended meanwhile
        auto& c = it->second;
        const int curvePoints = juce::jmin ((int) traits.irCurvePointCount, irCurvePoints);
        const int curveChunks = (curvePoints + 63) / 64;
        if (record)
        {
            c.recordRead = record->record;
            c.recordSeen = true;
        }
        else if (cmd == SYX_CMD_IR_DATA)
        {
            if (chunk->offset % 32 != 0 || chunk->offset + 32 > irSampleCount)
                return juce::SEND_CHECK_NOT_MINE;   // outside the tables
            for (int i = 0; i < 32; ++i)
            {
                const uint32_t bits = readLE32 (chunk->data.data() + 4 * i);
                std::memcpy (&c.samplesRead[(size_t) (chunk->offset + i)], &bits, 4);
            }
            c.samplesSeen |= uint64_t { 1 } << (chunk->offset / 32);
        }
        else
        {
            if (chunk->offset % 64 != 0 || chunk->offset >= curvePoints)
                return juce::SEND_CHECK_NOT_MINE;
            for (int i = 0; i < 64 && chunk->offset + i < curvePoints; ++i)
                c.curveRead[(size_t) (chunk->offset + i)] = (int16_t) readLE16 (chunk->data.data() + 2 * i);
            c.curveSeen |= uint32_t { 1 } << (chunk->offset / 64);
        }
        const bool whole = c.recordSeen && c.samplesSeen == ~uint64_t { 0 }
                        && (! c.readsCurve || c.curveSeen == (uint32_t { 1 } << curveChunks) - 1);
        if (! whole)
            return juce::SEND_CHECK_DONE;
        // The IR holds when the device names an IR under the name sent, and its samples and the
        // curve read back read as sent (the record's crc word is the device's own affair).
        const auto readRecord = _IRCrcAndName::fromBytes (c.recordRead.data());
        const auto sentRecord = _IRCrcAndName::fromBytes (c.record.data());
        const bool held = readRecord.crc != 0 && readRecord.name == sentRecord.name
                       && std::memcmp (c.samplesRead.data(), c.sent.irData.data(), sizeof (c.samplesRead)) == 0
                       && (! c.readsCurve || std::equal (c.curveRead.begin(), c.curveRead.begin() + curvePoints, c.sent.irCurve.begin()));
        switch (c.settle.afterRead (held))
        {
            case writecheck::Settle::Step::held:
                next = Next::held;
                sent = c.sent;
                group = c.group;
                carriedIRs.erase (it);
                break;
            case writecheck::Settle::Step::writeAgain:
                next = Next::again;
                sent = c.sent;
                break;
            case writecheck::Settle::Step::lost:
                next = Next::lost;
                carriedIRs.erase (it);
                break;
        }
    }
    // What follows belongs to the record's transfer.
    juce::KIV_MIDI_IO::ScopedTransfer same (head != nullptr ? head->transfer : nullptr);
    switch (next)
    {
        case Next::wait: break;
        case Next::held:
            // The device holds the file's IR: the cache takes it, and the preset goes out.
            mirror.saveLocalIRData (sent);
            sendLoadPreset (group.data(), (uint8_t) slot);
            break;
        case Next::again:
            queueCarriedIR ((uint8_t) slot, sent);
            queueCarriedIRRead ((uint8_t) slot);
            break;
        case Next::lost:
            // Sent twice and still not held: the preset stays unsent, and the record's failure
            // reads back what the device holds and tells that the IR was not kept.
            loadUnconfirmed = true;
            carriedIRNotKept = true;
            return juce::SEND_CHECK_REFUSED;
    }
    return juce::SEND_CHECK_DONE;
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
            carriedIRs.clear();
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
        carriedIRs.erase (slot);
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
    const bool irNotKept = carriedIRNotKept.exchange (false);
    importSteps.recordFailed (isBulkImportRunning(), refused && ! unconfirmed);
    if (isBulkImportRunning())
        stopBulkImport();   // reports the stopped import
    else if (irNotKept)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::importIRNotKept);
    else if (unconfirmed)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
    // Parts of the preset may have reached the device: the slot, where the device stands and
    // what it plays are read again.
    getOnePreset (slot);
    readBackCurrentPreset();
}
