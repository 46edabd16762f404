// IR upload, import and deletion of the framing-A protocol object and the IR names of its
// data mirror.

#include "protocol/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/FramingAReplies.h"
#include "protocol/FramingARequests.h"
#include "protocol/IRImport.h"
#include "protocol/ProtocolHost.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>

using namespace framingA;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

namespace
{
ByteView view (const juce::MidiMessage& m)
{
    return { m.getRawData(), (size_t) m.getRawDataSize() };
}

/** Whether a reply names the same slots as the request it would answer: the bytes at
    `positions`, which the reply's table names as the request's slots, agree (a request not at
    hand, or bytes beyond either message, are not compared). A late reply to an earlier request
    for another slot is thus not taken for this one. */
bool echoesRequest (const juce::MidiMessage& m, const juce::KIV_MIDI_IO::SendData* head, std::initializer_list<int> positions)
{
    if (head == nullptr)
        return true;
    const auto* r = m.getRawData();
    const auto* q = head->message.getRawData();
    for (int p : positions)
        if (p < m.getRawDataSize() && p < head->message.getRawDataSize() && r[p] != q[p])
            return false;
    return true;
}

/** The check of a write whose acknowledgement carries nothing that is read. */
int acknowledged (const juce::MidiMessage& m, uint8_t cmd, uint8_t op)
{
    return reply::ack (view (m), cmd, op) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}
} // namespace

//==============================================================================
// Data mirror.

void UserDataFramingA::setIRName (uint8_t slot, const juce::String& irName)
{
    const juce::ScopedLock sl (getLock());
    if (slot < irInfoTable.size())
        irInfoTable[slot] = irimport::namedRecord (irName);
}

void UserDataFramingA::setCollectionIRName (uint8_t slot, const juce::String& irName)
{
    const juce::ScopedLock sl (getLock());
    if (slot < irLibraryTable.size())
        irLibraryTable[slot] = irimport::namedRecord (irName);
}

juce::String UserDataFramingA::getIRName (uint8_t slot) const
{
    const juce::ScopedLock sl (getLock());
    if (slot >= irInfoTable.size())
        return {};
    const auto& name = irInfoTable[slot].name;
    return irimport::nameFieldText (name.data(), name.size());
}

//==============================================================================
// Requests.

void KivMidiTransmissionFramingA::queueTrain (const std::vector<SysexBytes>& train, Check check)
{
    // A train is one transfer at least; inside a larger one (a preset with its IR) it joins that.
    juce::KIV_MIDI_IO::ScopedTransfer transfer (ProtocolHost::transferFailed());
    for (const auto& m : train)
        queue (m, check);
}

juce::String KivMidiTransmissionFramingA::readIRFromAudioFile (const juce::File& file, float* block)
{
    return irimport::readIRFromAudioFile (file, block, fft);
}

juce::String KivMidiTransmissionFramingA::importCollectionIR (uint8_t slot, const juce::File& file, const juce::String& name, IRUploadDone done)
{
    if (slot >= traits.collectionIRCount)
        return irimport::fileFormatError;
    IRUpload upload;
    upload.target = IRTarget::library;
    upload.slot = slot;
    upload.name = name;
    const auto error = readIRFromAudioFile (file, upload.block.data());
    if (error.isNotEmpty())
        return error;
    juce::KivMessageManager::postNotification (NOTIFY_LIBRARY_IR_IMPORTED, upload.block.data(), (int) (upload.block.size() * sizeof (float)));
    uploadIR (std::move (upload), std::move (done));
    return {};
}

//==============================================================================
// One IR upload: samples, name record and (where kept) display curve as one transfer.

struct KivMidiTransmissionFramingA::IRUploadRun
{
    IRUpload upload;
    IRUploadDone done;
    int total = 0;                      ///< messages of the upload
    std::atomic<bool> ended { false };
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> transfer;
    /** The samples read back to verify an ambiguous train (MIDI input thread only). */
    std::array<float, irSampleCount> readBack {};
    uint64_t readSeen = 0;              ///< bit n: the chunk at offset 32 n arrived
};

