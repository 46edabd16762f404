// The framing-A protocol object's preset reads and writes: the assembly of a preset read part by
// part and the checks of the preset messages' answers.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/WriteCheck.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>

using namespace framingA;
using namespace framingA::head;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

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
    // The slot and part are compared before the scene is unpacked: a read of every slot queues
    // a request per part, and an answer meets those before its own.
    const auto key = reply::presetPartKey (view (m), SYX_CMD_PRESET, (size_t) traits.scene.size, traits.presetPartByte);
    if (! key)
        return SEND_CHECK_NOT_MINE;
    if (key->slot >= traits.presetCount || key->part >= traits.sceneCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (! asked (head, 6, key->slot) || (traits.presetPartByte && ! asked (head, 7, key->part)))
        return SEND_CHECK_NOT_MINE;
    const auto p = reply::presetPart (view (m), SYX_CMD_PRESET, (size_t) traits.scene.size, traits.presetPartByte);

    std::vector<uint8_t> group;
    {
        const juce::ScopedLock sl (stateLock);
        if (assemble (storedRead, p->slot, p->part, p->scene))
            group = storedRead.group;
    }
    if (! group.empty())
    {
        mirror.storeReadPreset (p->slot, group);
        if (head != nullptr && head->completion)
            head->completion (2, nullptr, 0);
    }
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::getCurrentPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    return takeCurrentPresetPart (m, head, UserDataFramingA::noneMovedSince);
}

int KivMidiTransmissionFramingA::takeCurrentPresetPart (const juce::MidiMessage& m, const SendData* head, ReadStamps::Stamp askedAt)
{
    const auto key = reply::presetPartKey (view (m), SYX_CMD_CURRENT_PRESET, (size_t) traits.scene.size, traits.presetPartByte);
    if (! key)
        return SEND_CHECK_NOT_MINE;
    if (key->part >= traits.sceneCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    if (traits.presetPartByte && ! asked (head, 7, key->part))
        return SEND_CHECK_NOT_MINE;
    const auto p = reply::presetPart (view (m), SYX_CMD_CURRENT_PRESET, (size_t) traits.scene.size, traits.presetPartByte);

    if (currentPartsOut > 0)
        --currentPartsOut;
    std::vector<uint8_t> group;
    ReadStamps::Stamp readAsked;
    {
        const juce::ScopedLock sl (stateLock);
        if (p->part == 0)
            currentReadAsked = askedAt;
        currentReadAsked = std::min (currentReadAsked, askedAt);
        readAsked = currentReadAsked;
        if (assemble (currentRead, 0, p->part, p->scene))
            group = currentRead.group;
    }
    if (p->part != traits.sceneCount - 1)
        return SEND_CHECK_DONE;

    if (! group.empty())
        mirror.takeCurrentPreset (group, readAsked);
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
    // Byte 6 names the slot written: the answer of another slot's write (a repeat, or one that
    // came after the link's wait) says nothing of this one.
    if (! asked (head, 6, view (m)[6]))
        return SEND_CHECK_NOT_MINE;
    // A refused part ends its transfer: the link drops the parts after it and reports it.
    if (*status != 1)
        return juce::SEND_CHECK_REFUSED;
    // One write is one message per scene; only the acknowledgement of the last part reacts,
    // and of a loaded preset that is read back only its read-back.
    if (! isLastPart (head) || (load && writtenPresetReadBack()))
        return SEND_CHECK_DONE;

    if (! load)
    {
        if (traits.userFactoryStateByte >= 0)
            mirror.setDeviceStateByte (traits.userFactoryStateByte, 0);
        buspost::later ([] { buspost::presetChanged(); });
        return SEND_CHECK_DONE;
    }

    const int slot = view (m)[6];
    if (slot >= traits.presetCount)
        return SEND_CHECK_NOT_MINE;   // outside the tables: not the answer of the head
    presetLoaded (slot);
    return SEND_CHECK_DONE;
}

int KivMidiTransmissionFramingA::loadedPresetReadCheck (const juce::MidiMessage& m, const SendData* head)
{
    const auto key = reply::presetPartKey (view (m), SYX_CMD_PRESET, (size_t) traits.scene.size, traits.presetPartByte);
    if (! key || key->slot >= traits.presetCount || key->part >= traits.sceneCount)
        return SEND_CHECK_NOT_MINE;
    if (! asked (head, 6, key->slot) || ! asked (head, 7, key->part))
        return SEND_CHECK_NOT_MINE;
    const auto p = reply::presetPart (view (m), SYX_CMD_PRESET, (size_t) traits.scene.size, traits.presetPartByte);

    std::vector<uint8_t> group, writeAgain;
    bool taken = false;
    {
        const juce::ScopedLock sl (stateLock);
        if (assemble (loadedRead, p->slot, p->part, p->scene))
        {
            group = loadedRead.group;
            const auto it = pendingLoads.find (p->slot);
            if (it != pendingLoads.end())
            {
                // A part the device lacks (a repeat of another part's answer was taken for its
                // answer) is written once more; the device's own form of what was sent holds it.
                const auto written = writelist::framingAPreset (traits, p->slot, it->second.before, it->second.sent);
                switch (loadsReadOnce[p->slot].afterRead (writelist::presetHeld (written, p->slot, group)))
                {
                    case writecheck::Settle::Step::held:
                        it->second.sent = group;   // the mirror takes what the device holds
                        taken = true;
                        loadsReadOnce.erase (p->slot);
                        break;
                    case writecheck::Settle::Step::writeAgain:
                        writeAgain = it->second.sent;
                        break;
                    case writecheck::Settle::Step::lost:
                        loadsReadOnce.erase (p->slot);
                        break;
                }
            }
        }
    }
    if (group.empty())
        return SEND_CHECK_DONE;
    if (! writeAgain.empty())
    {
        // Once more, as part of the same transfer, and read again.
        juce::KIV_MIDI_IO::ScopedTransfer same (head != nullptr ? head->transfer : nullptr);
        queuePresetWrite (writeAgain.data(), (uint8_t) p->slot, &KivMidiTransmissionFramingA::sendLoadPresetCheck);
        queueLoadedPresetRead ((uint8_t) p->slot);
        return SEND_CHECK_DONE;
    }
    if (! taken)
    {
        // A part the device lacks was answered, by a repeat of another part's answer.
        loadUnconfirmed = true;
        return juce::SEND_CHECK_REFUSED;
    }
    presetLoaded (p->slot);
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::presetLoaded (int slot)
{
    {
        // The whole preset is on the device now: the mirror takes it.
        std::vector<uint8_t> group;
        {
            const juce::ScopedLock sl (stateLock);
            auto it = pendingLoads.find (slot);
            if (it != pendingLoads.end())
            {
                group = std::move (it->second.sent);
                pendingLoads.erase (it);
            }
        }
        mirror.storeLoadedPreset (slot, group);
    }
    // A single import makes its slot current, on the device as well: whether the device took the
    // written slot as its current preset, and on which scene, is its own affair, so the program
    // then reads back where the device stands and what it plays.
    const bool single = importSteps.isSingle();
    if (single || traits.selectsEveryLoadedSlot || slot == traits.lastPresetSlot())
    {
        setDeviceState ((uint8_t) slot, (uint8_t) mirror.getDeviceStateByte (1));
    }
    if (single)
        readBackCurrentPreset();
    afterDelay (ImportSteps::settleMs, [this, slot, single] {
        if (! single)
        {
            mirror.setCurrentPresetSlot ((uint8_t) slot);
        }
        buspost::nowIds ({ NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL });
        importSteps.continueAfterAcknowledgement ([] { buspost::now (NOTIFY_CURRENT_PRESET_LOADED); });
    });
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
        const int nameAt = 7, length = mirror.traits.presetNameLength;
        if (size >= nameAt + length + 1 && mirror.setStoredPresetName (bytes[6], bytes + nameAt, (size_t) length))
            buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED });
    }
    return SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::sendLiveEdits (const std::vector<liveedits::Message>& messages)
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    if (midi == nullptr || midi->getMidiIO() == nullptr)
        return;
    // In one queue, as the live edit sends each: control changes paced as a knob's, the chain,
    // tempo and pedal writes as requests of their own.
    for (const auto& m : messages)
    {
        if (m.isControlChange())
            midi->getMidiIO()->addControllerEvent (m.controller, m.value, 5);
        else
            queue (m.sysex, m.answered ? &KivMidiTransmissionFramingA::setPedalSetCheck : nullptr);
    }
}

