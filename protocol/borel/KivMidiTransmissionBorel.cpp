#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/BorelRequestHead.h"
#include "protocol/codec/LiveEdits.h"

#include <algorithm>

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ControlCrossing.h"
#include "link/PortArrival.h"
#include "protocol/ProtocolHost.h"
#include "protocol/codec/WriteCheck.h"
#include "protocol/codec/WriteLists.h"
#include "catalogue/ModelerConfig.h"
#include "link/DeviceTime.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

using namespace framingB;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

namespace
{
using head::view;
using head::requestByte;

/** The answer to the upload packet at the head: only an answer of the head's own command counts
    (a late or repeated answer of a data packet is not the final packet's verdict). */
/** The answer to an upload packet: 13 bytes, 'f' or 'v' in byte 11; nothing else of it is read
    (it names neither the packet nor its command). */
std::optional<char> uploadAnswer (const juce::MidiMessage& m)
{
    return reply::irUploadReply (view (m));
}

/** Whether the head is an upload's final packet, whose answer is the device's verdict on the IR. */
bool isFinalUploadPacket (const juce::KIV_MIDI_IO::SendData* head)
{
    return requestByte (head, 7) == SYXB_IR_UPLOAD_START && requestByte (head, 8) == 0x7F && requestByte (head, 9) == 0x7F
           && requestByte (head, 10) == 0x7F;
}
} // namespace

KivMidiTransmissionBorel::KivMidiTransmissionBorel() : mirror (*UserDataBorel::GetInstancePtr())
{
    irReceiveBuffer.assign ((size_t) irReceiveBufferSize, 0);
    juce::KivMessageManager::getInstance()->addListener (this);
}

KivMidiTransmissionBorel::~KivMidiTransmissionBorel()
{
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
}

void KivMidiTransmissionBorel::registerListener() { KivMidi::GetInstancePtr()->addListener (this); }
void KivMidiTransmissionBorel::prepareConnect()
{
    {
        const juce::SpinLock::ScopedLockType sl (ackLock);
        owedAcks = 0;
    }
    SwapTransfer::connectionBegins (*this);
    mirror.prepareConnect();
}

namespace
{
/** What submitOnce hands to submit on the same thread: the request goes out once. */
thread_local bool sendingOnce = false;
} // namespace

void KivMidiTransmissionBorel::submit (const Bytes& bytes, Check check, Completion completion, int waitMs, Failed failed, int maxSends)
{
    auto* midi = KivMidi::GetInstancePtr();
    if (midi == nullptr || midi->getMidiIO() == nullptr)
        return;
    auto bound = readCheck (check);
    if (sendingOnce)
    {
        auto request = std::make_unique<SendData>();
        request->message = juce::MidiMessage (bytes.data(), (int) bytes.size());
        request->check = std::move (bound);
        request->completion = std::move (completion);
        request->failed = std::move (failed);
        request->waitMs = waitMs;
        request->sendOnce = true;
        midi->getMidiIO()->addOutputMessage (std::move (request));
        return;
    }
    // A stored preset's reply names its slot, which its check compares with the request's: the
    // next read may go out the moment one is answered.
    const bool namesRequest = check == &KivMidiTransmissionBorel::getOnePresetCheck;
    midi->getMidiIO()->addOutputMessageFromData (bytes.data(), (int) bytes.size(), std::move (bound), std::move (completion),
                                            waitMs, std::move (failed), maxSends, namesRequest);
}

void KivMidiTransmissionBorel::queue (const Bytes& bytes, Check check, Completion completion, Failed failed, int waitMs, int maxSends)
{
    submit (bytes, check, std::move (completion), waitMs, std::move (failed), maxSends);
}

void KivMidiTransmissionBorel::submitOnce (const Bytes& bytes, Check check, std::function<void()> unanswered)
{
    // The unanswered end runs on the message thread with the holds the request kept.
    Failed failed = [this, unanswered = std::move (unanswered)] (const SendData&) {
        if (unanswered)
            later (unanswered);
    };
    submitOnce (bytes, check, {}, std::move (failed));
}

void KivMidiTransmissionBorel::readBackUncertain (const std::vector<int>& slots)
{
    for (int slot : slots)
        getOnePreset (slot);
    getGlobleParameter();
    readBackCurrentPreset();
    later ([] { ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain); });
}

