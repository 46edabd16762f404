#include "protocol/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/FramingAReplies.h"
#include "protocol/IRImport.h"
#include "protocol/IRWavExport.h"
#include "protocol/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "link/DeviceTime.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

using namespace framingA;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

juce::String KivMidiTransmissionFramingA::applicationVersion = framingA::editorVersionText;

namespace
{
constexpr int requestWaitMs = 1000;

ByteView view (const juce::MidiMessage& m)
{
    return { m.getRawData(), (size_t) m.getRawDataSize() };
}

/** Byte `i` of a queued request, or -1. */
int requestByte (const juce::KIV_MIDI_IO::SendData* head, int i)
{
    if (head == nullptr || i >= head->message.getRawDataSize())
        return -1;
    return head->message.getRawData()[i];
}

// The replies of a read series (preset parts, IR records, IR chunks) carry the slot, part or
// offset of the data they hold: their tables name these bytes, so every such reply has them. A
// reply that names another one than the request at the head answers an earlier request (a
// repeat, or a late answer after a resend): it is not this request's answer, which is sent
// again; taking it would leave the slot asked for unread. A check never reads a byte its
// answer's table leaves open (the capture info's header, a write answer's unnamed bytes).
// Without a head there is nothing to compare and every reply matches.

/** True unless the head's byte `i` exists and differs from `value`. */
bool asked (const juce::KIV_MIDI_IO::SendData* head, int i, int value)
{
    const int byte = requestByte (head, i);
    return byte < 0 || byte == value;
}

/** True unless the head carries a pair-packed 16-bit number at `i` that differs from `value`. */
bool askedWord (const juce::KIV_MIDI_IO::SendData* head, int i, int value)
{
    if (head == nullptr || head->message.getRawDataSize() < i + 3)
        return true;
    return pairUnpack16 (head->message.getRawData() + i) == value;
}

/** The packet header of the head when it is a capture packet. */
std::optional<request::PacketHeader> capturePacketOf (const juce::KIV_MIDI_IO::SendData* head)
{
    const auto packed = sevenBitPackedSize (12);
    if (head == nullptr || (size_t) head->message.getRawDataSize() < 6 + packed)
        return std::nullopt;
    const auto header = sevenBitUnpack (head->message.getRawData() + 6, packed, 12);
    if (header.size() < 12)
        return std::nullopt;
    return request::PacketHeader::fromBytes (header.data());
}
} // namespace

KivMidiTransmissionFramingA::KivMidiTransmissionFramingA (const FramingATraits& t, UserDataFramingA& m)
    : traits (t), mirror (m)
{
    storedRead.group.assign ((size_t) t.groupSize(), 0);
    currentRead.group.assign ((size_t) t.groupSize(), 0);
    juce::KivMessageManager::getInstance()->addListener (this);
}

KivMidiTransmissionFramingA::~KivMidiTransmissionFramingA()
{
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
}

void KivMidiTransmissionFramingA::registerListener()
{
    KivMidi::GetInstancePtr()->addListener (this);
}

void KivMidiTransmissionFramingA::submit (const SysexBytes& bytes, Check check, Completion completion)
{
    auto* midi = KivMidi::GetInstancePtr();
    if (midi == nullptr || midi->midiIO == nullptr)
        return;
    SendData::Check bound;
    if (check != nullptr)
        bound = [this, check] (const juce::MidiMessage& msg, const SendData* head) { return (this->*check) (msg, head); };
    // An operation's hold rides on the request; a request that carries a completion learns when
    // it is dropped unanswered (send thread).
    completion = RequestHold::keeping (std::move (completion));
    SendData::Failed failed;
    if (completion)
        failed = [this] (const SendData& dropped) { requestDropped (dropped); };
    const bool namesRequest = answerNamesRequest (check);
    midi->midiIO->addOutputMessageFromData (bytes.data(), (int) bytes.size(), std::move (bound), std::move (completion),
                                            requestWaitMs, std::move (failed), SendData::defaultMaxSends, namesRequest);
}

bool KivMidiTransmissionFramingA::answerNamesRequest (Check check) const
{
    // Each of these compares the slot, part or offset its reply names with its request's.
    using T = KivMidiTransmissionFramingA;
    return check == &T::getOnePresetCheck
        || (check == &T::getCurrentPresetCheck && traits.presetPartByte)
        || check == &T::getIRCrcAndNameCheck || check == &T::getCollectionIRCrcAndNameCheck
        || check == &T::exportIR_Check || check == &T::exportCollectionIR_Check
        || check == &T::exportIRCurve_Check || check == &T::exportCollectionIRCurve_Check
        || check == &T::loadBlackBox_Check || check == &T::verifyIRChunkCheck;
}

void KivMidiTransmissionFramingA::submitProgramChange (int program)
{
    if (auto* midi = KivMidi::GetInstancePtr(); midi != nullptr && midi->midiIO != nullptr)
        midi->midiIO->addProgramChange (program & 0x7F);
}

void KivMidiTransmissionFramingA::submitChecked (const SysexBytes& bytes, SendData::Check check, SendData::Failed failed)
{
    if (auto* midi = KivMidi::GetInstancePtr(); midi != nullptr && midi->midiIO != nullptr)
        midi->midiIO->addOutputMessageFromData (bytes.data(), (int) bytes.size(), std::move (check), nullptr, 1000, std::move (failed));
}

void KivMidiTransmissionFramingA::requestDropped (const SendData& dropped)
{
    // A message of a preset save that ran out of sends ends its transfer as failed.
    const int cmd = requestByte (&dropped, 4);
    if ((cmd == SYX_CMD_PRESET || cmd == SYX_CMD_SAVE_AS_PRESET) && requestByte (&dropped, 5) == SYX_OP_SET
        && dropped.completion)
    {
        dropped.completion (-1, nullptr, 0);
        return;
    }

    if ((cmd == SYX_CMD_CPU || (cmd == SYX_CMD_IR_CRC_NAME && requestByte (&dropped, 5) == SYX_OP_GET)) && dropped.completion)
    {
        dropped.completion (-1, nullptr, 0);
        return;
    }

    // The edit-buffer read completes on its last part; when that part is never answered the
    // caller's road still goes on (the edit buffer keeps what it had), so a connect ends.
    if (requestByte (&dropped, 4) == SYX_CMD_CURRENT_PRESET && isLastPart (&dropped) && dropped.completion)
        dropped.completion (2, nullptr, 0);
}

void KivMidiTransmissionFramingA::queue (const SysexBytes& bytes, Check check, Completion completion)
{
    submit (bytes, check, std::move (completion));
}

framingA::ConnectShape KivMidiTransmissionFramingA::connectShape()
{
    framingA::ConnectShape shape;
    shape.presetSlots = mirror.presetCount;
    shape.irLibrarySlots = mirror.collectionIRCount;
    shape.hasCaptures = traits.hasCaptureSlots;
    shape.presetParts = traits.presetPartByte ? traits.sceneCount : 1;
    // Resets the device announced on an earlier connection say nothing of this one, nor does
    // an export or a read-back that the last connection left unfinished.
    mirror.clearResets();
    endUnfinishedReads();
    if (shape.hasCaptures)
    {
        {
            const juce::ScopedLock sl (mirror.getLock());
            shape.captureSlots = mirror.captureSlotCount;
        }
        mirror.resetCaptureNames (shape.captureSlots);
    }
    return shape;
}

KivMidiTransmissionFramingA::Check KivMidiTransmissionFramingA::checkFor (framingA::ConnectStep step)
{
    using S = framingA::ConnectStep;
    using T = KivMidiTransmissionFramingA;
    switch (step)
    {
        case S::version:         return &T::getVersionCheck;
        case S::editorVersion:   return &T::setLumenfoldVersionCheck;
        case S::systemSet:       return &T::getSystemSetCheck;
        case S::deviceState:     return &T::getDeviceStateCheck;
        case S::midiPara:        return &T::getMidiParaCheck;
        case S::loop:            return &T::getLoopCheck;
        case S::drum:            return &T::getDrumCheck;
        case S::irCrcAndName:    return &T::getIRCrcAndNameCheck;
        case S::onePreset:       return &T::getOnePresetCheck;
        case S::collectionIr:    return &T::getCollectionIRCrcAndNameCheck;
        case S::blackBoxGen:     return &T::getBlackBoxGen_Check;
        case S::blackBoxInfo:    return &T::getBlackBoxInfo_Check;
        case S::currentPreset:   return &T::getCurrentPresetCheck;
        case S::globalParameter: break;
    }
    return nullptr;
}

