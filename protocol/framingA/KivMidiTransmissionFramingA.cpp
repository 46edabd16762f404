#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ControlCrossing.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "protocol/IRImport.h"
#include "protocol/ProtocolHost.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using namespace framingA;
using namespace framingA::head;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

juce::String KivMidiTransmissionFramingA::applicationVersion = framingA::editorVersionText;

namespace
{
constexpr int requestWaitMs = 1000;

/** What submitOnce hands to submit on the same thread: the request goes out once, and this
    runs when it is left unanswered. */
struct SendOnce
{
    bool active = false;
    std::function<void()> unanswered;
};
thread_local SendOnce sendOnce;
} // namespace

KivMidiTransmissionFramingA::KivMidiTransmissionFramingA (const FramingATraits& t, UserDataFramingA& m)
    : traits (t), mirror (m)
{
    storedRead.group.assign ((size_t) t.groupSize(), 0);
    currentRead.group.assign ((size_t) t.groupSize(), 0);
    loadedRead.group.assign ((size_t) t.groupSize(), 0);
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
    if (midi == nullptr || midi->getMidiIO() == nullptr)
        return;
    auto bound = readCheck (check);
    if (sendOnce.active)
    {
        // A write the device must not take twice (SendData::sendOnce). Its unanswered end runs
        // on the message thread with the holds the request kept.
        auto request = std::make_unique<SendData>();
        request->message = juce::MidiMessage (bytes.data(), (int) bytes.size());
        request->check = std::move (bound);
        request->completion = std::move (completion);
        request->failed = [this, unanswered = std::move (sendOnce.unanswered)] (const SendData&) {
            if (unanswered)
                later (unanswered);
        };
        request->waitMs = requestWaitMs;
        request->sendOnce = true;
        midi->getMidiIO()->addOutputMessage (std::move (request));
        return;
    }
    // A request that carries a completion learns when it is dropped unanswered (send thread).
    SendData::Failed failed;
    if (completion || check == &KivMidiTransmissionFramingA::getCurrentPresetCheck)
        failed = [this] (const SendData& dropped) { requestDropped (dropped); };
    const bool namesRequest = answerNamesRequest (check);
    midi->getMidiIO()->addOutputMessageFromData (bytes.data(), (int) bytes.size(), std::move (bound), std::move (completion),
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
        || check == &T::loadBlackBox_Check || check == &T::readIRChunkCheck || check == &T::carriedIRReadCheck;
}

void KivMidiTransmissionFramingA::submitProgramChange (int program)
{
    if (auto* midi = KivMidi::GetInstancePtr(); midi != nullptr && midi->getMidiIO() != nullptr)
        midi->getMidiIO()->addProgramChange (program & 0x7F);
}

void KivMidiTransmissionFramingA::submitChunk (const SysexBytes& bytes, SendData::Check check, SendData::Failed failed,
                                               std::shared_ptr<juce::KIV_MIDI_IO::Transfer> transfer)
{
    auto* midi = KivMidi::GetInstancePtr();
    if (midi == nullptr || midi->getMidiIO() == nullptr)
        return;
    auto request = std::make_unique<SendData>();
    request->message = juce::MidiMessage (bytes.data(), (int) bytes.size());
    request->check = std::move (check);
    request->failed = std::move (failed);
    request->waitMs = bootChunkWaitMs;
    request->sendsOnAnswer = true;
    request->transfer = std::move (transfer);
    midi->getMidiIO()->addOutputMessage (std::move (request));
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

    if (requestByte (&dropped, 4) == SYX_CMD_CURRENT_PRESET && currentPartsOut > 0)
        --currentPartsOut;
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
    shape.presetSlots = mirror.traits.presetCount;
    shape.irLibrarySlots = mirror.traits.collectionIRCount;
    shape.hasCaptures = traits.hasCaptureSlots;
    shape.presetParts = traits.presetPartByte ? traits.sceneCount : 1;
    // Resets the device announced on an earlier connection say nothing of this one, nor does
    // an export or a read-back that the last connection left unfinished.
    mirror.clearResets();
    mirror.editOriginConnectionBegins();   // the connection's first read of the current preset sets it
    currentPartsOut = 0;                   // the closed port dropped what was out
    SwapTransfer::connectionBegins (*this);
    endUnfinishedReads();
    if (shape.hasCaptures)
    {
        shape.captureSlots = mirror.getCaptureSlotCount();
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
    }
    return nullptr;
}

void KivMidiTransmissionFramingA::queueConnectRequests (Completion lastCompletion)
{
    // What the connect reads is what the device holds: a settings change of the user's that no
    // write carried before the connection went does not outlive it.
    mirror.forgetSystemSettingsEdits();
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

void KivMidiTransmissionFramingA::readBackSystemSet (Completion done)
{
    queue (request::getSystemSet(), &KivMidiTransmissionFramingA::readBackSystemSetCheck, std::move (done));
}

void KivMidiTransmissionFramingA::setSystemSet() { setSystemSet (mirror.getSystemSettings()); }

void KivMidiTransmissionFramingA::setSystemSet (const std::vector<uint8_t>& block, Completion answered)
{
    if (! OperationGate::mayStart())
        return;
    queue (request::setSystemSet (block.data(), block.size()), &KivMidiTransmissionFramingA::setSystemSetCheck, std::move (answered));
}

void KivMidiTransmissionFramingA::getCPU (Completion done)
{
    queue (request::getCPU(), &KivMidiTransmissionFramingA::getCPUCheck, std::move (done));
}

void KivMidiTransmissionFramingA::getDeviceState() { queue (request::getDeviceState(), &KivMidiTransmissionFramingA::getDeviceStateCheck); }
void KivMidiTransmissionFramingA::setDeviceState (uint8_t preset, uint8_t block) { queue (request::setDeviceState (preset, block), &KivMidiTransmissionFramingA::setDeviceStateCheck); }
void KivMidiTransmissionFramingA::swapPreset (uint8_t source, uint8_t target)
{
    if (! OperationGate::mayStart())
        return;
    // A swap taken twice exchanges the slots back: it goes out once. However it is answered
    // (or not), it ends in the swap's one ending, the operation's hold riding on its reads.
    SwapTransfer::start (*this, swapKnown (source, target));
}

//==============================================================================
// What the swap reads and sends (SwapTransfer::Framing).

swapending::Start KivMidiTransmissionFramingA::swapKnown (int source, int target) const
{
    const auto record = [this] (int slot)
    {
        const auto ir = mirror.getPresetIRRecord (slot).toBytes();
        return swapending::Bytes (ir.begin(), ir.end());
    };
    swapending::Start start;
    start.source = source;
    start.target = target;
    start.current = mirror.getCurrentPresetSlot();
    start.sourceHeld = mirror.getStoredPreset (source);
    start.targetHeld = mirror.getStoredPreset (target);
    start.sourceIR = record (source);
    start.targetIR = record (target);
    start.choices = deviceChoices.load();
    start.scene = mirror.getCurrentSceneIndex();
    start.edited = mirror.isCurrentPresetEdited();
    return start;
}

void KivMidiTransmissionFramingA::sendSwap (int source, int target, std::function<void()> unanswered)
{
    // The answer names only the target: one that names the target of the swap before may be
    // that swap's answer again.
    swapTargetRepeated = lastSwapTarget.exchange (target) == target;
    submitOnce (request::swapPreset ((uint8_t) source, (uint8_t) target), &KivMidiTransmissionFramingA::swapPresetCheck, std::move (unanswered));
}

void KivMidiTransmissionFramingA::exchangeInMirror (int source, int target)
{
    const int current = mirror.getCurrentPresetSlot();
    mirror.swapPresetSlots (source, target);
    mirror.setCurrentPresetSlot ((uint8_t) current);
}

void KivMidiTransmissionFramingA::forgetSlotIRs (int source, int target)
{
    // The IR records' answers read the IRs again.
    for (int slot : { source, target })
    {
        forgetReadback (false, slot);
        mirror.removeLocalIRData ((uint8_t) slot);
    }
}

void KivMidiTransmissionFramingA::readPresets (int source, int target, std::function<void()> done)
{
    getOnePreset ((uint8_t) source);
    getOnePreset ((uint8_t) target, [done = std::move (done)] (int type, void*, unsigned long) {
        if (type == 2)
            done();
    });
}

void KivMidiTransmissionFramingA::readIRs (int source, int target, std::function<void (std::optional<std::pair<swapending::Bytes, swapending::Bytes>>)> done)
{
    getIRCrcAndName ((uint8_t) source);
    getIRCrcAndName ((uint8_t) target, [this, source, target, done = std::move (done)] (int answered, void*, unsigned long) {
        if (answered != 1)
            return;
        const auto read = swapKnown (source, target);
        done (std::make_pair (read.sourceIR, read.targetIR));
    });
}

void KivMidiTransmissionFramingA::rereadSlots (int source, int target)
{
    // The IR caches moved with the mirror no longer stand for the slots.
    readBackSlots ({ source, target }, true);
}

void KivMidiTransmissionFramingA::readStanding (std::function<void (int)> done)
{
    // The device-state answer moves the mirror's current slot where the device stands.
    queue (request::getDeviceState(), &KivMidiTransmissionFramingA::getDeviceStateCheck, [this, done = std::move (done)] (int type, void*, unsigned long) {
        if (type == 2)
            done (mirror.getCurrentPresetSlot());
    });
}

void KivMidiTransmissionFramingA::readPlaying (int standing, std::function<void (swapending::Bytes, int)> done)
{
    getCurrentPreset ([standing, done = std::move (done)] (int answered, void* data, unsigned long size) {
        if (answered != 2)
            return;
        swapending::Bytes playing;
        if (data != nullptr)
            playing.assign (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size);
        done (std::move (playing), standing);
    });
}

swapending::Bytes KivMidiTransmissionFramingA::storedAt (int slot) const { return mirror.getStoredPreset (slot); }

void KivMidiTransmissionFramingA::selectSlot (int slot)
{
    setDeviceState ((uint8_t) slot, (uint8_t) mirror.getDeviceStateByte (1));
}

void KivMidiTransmissionFramingA::carryEdit (const swapending::Bytes& held, const swapending::Ending& ending, int scene)
{
    // What the edit buffer changed of the stored preset, taken before the selection's answer
    // loads the stored preset into the buffer; then the selection, then the edit scene by scene.
    const std::vector<uint8_t> stored (held.begin(), held.begin() + juce::jmin ((int) held.size(), traits.groupSize()));
    std::vector<UserDataFramingA::LiveEdits> edits;
    for (int s = 0; s < traits.sceneCount; ++s)
        edits.push_back (mirror.liveEditsFrom (stored, s));
    if (ending.select)
        selectSlot (ending.current);
    carryEdits (edits, scene);
}

void KivMidiTransmissionFramingA::anchorOrigin (int slot) { mirror.anchorEditOrigin (slot); }

int KivMidiTransmissionFramingA::standingHeld() const { return mirror.getCurrentPresetSlot(); }

swapending::Bytes KivMidiTransmissionFramingA::editBufferHeld() const { return mirror.getEditBuffer(); }

std::function<void()> KivMidiTransmissionFramingA::keepEdit() const
{
    return [this, editing = mirror.getEditBuffer()] {
        if (editing.size() == (size_t) traits.groupSize())
            mirror.setEditBuffer (editing);
    };
}

void KivMidiTransmissionFramingA::showDevice() { readBackCurrentPreset(); }

void KivMidiTransmissionFramingA::submitOnce (const SysexBytes& bytes, Check check, std::function<void()> unanswered, Completion completion)
{
    // Through submit, which the tests' recording editions replace.
    sendOnce = { true, std::move (unanswered) };
    submit (bytes, check, std::move (completion));
    sendOnce = {};
}

void KivMidiTransmissionFramingA::readBackUncertain (const std::vector<int>& slots, bool withIRs)
{
    // The device may or may not have done the write. The user is told once the reads are queued.
    readBackSlots (slots, withIRs);
    later ([] { ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain); });
}

void KivMidiTransmissionFramingA::readBackSlots (const std::vector<int>& slots, bool withIRs)
{
    // Every slot and the current preset are read again; with their IRs, the slots' caches no
    // longer stand for them and their IR records are read too (the records' answers read back
    // the IRs).
    for (int slot : slots)
    {
        if (slot < 0 || slot >= traits.presetCount)
            continue;
        if (withIRs)
        {
            forgetReadback (false, slot);
            mirror.removeLocalIRData ((uint8_t) slot);
        }
        getOnePreset ((uint8_t) slot);
        if (withIRs)
            getIRCrcAndName ((uint8_t) slot);
    }
    readBackCurrentPreset();
}
void KivMidiTransmissionFramingA::getBPM() { queue (request::getBPM(), &KivMidiTransmissionFramingA::getBPMCheck); }
void KivMidiTransmissionFramingA::getModuleLink() { queue (request::getModuleLink(), &KivMidiTransmissionFramingA::getModuleLinkCheck); }
void KivMidiTransmissionFramingA::setModuleLink (uint8_t flags, const uint8_t* order) { queue (request::setModuleLink (flags, order, (size_t) traits.chainLength), nullptr); }
void KivMidiTransmissionFramingA::setModuleOrder (const uint8_t* order) { queue (request::setModuleOrder (order, (size_t) traits.chainLength), nullptr); }
void KivMidiTransmissionFramingA::getMidiPara() { queue (request::getMidiPara(), &KivMidiTransmissionFramingA::getMidiParaCheck); }
void KivMidiTransmissionFramingA::getMidiPara (Completion read) { queue (request::getMidiPara(), &KivMidiTransmissionFramingA::readMidiParaCheck, std::move (read)); }
void KivMidiTransmissionFramingA::setCMD (uint8_t c) { queue (request::setBulkMode (c), &KivMidiTransmissionFramingA::setCMDCheck); }
void KivMidiTransmissionFramingA::getPedalSet() { queue (request::getPedalSet(), &KivMidiTransmissionFramingA::getPedalSetCheck); }

void KivMidiTransmissionFramingA::setPedalSet()
{
    // The pedal message carries 5 (Elvar) or 9 (the Ostra family) bytes; a model whose pedal
    // area is of another size has no such message.
    if (traits.pedalLength() != 5 && traits.pedalLength() != 9)
        return;
    const auto scene = mirror.getCurrentSceneBytes();
    if (scene.size() < (size_t) (traits.scene.pedalFirst + traits.pedalLength()))
        return;
    // Where the device may or may not acknowledge it, the write waits for no answer: it goes
    // out once and the queue moves on after its wait, whatever the device does.
    queue (request::setPedalSet (scene.data() + traits.scene.pedalFirst, (size_t) traits.pedalLength()),
           traits.pedalWriteAnswered ? &KivMidiTransmissionFramingA::setPedalSetCheck : nullptr);
}

void KivMidiTransmissionFramingA::getLoop() { queue (request::getLoop(), &KivMidiTransmissionFramingA::getLoopCheck); }

void KivMidiTransmissionFramingA::setLoop()
{
    queue (request::setLoop (mirror.getLoopBlock().data()), &KivMidiTransmissionFramingA::setLoopCheck);
}

void KivMidiTransmissionFramingA::getDrum() { queue (request::getDrum(), &KivMidiTransmissionFramingA::getDrumCheck); }

void KivMidiTransmissionFramingA::setDrum()
{
    queue (request::setDrum (mirror.getDrumBlock().data()), &KivMidiTransmissionFramingA::setDrumCheck);
}

void KivMidiTransmissionFramingA::getOnePreset (uint8_t slot)
{
    getOnePreset (slot, {});
}

void KivMidiTransmissionFramingA::getOnePreset (uint8_t slot, Completion whenRead)
{
    for (int part = 0; part < traits.sceneCount; ++part)
        queue (request::getOnePresetPart (slot, (uint8_t) part), &KivMidiTransmissionFramingA::getOnePresetCheck,
               part + 1 == traits.sceneCount ? std::move (whenRead) : Completion {});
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

void KivMidiTransmissionFramingA::readBackCurrentPreset()
{
    // The state first: the edit buffer's answer is placed on the scene the device is on.
    getDeviceState();
    const auto changes = controlcrossing::changesQueued();
    getCurrentPreset ([this, changes] (int type, void*, unsigned long) {
        if (type != 2)
            return;
        // An edit queued after this read reached the device after its answer, which therefore
        // lacks it while the mirror had it: read again, behind the edit.
        if (controlcrossing::changesQueued() != changes)
            later ([this] { readBackCurrentPreset(); });
        else
            buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
    });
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

void KivMidiTransmissionFramingA::sendSavePreset (const uint8_t* group, uint8_t slot)
{
    queuePresetWrite (group, slot, &KivMidiTransmissionFramingA::sendSavePresetCheck);
}

void KivMidiTransmissionFramingA::sendLoadPreset (const uint8_t* group, uint8_t slot)
{
    // The mirror takes the preset when the device has acknowledged its last part, or, where it
    // is read back (writtenPresetReadBack), when the slot read back holds what was sent, perhaps
    // in the device's own form: the read is part of the write's transfer.
    {
        const juce::ScopedLock sl (stateLock);
        pendingLoads[slot] = { std::vector<uint8_t> (group, group + traits.groupSize()), mirror.getStoredPreset (slot) };
        loadsReadOnce.erase (slot);
    }
    juce::KIV_MIDI_IO::ScopedTransfer transfer (ProtocolHost::transferFailed());
    queuePresetWrite (group, slot, &KivMidiTransmissionFramingA::sendLoadPresetCheck);
    if (writtenPresetReadBack())
        queueLoadedPresetRead (slot);
}

void KivMidiTransmissionFramingA::queueLoadedPresetRead (uint8_t slot)
{
    for (int part = 0; part < traits.sceneCount; ++part)
        queue (request::getOnePresetPart (slot, (uint8_t) part), &KivMidiTransmissionFramingA::loadedPresetReadCheck);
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
    // One request whose offset is rewritten for each chunk: a read-back queues a hundred.
    auto bytes = request::getIRChunk (cmd, slot, 0);
    for (int i = 0; i < count; ++i)
    {
        request::setIRChunkOffset (bytes, (uint16_t) (i * step));
        queue (bytes, check);
    }
}

void KivMidiTransmissionFramingA::getBlackBoxGen() { queue (request::blackBoxGenQuery(), &KivMidiTransmissionFramingA::getBlackBoxGen_Check); }

void KivMidiTransmissionFramingA::resetAllBlackBoxName()
{
    const int count = mirror.getCaptureSlotCount();
    mirror.resetCaptureNames (count);
    for (int slot = 0; slot < count; ++slot)
        queue (request::getBlackBoxInfo ((uint8_t) slot), &KivMidiTransmissionFramingA::getBlackBoxInfo_Check);
}

void KivMidiTransmissionFramingA::setBlackBoxInfo (uint8_t headerByte, uint8_t slot, const uint8_t* info128)
{
    queue (request::setBlackBoxInfo (headerByte, slot, info128), &KivMidiTransmissionFramingA::setBlackBoxInfo_Check);
}

void KivMidiTransmissionFramingA::deleteBlackBox (uint8_t headerByte, uint8_t slot, Completion answered)
{
    if (! OperationGate::mayStart())
        return;
    queue (request::deleteBlackBox (headerByte, slot), &KivMidiTransmissionFramingA::deleteBlackBox_Check, std::move (answered));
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

int KivMidiTransmissionFramingA::setSystemSetCheck (const juce::MidiMessage& m, const SendData* head)
{
    if (! reply::ack (view (m), SYX_CMD_SYSTEM_SET, SYX_OP_ACK))
        return SEND_CHECK_NOT_MINE;
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return SEND_CHECK_DONE;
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

int KivMidiTransmissionFramingA::getDeviceStateCheck (const juce::MidiMessage& m, const SendData* head)
{
    size_t replyBytes = 0;
    for (int i = 0; i < traits.deviceStateSize; ++i)
        replyBytes = std::max (replyBytes, (size_t) (traits.stateFromReply[i] + 1));
    const auto reply = reply::deviceState (view (m), replyBytes);
    if (! reply)
        return SEND_CHECK_NOT_MINE;
    std::vector<int> reported ((size_t) traits.deviceStateSize, -1);
    for (int i = 0; i < traits.deviceStateSize; ++i)
        if (const int from = traits.stateFromReply[i]; from >= 0)
            reported[(size_t) i] = (*reply)[(size_t) from];
    // Counted before it is taken: a device choice applied after the count finds it and yields.
    ++stateAnswers;
    const bool moved = mirror.takeDeviceState (reported);
    bool choiceWaits;
    {
        const juce::ScopedLock sl (stateLock);
        choiceWaits = programApplyScheduled && latestProgram >= 0;
    }
    if (traits.sceneStateByte >= 0)
        buspost::laterIds ({ NOTIFY_PRESET_EDITED });
    if (head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    // After the completion, which may queue its own read of the current preset.
    if (moved || choiceWaits)
        followStateAnswer();
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::followStateAnswer()
{
    if (currentPartsOut > 0)
        return;
    later ([this] {
        if (currentPartsOut == 0)
            readBackCurrentPreset();
    });
}

int KivMidiTransmissionFramingA::setDeviceStateCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto state = reply::deviceState (view (m), 2);
    if (! state)
        return SEND_CHECK_NOT_MINE;
    ++stateAnswers;
    mirror.setDeviceStateByte (1, (*state)[1]);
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
    mirror.setCurrentPresetLink (link->order);
    if (traits.scene.routing >= 0)
        mirror.setCurrentSceneByte (traits.scene.routing, link->flags);
    buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED });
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
    mirror.setCurrentSceneBytes (traits.scene.pedalFirst, p->sceneBytes.data(), std::min (n, p->sceneBytes.size()));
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

// A write acknowledgement is F0 43 58 70 18 03 ...; the device's looper and drum notices are
// F0 43 58 70 7E 02 18 03 ...: the command byte tells them apart, so a notice arriving while
// a write waits goes on to handleIncomingMidiMessage and is applied, and the write still
// completes on its own acknowledgement.
int KivMidiTransmissionFramingA::setLoopCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_LOOP, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionFramingA::setDrumCheck (const juce::MidiMessage& m, const SendData*)
{
    return reply::ack (view (m), SYX_CMD_DRUM, SYX_OP_ACK) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

//==============================================================================
// Ports and capture slots.

void KivMidiTransmissionFramingA::handleNotification (juce::String name, void* data, int size)
{
    // The payload is {opened, isInput}; an opened port changes nothing here.
    if (name != NOTIFY_NAME_MIDI_DEVICE_CHANGE || data == nullptr || size < 1 || static_cast<const uint8_t*> (data)[0] != 0)
        return;

    runs.portsClosed();
    endUnfinishedReads();
}

int KivMidiTransmissionFramingA::getBlackBoxGen_Check (const juce::MidiMessage& m, const SendData*)
{
    const auto gen = reply::blackBoxGen (view (m));
    if (! gen)
        return SEND_CHECK_NOT_MINE;
    mirror.setCaptureSlotCount (gen->slotCount, gen->extra);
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
    // The name belongs to the slot the answer names: an answer whose header names the read
    // (its op) names its slot, and one naming another slot answers an earlier read (a late
    // answer to a read that was sent again), not this one. An answer whose header is left
    // blank belongs to the slot the request asked for. A slot outside the list stores nothing.
    const auto asked = capturePacketOf (head);
    int slot = asked ? asked->slot : info->header.slot;
    if (info->header.op == BLACKBOX_OP_GET_INFO)
    {
        if (asked && asked->slot != info->header.slot)
            return SEND_CHECK_NOT_MINE;
        slot = info->header.slot;
    }
    if (slot < mirror.getCaptureNames().size()
        && mirror.setCaptureName (slot, irimport::nameFieldText (reinterpret_cast<const uint8_t*> (info->name.data()), info->name.size()),
                                  { info->info.begin(), info->info.end() }))
        buspost::laterIds ({ NOTIFY_CAPTURE_SLOT_INFO });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::readBlackBoxInfoCheck (const juce::MidiMessage& m, const SendData* head)
{
    const int taken = getBlackBoxInfo_Check (m, head);
    if (taken != SEND_CHECK_DONE || head == nullptr || ! head->completion)
        return taken;
    auto info = reply::blackBoxInfo (view (m));
    head->completion (2, info->info.data(), (unsigned long) info->info.size());
    return taken;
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
    const int result = setBlackBoxInfo_Check (m, head);
    if (result == SEND_CHECK_DONE && head != nullptr && head->completion)
        head->completion (2, nullptr, 0);
    return result;
}