bool KivMidiTransmissionFramingA::carryEdits (const std::vector<UserDataFramingA::LiveEdits>& perScene, int shown)
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    if (midi == nullptr || midi->getMidiIO() == nullptr)
        return false;
    auto* io = midi->getMidiIO();
    // A selected preset starts on a scene of the device's choosing: on a model with scenes each
    // scene's edits go out on that scene, and the device ends on the scene the program shows.
    const int sceneCC = traits.cc.sceneEntry >= 0 ? mirror.getCCOfEntry (traits.cc.sceneEntry) : -1;
    const bool scenes = sceneCC >= 0 && sceneCC < 128 && perScene.size() > 1;
    bool sent = false;
    for (int scene = 0; scene < (int) perScene.size(); ++scene)
    {
        const auto& edits = perScene[(size_t) scene];
        if (edits.empty() || (! scenes && scene != shown))
            continue;
        if (scenes)
            io->addControllerEvent (sceneCC, scene, 5);
        sendLiveEdits (edits.messages);
        sent = true;
    }
    if (scenes && (sent || shown != 0))
    {
        io->addControllerEvent (sceneCC, shown, 5);
        sent = true;
    }
    return sent;
}

int KivMidiTransmissionFramingA::swapPresetCheck (const juce::MidiMessage& m, const SendData* head)
{
    // Byte 7 names the preset the device selects afterwards: the swap's target. An answer that
    // names another target belongs to an earlier swap (sent again late, or repeated) and says
    // nothing of this one.
    const auto target = reply::ackStatus (view (m), SYX_CMD_SWAP_PRESET, SYX_OP_ACK, 7);
    const int first = requestByte (head, 6), second = requestByte (head, 7);
    if (! target || (second >= 0 && *target != second))
        return SEND_CHECK_NOT_MINE;
    // Only now, with the device's word, do the mirror and the cache follow, in the swap's one
    // ending. An answer naming the same target as the swap before it may be that swap's answer
    // again, while this one was lost: the two slots are read back first.
    if (auto run = SwapTransfer::awaiting (runs, first, second))
        run->answered (swapTargetRepeated.load() ? SwapTransfer::Road::unconfirmed : SwapTransfer::Road::answered);
    return SEND_CHECK_DONE;
}