bool KivMidiTransmissionFramingA::uploadIR (IRUpload upload, IRUploadDone done)
{
    const bool library = upload.target == IRTarget::library;
    if (upload.slot < 0 || upload.slot >= (library ? traits.collectionIRCount : traits.presetCount))
        return false;

    const auto slot = (uint16_t) upload.slot;
    forgetReadback (library, slot);
    auto messages = irimport::sampleTrain (library ? SYX_CMD_COLLECTION_IR_DATA : SYX_CMD_IR_DATA, slot, upload.block.data());
    const auto record = irimport::namedRecord (upload.name).toBytes();
    messages.push_back (request::setIRCrcAndName (library ? SYX_CMD_COLLECTION_IR_CRC_NAME : SYX_CMD_IR_CRC_NAME, (uint8_t) slot, record.data()));
    if (! library || traits.libraryIRCurve)
    {
        const auto curve = irimport::displayCurve (upload.block.data());
        for (auto& m : irimport::curveTrain (library ? SYX_CMD_COLLECTION_IR_CURVE : SYX_CMD_IR_CURVE, slot, curve.data()))
            messages.push_back (std::move (m));
    }

    auto run = std::make_shared<IRUploadRun>();
    run->upload = std::move (upload);
    run->done = std::move (done);
    run->total = (int) messages.size();
    {
        const std::weak_ptr<IRUploadRun> weak (run);
        juce::KIV_MIDI_IO::ScopedTransfer transfer ([this, weak] (juce::KIV_MIDI_IO::Transfer::Failure failure) {
            // Send thread (unanswered) or MIDI input thread (refused).
            if (auto held = weak.lock())
                endIRUpload (held, false, failure == juce::KIV_MIDI_IO::Transfer::Failure::refused);
        });
        run->transfer = transfer.getTransfer();
        for (int i = 0; i < run->total; ++i)
            queue (messages[(size_t) i], &KivMidiTransmissionFramingA::irUploadCheck,
                   [this, run, i] (int, void*, unsigned long) { irUploadStep (run, i); });
    }
    {
        const juce::ScopedLock sl (stateLock);
        irUploads.erase (std::remove_if (irUploads.begin(), irUploads.end(), [] (const auto& w) {
            auto r = w.lock();
            return r == nullptr || r->ended;
        }), irUploads.end());
        irUploads.push_back (run);
    }
    watchIRUpload (run);
    return true;
}

void KivMidiTransmissionFramingA::irUploadsPortsClosed()
{
    std::vector<std::shared_ptr<IRUploadRun>> running;
    {
        const juce::ScopedLock sl (stateLock);
        for (auto& w : irUploads)
            if (auto r = w.lock())
                running.push_back (std::move (r));
        irUploads.clear();
    }
    // One whose last message the device answered before the close has ended with that answer.
    for (auto& run : running)
        endIRUpload (run, false, false);
}

void KivMidiTransmissionFramingA::irUploadStep (const std::shared_ptr<IRUploadRun>& run, int index)
{
    if (index + 1 != run->total)
        return;
    // The chunk acknowledgements do not name their chunk: after a resend, a late answer to the
    // earlier sending may have stood in for a chunk the device never took.
    if (run->transfer != nullptr && run->transfer->wasResent())
        verifyIRUpload (run);
    else
        endIRUpload (run, true, false);
}

void KivMidiTransmissionFramingA::verifyIRUpload (const std::shared_ptr<IRUploadRun>& run)
{
    const bool library = run->upload.target == IRTarget::library;
    const uint8_t cmd = library ? SYX_CMD_COLLECTION_IR_DATA : SYX_CMD_IR_DATA;
    const auto slot = (uint16_t) run->upload.slot;
    const std::weak_ptr<IRUploadRun> weak (run);
    // Its own transfer: a read the device leaves unanswered ends the verification as a failure.
    auto verification = std::make_shared<juce::KIV_MIDI_IO::ScopedTransfer> ([this, weak] (juce::KIV_MIDI_IO::Transfer::Failure) {
        if (auto held = weak.lock())
            endIRUpload (held, false, false);
    });
    run->transfer = verification->getTransfer();
    constexpr int chunks = irSampleCount / 32;
    for (int i = 0; i < chunks; ++i)
        queue (request::getIRChunk (cmd, slot, (uint16_t) (i * 32)), &KivMidiTransmissionFramingA::verifyIRChunkCheck,
               [this, run, i] (int, void* data, unsigned long size) {
                   // MIDI input thread: one chunk of 32 samples as the device holds them.
                   if (data == nullptr || size != 32 * sizeof (float))
                       return;
                   std::memcpy (run->readBack.data() + 32 * i, data, size);
                   run->readSeen |= uint64_t { 1 } << i;
                   if (i + 1 < chunks)
                       return;
                   const bool same = run->readSeen == ~uint64_t { 0 }
                       && std::memcmp (run->readBack.data(), run->upload.block.data(), sizeof (run->readBack)) == 0;
                   endIRUpload (run, same, false);
               });
}