void KivMidiTransmissionFramingA::queueConnectRequests (Completion lastCompletion)
{
    for (auto& r : framingA::connectBurst (connectShape(), applicationVersion.toStdString()))
        queue (r.bytes, checkFor (r.step), r.carriesCompletion ? lastCompletion : Completion {});
}

//==============================================================================
// Requests.

void KivMidiTransmissionFramingA::getVersion() { queue (request::versionQuery(), &KivMidiTransmissionFramingA::getVersionCheck); }

void KivMidiTransmissionFramingA::setLumenfoldVersion()
{
    if (auto m = request::editorVersion (applicationVersion.toStdString()))
        queue (*m, &KivMidiTransmissionFramingA::setLumenfoldVersionCheck);
}

void KivMidiTransmissionFramingA::getSystemSet() { queue (request::getSystemSet(), &KivMidiTransmissionFramingA::getSystemSetCheck); }

void KivMidiTransmissionFramingA::setSystemSet()
{
    std::vector<uint8_t> block;
    {
        const juce::ScopedLock sl (mirror.getLock());
        block = mirror.systemSettings;
    }
    setSystemSet (block);
}

void KivMidiTransmissionFramingA::setSystemSet (const std::vector<uint8_t>& block)
{
    queue (request::setSystemSet (block.data(), block.size()), &KivMidiTransmissionFramingA::setSystemSetCheck);
}

void KivMidiTransmissionFramingA::getCPU (Completion done)
{
    queue (request::getCPU(), &KivMidiTransmissionFramingA::getCPUCheck, std::move (done));
}

void KivMidiTransmissionFramingA::getDeviceState() { queue (request::getDeviceState(), &KivMidiTransmissionFramingA::getDeviceStateCheck); }
void KivMidiTransmissionFramingA::setDeviceState (uint8_t preset, uint8_t block) { queue (request::setDeviceState (preset, block), &KivMidiTransmissionFramingA::setDeviceStateCheck); }
void KivMidiTransmissionFramingA::swapPreset (uint8_t source, uint8_t target) { queue (request::swapPreset (source, target), &KivMidiTransmissionFramingA::swapPresetCheck); }
void KivMidiTransmissionFramingA::getBPM() { queue (request::getBPM(), &KivMidiTransmissionFramingA::getBPMCheck); }
void KivMidiTransmissionFramingA::getModuleLink() { queue (request::getModuleLink(), &KivMidiTransmissionFramingA::getModuleLinkCheck); }
void KivMidiTransmissionFramingA::setModuleLink (uint8_t flags, const uint8_t* order) { queue (request::setModuleLink (flags, order, (size_t) traits.chainLength), nullptr); }
void KivMidiTransmissionFramingA::setModuleOrder (const uint8_t* order) { queue (request::setModuleOrder (order, (size_t) traits.chainLength), nullptr); }
void KivMidiTransmissionFramingA::getMidiPara() { queue (request::getMidiPara(), &KivMidiTransmissionFramingA::getMidiParaCheck); }
void KivMidiTransmissionFramingA::setCMD (uint8_t c) { queue (request::setBulkMode (c), &KivMidiTransmissionFramingA::setCMDCheck); }
void KivMidiTransmissionFramingA::getPedalSet() { queue (request::getPedalSet(), &KivMidiTransmissionFramingA::getPedalSetCheck); }

void KivMidiTransmissionFramingA::setPedalSet()
{
    // The pedal message carries 5 (Elvar) or 9 (the Ostra family) bytes; a model whose pedal
    // area is of another size has no such message.
    if (traits.pedalLength() != 5 && traits.pedalLength() != 9)
        return;
    SysexBytes m;
    {
        const juce::ScopedLock sl (mirror.getLock());
        m = request::setPedalSet (mirror.currentScene + traits.scene.pedalFirst, (size_t) traits.pedalLength());
    }
    queue (m, &KivMidiTransmissionFramingA::setPedalSetCheck);
}

void KivMidiTransmissionFramingA::getLoop() { queue (request::getLoop(), &KivMidiTransmissionFramingA::getLoopCheck); }

void KivMidiTransmissionFramingA::setLoop()
{
    SysexBytes m;
    {
        const juce::ScopedLock sl (mirror.getLock());
        m = request::setLoop (mirror.loopBlock.data());
    }
    queue (m, &KivMidiTransmissionFramingA::setLoopCheck);
}

void KivMidiTransmissionFramingA::getDrum() { queue (request::getDrum(), &KivMidiTransmissionFramingA::getDrumCheck); }

void KivMidiTransmissionFramingA::setDrum()
{
    SysexBytes m;
    {
        const juce::ScopedLock sl (mirror.getLock());
        m = request::setDrum (mirror.drumBlock.data());
    }
    queue (m, &KivMidiTransmissionFramingA::setDrumCheck);
}

void KivMidiTransmissionFramingA::getOnePreset (uint8_t slot)
{
    for (int part = 0; part < traits.sceneCount; ++part)
        queue (request::getOnePresetPart (slot, (uint8_t) part), &KivMidiTransmissionFramingA::getOnePresetCheck);
}

void KivMidiTransmissionFramingA::getAllPreset()
{
    for (int slot = 0; slot < traits.presetCount; ++slot)
        getOnePreset ((uint8_t) slot);
}

void KivMidiTransmissionFramingA::getCurrentPreset (const Completion& completion)
{
    if (! traits.presetPartByte)
    {
        queue (shortGet (SYX_CMD_CURRENT_PRESET), &KivMidiTransmissionFramingA::getCurrentPresetCheck, completion);
        return;
    }
    for (int part = 0; part < traits.sceneCount; ++part)
        queue (request::getCurrentPresetPart ((uint8_t) part), &KivMidiTransmissionFramingA::getCurrentPresetCheck, completion);
}

void KivMidiTransmissionFramingA::clearCurrentPresetReceive()
{
    const juce::ScopedLock sl (stateLock);
    std::fill (currentRead.group.begin(), currentRead.group.end(), (uint8_t) 0);
    currentRead.slot = -1;   // no part but a first one starts an assembly again
    currentRead.partsSeen = 0;
}

void KivMidiTransmissionFramingA::getCurrentPreset()
{
    getCurrentPreset ([this] (int type, void* data, unsigned long size) { afterMidiDataComming (type, data, size); });
}

void KivMidiTransmissionFramingA::queuePresetWrite (const uint8_t* group, uint8_t slot, Check check)
{
    // One preset is one transfer: a part dropped or refused drops the parts after it.
    juce::KIV_MIDI_IO::ScopedTransfer transfer (ProtocolHost::transferFailed());
    if (! traits.presetPartByte)
    {
        queue (request::writePreset (slot, group, (size_t) traits.groupSize()), check);
        return;
    }
    const auto sceneSize = (size_t) traits.scene.size;
    for (int part = 0; part < traits.sceneCount; ++part)
        queue (request::writePresetPart (slot, (uint8_t) part, group + part * traits.scene.size, sceneSize), check);
}

bool KivMidiTransmissionFramingA::isLastPart (const SendData* request) const
{
    // A model without part bytes writes and reads a preset in one message.
    return ! traits.presetPartByte || requestByte (request, 7) == traits.sceneCount - 1;
}

int KivMidiTransmissionFramingA::sceneOfState() const
{
    const int at = traits.sceneStateByte;
    return at >= 0 && mirror.deviceState[(size_t) at] < traits.sceneCount ? mirror.deviceState[(size_t) at] : 0;
}

