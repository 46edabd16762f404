// IR upload, import and deletion of the framing-A protocol object.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/IRImport.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"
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
    if (! OperationGate::mayStart())
        return irimport::busyError;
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

void KivMidiTransmissionFramingA::deleteIR (uint8_t slot, Completion answered)
{
    if (! OperationGate::mayStart())
        return;
    if (slot >= traits.presetCount)
        return;
    forgetReadback (false, slot);
    // Each of these IR writes goes out once: unanswered within the link's wait it may still
    // have been done, and what it touched is read back.
    // A caller that confirms the delete (`answered`) reads it back and tells it, answered or not.
    // Without one, the answer still moves nothing: the slot's record is read back.
    const bool confirmed = answered != nullptr;
    if (! confirmed)
        answered = [this, slot] (int, void*, unsigned long) { rereadIR (false, slot); };
    submitOnce (request::deleteIR (slot), &KivMidiTransmissionFramingA::deleteIRCheck, [this, slot, confirmed] {
        if (! confirmed)
            readBackIRsUncertain ({ slot });
    }, std::move (answered));
}

void KivMidiTransmissionFramingA::deleteCollectionIR (uint8_t slot, Completion answered)
{
    if (! OperationGate::mayStart())
        return;
    if (slot >= traits.collectionIRCount)
        return;
    forgetReadback (true, slot);
    const bool confirmed = answered != nullptr;
    if (! confirmed)
        answered = [this, slot] (int, void*, unsigned long) { rereadIR (true, slot); };
    submitOnce (request::deleteCollectionIR (slot), &KivMidiTransmissionFramingA::deleteCollectionIRCheck, [this, slot, confirmed] {
        if (! confirmed)
            readBackIRsUncertain ({}, slot);
    }, std::move (answered));
}

void KivMidiTransmissionFramingA::applyCollectionIR (uint8_t slot, int preset, Completion answered)
{
    if (! OperationGate::mayStart())
        return;
    if (slot >= traits.collectionIRCount)
        return;
    const bool toPreset = preset >= 0 && preset < traits.presetCount;
    if (toPreset)
        forgetReadback (false, preset);
    // A caller that confirms the Apply reads back what it wrote: the answer moves nothing here,
    // and an Apply left unanswered is the caller's to tell.
    if (answered)
    {
        submitOnce (request::applyCollectionIR (slot), &KivMidiTransmissionFramingA::appleCollectionIRCheck, [] {}, std::move (answered));
        return;
    }
    // The device puts the library IR into whatever preset is current when the Apply reaches
    // it. Unanswered, it may or may not have done so; answered after a preset chosen on the
    // device, it may have gone into that one. Either way the preset named and the one the
    // device holds now are read back; the reads keep the Apply's holds.
    // The mirror takes the library IR only from the answer: once the Apply is handed to the
    // link, the answer and the reads it starts can all be back before this thread runs again,
    // and a copy made here afterwards would stand over what they read.
    const auto choices = deviceChoices.load();
    auto readBack = [this, toPreset, preset]
    {
        std::vector<int> presets { deviceCurrentPreset() };
        if (toPreset && preset != presets.front())
            presets.push_back (preset);
        return presets;
    };
    submitOnce (request::applyCollectionIR (slot), &KivMidiTransmissionFramingA::appleCollectionIRCheck,
                [this, readBack] { readBackIRsUncertain (readBack()); },
                [this, readBack, choices, slot, toPreset, preset] (int, void*, unsigned long) {
                    // MIDI input thread, the Apply's answer. A preset chosen on the device
                    // since the click may have taken the IR; so has one it chose before the
                    // click when the preset named was not yet the device's (its program change
                    // was in, the mirror had not followed it).
                    if (deviceChoices.load() != choices || (toPreset && preset != deviceCurrentPreset()))
                    {
                        for (int p : readBack())
                            rereadIR (false, p);
                        return;
                    }
                    // The device holds the library IR in the preset now, whether or not it says
                    // so with a notice of its own. A read of that preset's record answered
                    // since the click gave the record from before the Apply: the Apply wins,
                    // and a read-back that answer started gives way to the library's copy.
                    const int target = toPreset ? preset : deviceCurrentPreset();
                    forgetReadback (false, target);
                    if (mirror.copyCollectionIRToPreset (slot, target))
                        runs.later ([] { buspost::now (NOTIFY_IR_NAME_CHANGED); });
                });
}