int KivMidiTransmissionFramingA::verifyIRChunkCheck (const juce::MidiMessage& m, const SendData* head)
{
    if (head == nullptr || head->message.getRawDataSize() < 12)
        return SEND_CHECK_NOT_MINE;
    const auto* q = head->message.getRawData();
    const auto c = reply::irChunk (view (m), q[4]);
    // Only the answer that names this read's slot and offset is its answer.
    if (! c || c->slot != pairUnpack16 (q + 6) || c->offset != pairUnpack16 (q + 9))
        return SEND_CHECK_NOT_MINE;
    std::array<float, 32> samples;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const uint32_t bits = readLE32 (c->data.data() + 4 * i);
        std::memcpy (&samples[i], &bits, 4);
    }
    if (head->completion)
        head->completion (1, samples.data(), (unsigned long) sizeof (samples));
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::watchIRUpload (std::weak_ptr<IRUploadRun> weak)
{
    // A closing port empties the queue without a word to the transfer (its requests, and what
    // they hold of the run, are simply freed): an upload none of whose messages is queued any
    // more, and that has not ended, never will. The watch holds the run until it has ended;
    // its callers hold it while they call.
    auto run = weak.lock();
    if (run == nullptr)
        return;
    afterDelay (saveStepLimitMs, [this, run] {
        if (run->ended)
            return;
        auto* midi = KivMidi::getInstanceWithoutCreating();
        if (midi != nullptr && midi->midiIO != nullptr && midi->midiIO->isQueued (run->transfer))
            watchIRUpload (run);
        else
            endIRUpload (run, false, false);
    });
}

void KivMidiTransmissionFramingA::endIRUpload (const std::shared_ptr<IRUploadRun>& run, bool ok, bool refused)
{
    if (run->ended.exchange (true))
        return;
    const auto& up = run->upload;
    const bool library = up.target == IRTarget::library;
    if (ok)
    {
        // The device holds the IR: record and cache take what was sent.
        {
            const juce::ScopedLock sl (mirror.getLock());
            auto& table = library ? mirror.irLibraryTable : mirror.irInfoTable;
            if ((size_t) up.slot < table.size())
                table[(size_t) up.slot] = irimport::namedRecord (up.name);
        }
        const auto cache = irimport::cacheRecord (up.slot, up.name, up.block.data());
        library ? mirror.saveCollectionLocalIRData (cache) : mirror.saveLocalIRData (cache);
    }
    else
    {
        // The device may hold some of the chunks over the old IR, under either name. The cache
        // no longer stands for the slot: it goes, so that the next connect reads the slot back
        // if it cannot be read now; with the ports open the slot's record is read again, whose
        // answer reads back what the device holds into record and cache.
        forgetReadback (library, up.slot);
        library ? mirror.removeCollectionLocalIRData ((uint8_t) up.slot) : mirror.removeLocalIRData ((uint8_t) up.slot);
        if (portsOpen())
        {
            juce::KIV_MIDI_IO::ScopedBackground background;
            const uint8_t cmd = library ? SYX_CMD_COLLECTION_IR_CRC_NAME : SYX_CMD_IR_CRC_NAME;
            queue (request::getIRCrcAndName (cmd, (uint8_t) up.slot),
                   library ? &KivMidiTransmissionFramingA::getCollectionIRCrcAndNameCheck : &KivMidiTransmissionFramingA::getIRCrcAndNameCheck,
                   [this, library] (int, void*, unsigned long) {
                       if (! library)
                           later ([] { buspost::now (NOTIFY_IR_NAME_CHANGED); });
                   });
        }
    }
    juce::ignoreUnused (refused);

    later ([run, ok, library] {
        if (ok && ! library)
            buspost::now (NOTIFY_IR_NAME_CHANGED);
        if (! ok)
            ProtocolHost::get().showFailure (ProtocolHost::Failure::irUploadIncomplete);
        if (run->done)
            run->done (ok, run->upload);
        if (ok)
            buspost::now (library ? NOTIFY_LIBRARY_IR_UPLOADED : NOTIFY_PRESET_IR_UPLOADED);
    });
}