void KivMidiTransmissionFramingA::sendSavePreset (const uint8_t* group, uint8_t slot)
{
    queuePresetWrite (group, slot, &KivMidiTransmissionFramingA::sendSavePresetCheck);
}

void KivMidiTransmissionFramingA::sendLoadPreset (const uint8_t* group, uint8_t slot)
{
    // The mirror takes the preset when the device has acknowledged its last part.
    {
        const juce::ScopedLock sl (stateLock);
        pendingLoads[slot].assign (group, group + traits.groupSize());
    }
    queuePresetWrite (group, slot, &KivMidiTransmissionFramingA::sendLoadPresetCheck);
}

void KivMidiTransmissionFramingA::getIRCrcAndName (uint8_t slot, Completion done)
{
    queue (request::getIRCrcAndName (SYX_CMD_IR_CRC_NAME, slot), &KivMidiTransmissionFramingA::getIRCrcAndNameCheck, std::move (done));
}

void KivMidiTransmissionFramingA::getAllIRCrcAndName()
{
    for (int slot = 0; slot < traits.presetCount; ++slot)
        getIRCrcAndName ((uint8_t) slot);
}

void KivMidiTransmissionFramingA::getCollectionAllIRCrcAndName()
{
    for (int slot = 0; slot < traits.collectionIRCount; ++slot)
        queue (request::getIRCrcAndName (SYX_CMD_COLLECTION_IR_CRC_NAME, (uint8_t) slot),
               &KivMidiTransmissionFramingA::getCollectionIRCrcAndNameCheck);
}

void KivMidiTransmissionFramingA::queueIRChunks (uint8_t cmd, uint16_t slot, int count, int step, Check check)
{
    for (int i = 0; i < count; ++i)
        queue (request::getIRChunk (cmd, slot, (uint16_t) (i * step)), check);
}

void KivMidiTransmissionFramingA::exportIR (uint16_t slot, bool saveAsWav)
{
    {
        const juce::ScopedLock sl (stateLock);
        exportIRSlot = slot;
        if (saveAsWav)
        {
            wavExportSlot = slot;
            wavExportRunStarted = false;
        }
    }
    if (! saveAsWav)
    {
        queueIRChunks (SYX_CMD_IR_DATA, slot, irSampleCount / 32, 32, &KivMidiTransmissionFramingA::exportIR_Check);
        return;
    }
    // A WAV export's read-back is one transfer: a chunk that goes unanswered (the link has told
    // the user) drops the rest and ends the export.
    juce::KIV_MIDI_IO::ScopedTransfer transfer ([this, slot] (juce::KIV_MIDI_IO::Transfer::Failure) {
        later ([this, slot] {
            {
                const juce::ScopedLock sl (stateLock);
                if (wavExportSlot != (int) slot)
                    return;
                wavExportSlot = -1;
            }
            buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
        });
    });
    queueIRChunks (SYX_CMD_IR_DATA, slot, irSampleCount / 32, 32, &KivMidiTransmissionFramingA::exportIR_Check);
}

void KivMidiTransmissionFramingA::startPresetReadback (uint8_t slot)
{
    exportIR (slot, false);
    if (traits.presetIRReadsCurve)
        queueIRChunks (SYX_CMD_IR_CURVE, slot, (traits.irCurvePointCount + 63) / 64, 64, &KivMidiTransmissionFramingA::exportIRCurve_Check);
}

void KivMidiTransmissionFramingA::startCollectionReadback (uint8_t slot)
{
    {
        const juce::ScopedLock sl (stateLock);
        exportIRSlot = slot;
    }
    queueIRChunks (SYX_CMD_COLLECTION_IR_DATA, slot, irSampleCount / 32, 32, &KivMidiTransmissionFramingA::exportCollectionIR_Check);
    if (traits.libraryIRCurve)
        queueIRChunks (SYX_CMD_COLLECTION_IR_CURVE, slot, (traits.irCurvePointCount + 63) / 64, 64, &KivMidiTransmissionFramingA::exportCollectionIRCurve_Check);
}

bool KivMidiTransmissionFramingA::IRReadback::complete (int curveChunks) const
{
    return samplesSeen == ~uint64_t { 0 } && curveSeen == (uint32_t { 1 } << curveChunks) - 1;
}

void KivMidiTransmissionFramingA::endUnfinishedReads()
{
    bool exportArmed;
    {
        const juce::ScopedLock sl (stateLock);
        exportArmed = wavExportSlot >= 0;
        wavExportSlot = -1;
        wavExportRunStarted = false;
        readbacks.clear();
        // Requests dropped with the ports answer nothing.
        irRecordRereads.clear();
        storedSlots.clear();
        storeRereadsQueued = 0;
    }
    // The export is over: its end lets the panels offer Export again.
    if (exportArmed)
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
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
    {
        // An armed export whose run ended without its last chunk (dropped by the link, which
        // reports that) is over; a later read-back of the slot must not open a dialog.
        if (key == readbackKey (false, wavExportSlot) && wavExportRunStarted)
        {
            wavExportSlot = -1;
            later ([] { buspost::now (NOTIFY_CABINET_PARAMS_CHANGED); });
        }
        run = IRReadback {};
    }
    run.lastSampleOffset = sampleOffset;
    return run;
}

void KivMidiTransmissionFramingA::getBlackBoxGen() { queue (request::blackBoxGenQuery(), &KivMidiTransmissionFramingA::getBlackBoxGen_Check); }

void KivMidiTransmissionFramingA::resetAllBlackBoxName()
{
    int count;
    {
        const juce::ScopedLock sl (mirror.getLock());
        count = mirror.captureSlotCount;
    }
    mirror.resetCaptureNames (count);
    for (int slot = 0; slot < count; ++slot)
        queue (request::getBlackBoxInfo ((uint8_t) slot), &KivMidiTransmissionFramingA::getBlackBoxInfo_Check);
}

void KivMidiTransmissionFramingA::setBlackBoxInfo (uint8_t headerByte, uint8_t slot, const uint8_t* info128)
{
    queue (request::setBlackBoxInfo (headerByte, slot, info128), &KivMidiTransmissionFramingA::setBlackBoxInfo_Check);
}

void KivMidiTransmissionFramingA::deleteBlackBox (uint8_t headerByte, uint8_t slot)
{
    queue (request::deleteBlackBox (headerByte, slot), &KivMidiTransmissionFramingA::deleteBlackBox_Check);
}

void KivMidiTransmissionFramingA::afterMidiDataComming (int type, void*, unsigned long)
{
    if (type != 2)
        return;
    buspost::later ([] {
        ProtocolHost::get().closePopupPanel();
        buspost::afterReadBurst();
    });
}

//==============================================================================
// Connect-time and state checks.

