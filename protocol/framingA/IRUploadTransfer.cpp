// One IR upload of the framing-A protocol object: samples, name record and (where kept) display
// curve as one transfer; the record and the local cache take it once the device took it all.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/IRImport.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"
#include "link/NotificationId.h"

#include <cstring>
#include <memory>
#include <optional>

using namespace framingA;

/** One uploadIR: what it sends and, for an ambiguous train, what was read back. */
class KivMidiTransmissionFramingA::IRUploadTransfer final : public TransferRun
{
public:
    /** `curvePoints`: how many points of the display curve sent the device reads back (0: none). */
    IRUploadTransfer (KivMidiTransmissionFramingA& owner, IRUpload toSend, IRUploadDone whenDone, int curvePoints)
        : TransferRun (owner.runs), proto (owner), upload (std::move (toSend)), done (std::move (whenDone)), curvePointsRead (curvePoints)
    {
        if (curvePointsRead > 0)
            curveSent = irimport::displayCurve (upload.block.data());
    }

    /** Queues the messages (message thread). */
    void send (const std::vector<SysexBytes>& messages);
    /** Fails the upload once the link holds none of its messages and it has not ended (the
        backstop; a closing port ends the uploads at once). Message thread. */
    void watch();

    void portsClosed() override { finish (false); }

private:
    /** Message `index` was acknowledged with `status` (byte 6 of the answer, -1 without one;
        MIDI input thread). */
    void stepAnswered (int index, int status);
    /** Every message was answered: reads the slot back, samples, record and (where the model
        reads it back) curve, and ends the upload as a success only when the device holds what
        was sent (MIDI input thread). */
    void verify();
    /** A read of verify() came; the last one judges (MIDI input thread). */
    void readArrived (bool last);
    /** Ends the upload once, from any thread: on success commits record and cache (caller's
        thread), then reports on the message thread. */
    void finish (bool ok);

    KivMidiTransmissionFramingA& proto;
    IRUpload upload;
    IRUploadDone done;
    int total = 0;                      ///< messages of the upload
    /** The link transfer under way (the upload's, then its verification's): set on the MIDI
        input thread by a verification, read by the watch on the message thread (atomic access). */
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> transfer;
    /** What verify() read back (MIDI input thread only). */
    std::array<float, irSampleCount> readBack {};
    uint64_t readSeen = 0;              ///< bit n: the chunk at offset 32 n arrived
    std::optional<std::array<uint8_t, 36>> recordRead;
    irimport::Curve curveRead {};
    uint32_t curveSeen = 0;             ///< bit n: the curve chunk at offset 64 n arrived
    /** The display curve sent and how many of its points the device reads back (0: none). */
    irimport::Curve curveSent {};
    int curvePointsRead = 0;
};

bool KivMidiTransmissionFramingA::uploadIR (IRUpload upload, IRUploadDone done)
{
    if (! OperationGate::mayStart())
        return false;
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

    // The curve is read back where it was sent and the model reads that curve back.
    const bool curveRead = library ? (bool) traits.libraryIRCurve : (bool) traits.presetIRReadsCurve;
    auto run = runs.start (std::make_shared<IRUploadTransfer> (*this, std::move (upload), std::move (done),
                                                               curveRead ? juce::jmin ((int) traits.irCurvePointCount, irCurvePoints) : 0));
    run->send (messages);
    run->watch();
    return true;
}

void KivMidiTransmissionFramingA::IRUploadTransfer::send (const std::vector<SysexBytes>& messages)
{
    total = (int) messages.size();
    const std::weak_ptr<TransferRun> weak (shared_from_this());
    juce::KIV_MIDI_IO::ScopedTransfer train ([this, weak] (juce::KIV_MIDI_IO::Transfer::Failure) {
        // Send thread (unanswered) or MIDI input thread (refused).
        if (auto held = weak.lock())
            finish (false);
    });
    std::atomic_store (&transfer, train.getTransfer());
    auto self = shared_from_this();
    for (int i = 0; i < total; ++i)
        proto.queue (messages[(size_t) i], &KivMidiTransmissionFramingA::irUploadCheck,
                     [this, self, i] (int status, void*, unsigned long) { stepAnswered (i, status); });
}

void KivMidiTransmissionFramingA::IRUploadTransfer::stepAnswered (int index, int status)
{
    if (index + 1 != total)
        return;
    // A preset's upload ends with a curve message whose answer says in byte 6 whether the device
    // holds the whole IR: 3, and nothing else, is success. Any other answer leaves the device's
    // content open, so the failure path reads the slot back.
    if (upload.target == IRTarget::preset && status != 3)
    {
        finish (false);
        return;
    }
    // No answer of the upload names what it answers (the chunk answers name no chunk, the
    // record's no slot): a repeat of an earlier one looks the same, and may have stood in for a
    // message the device never took. What the device holds is read back before anything is told.
    verify();
}