void KivMidiTransmissionFramingA::loadIR (uint8_t slot, const float* block)
{
    if (slot >= traits.presetCount)
        return;
    forgetReadback (false, slot);
    queueTrain (irimport::sampleTrain (SYX_CMD_IR_DATA, slot, block), &KivMidiTransmissionFramingA::loadIR_Check);
}

void KivMidiTransmissionFramingA::loadIRCurve (uint8_t slot, const int16_t* curve, bool silent)
{
    if (slot < traits.presetCount)
        queueTrain (irimport::curveTrain (SYX_CMD_IR_CURVE, slot, curve),
                    silent ? &KivMidiTransmissionFramingA::loadIRCurve_Check_Silent : &KivMidiTransmissionFramingA::loadIRCurve_Check);
}

void KivMidiTransmissionFramingA::loadCollectionIRCurve (uint8_t slot, const int16_t* curve)
{
    if (slot < traits.collectionIRCount)
        queueTrain (irimport::curveTrain (SYX_CMD_COLLECTION_IR_CURVE, slot, curve), &KivMidiTransmissionFramingA::loadCollectionIRCurve_Check);
}

void KivMidiTransmissionFramingA::setIRCrcAndName (uint8_t slot, const juce::String& irName)
{
    if (slot >= traits.presetCount)
        return;
    const auto record = irimport::namedRecord (irName).toBytes();
    // The new name is announced once the device has taken it (the check).
    queue (request::setIRCrcAndName (SYX_CMD_IR_CRC_NAME, slot, record.data()), &KivMidiTransmissionFramingA::setIRCrcAndNameCheck);
}

void KivMidiTransmissionFramingA::setCollectionIRCrcAndName (uint8_t slot, const juce::String& irName)
{
    if (slot >= traits.collectionIRCount)
        return;
    const auto record = irimport::namedRecord (irName).toBytes();
    queue (request::setIRCrcAndName (SYX_CMD_COLLECTION_IR_CRC_NAME, slot, record.data()), &KivMidiTransmissionFramingA::setCollectionIRCrcAndNameCheck);
}

void KivMidiTransmissionFramingA::deleteIR (uint8_t slot)
{
    if (slot >= traits.presetCount)
        return;
    forgetReadback (false, slot);
    queue (request::deleteIR (slot), &KivMidiTransmissionFramingA::deleteIRCheck);
}

void KivMidiTransmissionFramingA::deleteCollectionIR (uint8_t slot)
{
    if (slot >= traits.collectionIRCount)
        return;
    forgetReadback (true, slot);
    queue (request::deleteCollectionIR (slot), &KivMidiTransmissionFramingA::deleteCollectionIRCheck);
}

void KivMidiTransmissionFramingA::applyCollectionIR (uint8_t slot)
{
    if (slot < traits.collectionIRCount)
        queue (request::applyCollectionIR (slot), &KivMidiTransmissionFramingA::appleCollectionIRCheck);
}

void KivMidiTransmissionFramingA::pasteToIR (uint8_t source, uint8_t target)
{
    if (source >= traits.presetCount || target >= traits.presetCount)
        return;
    forgetReadback (false, target);
    queue (request::pasteIR (source, target), &KivMidiTransmissionFramingA::pasteToIRCheck);
}

//==============================================================================
// Reply checks (MIDI input thread).

int KivMidiTransmissionFramingA::loadIR_Check (const juce::MidiMessage& m, const SendData*) { return acknowledged (m, SYX_CMD_IR_DATA, SYX_OP_ACK); }
int KivMidiTransmissionFramingA::loadCollectionIR_Check (const juce::MidiMessage& m, const SendData*) { return acknowledged (m, SYX_CMD_COLLECTION_IR_DATA, SYX_OP_ACK); }