void KivMidiTransmissionBorel::submitOnce (const Bytes& bytes, Check check, Completion completion, Failed failed)
{
    // Through submit, which the tests' recording editions replace.
    sendingOnce = true;
    submit (bytes, check, std::move (completion), requestWaitMs, std::move (failed), 1);
    sendingOnce = false;
}

KivMidiTransmissionBorel::Check KivMidiTransmissionBorel::checkFor (framingB::ConnectStep step)
{
    using S = framingB::ConnectStep;
    using T = KivMidiTransmissionBorel;
    switch (step)
    {
        case S::version:         return &T::getVersionCheck;
        case S::globalParameter: return &T::getGlobleParameterCheck;
        case S::onePreset:       return &T::getOnePresetCheck;
        case S::currentPreset:   return &T::getCurrentPresetCheck;
    }
    return nullptr;
}

void KivMidiTransmissionBorel::queueConnectRequests (Completion lastCompletion)
{
    for (auto& r : connectBurst (traits::borel.totalPresetCount))
    {
        if (r.carriesCompletion)
            queue (r.bytes, checkFor (r.step), lastCompletion, [this] (const SendData& d) { requestDropped (d); });
        else
            queue (r.bytes, checkFor (r.step));
    }
}

void KivMidiTransmissionBorel::requestDropped (const SendData& dropped)
{
    if (requestByte (&dropped, 7) == SYXB_GET_CURRENT_PRESET && dropped.completion)
        dropped.completion (2, nullptr, 0);
}

//==============================================================================
// Requests.