int KivMidiTransmissionFramingA::getVersionCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto v = reply::version (view (m));
    if (! v)
        return SEND_CHECK_NOT_MINE;
    mirror.setName (juce::String (v->name));
    mirror.setVersion (juce::String (v->version));
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setLumenfoldVersionCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto accepted = reply::editorVersionAccepted (view (m));
    if (! accepted)
        return SEND_CHECK_NOT_MINE;
    auto& host = ProtocolHost::get();
    host.setLockApp (! *accepted);
    if (host.getLockApp())
        buspost::laterIds ({ NOTIFY_VERSION_REFUSED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getSystemSetCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto block = reply::systemSettings (view (m), (size_t) traits.systemSettingsSize);
    if (! block)
        return SEND_CHECK_NOT_MINE;
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.systemSettings = *block;
    }
    buspost::laterIds ({ NOTIFY_SYSTEM_SETTINGS });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setSystemSetCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_SYSTEM_SET, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionFramingA::getCPUCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto load = reply::cpuLoad (view (m));
    if (! load)
        return SEND_CHECK_NOT_MINE;
    mirror.setCPU1 (load->cpu1);
    mirror.setCPU2 (load->cpu2);
    buspost::laterIds ({ NOTIFY_CPU_LOAD });
    if (head != nullptr && head->completion)
        head->completion (1, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getDeviceStateCheck (const juce::MidiMessage& m, const SendData*)
{
    size_t replyBytes = 0;
    for (int i = 0; i < traits.deviceStateSize; ++i)
        replyBytes = std::max (replyBytes, (size_t) (traits.stateFromReply[i] + 1));
    const auto reply = reply::deviceState (view (m), replyBytes);
    if (! reply)
        return SEND_CHECK_NOT_MINE;
    {
        const juce::ScopedLock sl (mirror.getLock());
        for (int i = 0; i < traits.deviceStateSize; ++i)
        {
            const int from = traits.stateFromReply[i];
            if (from < 0)
                continue;
            const uint8_t value = (*reply)[(size_t) from];
            // The device's slot and scene index tables here: values outside them are kept out.
            if (i == 0 && value >= traits.presetCount)
                continue;
            if (i == traits.sceneStateByte && value >= traits.sceneCount)
                continue;
            mirror.deviceState[(size_t) i] = value;
        }
        mirror.bankFlag = mirror.deviceState[0] < traits.userPresetCount ? 1 : 2;
        mirror.currentScene = mirror.editBuffer.data() + sceneOfState() * traits.scene.size;
    }
    if (traits.sceneStateByte >= 0)
        buspost::laterIds ({ NOTIFY_PRESET_EDITED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setDeviceStateCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto state = reply::deviceState (view (m), 2);
    if (! state)
        return SEND_CHECK_NOT_MINE;
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.deviceState[1] = (*state)[1];
    }
    mirror.changeCurrentPreset ((*state)[0]);   // refuses a slot outside the table
    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getBPMCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto t = reply::tempo (view (m), traits.tempoReplyHasExtra);
    if (! t)
        return SEND_CHECK_NOT_MINE;
    mirror.setCurrentPresetBpm (t->high, t->low, t->extra);
    buspost::laterIds ({ NOTIFY_TEMPO_VOLUME_CHANGED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getModuleLinkCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto link = reply::moduleLink (view (m), (size_t) traits.chainLength, traits.scene.routing >= 0);
    if (! link)
        return SEND_CHECK_NOT_MINE;
    mirror.setCurrentPresetLink (link->order.data());
    if (traits.scene.routing >= 0)
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.currentScene[traits.scene.routing] = link->flags;
    }
    buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getMidiParaCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto table = reply::ccTable (view (m), (size_t) traits.ccTableSize);
    if (! table)
        return SEND_CHECK_NOT_MINE;
    const juce::ScopedLock sl (mirror.getLock());
    mirror.ccTable = *table;
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setCMDCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_BULK_MODE, SYX_OP_DATA) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

//==============================================================================
// Pedal, looper and drum.

int KivMidiTransmissionFramingA::getPedalSetCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto n = (size_t) traits.pedalLength();
    const auto p = reply::pedal (view (m), n);
    if (! p)
        return SEND_CHECK_NOT_MINE;
    {
        const juce::ScopedLock sl (mirror.getLock());
        std::memcpy (mirror.currentScene + traits.scene.pedalFirst, p->sceneBytes.data(), std::min (n, p->sceneBytes.size()));
    }
    if (! traits.pedalBytesPerScene)
        mirror.syncPresetGroup (SYNC_SCENE_PEDAL);
    const uint8_t state = p->state;
    buspost::later ([state] {
        buspost::now (NOTIFY_PEDAL_SETTINGS);
        buspost::nowByte (NOTIFY_PEDAL_STATE, state);
    });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setPedalSetCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_PEDAL_SET, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionFramingA::getLoopCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto b = reply::loop (view (m));
    if (! b)
        return SEND_CHECK_NOT_MINE;
    const juce::ScopedLock sl (mirror.getLock());
    mirror.loopBlock = *b;
    return SEND_CHECK_DONE;
}

// A write acknowledgement is F0 43 58 70 18 03 ...; the device's looper and drum notices are
// F0 43 58 70 7E 02 18 03 ...: the command byte tells them apart, so a notice arriving while
// a write waits goes on to handleIncomingMidiMessage and is applied, and the write still
// completes on its own acknowledgement.
int KivMidiTransmissionFramingA::setLoopCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_LOOP, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionFramingA::getDrumCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto b = reply::drum (view (m));
    if (! b)
        return SEND_CHECK_NOT_MINE;
    const juce::ScopedLock sl (mirror.getLock());
    mirror.drumBlock = *b;
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setDrumCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_DRUM, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

//==============================================================================
// Presets.

bool KivMidiTransmissionFramingA::assemble (Assembly& a, int slot, int part, const std::vector<uint8_t>& scene)
{
    if (part == 0)
    {
        std::fill (a.group.begin(), a.group.end(), (uint8_t) 0);
        a.slot = slot;
        a.partsSeen = 0;
    }
    if (slot != a.slot)
        return false;   // a part of another group: it cannot belong to this assembly
    std::memcpy (a.group.data() + part * traits.scene.size, scene.data(), (size_t) traits.scene.size);
    a.partsSeen |= 1u << part;
    return part == traits.sceneCount - 1 && a.partsSeen == (1u << traits.sceneCount) - 1;
}

int KivMidiTransmissionFramingA::getOnePresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto p = reply::presetPart (view (m), SYX_CMD_PRESET, (size_t) traits.scene.size, traits.presetPartByte);
    if (! p)
        return SEND_CHECK_NOT_MINE;
    if (p->slot >= traits.presetCount || p->part >= traits.sceneCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! asked (head, 6, p->slot) || (traits.presetPartByte && ! asked (head, 7, p->part)))
        return SEND_CHECK_NOT_MINE;

    std::vector<uint8_t> group;
    {
        const juce::ScopedLock sl (stateLock);
        if (assemble (storedRead, p->slot, p->part, p->scene))
            group = storedRead.group;
    }
    if (! group.empty())
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.presetGroups[p->slot] = group;
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getCurrentPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto p = reply::presetPart (view (m), SYX_CMD_CURRENT_PRESET, (size_t) traits.scene.size, traits.presetPartByte);
    if (! p)
        return SEND_CHECK_NOT_MINE;
    if (p->part >= traits.sceneCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (traits.presetPartByte && ! asked (head, 7, p->part))
        return SEND_CHECK_NOT_MINE;

    std::vector<uint8_t> group;
    {
        const juce::ScopedLock sl (stateLock);
        if (assemble (currentRead, 0, p->part, p->scene))
            group = currentRead.group;
    }
    if (p->part != traits.sceneCount - 1)
        return SEND_CHECK_DONE;

    if (! group.empty())
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.editBuffer = group;
        mirror.currentScene = mirror.editBuffer.data() + sceneOfState() * traits.scene.size;
    }
    // The caller's road goes on even when a part was missing: the edit buffer then keeps what it
    // had, and the completion gets the group only when it was read whole.
    if (head != nullptr && head->completion)
        head->completion (2, group.empty() ? nullptr : group.data(), (unsigned long) group.size());
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setCurrentPresetCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto status = reply::ackStatus (view (m), SYX_CMD_CURRENT_PRESET, SYX_OP_ACK, 8);
    if (! status)
        return SEND_CHECK_NOT_MINE;
    if (*status == 1)
        buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::presetWriteAck (const juce::MidiMessage& m, const SendData* head, bool load)
{
    const auto status = reply::ackStatus (view (m), SYX_CMD_PRESET, SYX_OP_ACK, 7);
    if (! status)
        return SEND_CHECK_NOT_MINE;
    // A refused part ends its transfer: the link drops the parts after it and reports it.
    if (*status != 1)
        return juce::SEND_CHECK_REFUSED;
    // One write is one message per scene; only the acknowledgement of the last part reacts.
    if (! isLastPart (head))
        return SEND_CHECK_DONE;

    if (! load)
    {
        if (traits.userFactoryStateByte >= 0)
        {
            const juce::ScopedLock sl (mirror.getLock());
            mirror.deviceState[(size_t) traits.userFactoryStateByte] = 0;
        }
        buspost::later ([] { buspost::presetChanged(); });
        return SEND_CHECK_DONE;
    }

    const int slot = view (m)[6];
    if (slot >= traits.presetCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    {
        // The whole preset is on the device now: the mirror takes it.
        std::vector<uint8_t> group;
        {
            const juce::ScopedLock sl (stateLock);
            auto it = pendingLoads.find (slot);
            if (it != pendingLoads.end())
            {
                group = std::move (it->second);
                pendingLoads.erase (it);
            }
        }
        if (group.size() == (size_t) traits.groupSize())
        {
            const juce::ScopedLock sl (mirror.getLock());
            mirror.editBuffer = group;
            mirror.currentScene = mirror.editBuffer.data() + sceneOfState() * traits.scene.size;
            if ((size_t) slot < mirror.presetGroups.size())
                mirror.presetGroups[(size_t) slot] = group;
        }
    }
    if (traits.selectsEveryLoadedSlot || slot == traits.lastPresetSlot())
    {
        uint8_t block;
        {
            const juce::ScopedLock sl (mirror.getLock());
            block = mirror.deviceState[1];
        }
        setDeviceState ((uint8_t) slot, block);
    }
    afterDelay (ImportSteps::settleMs, [this, slot] {
        {
            const juce::ScopedLock sl (mirror.getLock());
            mirror.deviceState[0] = (uint8_t) slot;
            mirror.bankFlag = slot < traits.userPresetCount ? 1 : 2;
        }
        buspost::nowIds ({ NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL });
        importSteps.continueAfterAcknowledgement ([] { buspost::now (NOTIFY_CURRENT_PRESET_LOADED); });
    });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::sendSavePresetCheck (const juce::MidiMessage& m, const SendData* head) { return presetWriteAck (m, head, false); }
int KivMidiTransmissionFramingA::sendLoadPresetCheck (const juce::MidiMessage& m, const SendData* head) { return presetWriteAck (m, head, true); }

int KivMidiTransmissionFramingA::sendSaveAsPresetCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_SAVE_AS_PRESET, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionFramingA::setCurrentPresetNameCheck (const juce::MidiMessage& m, const SendData* request)
{
    if (! reply::ack (view (m), SYX_CMD_PRESET_NAME, SYX_OP_ACK))
        return SEND_CHECK_NOT_MINE;

    // The device renamed the slot the message named: its stored preset takes the name too, so
    // the preset lists show it.
    if (request != nullptr)
    {
        const auto* bytes = request->message.getRawData();
        const int size = request->message.getRawDataSize();
        const int nameAt = 7, length = mirror.presetNameLength;
        if (size >= nameAt + length + 1)
        {
            const int slot = bytes[6];
            bool stored = false;
            {
                const juce::ScopedLock sl (mirror.getLock());
                if (slot < (int) mirror.presetGroups.size())
                {
                    auto& group = mirror.presetGroups[(size_t) slot];
                    for (int scene = 0; scene < traits.sceneCount; ++scene)
                    {
                        const size_t at = (size_t) (scene * traits.scene.size + traits.scene.name);
                        if (at + (size_t) length <= group.size())
                            std::memcpy (group.data() + at, bytes + nameAt, (size_t) length);
                    }
                    stored = true;
                }
            }
            if (stored)
                buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED });
        }
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::swapPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    // Byte 7 names the preset the device selects afterwards.
    const auto target = reply::ackStatus (view (m), SYX_CMD_SWAP_PRESET, SYX_OP_ACK, 7);
    if (! target)
        return SEND_CHECK_NOT_MINE;
    {
        // Only now, with the device's word, do the mirror and the cache follow: the two slots
        // the request named are exchanged.
        const int first = requestByte (head, 6), second = requestByte (head, 7);
        if (first >= 0 && second >= 0 && first < traits.presetCount && second < traits.presetCount)
            mirror.swapPresetSlots (first, second);
    }
    if (*target < traits.presetCount)
    {
        uint8_t block;
        {
            const juce::ScopedLock sl (mirror.getLock());
            block = mirror.deviceState[1];
        }
        setDeviceState (*target, block);
    }
    return SEND_CHECK_DONE;
}

//==============================================================================
// IR records, read-back and export.

int KivMidiTransmissionFramingA::storeIRRecord (const juce::MidiMessage& m, const SendData* head, uint8_t cmd, bool library)
{
    const auto r = reply::irCrcAndName (view (m), cmd);
    if (! r)
        return SEND_CHECK_NOT_MINE;
    const int limit = library ? traits.collectionIRCount : traits.presetCount;
    if (r->slot >= limit)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! asked (head, 6, r->slot))
        return SEND_CHECK_NOT_MINE;

    const auto record = _IRCrcAndName::fromBytes (r->record.data());
    bool resetRead = false;
    {
        const juce::ScopedLock sl (mirror.getLock());
        (library ? mirror.irLibraryTable : mirror.irInfoTable)[r->slot] = record;
        if (! library && ! mirror.resetPresetIRs.empty())
        {
            resetRead = true;
            // A reset preset's own record has come back: its reset is dealt with; the others'
            // stay until theirs come back.
            mirror.resetPresetIRs.erase ((uint8_t) r->slot);
        }
    }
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
    const auto c = reply::irChunk (view (m), cmd);
    if (! c)
        return SEND_CHECK_NOT_MINE;
    if (c->offset > irSampleCount - 32 || c->offset % 32 != 0)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! askedWord (head, 6, c->slot) || ! askedWord (head, 9, c->offset))
        return SEND_CHECK_NOT_MINE;

    const bool library = cmd == SYX_CMD_COLLECTION_IR_DATA;
    if (c->slot >= (library ? traits.collectionIRCount : traits.presetCount))
        return SEND_CHECK_DONE;
    // A model that reads no curve of this kind finishes the read-back with its last sample chunk.
    const bool endsWithSamples = ! (library ? traits.libraryIRCurve : traits.presetIRReadsCurve);
    bool runExport = false, exportComplete = false, saveRun = false;
    IRReadback finished;
    std::array<float, irSampleCount> samples;
    {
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
        if (! library && wavExportSlot == (int) c->slot)
        {
            wavExportRunStarted = true;
            if (c->offset == irSampleCount - 32)
            {
                wavExportSlot = -1;
                runExport = true;
                exportComplete = run.samplesSeen == ~uint64_t { 0 };
                samples = run.samples;
            }
        }
        // A WAV export's read-back only feeds the file; nothing of it goes into the cache.
        if (endsWithSamples && ! runExport && c->offset == irSampleCount - 32)
        {
            saveRun = run.samplesSeen == ~uint64_t { 0 };
            finished = run;
            readbacks.erase (key);
        }
    }
    if (saveRun)
        saveReadback (library, c->slot, finished, false);
    if (runExport)
    {
        juce::String irName;
        {
            const juce::ScopedLock sl (mirror.getLock());
            if (c->slot < mirror.irInfoTable.size())
                irName = juce::String (mirror.irInfoTable[c->slot].nameText());
        }
        exportIRWavFile (samples, irName, exportComplete);
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::exportIR_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRSamples (m, head, SYX_CMD_IR_DATA); }
int KivMidiTransmissionFramingA::exportCollectionIR_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRSamples (m, head, SYX_CMD_COLLECTION_IR_DATA); }

int KivMidiTransmissionFramingA::storeIRCurve (const juce::MidiMessage& m, const SendData* head, uint8_t cmd, bool library)
{
    const auto c = reply::irChunk (view (m), cmd);
    if (! c)
        return SEND_CHECK_NOT_MINE;
    const int points = traits.irCurvePointCount;
    if (c->offset >= points || c->offset % 64 != 0)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! askedWord (head, 6, c->slot) || ! askedWord (head, 9, c->offset))
        return SEND_CHECK_NOT_MINE;

    const int limit = library ? traits.collectionIRCount : traits.presetCount;
    if (c->slot >= limit)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head

    const int lastOffset = (points - 1) / 64 * 64;   // 576
    IRReadback finished;
    {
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
        finished = run;
        readbacks.erase (key);
        // A chunk the link dropped would leave zeros (or nothing of this IR) in the record; the
        // cache file stays removed instead, so the next connect reads the IR again.
        if (! complete)
            return SEND_CHECK_DONE;
    }
    saveReadback (library, c->slot, finished, true);
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::saveReadback (bool library, int slot, const IRReadback& run, bool withCurve)
{
    LocalIRRecord record;
    record.irData = run.samples;
    if (withCurve)
        record.irCurve = run.curve;
    record.irIndex = slot;
    record.irValid = 1;
    {
        const juce::ScopedLock sl (mirror.getLock());
        const auto& table = library ? mirror.irLibraryTable : mirror.irInfoTable;
        // A slot deleted while its read-back waited behind the deletion holds no IR any more.
        if (slot < 0 || (size_t) slot >= table.size() || table[(size_t) slot].crc == 0)
            return;
        record.irName = table[(size_t) slot].name;
    }
    const auto header = irfile::wavHeader();
    std::copy (header.begin(), header.end(), record.wavHeader.begin());
    library ? mirror.saveCollectionLocalIRData (record) : mirror.saveLocalIRData (record);
}

int KivMidiTransmissionFramingA::exportIRCurve_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRCurve (m, head, SYX_CMD_IR_CURVE, false); }
int KivMidiTransmissionFramingA::exportCollectionIRCurve_Check (const juce::MidiMessage& m, const SendData* head) { return storeIRCurve (m, head, SYX_CMD_COLLECTION_IR_CURVE, true); }

void KivMidiTransmissionFramingA::exportIRWavFile (std::array<float, irSampleCount> samples, juce::String irName, bool complete)
{
    buspost::later ([samples, irName, complete] {
        // A chunk the link dropped would be a run of zeros in the file; the export ends there,
        // and its end lets the panels offer Export again.
        if (! complete)
        {
            ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
            buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
            return;
        }
        irwav::saveAs (samples, irName);
    });
}

//==============================================================================
// Boot picture and capture slots.

bool KivMidiTransmissionFramingA::uploadBootPicture (std::vector<uint8_t> data)
{
    constexpr size_t chunk = 128;
    auto* midi = KivMidi::GetInstancePtr();
    if (data.empty() || data.size() % chunk != 0 || data.size() > (size_t) std::numeric_limits<int32_t>::max()
        || midi == nullptr || midi->midiIO == nullptr || ! midi->midiIO->isInputOpen() || ! midi->midiIO->isOutputOpen())
        return false;

    int token = 0;
    {
        const juce::ScopedLock sl (stateLock);
        if (bootUpload.token != 0)
            return false;
        static int lastToken = 0;
        token = ++lastToken;
        bootUpload = { std::make_shared<const std::vector<uint8_t>> (std::move (data)), token, 0 };
        bootUpload.held = RequestHold::current();
        bootPictureAcked = 0;
        bootPictureTotal = (int32_t) bootUpload.data->size();
    }
    queueBootChunk (token, 0);
    watchBootUpload (token, 0);
    buspost::nowInt (NOTIFY_BOOT_PICTURE_START, bootPictureTotal.load());
    return true;
}

bool KivMidiTransmissionFramingA::isBootPictureUploading() const
{
    const juce::ScopedLock sl (stateLock);
    return bootUpload.token != 0;
}

void KivMidiTransmissionFramingA::cancelBootPicture()
{
    const juce::ScopedLock sl (stateLock);
    bootUpload = {};
}

void KivMidiTransmissionFramingA::queueBootChunk (int token, int index)
{
    std::shared_ptr<const std::vector<uint8_t>> data;
    {
        const juce::ScopedLock sl (stateLock);
        if (bootUpload.token != token)
            return;
        data = bootUpload.data;
    }

    const uint32_t offset = (uint32_t) index * 128u;
    const auto bytes = request::bootPictureChunk (offset, data->data() + offset);
    const int chunks = (int) (data->size() / 128);

    // The acknowledgement names no chunk: the check of chunk `index` counts one answer, once,
    // and only while this upload runs; a late or repeated acknowledgement finds the chunk
    // already counted and is taken without counting again.
    auto check = [this, token, index, chunks] (const juce::MidiMessage& m, const SendData* head) -> int
    {
        // Any 61 03 of at least 7 bytes; the status in byte 6, when there is one, only decides
        // which progress is shown.
        if (! reply::ack (view (m), SYX_CMD_BOOTUP_PICTURE, SYX_OP_ACK) || m.getRawDataSize() < 7)
            return SEND_CHECK_NOT_MINE;
        const auto status = reply::ackStatus (view (m), SYX_CMD_BOOTUP_PICTURE, SYX_OP_ACK, 6);
        // An acknowledgement that arrives before this chunk went out answers an earlier one.
        if (head == nullptr || head->sendCount == 0)
            return SEND_CHECK_NOT_MINE;
        const int acked = (index + 1) * 128;
        bool last = false, postProgress = false;
        {
            const juce::ScopedLock sl (stateLock);
            if (bootUpload.token != token || bootUpload.answered != index)
                return SEND_CHECK_DONE;
            bootUpload.answered = index + 1;
            bootPictureAcked = (int32_t) acked;
            // Only the last chunk's answer ends the upload: a "done" status that answers an
            // earlier chunk does not mean the device holds the whole picture.
            last = index + 1 == chunks;
            if (last)
                bootUpload = {};
            else if (status && (*status == 2 || *status == 3))
            {
                // One post carries every acknowledgement that arrives until it runs.
                bootUpload.progress = acked;
                postProgress = ! std::exchange (bootUpload.progressPending, true);
            }
        }
        if (last)
            buspost::later ([acked] { buspost::nowInt (NOTIFY_BOOT_PICTURE_DONE, acked); });
        else
        {
            if (postProgress)
                buspost::afterDelay (bootProgressIntervalMs, runs.whileAlive ([this, token] { postBootProgress (token); }));
            queueBootChunk (token, index + 1);
        }
        return SEND_CHECK_DONE;
    };
    auto failed = [this, token] (const SendData&)
    {
        int acked = 0;
        {
            const juce::ScopedLock sl (stateLock);
            if (bootUpload.token != token)
                return;
            acked = bootUpload.answered * 128;
            bootUpload = {};
        }
        buspost::later ([acked] { buspost::nowInt (NOTIFY_BOOT_PICTURE_FAILED, acked); });
    };
    submitChecked (bytes, std::move (check), std::move (failed));
}

void KivMidiTransmissionFramingA::postBootProgress (int token)
{
    int progress = 0;
    {
        const juce::ScopedLock sl (stateLock);
        // An upload that has ended shows its end (DONE or FAILED), never a progress after it.
        if (bootUpload.token != token)
            return;
        bootUpload.progressPending = false;
        if (bootUpload.progress <= bootUpload.progressShown)
            return;
        progress = bootUpload.progressShown = bootUpload.progress;
    }
    buspost::nowInt (NOTIFY_BOOT_PICTURE_PROGRESS, progress);
}

void KivMidiTransmissionFramingA::handleNotification (juce::String name, void* data, int size)
{
    // The payload is {opened, isInput}; an opened port changes nothing here.
    if (name != NOTIFY_NAME_MIDI_DEVICE_CHANGE || data == nullptr || size < 1 || static_cast<const uint8_t*> (data)[0] != 0)
        return;

    runs.portsClosed();
    endUnfinishedReads();

    int acked = -1;
    {
        const juce::ScopedLock sl (stateLock);
        if (bootUpload.token != 0)
        {
            acked = bootUpload.answered * 128;
            bootUpload = {};
        }
    }
    if (acked >= 0)
        buspost::nowInt (NOTIFY_BOOT_PICTURE_FAILED, acked);
}

void KivMidiTransmissionFramingA::watchBootUpload (int token, int answeredBefore)
{
    // A port that closes drops the queued chunk unsent without a word, so the upload also ends
    // when no chunk was acknowledged for as long as a chunk may stay unanswered in all.
    afterDelay (saveStepLimitMs, [this, token, answeredBefore]
    {
        int answered = 0;
        {
            const juce::ScopedLock sl (stateLock);
            if (bootUpload.token != token)
                return;
            answered = bootUpload.answered;
            if (answered == answeredBefore)
                bootUpload = {};
        }
        if (answered == answeredBefore)
            buspost::nowInt (NOTIFY_BOOT_PICTURE_FAILED, answered * 128);
        else
            watchBootUpload (token, answered);
    });
}

int KivMidiTransmissionFramingA::getBlackBoxGen_Check (const juce::MidiMessage& m, const SendData*)
{
    const auto gen = reply::blackBoxGen (view (m));
    if (! gen)
        return SEND_CHECK_NOT_MINE;
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.captureSlotCount = gen->slotCount;
        mirror.captureGenExtra = gen->extra;
    }
    later ([this] {
        buspost::now (NOTIFY_CAPTURE_SLOT_COUNT);
        resetAllBlackBoxName();
    });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getBlackBoxInfo_Check (const juce::MidiMessage& m, const SendData* head)
{
    const auto info = reply::blackBoxInfo (view (m));
    if (! info)
        return SEND_CHECK_NOT_MINE;
    // The name belongs to the slot the request asked for: the device's reply need not name it
    // (its header is not read). A request naming a slot outside the list stores nothing.
    const auto asked = capturePacketOf (head);
    const int slot = asked ? asked->slot : info->header.slot;
    if (slot < mirror.getCaptureNames().size()
        && mirror.setCaptureName (slot, irimport::nameFieldText (reinterpret_cast<const uint8_t*> (info->name.data()), info->name.size())))
        buspost::laterIds ({ NOTIFY_CAPTURE_SLOT_INFO });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::loadBlackBox_Check (const juce::MidiMessage& m, const SendData* head)
{
    const auto h = reply::blackBoxAck (view (m));
    if (! h)
        return SEND_CHECK_NOT_MINE;
    // The answer carries the header of the packet it acknowledges: the acknowledgement of
    // another packet (a repeated or late one, a data packet's or the info record's) answers that
    // packet, not this one.
    if (const auto asked = capturePacketOf (head); asked && asked->op == BLACKBOX_OP_LOAD
        && (h->op != BLACKBOX_OP_LOAD || asked->offset != h->offset || asked->slot != h->slot))
        return SEND_CHECK_NOT_MINE;
    // Only the answer to the packet that ends the data completes the upload; only that packet
    // carries a completion.
    if (h->op == BLACKBOX_OP_LOAD && h->offset + request::longMessageChunk >= h->total && head != nullptr && head->completion)
        head->completion (1, nullptr, 0);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::setBlackBoxInfo_Check (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_BLACKBOX, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionFramingA::deleteBlackBox_Check (const juce::MidiMessage& m, const SendData* head)
{
    return setBlackBoxInfo_Check (m, head);
}

//==============================================================================
// Device messages.

void KivMidiTransmissionFramingA::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    if (size == 2 && raw[0] == 0xC0)
    {
        // Program changes are applied together: only the newest one refills the panels.
        bool schedule;
        {
            const juce::ScopedLock sl (stateLock);
            const int program = raw[1];
            if (std::find (programsArrived.begin(), programsArrived.end(), program) == programsArrived.end())
                programsArrived.push_back (program);
            latestProgram = program;
            schedule = ! std::exchange (programApplyScheduled, true);
        }
        if (schedule)
            later ([this] { applyProgramChanges(); });
        return;
    }
    if (size == 3 && (raw[0] & 0xF0) == 0xB0)
    {
        const int controller = raw[1], value = raw[2];
        later ([this, controller, value] { applyControlChange (controller, value); });
        return;
    }
    if (const auto n = reply::notice (view (message)))
        handleNotice (n->subject, n->op, n->d);
}

void KivMidiTransmissionFramingA::applyProgramChanges()
{
    std::vector<int> programs;
    int latest;
    {
        const juce::ScopedLock sl (stateLock);
        programs.swap (programsArrived);
        latest = latestProgram;
        programApplyScheduled = false;
    }
    // A reset preset's IR is read again for every preset the device went through; the current
    // preset becomes the newest one only, at the cost of one refill.
    if (mirror.getTempResetPresetIR())
        for (int p : programs)
            if (p < traits.presetCount)
            {
                {
                    const juce::ScopedLock sl (mirror.getLock());
                    mirror.irInfoTable[(size_t) p] = {};
                }
                mirror.removeLocalIRData ((uint8_t) p);
                rereadIRRecord ((uint8_t) p);
            }
    if (! programs.empty())
        applyProgramChange (latest);
}

void KivMidiTransmissionFramingA::rereadIRRecord (uint8_t slot)
{
    {
        const juce::ScopedLock sl (stateLock);
        if (! irRecordRereads.insert (slot).second)
            return;   // a read of it is queued and unanswered: its answer is at least as new
    }
    getIRCrcAndName (slot, [this, slot] (int, void*, unsigned long) {
        const juce::ScopedLock sl (stateLock);
        irRecordRereads.erase (slot);
    });
}

void KivMidiTransmissionFramingA::applyProgramChange (int p)
{
    if (mirror.changeCurrentPreset (p))
        for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_SIDE_LIST_REFRESH, NOTIFY_PRESET_LIST_CHANGED,
                        NOTIFY_SIDE_LIST_SCROLL, NOTIFY_CURRENT_PRESET_LOADED })
            buspost::now (id);
}

void KivMidiTransmissionFramingA::applyControlChange (int c, int x)
{
    std::vector<uint8_t> table;
    {
        const juce::ScopedLock sl (mirror.getLock());
        table = mirror.ccTable;
    }
    auto entryIs = [&] (int entry) { return entry >= 0 && (size_t) entry < table.size() && table[(size_t) entry] == c; };

    bool blockSwitch = false, chainMayMove = false;
    for (int b = 0; b < traits.scene.blockCount; ++b)
        if (entryIs (b))
        {
            blockSwitch = true;
            // Switching the compressor, effect, modulation or reverb block can move blocks in
            // the chain: read the order again, once.
            chainMayMove = chainMayMove || (traits.rereadsChainOnSwitch
                                            && (b == MODULE_CMP || b == MODULE_EFX || b == MODULE_MOD || b == MODULE_RVB));
        }
    if (blockSwitch)
        ProtocolHost::get().setLastBlockSwitchTime (juce::Time::currentTimeMillis());
    if (chainMayMove)
        getModuleLink();

    mirror.setCurrentPresetMidiCCValue ((uint8_t) c, (uint8_t) x);

    const auto& cc = traits.cc;
    if (entryIs (cc.selectedBlockEntry))
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.deviceState[1] = (uint8_t) x;
    }
    else if (entryIs (cc.sceneEntry))
    {
        mirror.setCurrentSceneIndex ((uint8_t) x);
        buspost::now (NOTIFY_SCENE_CHANGED);
    }
    else if (entryIs (cc.drumOnEntry) || entryIs (cc.drumStyleEntry) || entryIs (cc.drumLevelEntry))
    {
        const int index = entryIs (cc.drumOnEntry) ? 0 : entryIs (cc.drumStyleEntry) ? 1 : 2;
        const juce::ScopedLock sl (mirror.getLock());
        mirror.drumBlock[(size_t) index] = (uint8_t) x;
    }
    else if (entryIs (cc.loopLevelEntry))
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.loopBlock[0] = (uint8_t) x;
    }
    else if (entryIs (cc.loopStateEntry))
    {
        {
            const juce::ScopedLock sl (mirror.getLock());
            mirror.loopBlock[1] = (uint8_t) x;
        }
        buspost::now (NOTIFY_DRUM_LOOP_STATE);
    }
    else if (entryIs (traits.pedalNoticeEntry))
    {
        buspost::now (NOTIFY_PEDAL_SETTINGS);
    }
    else
    {
        for (size_t i = 0; i < traits.settingsEntryCount; ++i)
            if (entryIs (traits.settingsEntries[i].entry))
            {
                const juce::ScopedLock sl (mirror.getLock());
                if (traits.settingsEntries[i].settingsByte < mirror.systemSettings.size())
                    mirror.systemSettings[traits.settingsEntries[i].settingsByte] = (uint8_t) x;
                break;
            }
    }

    buspost::nowInt (NOTIFY_DEVICE_CC, (c << 8) | x);
    buspost::nowInt (NOTIFY_PARAMETER_CC, (c << 8) | x);
}