int KivMidiTransmissionFramingA::loadIRCurve_Check (const juce::MidiMessage& m, const SendData*)
{
    const auto status = reply::ackStatus (view (m), SYX_CMD_IR_CURVE, SYX_OP_ACK, 6);
    if (! status)
        return SEND_CHECK_NOT_MINE;
    if (*status == 3)   // the device holds the whole IR
        buspost::laterIds ({ NOTIFY_PRESET_IR_UPLOADED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::loadIRCurve_Check_Silent (const juce::MidiMessage& m, const SendData*) { return acknowledged (m, SYX_CMD_IR_CURVE, SYX_OP_ACK); }
// The library's curve answers carry no status: they are only consumed.
int KivMidiTransmissionFramingA::loadCollectionIRCurve_Check (const juce::MidiMessage& m, const SendData*) { return acknowledged (m, SYX_CMD_COLLECTION_IR_CURVE, SYX_OP_ACK); }
int KivMidiTransmissionFramingA::setIRCrcAndNameCheck (const juce::MidiMessage& m, const SendData*)
{
    if (acknowledged (m, SYX_CMD_IR_CRC_NAME, SYX_OP_ACK) != SEND_CHECK_DONE)
        return SEND_CHECK_NOT_MINE;
    buspost::laterIds ({ NOTIFY_IR_NAME_CHANGED });
    return SEND_CHECK_DONE;
}
int KivMidiTransmissionFramingA::setCollectionIRCrcAndNameCheck (const juce::MidiMessage& m, const SendData*) { return acknowledged (m, SYX_CMD_COLLECTION_IR_CRC_NAME, SYX_OP_ACK); }

int KivMidiTransmissionFramingA::irUploadCheck (const juce::MidiMessage& m, const SendData* head)
{
    // Every message of an upload is answered by its command with op 03, and nothing more is
    // read: the chunk answers name no chunk and the name answer no slot. The upload ends with
    // the answer to its last message (the train's order, not a byte of the answer, says which).
    if (head == nullptr || head->message.getRawDataSize() < 6)
        return SEND_CHECK_NOT_MINE;
    if (acknowledged (m, head->message.getRawData()[4], SYX_OP_ACK) != SEND_CHECK_DONE)
        return SEND_CHECK_NOT_MINE;
    if (head->completion)
        head->completion (1, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::deleteIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto slot = reply::ackStatus (view (m), SYX_CMD_DELETE_IR, SYX_OP_DATA, 6);
    if (! slot || ! echoesRequest (m, head, { 6 }))
        return SEND_CHECK_NOT_MINE;
    if (*slot >= traits.presetCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.irInfoTable[*slot] = irimport::deletedRecord();
    }
    mirror.removeLocalIRData (*slot);
    buspost::laterIds ({ NOTIFY_IR_NAME_CHANGED, NOTIFY_PRESET_IR_DELETED, NOTIFY_CABINET_PARAMS_CHANGED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::deleteCollectionIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto slot = reply::ackStatus (view (m), SYX_CMD_DELETE_COLLECTION_IR, SYX_OP_DATA, 6);
    if (! slot || ! echoesRequest (m, head, { 6 }))
        return SEND_CHECK_NOT_MINE;
    if (*slot >= traits.collectionIRCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.irLibraryTable[*slot] = irimport::deletedRecord();
    }
    mirror.removeCollectionLocalIRData (*slot);
    const uint8_t deleted = *slot;
    buspost::later ([deleted] { buspost::nowByte (NOTIFY_LIBRARY_IR_DELETED, deleted); });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::appleCollectionIRCheck (const juce::MidiMessage& m, const SendData*)
{
    // 6E 02 names nothing: any one answers the apply.
    return acknowledged (m, SYX_CMD_APPLY_COLLECTION_IR, SYX_OP_DATA);
}

int KivMidiTransmissionFramingA::pasteToIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto v = view (m);
    if (! isReply (v, SYX_CMD_PASTE_IR, SYX_OP_DATA, 8) || ! echoesRequest (m, head, { 6, 7 }))
        return SEND_CHECK_NOT_MINE;
    const uint8_t source = v[6], target = v[7];
    if (source >= traits.presetCount || target >= traits.presetCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.irInfoTable[target] = mirror.irInfoTable[source];
    }
    auto record = mirror.loadLocalIRData (source);
    record.irIndex = target;
    mirror.saveLocalIRData (record);
    buspost::laterIds ({ NOTIFY_IR_PASTED });
    return SEND_CHECK_DONE;
}