void KivMidiTransmissionBorel::getVersion() { queue (request::versionQuery(), &KivMidiTransmissionBorel::getVersionCheck); }
void KivMidiTransmissionBorel::sendSavePreset (const Preset& preset, int slot, bool writeOnly, Completion completion)
{
    if (slot < 0 || slot >= 128)
        return;
    // The write and the store after it are one transfer: a lost write stores nothing.
    juce::KIV_MIDI_IO::ScopedTransfer transfer (ProtocolHost::transferFailed());
    queueWrite ((uint8_t) slot, preset, &KivMidiTransmissionBorel::sendSavePresetCheck, std::move (completion), {});
    if (writeOnly)
        return;

    const uint8_t irLength = mirror.getEditBufferByte (preset::irNameLengthByte);
    const auto current = (uint8_t) mirror.getCurrentPresetSlot();
    if (irLength > traits::borel.irNameLength && ! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
        return;
    queue (request::savePreset (current, (uint8_t) slot), nullptr);
}

void KivMidiTransmissionBorel::sendLoadPreset (const Preset& preset, int slot)
{
    if (slot < 0 || slot >= 128)
        return;
    // The write's acknowledgement names nothing, so a repeat of an earlier one may stand for it:
    // the preset reaches the mirror, and the import goes on, when the slot read back after the
    // write holds it (loadedPresetReadCheck). Write and read are one transfer: a write dropped
    // unanswered drops its read.
    {
        const juce::ScopedLock sl (stateLock);
        const auto before = mirror.getStoredPreset (slot);
        pendingLoads[slot] = { preset, before ? std::vector<uint8_t> (before->begin(), before->end()) : std::vector<uint8_t>() };
        loadsReadOnce.erase (slot);
    }
    juce::KIV_MIDI_IO::ScopedTransfer transfer;
    queueLoadAndRead (slot, preset);
}

void KivMidiTransmissionBorel::queueLoadAndRead (int slot, const Preset& preset)
{
    const auto failed = [this, slot] (const SendData&) {
        {
            const juce::ScopedLock sl (stateLock);
            pendingLoads.erase (slot);
            loadsReadOnce.erase (slot);
        }
        importStepFailed();
    };
    queueWrite ((uint8_t) slot, preset, &KivMidiTransmissionBorel::sendLoadPresetCheck, {}, failed);
    queue (request::getPreset ((uint8_t) slot), &KivMidiTransmissionBorel::loadedPresetReadCheck, {}, failed);
}

void KivMidiTransmissionBorel::queueWrite (uint8_t slot, const Preset& preset, Check check, Completion completion, Failed failed)
{
    queue (request::writePreset (slot, preset), check, std::move (completion),
           [this, failed = std::move (failed)] (const SendData& dropped)
           {
               oweAcks (dropped.sendCount);
               if (failed)
                   failed (dropped);
           });
}

bool KivMidiTransmissionBorel::ownWriteAck (const juce::MidiMessage& m, const SendData* head)
{
    // An owed answer is left unclaimed: handleIncomingMidiMessage, which gets it next, uses it up.
    if (! reply::writeAck (view (m)) || ackOwed (false))
        return false;
    if (head != nullptr)
        oweAcks (head->sendCount - 1);
    return true;
}

void KivMidiTransmissionBorel::oweAcks (int count)
{
    if (count <= 0)
        return;
    const juce::SpinLock::ScopedLockType sl (ackLock);
    owedAcks += count;
    owedAcksUntil = juce::Time::getMillisecondCounter() + (juce::uint32) juce::KivDeviceTime::scaled (staleAckWindowMs);
}

void KivMidiTransmissionBorel::afterOwedAcks (std::function<void()> fn)
{
    if (! ackOwed (false))
    {
        fn();
        return;
    }
    afterDelay (20, [this, fn = std::move (fn)]() mutable { afterOwedAcks (std::move (fn)); });
}

bool KivMidiTransmissionBorel::ackOwed (bool take)
{
    const juce::SpinLock::ScopedLockType sl (ackLock);
    if (owedAcks > 0 && (juce::int32) (juce::Time::getMillisecondCounter() - owedAcksUntil) > 0)
        owedAcks = 0;   // answers that never came
    if (owedAcks == 0)
        return false;
    if (take)
        --owedAcks;
    return true;
}

void KivMidiTransmissionBorel::switchPreset (int a, int b, const IRsBySlot& irsRead)
{
    if (! OperationGate::mayStart())
        return;
    if (a < 0 || b < 0 || a >= 128 || b >= 128)
        return;
    auto start = swapKnown (a, b);
    const auto ir = [&irsRead] (int slot) { const auto it = irsRead.find (slot); return it != irsRead.end() ? it->second : Bytes(); };
    start.sourceIR = ir (a);
    start.targetIR = ir (b);
    SwapTransfer::start (*this, std::move (start));
}

//==============================================================================
// What the swap reads and sends (SwapTransfer::Framing).

swapending::Start KivMidiTransmissionBorel::swapKnown (int a, int b) const
{
    const auto held = [this] (int slot)
    {
        const auto p = mirror.getStoredPreset (slot);
        return p ? swapending::Bytes (p->begin(), p->end()) : swapending::Bytes();
    };
    swapending::Start start;
    start.source = a;
    start.target = b;
    start.current = mirror.getCurrentPresetSlot();
    start.sourceHeld = held (a);
    start.targetHeld = held (b);
    start.choices = deviceChoices.load();
    if (const auto stored = mirror.getStoredPreset (start.current))
        start.edited = mirror.getEditBuffer() != *stored || mirror.storedFormOfEditBuffer() != *stored;
    return start;
}

void KivMidiTransmissionBorel::sendSwap (int a, int b, std::function<void()> unanswered)
{
    submitOnce (request::switchPreset ((uint8_t) a, (uint8_t) b), &KivMidiTransmissionBorel::switchPresetCheck, std::move (unanswered));
}

void KivMidiTransmissionBorel::exchangeInMirror (int a, int b)
{
    const int current = mirror.getCurrentPresetSlot();
    mirror.exchangeStoredPresets (a, b);
    mirror.setCurrentPresetSlot (current);
}

void KivMidiTransmissionBorel::readPresets (int a, int b, std::function<void()> done)
{
    getOnePreset (a);
    queue (request::getPreset ((uint8_t) b), &KivMidiTransmissionBorel::getOnePresetCheck, [done = std::move (done)] (int type, void*, unsigned long) {
        if (type == 2)
            done();
    });
}

void KivMidiTransmissionBorel::readIRs (int a, int b, std::function<void (std::optional<std::pair<Bytes, Bytes>>)> done)
{
    later ([this, a, b, done = std::move (done)] {
        const bool reading = readPresetIRs ({ a, b }, [a, b, done] (std::optional<IRsBySlot> irs) {
            if (! irs || irs->count (a) == 0 || irs->count (b) == 0)
                return done (std::nullopt);
            done (std::make_pair (irs->at (a), irs->at (b)));
        }, IRReadFor::judgement);
        if (! reading)
            done (std::nullopt);
    });
}

swapending::Bytes KivMidiTransmissionBorel::storedAt (int slot) const
{
    const auto p = mirror.getStoredPreset (slot);
    return p ? Bytes (p->begin(), p->end()) : Bytes();
}

void KivMidiTransmissionBorel::selectSlot (int slot)
{
    mirror.changeCurrentPreset (slot);
    if (auto* midi = KivMidi::GetInstancePtr(); midi != nullptr && midi->getMidiIO() != nullptr)
        midi->getMidiIO()->addControllerEvent (framingB::controller::presetSelect, slot, 20);
}

void KivMidiTransmissionBorel::carryEdit (const Bytes& held, const swapending::Ending& ending, int)
{
    Preset stored {};
    std::copy_n (held.begin(), std::min (held.size(), stored.size()), stored.begin());
    auto* midi = KivMidi::GetInstancePtr();
    auto* io = midi != nullptr ? midi->getMidiIO() : nullptr;
    if (ending.select)
    {
        // The edit buffer stays what the program edits: it goes to the device next.
        mirror.setCurrentPresetSlot (ending.current);
        if (io != nullptr)
            io->addControllerEvent (framingB::controller::presetSelect, ending.current, 20);
    }
    // The edit as the device played it (a block switched off in the editor at 0), sent as the
    // live edit sent it: controllers, the tempo, the IR name of the slot.
    const auto edits = mirror.liveEditsFrom (stored, ending.current);
    for (const auto& m : edits.messages)
    {
        if (! m.isControlChange())
            queue (m.sysex, nullptr);
        else if (io != nullptr)
            io->addControllerEvent (m.controller, m.value, 20);
    }
}

void KivMidiTransmissionBorel::anchorOrigin (int slot) { mirror.anchorEditOrigin (slot); }

int KivMidiTransmissionBorel::standingHeld() const { return mirror.getCurrentPresetSlot(); }

swapending::Bytes KivMidiTransmissionBorel::editBufferHeld() const
{
    const auto playing = mirror.getEditBuffer();
    return Bytes (playing.begin(), playing.end());
}

std::function<void()> KivMidiTransmissionBorel::keepEdit() const
{
    std::array<int, framingB::blockCount> blockStates {};
    for (size_t block = 0; block < blockStates.size(); ++block)
        blockStates[block] = mirror.getBlockState ((int) block);
    return [this, editing = mirror.getEditBuffer(), blockStates] {
        mirror.setCurrentPreset (editing);
        for (size_t block = 0; block < blockStates.size(); ++block)
            mirror.setBlockState ((int) block, blockStates[block]);
    };
}

void KivMidiTransmissionBorel::showDevice()
{
    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
    readBackCurrentPreset();
}

void KivMidiTransmissionBorel::setTempo (int bpm)
{
    bpm = juce::jlimit (traits::borel.bpmMin.get(), traits::borel.bpmMax.get(), bpm);
    mirror.setTempoParts ((uint8_t) (bpm >> 4), (uint8_t) (bpm & 0x0F));
    queue (request::tempo (bpm), nullptr);
}

bool KivMidiTransmissionBorel::selectPreset (int slot)
{
    if (! mirror.changeCurrentPreset (slot))
        return false;
    if (auto* midi = KivMidi::GetInstancePtr(); midi != nullptr && midi->getMidiIO() != nullptr)
        midi->getMidiIO()->addControllerEvent (framingB::controller::presetSelect, slot, 20);
    return true;
}

void KivMidiTransmissionBorel::setIRName (const juce::String& name, int slot, bool store)
{
    if (slot < 0 || slot >= 128)
        return;
    const auto codes = encodeIrName (name.toStdString());
    mirror.setPresetIRName (slot, codes, store);
    queue (request::irName ((uint8_t) slot, codes, store), nullptr);
    buspost::now (NOTIFY_IR_NAME_CHANGED);
}

void KivMidiTransmissionBorel::queueUpload (const uint8_t* ir, int slot, Check check, bool partOfImport)
{
    if (ir == nullptr || slot < 0 || slot >= 128)
        return;
    const auto train = irUploadTrain (ir, (uint8_t) slot);
    // One IR is one transfer (inside an imported record it joins the record's).
    juce::KIV_MIDI_IO::ScopedTransfer transfer (ProtocolHost::transferFailed());
    for (size_t i = 0; i < train.size(); ++i)
    {
        const bool last = i + 1 == train.size();
        Failed failed;
        if (partOfImport)
            failed = [this] (const SendData&) { importStepFailed(); };
        queue (train[i], check, {}, std::move (failed), last && ! partOfImport ? finalPacketWaitMs : requestWaitMs);
    }
}

void KivMidiTransmissionBorel::importIRSilent (const uint8_t* irData, int slot)
{
    if (irData != nullptr)
        queueUpload (irData + 100, slot, &KivMidiTransmissionBorel::importIRSilent_Check, true);
}

void KivMidiTransmissionBorel::importIR (const uint8_t* ir, int slot)
{
    if (! OperationGate::mayStart())
        return;
    queueUpload (ir, slot, &KivMidiTransmissionBorel::importIR_Check, false);
}

void KivMidiTransmissionBorel::startIRRead (int slot, Completion completion, std::function<void()> step)
{
    if (slot < 0 || slot >= 128)
        return;
    int read;
    {
        // The step is in place before the read is queued: the device may end the read at once.
        const juce::ScopedLock sl (stateLock);
        pendingStep = std::move (step);
        std::fill (irReceiveBuffer.begin(), irReceiveBuffer.end(), 0);
        irPacketsSeen.reset();
        read = ++irReadSerial;
        irReadOpen = true;
    }
    // The device ends the read with its own message; a device that stops sending has the read
    // dropped after its sendings like any other request.
    // The link may drop the read after this object is gone: nothing runs then.
    auto failed = runs.whileAlive ([this] { irReadFailed(); });
    queue (request::irRead ((uint8_t) slot), &KivMidiTransmissionBorel::exportIR_Check, std::move (completion),
           [failed] (const SendData&) { buspost::later (failed); }, irReadWait, irReadSends);
    // A closing port ends the read through portsClosed; this limit is the backstop for a read
    // that neither ends nor is dropped.
    afterDelay (irReadLimitMs(), [this, read]
    {
        bool open;
        {
            const juce::ScopedLock sl (stateLock);
            open = irReadOpen && irReadSerial == read;
        }
        if (open)
            irReadFailed();
    });
}

bool KivMidiTransmissionBorel::irReadComplete()
{
    const juce::ScopedLock sl (stateLock);
    for (int p = 0; p < irDataPackets; ++p)
        if (! irPacketsSeen.test ((size_t) p))
            return false;
    return true;
}

void KivMidiTransmissionBorel::irReadFailed()
{
    {
        const juce::ScopedLock sl (stateLock);
        irReadOpen = false;
        pendingStep = nullptr;
    }
    later ([this] {
        // The run that owns the read (the preset overlays' export, a WAV export) ends and
        // reports it once.
        if (isExportingIR())
        {
            endWavExport();
            return;
        }
        if (isReadingIRs())
            endIRRead();
        else
        {
            ProtocolHost::get().closePopupPanel();
            ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
        }
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
    });
}

//==============================================================================
// Reply checks.

int KivMidiTransmissionBorel::getVersionCheck (const juce::MidiMessage& m, const SendData*)
{
    const auto v = reply::version (view (m));
    if (! v)
        return SEND_CHECK_NOT_MINE;
    if (v->valid)
    {
        mirror.setName (juce::String (v->name.c_str()));
        mirror.setVersion (juce::String (v->firmware.c_str()));
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::switchPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    if (! reply::switchEcho (view (m)))
        return SEND_CHECK_NOT_MINE;
    int from = -1, to = -1;
    if (head != nullptr && head->message.getRawDataSize() == 11)
    {
        const auto* sent = head->message.getRawData();
        from = sent[8];
        to = sent[9];
    }
    // The echo names no slot: an earlier swap's echo again reads the same.
    if (auto run = SwapTransfer::awaiting (runs, from, to))
        run->answered (SwapTransfer::Road::unconfirmed);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::sendSavePresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    if (! ownWriteAck (m, head))
        return SEND_CHECK_NOT_MINE;
    if (head != nullptr && head->completion)
        head->completion (1, nullptr, 0);
    buspost::later ([] { buspost::presetChanged(); });
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::sendLoadPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    // The read-back that follows says whether the device took the write.
    return ownWriteAck (m, head) ? SEND_CHECK_DONE : SEND_CHECK_NOT_MINE;
}

int KivMidiTransmissionBorel::loadedPresetReadCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto d = reply::presetData (view (m), { SYXB_PRESET_DATA });
    if (! d || (requestByte (head, 8) >= 0 && requestByte (head, 8) != d->slot))
        return SEND_CHECK_NOT_MINE;
    mirror.setStoredPreset (d->slot, d->preset);   // what the device holds, either way
    bool sent = false;
    std::optional<Preset> writeAgain, heldAsSent;
    {
        const juce::ScopedLock sl (stateLock);
        const auto it = pendingLoads.find (d->slot);
        if (it != pendingLoads.end())
        {
            // A write the device lacks is written once more; the device's own form of what was
            // sent holds it (the mirror holds what the device holds already).
            const std::vector<uint8_t> wrote (it->second.sent.begin(), it->second.sent.end()), read (d->preset.begin(), d->preset.end());
            const auto written = writelist::borelPreset (d->slot, it->second.before, wrote, traits::ownFormOf (traits::borel));
            switch (loadsReadOnce[d->slot].afterRead (writelist::presetHeld (written, d->slot, read)))
            {
                case writecheck::Settle::Step::held:      sent = true; heldAsSent = it->second.sent; break;
                case writecheck::Settle::Step::writeAgain: writeAgain = it->second.sent; break;
                case writecheck::Settle::Step::lost:      break;
            }
            if (! writeAgain)
            {
                pendingLoads.erase (it);
                loadsReadOnce.erase (d->slot);
            }
        }
    }
    if (writeAgain)
    {
        juce::KIV_MIDI_IO::ScopedTransfer same (head != nullptr ? head->transfer : nullptr);
        queueLoadAndRead (d->slot, *writeAgain);
        return SEND_CHECK_DONE;
    }
    if (! sent)
    {
        later ([this] { loadUnconfirmed(); });
        return SEND_CHECK_DONE;
    }
    // What was sent, perhaps in the device's own form: an edit buffer whose origin stood on
    // what was sent (the slot's own preset written again) stands on that form.
    if (heldAsSent && *heldAsSent != d->preset)
        mirror.storeOwnForm (d->slot, *heldAsSent, d->preset);
    // The device holds the written preset. Whether the write made that slot current on the
    // device (and whether a rewritten current slot is reloaded) is the device's: after a single
    // import the program reads the current preset back instead of taking the written one for
    // it, so that it never shows one slot with another's preset.
    if (importSteps.isSingle())
        later ([this] { readBackCurrentPreset(); });
    afterDelay (ImportSteps::settleMs, [this] {
        buspost::nowIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL });
        // The next write goes out once the answers still owed to this one's other sendings
        // came (or stopped being expected), so none of them can be taken for its answer.
        importSteps.continueAfterAcknowledgement ({}, [this] (std::function<void()> step) { afterOwedAcks (std::move (step)); });
    });
    return SEND_CHECK_DONE;
}