void KivMidiTransmissionFramingA::handleNotice (const uint8_t subject, const uint8_t op, const std::array<uint8_t, 6>& d)
{
    auto reread = [this] (void (KivMidiTransmissionFramingA::*completion) (int, void*, unsigned long)) {
        getCurrentPreset ([this, completion] (int t, void* p, unsigned long s) { (this->*completion) (t, p, s); });
    };
    const uint16_t key = (uint16_t) ((subject << 8) | op);
    switch (key)
    {
        case (SYX_CMD_BPM << 8) | 0x00: getBPM(); break;
        case (SYX_CMD_PRESET << 8) | 0x02:
            if (! traits.storeNoticeOp02)
                break;
            [[fallthrough]];
        case (SYX_CMD_PRESET << 8) | 0x00:
        {
            // A read of the edit buffer queued for an earlier notice, none of whose parts has
            // come back yet, reads what the device holds after this one too: the notices meet
            // in it, and its completion deals with every slot they named.
            bool covered;
            {
                const juce::ScopedLock sl (stateLock);
                tempSavePresetID = d[0];
                if (d[0] < traits.presetCount)
                    storedSlots.insert (d[0]);
                const unsigned whole = (1u << traits.sceneCount) - 1;
                const bool assembling = traits.presetPartByte && currentRead.partsSeen != 0 && currentRead.partsSeen != whole;
                covered = storeRereadsQueued > 0 && ! assembling;
                if (! covered)
                    ++storeRereadsQueued;
            }
            if (traits.userFactoryStateByte >= 0)
            {
                const juce::ScopedLock sl (mirror.getLock());
                mirror.deviceState[(size_t) traits.userFactoryStateByte] = 0;
            }
            if (! covered)
                reread (&KivMidiTransmissionFramingA::getCurrentPresetSavePreset);
            break;
        }
        case (SYX_CMD_CURRENT_PRESET << 8) | 0x02:
            if (d[0] < traits.presetCount)
                getOnePreset (d[0]);
            reread (&KivMidiTransmissionFramingA::getCurrentPresetResetPreset);
            break;
        case (SYX_CMD_CURRENT_PRESET << 8) | 0x00:
            mirror.setTempResetPresetID (d[0]);
            // A slot outside the tables is never read back, so it would never end the reset.
            if (d[0] < traits.presetCount)
            {
                if (d[1] != 0)
                    mirror.addResetPresetIR (d[0]);
                else
                    mirror.removeResetPresetIR (d[0]);
            }
            if (traits.userFactoryStateByte >= 0)
            {
                const juce::ScopedLock sl (mirror.getLock());
                mirror.deviceState[(size_t) traits.userFactoryStateByte] = d[2] != 0 ? 1 : 0;
            }
            reread (&KivMidiTransmissionFramingA::getCurrentPresetResetPreset);
            break;
        case (SYX_CMD_MODULE_LINK << 8) | 0x00:
            if (traits.followsChainNotice)
                getModuleLink();
            break;
        case (SYX_CMD_PEDAL_SET << 8) | 0x00:
            if (traits.followsPedalNotice)
                getPedalSet();
            break;
        case (SYX_CMD_SYSTEM_SET << 8) | 0x03:
            if (! traits.settingsNoticeOp03)
                break;
            [[fallthrough]];
        case (SYX_CMD_SYSTEM_SET << 8) | 0x00: getSystemSet(); break;
        case (SYX_CMD_LOOP << 8) | 0x03:
        {
            {
                const juce::ScopedLock sl (mirror.getLock());
                std::copy (d.begin(), d.begin() + 4, mirror.loopBlock.begin());
            }
            buspost::laterIds ({ NOTIFY_DRUM_LOOP_STATE });
            break;
        }
        case (SYX_CMD_DRUM << 8) | 0x03:
        {
            {
                const juce::ScopedLock sl (mirror.getLock());
                std::copy (d.begin(), d.begin() + 5, mirror.drumBlock.begin() + 3);
            }
            buspost::laterIds ({ NOTIFY_DRUM_LOOP_STATE });
            break;
        }
        case (SYX_CMD_COLLECTION_IR_CRC_NAME << 8) | 0x00:
        {
            const int library = d[0];
            if (library >= traits.collectionIRCount)
                break;   // no such library slot: nothing to copy
            int preset;
            {
                const juce::ScopedLock sl (mirror.getLock());
                preset = mirror.deviceState[0];
                if (preset >= traits.presetCount)
                    break;
                mirror.irInfoTable[(size_t) preset] = mirror.irLibraryTable[(size_t) library];
            }
            auto record = mirror.loadCollectionLocalIRData ((uint8_t) library);
            record.irIndex = preset;
            mirror.saveLocalIRData (record);
            break;
        }
        case (SYX_CMD_FACTORY_RESTORE << 8) | 0x03:
            if (d[1] == 0)
                buspost::later ([] {
                    ProtocolHost::get().closeToolbarPanel();
                    ProtocolHost::get().showRestorePanel();
                });
            else if (d[1] == 1)
                buspost::later ([] { ProtocolHost::get().showRestorePanelEnd(); });
            break;
        default: break;
    }
}