void KivMidiTransmissionFramingA::IRUploadTransfer::verify()
{
    const bool library = upload.target == IRTarget::library;
    const auto slot = (uint16_t) upload.slot;
    const std::weak_ptr<TransferRun> weak (shared_from_this());
    // Its own transfer: a read the device leaves unanswered ends the verification as a failure.
    auto verification = std::make_shared<juce::KIV_MIDI_IO::ScopedTransfer> ([this, weak] (juce::KIV_MIDI_IO::Transfer::Failure) {
        if (auto held = weak.lock())
            finish (false);
    });
    std::atomic_store (&transfer, verification->getTransfer());
    auto self = shared_from_this();
    constexpr int chunks = irSampleCount / 32;
    const int curveChunks = (curvePointsRead + 63) / 64;
    const int reads = 1 + chunks + curveChunks;
    int queued = 0;
    proto.queue (request::getIRCrcAndName (library ? SYX_CMD_COLLECTION_IR_CRC_NAME : SYX_CMD_IR_CRC_NAME, (uint8_t) slot),
                 &KivMidiTransmissionFramingA::readIRRecordCheck,
                 [this, self, last = ++queued == reads] (int, void* data, unsigned long size) {
                     if (data != nullptr && size == 36)
                     {
                         recordRead.emplace();
                         std::memcpy (recordRead->data(), data, 36);
                     }
                     readArrived (last);
                 });
    const uint8_t cmd = library ? SYX_CMD_COLLECTION_IR_DATA : SYX_CMD_IR_DATA;
    for (int i = 0; i < chunks; ++i)
        proto.queue (request::getIRChunk (cmd, slot, (uint16_t) (i * 32)), &KivMidiTransmissionFramingA::readIRChunkCheck,
                     [this, self, i, last = ++queued == reads] (int, void* data, unsigned long size) {
                         // MIDI input thread: one chunk of 32 samples as the device holds them.
                         if (data != nullptr && size == 32 * sizeof (float))
                         {
                             std::memcpy (readBack.data() + 32 * i, data, size);
                             readSeen |= uint64_t { 1 } << i;
                         }
                         readArrived (last);
                     });
    const uint8_t curveCmd = library ? SYX_CMD_COLLECTION_IR_CURVE : SYX_CMD_IR_CURVE;
    for (int i = 0; i < curveChunks; ++i)
        proto.queue (request::getIRChunk (curveCmd, slot, (uint16_t) (i * 64)), &KivMidiTransmissionFramingA::readIRCurveChunkCheck,
                     [this, self, i, last = ++queued == reads] (int, void* data, unsigned long size) {
                         if (data != nullptr && size == 64 * sizeof (int16_t))
                         {
                             const auto* points = static_cast<const int16_t*> (data);
                             for (int k = 0; k < 64 && i * 64 + k < curvePointsRead; ++k)
                                 curveRead[(size_t) (i * 64 + k)] = points[k];
                             curveSeen |= uint32_t { 1 } << i;
                         }
                         readArrived (last);
                     });
}

void KivMidiTransmissionFramingA::IRUploadTransfer::readArrived (bool last)
{
    if (! last)
        return;
    // The IR holds when the device names an IR under the name sent (the record's crc word is the
    // device's own affair), and its samples and the curve read back read as sent.
    const int curveChunks = (curvePointsRead + 63) / 64;
    const auto sentRecord = irimport::namedRecord (upload.name);
    const bool recordHolds = recordRead.has_value() && _IRCrcAndName::fromBytes (recordRead->data()).crc != 0
                          && _IRCrcAndName::fromBytes (recordRead->data()).name == sentRecord.name;
    const bool held = recordHolds && readSeen == ~uint64_t { 0 }
                   && std::memcmp (readBack.data(), upload.block.data(), sizeof (readBack)) == 0
                   && curveSeen == (curveChunks >= 32 ? ~uint32_t { 0 } : (uint32_t { 1 } << curveChunks) - 1)
                   && std::equal (curveRead.begin(), curveRead.begin() + curvePointsRead, curveSent.begin());
    finish (held);
}

void KivMidiTransmissionFramingA::IRUploadTransfer::watch()
{
    // A closing port empties the queue without a word to the transfer (its requests, and what
    // they hold of the run, are simply freed): an upload none of whose messages is queued any
    // more, and that has not ended, never will.
    watchQueue (saveStepLimitMs, [this] { return std::atomic_load (&transfer); }, [this] { finish (false); });
}

void KivMidiTransmissionFramingA::IRUploadTransfer::finish (bool ok)
{
    if (! end())
        return;
    auto& mirror = proto.mirror;
    const bool library = upload.target == IRTarget::library;
    if (ok)
    {
        // The device holds the IR: record and cache take what was sent.
        library ? mirror.storeCollectionIR (upload.slot, upload.name, upload.block.data())
                : mirror.storePresetIR (upload.slot, upload.name, upload.block.data());
    }
    else
    {
        // The device may hold some of the chunks over the old IR, under either name. The cache
        // no longer stands for the slot: it goes, so that the next connect reads the slot back
        // if it cannot be read now; with the ports open the slot's record is read again, whose
        // answer reads back what the device holds into record and cache.
        proto.rereadIR (library, upload.slot);
    }

    later ([this, ok, library] {
        if (ok && ! library)
            buspost::now (NOTIFY_IR_NAME_CHANGED);
        if (! ok)
            ProtocolHost::get().showFailure (ProtocolHost::Failure::irUploadIncomplete);
        if (done)
            done (ok, upload);
        if (ok)
            buspost::now (library ? NOTIFY_LIBRARY_IR_UPLOADED : NOTIFY_PRESET_IR_UPLOADED);
    });
}