namespace
{
/** The final packet's verdict: 'v' takes the IR. An 'f' that answers its first sending may be a
    repeat of the last data packet's answer (the answers name no packet): the final packet goes
    out once more, and only an 'f' after that is the device's refusal. */
int finalPacketVerdict (char answer, const juce::KIV_MIDI_IO::SendData* head)
{
    if (answer == 'v')
        return SEND_CHECK_DONE;
    return head != nullptr && head->sendCount <= 1 ? juce::SEND_CHECK_RESEND : juce::SEND_CHECK_REFUSED;
}
} // namespace

int KivMidiTransmissionBorel::importIRSilent_Check (const juce::MidiMessage& m, const SendData* head)
{
    const auto r = uploadAnswer (m);
    if (! r)
        return SEND_CHECK_NOT_MINE;
    // The final packet answered 'f': the device did not take the IR, and the record stops there.
    return isFinalUploadPacket (head) ? finalPacketVerdict (*r, head) : SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::importIR_Check (const juce::MidiMessage& m, const SendData* head)
{
    const auto r = uploadAnswer (m);
    if (! r)
        return SEND_CHECK_NOT_MINE;
    if (isFinalUploadPacket (head))
    {
        const int verdict = finalPacketVerdict (*r, head);
        if (verdict == SEND_CHECK_DONE)
            buspost::laterIds ({ NOTIFY_PRESET_IR_UPLOADED });
        return verdict;
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionBorel::exportIR_Check (const juce::MidiMessage& m, const SendData*)
{
    if (! reply::irReadEnd (view (m)))
        return SEND_CHECK_NOT_MINE;
    runPendingStep();
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionBorel::runPendingStep()
{
    std::function<void()> step;
    {
        const juce::ScopedLock sl (stateLock);
        // Only a read under way has its step here (a bulk import's step waits for an
        // acknowledgement, not for this message).
        if (! irReadOpen)
            return;
        irReadOpen = false;
        std::swap (step, pendingStep);
        stepHandedOver = step != nullptr;
    }
    // The steps write files and open dialogs: they run on the message thread. Until the step has
    // taken the receive buffer, no other read may start and clear it (transferRunning).
    if (step)
        later ([this, step = std::move (step)]
        {
            {
                const juce::ScopedLock sl (stateLock);
                stepHandedOver = false;
            }
            step();
        });
}

std::vector<uint8_t> KivMidiTransmissionBorel::receivedIR()
{
    const juce::ScopedLock sl (stateLock);
    return { irReceiveBuffer.begin(), irReceiveBuffer.begin() + irBytes };
}

//==============================================================================
// Device messages.

void KivMidiTransmissionBorel::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto v = view (message);
    if (v.size == 3 && (v[0] & 0xF0) == 0xB0)
    {
        const int cc = v[1] & 0x7F, value = v[2] & 0x7F;
        if (cc == framingB::controller::presetSelect)
        {
            ++deviceChoices;
            // Presets chosen on the device are applied together: only the newest one refills
            // the panels.
            bool schedule;
            {
                const juce::ScopedLock sl (stateLock);
                latestChosenPreset = value;
                standAnswersAtChoice = standAnswers.load();
                if (! presetChoiceScheduled)
                    presetChoiceArrived = juce::portArrivalOf (message);
                schedule = ! std::exchange (presetChoiceScheduled, true);
            }
            if (schedule)
                later ([this] {
                    int chosen;
                    uint32_t answersAtChoice;
                    std::chrono::steady_clock::time_point arrived;
                    {
                        const juce::ScopedLock sl (stateLock);
                        chosen = latestChosenPreset;
                        arrived = presetChoiceArrived;
                        presetChoiceScheduled = false;
                        answersAtChoice = standAnswersAtChoice;
                    }
                    // An answer that carries what the choice loads (the current preset with its
                    // slot), taken since the choice arrived, is newer than it: the mirror keeps it.
                    // Only one asked after the choice arrived counts: the device may have made
                    // the answer to a read asked before ahead of its user's choice, and sent it
                    // after. The global parameters name the slot alone and overtake nothing.
                    // Judged in the mirror's step that applies the choice: an answer counts
                    // before it is taken, so one taken after the test finds the choice applied
                    // and wins.
                    bool due = false;
                    const bool changed = mirror.changeCurrentPreset (chosen, [this, answersAtChoice, &due] {
                        due = standAnswers.load() == answersAtChoice;
                        return due;
                    });
                    if (changed)
                        buspost::presetRecalled (PresetRecallOrigin::device);
                    if (due)
                        buspost::nowInt (NOTIFY_DEVICE_CC, framingB::controller::presetSelect << 8 | chosen);
                    // An edit of ours that crossed the device's choice landed on the preset the
                    // device chose (or was dropped by it) while the mirror applied it to the one
                    // before, and a preset we chose may have gone over the device's choice: the
                    // device says where it stands.
                    // The global parameters too: the device may have dropped a setting of ours
                    // (a control change) while it loaded its choice.
                    controlcrossing::followDeviceChoice (arrived, runs, [this] {
                        getGlobleParameter();
                        readBackCurrentPreset();
                    });
                });
            return;
        }
        later ([this, cc, value, arrived = juce::portArrivalOf (message), report = reportNow()] {
            applyControlChange (cc, value, arrived, report);
        });
        return;
    }

    if (reply::irReadEnd (v))
    {
        runPendingStep();
        return;
    }
    // An acknowledgement no write took: an owed one is used up here.
    if (reply::writeAck (v))
    {
        ackOwed (true);
        return;
    }
    if (const auto d = reply::irData (v))
    {
        if (d->sumMatches && d->offset != endOffset && d->offset + packetDataBytes <= (uint32_t) irReceiveBufferSize)
        {
            const juce::ScopedLock sl (stateLock);
            std::copy (d->bytes.begin(), d->bytes.end(), irReceiveBuffer.begin() + d->offset);
            if (d->offset % packetDataBytes == 0 && d->offset / packetDataBytes < irPacketsSeen.size())
                irPacketsSeen.set (d->offset / packetDataBytes);
        }
        return;
    }
    if (v.size == 113)
    {
        // In order with the device's choices too (a preset stored after a choice is current).
        if (const auto d = reply::presetData (v, { SYXB_WRITE_PRESET, SYXB_CURRENT_PRESET_DATA }))
        {
            if (mirror.getStoredPreset (d->slot).has_value())
                ++deviceChoices;
            later ([this, d = *d, report = reportNow()] { presetNotice (d, report); });
        }
        return;
    }
    // The device's changes of the current preset are applied in the order they came with its
    // control changes, a preset it chose among them: a change made after the choice is of the
    // preset chosen. Each is a report of the preset the device played as it sent it
    // (UserDataBorel::DeviceReport).
    if (const auto t = reply::tempoNotice (v))
    {
        later ([this, t = *t, report = reportNow()] {
            mirror.applyTempoNotice (t[0], t[1], report);
            buspost::laterIds ({ NOTIFY_TEMPO_VOLUME_CHANGED });
        });
        return;
    }
    if (const auto n = reply::blockNotice (v))
    {
        later ([this, n = *n, report = reportNow()] {
            mirror.applyBlockNotice (n, report);
            buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED });
        });
        return;
    }
    if (const auto a = reply::ampNotice (v))
    {
        later ([this, a = *a, report = reportNow()] {
            mirror.applyAmpNotice (a, report);
            buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED });
        });
    }
}

