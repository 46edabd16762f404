// The framing-A protocol object's IR records and read-backs: the requests that read an IR back
// into the local cache and the checks that assemble what comes back.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace framingA;
using namespace framingA::head;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

//==============================================================================
// Read-back requests.

void KivMidiTransmissionFramingA::exportIR (uint16_t slot, bool saveAsWav)
{
    if (saveAsWav)
    {
        exportIRAsWav (slot);
        return;
    }
    queueIRChunks (SYX_CMD_IR_DATA, slot, irSampleCount / 32, 32, &KivMidiTransmissionFramingA::exportIR_Check);
}

void KivMidiTransmissionFramingA::startPresetReadback (uint8_t slot)
{
    exportIR (slot, false);
    if (traits::irReadIncludesCurve (traits, false))
        queueIRChunks (SYX_CMD_IR_CURVE, slot, (traits.irCurvePointCount + 63) / 64, 64, &KivMidiTransmissionFramingA::exportIRCurve_Check);
}

void KivMidiTransmissionFramingA::startCollectionReadback (uint8_t slot)
{
    queueIRChunks (SYX_CMD_COLLECTION_IR_DATA, slot, irSampleCount / 32, 32, &KivMidiTransmissionFramingA::exportCollectionIR_Check);
    if (traits::irReadIncludesCurve (traits, true))
        queueIRChunks (SYX_CMD_COLLECTION_IR_CURVE, slot, (traits.irCurvePointCount + 63) / 64, 64, &KivMidiTransmissionFramingA::exportCollectionIRCurve_Check);
}

bool KivMidiTransmissionFramingA::IRReadback::complete (int curveChunks) const
{
    return samplesSeen == ~uint64_t { 0 } && curveSeen == (uint32_t { 1 } << curveChunks) - 1;
}

void KivMidiTransmissionFramingA::endUnfinishedReads()
{
    endWavExports();
    {
        const juce::ScopedLock sl (stateLock);
        readbacks.clear();
        // Requests dropped with the ports answer nothing.
        irRecordRereads.clear();
        storedSlots.clear();
        storeRereadsQueued = 0;
        resetSlots.clear();
        changedSlots.clear();
        resetRereadsQueued = 0;
    }
}

void KivMidiTransmissionFramingA::forgetReadback (bool library, int slot)
{
    // The chunks of the run still to come read the slot's new content: they start a run of
    // their own, which lacks the chunks read so far and so is never saved.
    const juce::ScopedLock sl (stateLock);
    readbacks.erase (readbackKey (library, slot));
}

KivMidiTransmissionFramingA::IRReadback& KivMidiTransmissionFramingA::readbackFor (int key, int sampleOffset)
{
    auto& run = readbacks[key];
    // Curve chunks come after the samples of their run, so a run with no samples yet holds
    // nothing worth keeping either.
    if (sampleOffset <= run.lastSampleOffset || run.samplesSeen == 0)
        run = IRReadback {};
    run.lastSampleOffset = sampleOffset;
    return run;
}

//==============================================================================
// IR records and read-backs.

int KivMidiTransmissionFramingA::storeIRRecord (const juce::MidiMessage& m, const SendData* head, uint8_t cmd, bool library)
{
    // The slot is compared before the record is unpacked (a connect queues a read per slot).
    const auto slot = reply::irCrcAndNameSlot (view (m), cmd);
    if (! slot)
        return SEND_CHECK_NOT_MINE;
    const int limit = library ? traits.collectionIRCount : traits.presetCount;
    if (*slot >= limit)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! asked (head, 6, *slot))
        return SEND_CHECK_NOT_MINE;
    const auto r = reply::irCrcAndName (view (m), cmd);

    const auto record = _IRCrcAndName::fromBytes (r->record.data());
    bool resetRead = false;
    // A reset preset's own record has come back: its reset is dealt with; the others' stay
    // until theirs come back.
    library ? mirror.setCollectionIRRecord (r->slot, record) : mirror.storeReadPresetIRRecord (r->slot, record, resetRead);
    if (resetRead)
        buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED });

    // A caller waiting for this record learns of it after the read-back it starts is queued.
    const auto answered = [head] {
        if (head != nullptr && head->completion)
            head->completion (1, nullptr, 0);
        return SEND_CHECK_DONE;
    };
    if (record.crc == 0)
    {
        library ? mirror.removeCollectionLocalIRData (r->slot) : mirror.removeLocalIRData (r->slot);
        return answered();
    }
    // The device holds an IR here: read it back unless a copy of the same name is cached (an IR
    // whose name is empty is read back as well when none is cached).
    const auto cachedName = library ? mirror.loadCollectionLocalIRName (r->slot) : mirror.loadLocalIRName (r->slot);
    if (cachedName && *cachedName == record.nameText())
        return answered();

    {
        // Keeping the cache in step is background work: what the user asks for meanwhile goes
        // ahead of these reads.
        juce::KIV_MIDI_IO::ScopedBackground background;
        if (library)
        {
            mirror.removeCollectionLocalIRData (r->slot);
            startCollectionReadback (r->slot);
        }
        else
        {
            mirror.removeLocalIRData (r->slot);
            startPresetReadback (r->slot);
        }
    }
    return answered();
}

int KivMidiTransmissionFramingA::getIRCrcAndNameCheck (const juce::MidiMessage& m, const SendData* head) { return storeIRRecord (m, head, SYX_CMD_IR_CRC_NAME, false); }
int KivMidiTransmissionFramingA::getCollectionIRCrcAndNameCheck (const juce::MidiMessage& m, const SendData* head) { return storeIRRecord (m, head, SYX_CMD_COLLECTION_IR_CRC_NAME, true); }