int KivMidiTransmissionFramingA::irUploadCheck (const juce::MidiMessage& m, const SendData* head)
{
    // Every message of an upload is answered by its command with op 03: the chunk answers name
    // no chunk and the name answer no slot, so the train's order says which message an answer
    // ends. Byte 6, where the answer has one, goes to the transfer, which reads it only for the
    // preset curve message that ends the upload.
    if (head == nullptr || head->message.getRawDataSize() < 6)
        return juce::SEND_CHECK_NOT_MINE;
    const ByteView answer { m.getRawData(), (size_t) m.getRawDataSize() };
    const uint8_t cmd = head->message.getRawData()[4];
    if (! reply::ack (answer, cmd, SYX_OP_ACK))
        return juce::SEND_CHECK_NOT_MINE;
    const auto status = reply::ackStatus (answer, cmd, SYX_OP_ACK, 6);
    if (head->completion)
        head->completion (status ? (int) *status : -1, nullptr, 0);
    return juce::SEND_CHECK_DONE;
}

namespace
{
/** The chunk `m` carries when it answers the chunk read `head`: only the answer that names the
    read's slot and offset is its answer. */
std::optional<reply::IRChunk> chunkAnswering (const juce::MidiMessage& m, const juce::KIV_MIDI_IO::SendData* head)
{
    if (head == nullptr || head->message.getRawDataSize() < 12)
        return std::nullopt;
    const auto* q = head->message.getRawData();
    const ByteView answer { m.getRawData(), (size_t) m.getRawDataSize() };
    const auto key = reply::irChunkKey (answer, q[4]);
    if (! key || key->slot != pairUnpack16 (q + 6) || key->offset != pairUnpack16 (q + 9))
        return std::nullopt;
    return reply::irChunk (answer, q[4]);
}
} // namespace

int KivMidiTransmissionFramingA::readIRChunkCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto c = chunkAnswering (m, head);
    if (! c)
        return juce::SEND_CHECK_NOT_MINE;
    std::array<float, 32> samples;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const uint32_t bits = readLE32 (c->data.data() + 4 * i);
        std::memcpy (&samples[i], &bits, 4);
    }
    if (head->completion)
        head->completion (1, samples.data(), (unsigned long) sizeof (samples));
    return juce::SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::readIRCurveChunkCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto c = chunkAnswering (m, head);
    if (! c)
        return juce::SEND_CHECK_NOT_MINE;
    std::array<int16_t, 64> points;
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = (int16_t) readLE16 (c->data.data() + 2 * i);
    if (head->completion)
        head->completion (1, points.data(), (unsigned long) sizeof (points));
    return juce::SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::readIRRecordCheck (const juce::MidiMessage& m, const SendData* head)
{
    if (head == nullptr || head->message.getRawDataSize() < 7)
        return juce::SEND_CHECK_NOT_MINE;
    const auto cmd = head->message.getRawData()[4];
    const ByteView answer { m.getRawData(), (size_t) m.getRawDataSize() };
    const auto slot = reply::irCrcAndNameSlot (answer, cmd);
    if (! slot || *slot != head->message.getRawData()[6])
        return juce::SEND_CHECK_NOT_MINE;
    auto record = reply::irCrcAndName (answer, cmd);
    if (head->completion)
        head->completion (1, record->record.data(), (unsigned long) record->record.size());
    return juce::SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::readIRContent (bool library, bool curve, int slot,
                                                 std::function<void (size_t at, const uint8_t* bytes, size_t size)> chunk)
{
    if (slot < 0 || slot >= (library ? traits.collectionIRCount : traits.presetCount) || ! portsOpen())
        return;
    const uint8_t cmd = curve ? (library ? SYX_CMD_COLLECTION_IR_CURVE : SYX_CMD_IR_CURVE)
                              : (library ? SYX_CMD_COLLECTION_IR_DATA : SYX_CMD_IR_DATA);
    const int step = curve ? 64 : 32;
    const int total = curve ? traits.irCurvePointCount : irSampleCount;
    const size_t unit = curve ? sizeof (int16_t) : sizeof (float);
    for (int offset = 0; offset < total; offset += step)
        queue (request::getIRChunk (cmd, (uint16_t) slot, (uint16_t) offset),
               curve ? &KivMidiTransmissionFramingA::readIRCurveChunkCheck : &KivMidiTransmissionFramingA::readIRChunkCheck,
               [chunk, offset, step, total, unit] (int, void* data, unsigned long size) {
                   // MIDI input thread. The last curve chunk ends past the curve's points.
                   const auto wanted = (size_t) std::min (step, total - offset) * unit;
                   if (data != nullptr && chunk && size >= wanted)
                       chunk ((size_t) offset * unit, static_cast<const uint8_t*> (data), wanted);
               });
}