void KivMidiTransmissionFramingA::rereadIR (bool library, int slot, std::function<void()> read)
{
    if (slot < 0 || slot >= (library ? traits.collectionIRCount : traits.presetCount))
        return;
    forgetReadback (library, slot);
    library ? mirror.removeCollectionLocalIRData ((uint8_t) slot) : mirror.removeLocalIRData ((uint8_t) slot);
    if (! portsOpen())
        return;
    juce::KIV_MIDI_IO::ScopedBackground background;
    const uint8_t cmd = library ? SYX_CMD_COLLECTION_IR_CRC_NAME : SYX_CMD_IR_CRC_NAME;
    queue (request::getIRCrcAndName (cmd, (uint8_t) slot),
           library ? &KivMidiTransmissionFramingA::getCollectionIRCrcAndNameCheck : &KivMidiTransmissionFramingA::getIRCrcAndNameCheck,
           [this, library, slot, read = std::move (read)] (int, void*, unsigned long) {
               // MIDI input thread, the record in the mirror. A caller that judges the slot
               // reads its IR from the device: a copy cached under the record's name since the
               // cache was dropped (a notice that copied another slot's) is read over.
               if (read)
               {
                   const auto record = library ? mirror.getCollectionIRRecord (slot) : mirror.getPresetIRRecord (slot);
                   const auto cached = library ? mirror.loadCollectionLocalIRData ((uint8_t) slot) : mirror.loadLocalIRData ((uint8_t) slot);
                   if (record.crc != 0 && cached.irValid != 0)
                   {
                       forgetReadback (library, slot);
                       library ? mirror.removeCollectionLocalIRData ((uint8_t) slot) : mirror.removeLocalIRData ((uint8_t) slot);
                       library ? startCollectionReadback ((uint8_t) slot) : startPresetReadback ((uint8_t) slot);
                   }
                   read();
               }
               if (! library)
                   runs.later ([] { buspost::now (NOTIFY_IR_NAME_CHANGED); });
           });
}

void KivMidiTransmissionFramingA::pasteToIR (uint8_t source, uint8_t target, Completion answered)
{
    if (! OperationGate::mayStart())
        return;
    if (source >= traits.presetCount || target >= traits.presetCount)
        return;
    forgetReadback (false, target);
    const bool confirmed = answered != nullptr;
    submitOnce (request::pasteIR (source, target), &KivMidiTransmissionFramingA::pasteToIRCheck, [this, target, confirmed] {
        if (! confirmed)
            readBackIRsUncertain ({ target });
    }, std::move (answered));
}

void KivMidiTransmissionFramingA::readBackIRsUncertain (const std::vector<int>& presets, int librarySlot)
{
    for (int p : presets)
        rereadIR (false, p);
    if (librarySlot >= 0)
        rereadIR (true, librarySlot);
    later ([] { ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain); });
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

int KivMidiTransmissionFramingA::deleteIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto slot = reply::ackStatus (view (m), SYX_CMD_DELETE_IR, SYX_OP_DATA, 6);
    if (! slot || ! echoesRequest (m, head, { 6 }))
        return SEND_CHECK_NOT_MINE;
    if (*slot >= traits.presetCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    // An earlier deletion's answer, repeated, reads the same: the answer moves nothing, and the
    // caller reads the slot back before the mirror and the cache follow the device.
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::deleteCollectionIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto slot = reply::ackStatus (view (m), SYX_CMD_DELETE_COLLECTION_IR, SYX_OP_DATA, 6);
    if (! slot || ! echoesRequest (m, head, { 6 }))
        return SEND_CHECK_NOT_MINE;
    if (*slot >= traits.collectionIRCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    // As a preset's: the caller's read-back moves the mirror.
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::appleCollectionIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    // 6E 02 names nothing: any one answers the apply.
    if (acknowledged (m, SYX_CMD_APPLY_COLLECTION_IR, SYX_OP_DATA) != SEND_CHECK_DONE)
        return SEND_CHECK_NOT_MINE;
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::pasteToIRCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto v = view (m);
    if (! isReply (v, SYX_CMD_PASTE_IR, SYX_OP_DATA, 8) || ! echoesRequest (m, head, { 6, 7 }))
        return SEND_CHECK_NOT_MINE;
    const uint8_t source = v[6], target = v[7];
    if (source >= traits.presetCount || target >= traits.presetCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    // A caller that reads the paste back takes the target from what it reads and tells the
    // paste once the target holds it; the source's copy may not be what the device holds.
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    else
    {
        mirror.copyPresetIR (source, target);
        buspost::laterIds ({ NOTIFY_IR_PASTED });
    }
    return SEND_CHECK_DONE;
}