void KivMidiTransmissionBorel::presetNotice (const reply::PresetData& d, UserDataBorel::DeviceReport report)
{
    // A preset stored on the device (0E) is kept in its slot and, like a preset chosen there
    // (12), becomes the current one with its slot. A notice for a slot the device does not have
    // changes nothing: its preset belongs to no slot, and as the edit buffer a later save would
    // write it into the current slot. An answer of the current preset newer than the notice
    // (one repeated late, which no read claimed, comes as such a notice) is left as it is.
    if (d.command == SYXB_WRITE_PRESET)
        mirror.setStoredPreset (d.slot, d.preset);
    if (! mirror.takeCurrentPresetNotice (d.slot, d.preset, report))
        return;
    buspost::laterIds ({ NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_SIDE_LIST_REFRESH, NOTIFY_PRESET_LIST_CHANGED,
                         NOTIFY_SIDE_LIST_SCROLL });
}

void KivMidiTransmissionBorel::applyControlChange (int cc, int value, std::chrono::steady_clock::time_point arrived, UserDataBorel::DeviceReport report)
{
    bool presetChanged = false;
    // The device's change of a block holds on the device too: where the program's own change of
    // that block may reach the device after it (queued unsent, or sent within the link's wait
    // before the device's message arrived), the device's value goes out behind it. One that
    // went earlier reached the device first: the device's change is newer, and stays unechoed.
    auto* io = controlcrossing::port();
    const auto landedBefore = io != nullptr && io->controlChangeUnsent()
                                  ? std::chrono::steady_clock::time_point::min()
                                  : arrived - std::chrono::milliseconds (juce::KivDeviceTime::scaled (juce::KIV_MIDI_IO::controlCrossingMs));
    if (mirror.applyDeviceControlChange (cc, (uint8_t) value, landedBefore, report) && io != nullptr)
        io->addControllerEvent (cc, value, 20);
    if (cc == framingB::controller::factoryRestore)
        mirror.factoryRestore();
    if (cc == framingB::controller::presetSelect)
        presetChanged = mirror.changeCurrentPreset (value);
    if (presetChanged)
        buspost::presetRecalled (PresetRecallOrigin::device);
    buspost::nowInt (NOTIFY_DEVICE_CC, cc << 8 | value);
}