int KivMidiTransmissionFramingA::storeIRSamples (const juce::MidiMessage& m, const SendData* head, uint8_t cmd)
{
    // The slot and offset are compared before the samples are unpacked: a read-back queues a
    // request per chunk, and an answer meets those before its own.
    const auto chunk = reply::irChunkKey (view (m), cmd);
    if (! chunk)
        return SEND_CHECK_NOT_MINE;
    if (chunk->offset > irSampleCount - 32 || chunk->offset % 32 != 0)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! askedWord (head, 6, chunk->slot) || ! askedWord (head, 9, chunk->offset))
        return SEND_CHECK_NOT_MINE;
    const auto c = reply::irChunk (view (m), cmd);

    const bool library = cmd == SYX_CMD_COLLECTION_IR_DATA;
    if (c->slot >= (library ? traits.collectionIRCount : traits.presetCount))
        return SEND_CHECK_DONE;
    // A model that reads no curve of this kind finishes the read-back with its last sample chunk.
    const bool endsWithSamples = ! traits::irReadIncludesCurve (traits, library);
    const juce::ScopedLock sl (stateLock);
    const auto key = readbackKey (library, c->slot);
    auto& run = readbackFor (key, c->offset);
    for (int i = 0; i < 32; ++i)
    {
        const uint32_t bits = readLE32 (c->data.data() + 4 * i);
        std::memcpy (&run.samples[(size_t) (c->offset + i)], &bits, 4);
    }
    if (c->offset % 32 == 0)
        run.samplesSeen |= uint64_t { 1 } << (c->offset / 32);
    if (endsWithSamples && c->offset == irSampleCount - 32)
    {
        const IRReadback finished = run;
        readbacks.erase (key);
        // Saved under the lock: a request that changes the slot's IR (forgetReadback) waits for
        // the save, and its own copy lands after it.
        if (finished.samplesSeen == ~uint64_t { 0 })
            saveReadback (library, c->slot, finished, false);
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::exportIR_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRSamples (m, head, SYX_CMD_IR_DATA); }
int KivMidiTransmissionFramingA::exportCollectionIR_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRSamples (m, head, SYX_CMD_COLLECTION_IR_DATA); }

int KivMidiTransmissionFramingA::storeIRCurve (const juce::MidiMessage& m, const SendData* head, uint8_t cmd, bool library)
{
    const auto chunk = reply::irChunkKey (view (m), cmd);
    if (! chunk)
        return SEND_CHECK_NOT_MINE;
    const int points = traits.irCurvePointCount;
    if (chunk->offset >= points || chunk->offset % 64 != 0)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! askedWord (head, 6, chunk->slot) || ! askedWord (head, 9, chunk->offset))
        return SEND_CHECK_NOT_MINE;
    const auto c = reply::irChunk (view (m), cmd);

    const int limit = library ? traits.collectionIRCount : traits.presetCount;
    if (c->slot >= limit)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head

    const int lastOffset = (points - 1) / 64 * 64;   // 576
    const juce::ScopedLock sl (stateLock);
    const auto key = readbackKey (library, c->slot);
    auto& run = readbacks[key];
    const int n = std::min (64, points - c->offset);
    for (int i = 0; i < n; ++i)
        run.curve[(size_t) (c->offset + i)] = (int16_t) readLE16 (c->data.data() + 2 * i);
    if (c->offset % 64 == 0)
        run.curveSeen |= uint32_t { 1 } << (c->offset / 64);
    if (c->offset != lastOffset)
        return SEND_CHECK_DONE;
    const bool complete = run.complete ((points + 63) / 64);
    const IRReadback finished = run;
    readbacks.erase (key);
    // A chunk the link dropped would leave zeros (or nothing of this IR) in the record; the
    // cache file stays removed instead, so the next connect reads the IR again. Saved under the
    // lock, as above.
    if (complete)
        saveReadback (library, c->slot, finished, true);
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::saveReadback (bool library, int slot, const IRReadback& run, bool withCurve)
{
    // Samples no IR holds (not finite) are no IR the cache may keep: a file carrying them would
    // be refused by the import. The cache stays without the IR, which counts as not read.
    if (! std::all_of (run.samples.begin(), run.samples.end(), [] (float s) { return std::isfinite (s); }))
        return;
    LocalIRRecord record;
    record.irData = run.samples;
    if (withCurve)
        record.irCurve = run.curve;
    record.irIndex = slot;
    record.irValid = 1;
    // A slot deleted while its read-back waited behind the deletion holds no IR any more (nor
    // does a slot outside the table).
    const auto own = library ? mirror.getCollectionIRRecord (slot) : mirror.getPresetIRRecord (slot);
    if (own.crc == 0)
        return;
    record.irName = own.name;
    const auto header = irfile::wavHeader();
    std::copy (header.begin(), header.end(), record.wavHeader.begin());
    library ? mirror.saveCollectionLocalIRData (record) : mirror.saveLocalIRData (record);
}

int KivMidiTransmissionFramingA::exportIRCurve_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRCurve (m, head, SYX_CMD_IR_CURVE, false); }
int KivMidiTransmissionFramingA::exportCollectionIRCurve_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRCurve (m, head, SYX_CMD_COLLECTION_IR_CURVE, true); }