void KivMidiTransmissionFramingA::getCurrentPresetSavePreset (int type, void* data, unsigned long size)
{
    if (type != 2)
        return;
    // Without a whole edit buffer read back, the stored slot is read from the device instead.
    const bool readWhole = data != nullptr && size == (unsigned long) traits.groupSize();
    int target;
    std::set<int> stored;
    {
        const juce::ScopedLock sl (stateLock);
        target = tempSavePresetID;
        stored.swap (storedSlots);
        storeRereadsQueued = std::max (0, storeRereadsQueued - 1);
    }
    // Slots stored before the newest one no longer match the edit buffer: they are read from
    // the device. Every stored slot's IR record is read again, which replaces the IR info
    // copied below with the device's own.
    for (int slot : stored)
    {
        if (slot != target)
            getOnePreset ((uint8_t) slot);
        rereadIRRecord ((uint8_t) slot);
    }
    if (target >= 0 && target < traits.presetCount)
    {
        int previous;
        {
            const juce::ScopedLock sl (mirror.getLock());
            previous = mirror.deviceState[0];
            if (target != previous && previous < traits.presetCount)
                mirror.irInfoTable[(size_t) target] = mirror.irInfoTable[(size_t) previous];
        }
        if (target != previous && previous < traits.presetCount)
        {
            mirror.removeLocalIRData ((uint8_t) target);
            auto record = mirror.loadLocalIRData ((uint8_t) previous);
            if (record.irValid != 0)
            {
                record.irIndex = target;
                mirror.saveLocalIRData (record);
            }
        }
        if (readWhole)
        {
            const juce::ScopedLock sl (mirror.getLock());
            mirror.presetGroups[(size_t) target] = mirror.editBuffer;
        }
        else
        {
            getOnePreset ((uint8_t) target);
        }
        mirror.changeCurrentPreset (target);
    }
    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
}

void KivMidiTransmissionFramingA::getCurrentPresetResetPreset (int type, void*, unsigned long)
{
    if (type != 2)
        return;
    const int reset = mirror.getTempResetPresetID();
    bool reread = false;
    {
        const juce::ScopedLock sl (mirror.getLock());
        if (reset < traits.presetCount && reset == mirror.deviceState[0] && mirror.resetPresetIRs.count ((uint8_t) reset) != 0)
        {
            mirror.irInfoTable[(size_t) reset] = {};
            reread = true;
        }
    }
    if (reread)
    {
        mirror.removeLocalIRData ((uint8_t) reset);
        rereadIRRecord ((uint8_t) reset);
    }
    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
}