//==============================================================================
// Bulk-import failure.

void KivMidiTransmissionBorel::sendImportRecord (const Preset& preset, const uint8_t* irData, int slot)
{
    juce::KIV_MIDI_IO::ScopedTransfer transfer ([this, slot] (juce::KIV_MIDI_IO::Transfer::Failure failure) {
        later ([this, slot, failure] {
            const bool bulk = isBulkImportRunning();
            importStepFailed();
            importSteps.recordFailed (bulk, failure == juce::KIV_MIDI_IO::Transfer::Failure::refused);
            // Part of the record may have reached the device: the mirror reads it again.
            getOnePreset (slot);
            getCurrentPreset ([] (int type, void*, unsigned long) {
                if (type == 2)
                    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
            });
        });
    });
    if (irData != nullptr)
        importIRSilent (irData, slot);
    sendLoadPreset (preset, slot);
}

void KivMidiTransmissionBorel::importStepFailed()
{
    endBulkImport();
}

void KivMidiTransmissionBorel::loadUnconfirmed()
{
    // A write whose acknowledgement was another's: the device may lack it or hold part of it.
    const bool single = importSteps.isSingle();
    importSteps.recordFailed (! single, false);
    if (single)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
    else
        importStepFailed();
    readBackCurrentPreset();
}
