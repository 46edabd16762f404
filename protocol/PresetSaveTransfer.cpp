#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/BusPost.h"
#include "protocol/FramingAReplies.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <atomic>

// Storing a preset from the editor: one transfer whose messages go out one after another, each
// only once the device accepted the previous one, and whose result reaches the mirror only when
// the device accepted all of them.

using namespace framingA;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

namespace
{
enum StepAnswer { stepDropped = -1, stepRefused = 0, stepAccepted = 1 };

int headByte (const juce::KIV_MIDI_IO::SendData* head, int i)
{
    if (head == nullptr || i >= head->message.getRawDataSize())
        return -1;
    return head->message.getRawData()[i];
}
} // namespace

struct KivMidiTransmissionFramingA::SaveRun
{
    PresetSave save;
    std::vector<SysexBytes> messages;
    std::function<void (bool)> done;
    int next = 0;   ///< index of the message that is out (or goes out next)
    /** Index of the last message whose answer (or drop) has come and waits for the message
        thread; -1 none. Written on the MIDI input or send thread. */
    std::atomic<int> answered { -1 };
};

bool KivMidiTransmissionFramingA::savePreset (PresetSave save, std::function<void (bool)> done)
{
    if (activeSave != nullptr || save.target < 0 || save.target >= traits.presetCount
        || save.copyFrom >= traits.presetCount || (int) save.group.size() != traits.groupSize())
        return false;

    auto run = std::make_shared<SaveRun>();
    run->done = std::move (done);
    if (save.copyFrom >= 0)
        run->messages.push_back (request::saveAsPreset ((uint8_t) save.copyFrom, (uint8_t) save.target));
    if (! traits.presetPartByte)
        run->messages.push_back (request::writePreset ((uint8_t) save.target, save.group.data(), (size_t) traits.groupSize()));
    else
        for (int part = 0; part < traits.sceneCount; ++part)
            run->messages.push_back (request::writePresetPart ((uint8_t) save.target, (uint8_t) part,
                                                               save.group.data() + part * traits.scene.size,
                                                               (size_t) traits.scene.size));
    run->save = std::move (save);
    activeSave = run;
    sendSaveStep (run);
    return true;
}

void KivMidiTransmissionFramingA::sendSaveStep (const std::shared_ptr<SaveRun>& run)
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    if (midi == nullptr || midi->midiIO == nullptr || ! midi->midiIO->isOutputOpen() || ! midi->midiIO->isInputOpen())
    {
        // A closed port drops the message unsent; the save cannot go on.
        later ([this, run, step = run->next] { saveStepAnswered (run, step, false); });
        return;
    }

    const int step = run->next;
    queue (run->messages[(size_t) step], &KivMidiTransmissionFramingA::savePresetStepCheck,
           [this, run, step] (int answer, void*, unsigned long)
           {
               // MIDI input thread (answer) or send thread (dropped): continue on the message thread.
               run->answered = step;
               later ([this, run, step, answer] { saveStepAnswered (run, step, answer == stepAccepted); });
           });

    // The link drops an unanswered message after its sends and a closing port drops it unsent
    // without a word; either way this step must not wait for ever.
    // Only a run that is still held (by this object) is looked at, so the call is harmless
    // after the run ended.
    afterDelay (saveStepLimitMs, [this, weak = std::weak_ptr<SaveRun> (run), step]
    {
        if (auto held = weak.lock())
            saveStepAnswered (held, step, false);
    });
}

void KivMidiTransmissionFramingA::savePortsClosed()
{
    // A message the device answered before its port closed is finished by that answer (a next
    // one then finds the port closed); the one still waiting can no longer be answered.
    if (auto run = activeSave; run != nullptr && run->answered.load() != run->next)
        saveStepAnswered (run, run->next, false);
}

void KivMidiTransmissionFramingA::saveStepAnswered (const std::shared_ptr<SaveRun>& run, int step, bool accepted)
{
    // Late, duplicate and time-limit calls of a step that is already past change nothing.
    if (activeSave != run || run->next != step)
        return;

    if (! accepted)
    {
        finishSave (run, false);
        return;
    }

    if (++run->next < (int) run->messages.size())
        sendSaveStep (run);
    else
        finishSave (run, true);
}

void KivMidiTransmissionFramingA::finishSave (const std::shared_ptr<SaveRun>& run, bool accepted)
{
    activeSave.reset();
    run->next = (int) run->messages.size() + 1;   // no later answer counts

    if (accepted)
    {
        const auto& save = run->save;
        const auto target = (size_t) save.target;
        AfterSave after;
        after.target = save.target;
        {
            const juce::ScopedLock sl (mirror.getLock());
            const bool isCurrent = mirror.deviceState[0] == save.target;
            if (target < mirror.presetGroups.size())
                mirror.presetGroups[target] = save.group;
            if (save.copyFrom >= 0 && (size_t) save.copyFrom < mirror.irInfoTable.size() && target < mirror.irInfoTable.size())
                mirror.irInfoTable[target] = mirror.irInfoTable[(size_t) save.copyFrom];
            if (isCurrent || save.selectAfter)
            {
                // The edit buffer keeps what was edited while the save ran; only the name it was
                // saved under (in every scene) comes from the stored preset.
                if (save.selectAfter && mirror.editBuffer.size() == save.group.size())
                    for (int scene = 0; scene < traits.sceneCount; ++scene)
                    {
                        const auto at = (size_t) (scene * traits.scene.size + traits.scene.name);
                        std::copy_n (save.group.begin() + (std::ptrdiff_t) at, (size_t) traits.presetNameLength,
                                     mirror.editBuffer.begin() + (std::ptrdiff_t) at);
                    }
                mirror.deviceState[0] = (uint8_t) save.target;
                mirror.bankFlag = save.target < traits.userPresetCount ? 1 : 2;
                if (traits.userFactoryStateByte >= 0 && (size_t) traits.userFactoryStateByte < mirror.deviceState.size())
                    mirror.deviceState[(size_t) traits.userFactoryStateByte] = 0;
            }
            // The edits made while the save ran (the edit buffer's differences from what was
            // stored) and the scene they were made on.
            after.edits = mirror.controlChangesFrom (save.group);
            after.editBuffer = mirror.editBuffer;
            after.scene = sceneOfState();
        }

        // The device copied the IR of the source slot along with it; the cache follows.
        if (save.copyFrom >= 0 && save.copyFrom != save.target)
        {
            auto record = mirror.loadLocalIRData ((uint8_t) save.copyFrom);
            if (record.irValid != 0)
            {
                record.irIndex = save.target;
                mirror.saveLocalIRData (record);
            }
            else
            {
                mirror.removeLocalIRData ((uint8_t) save.target);
            }
        }

        if (save.selectAfter)
            submitProgramChange (save.target);

        for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL })
            buspost::now (id);

        // What the device does after a stored preset (and after the selection that ends a save
        // as) is its own: it may keep its edit buffer, or reload the slot on its first scene or
        // on the scene it was on, and an edit sent while the save ran may or may not survive
        // that. The program takes the device's current preset, scene and values again, so that
        // both end equal and such an edit is kept on both or on neither.
        followDeviceAfterSave (std::move (after));
    }

    if (run->done)
        run->done (accepted);
}

void KivMidiTransmissionFramingA::followDeviceAfterSave (AfterSave after)
{
    if (! portsOpen())
        return;
    clearCurrentPresetReceive();
    getDeviceState();
    getCurrentPreset ([this, after] (int type, void*, unsigned long) {
        // MIDI input thread: the device state and the edit buffer are the device's now.
        if (type != 2)
            return;
        later ([this, after] {
            // An edit the device lost by reloading the saved preset on the scene it was made on
            // goes out again, onto that scene; on another preset or scene it is not re-applied
            // anywhere, and the program shows what the device holds.
            std::vector<std::pair<uint8_t, uint8_t>> again;
            {
                const juce::ScopedLock sl (mirror.getLock());
                if (mirror.deviceState[0] == after.target && sceneOfState() == after.scene)
                {
                    // The controls on which the device now holds another value than the
                    // program's edit buffer at the end of the save; of those, the ones edited
                    // during it.
                    const auto differ = mirror.controlChangesFrom (after.editBuffer);
                    for (auto [cc, value] : after.edits)
                        if (std::any_of (differ.begin(), differ.end(), [c = cc, v = value] (const auto& d) { return d.first == c && d.second != v; }))
                            again.emplace_back (cc, value);
                }
            }
            auto* midi = KivMidi::getInstanceWithoutCreating();
            for (auto [cc, value] : again)
            {
                mirror.setCurrentPresetMidiCCValue (cc, value);
                if (midi != nullptr && midi->midiIO != nullptr)
                    midi->midiIO->addControllerEvent (cc, value, 5);
            }
            for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL })
                buspost::now (id);
        });
    });
}

int KivMidiTransmissionFramingA::savePresetStepCheck (const juce::MidiMessage& m, const SendData* head)
{
    const ByteView v { m.getRawData(), (size_t) m.getRawDataSize() };
    int answer = stepRefused;
    if (headByte (head, 4) == SYX_CMD_SAVE_AS_PRESET)
    {
        if (! reply::ack (v, SYX_CMD_SAVE_AS_PRESET, SYX_OP_ACK))
            return SEND_CHECK_NOT_MINE;
        answer = stepAccepted;
    }
    else
    {
        // 0B 03 slot status: the answer for another slot is not this one's. Nothing after the
        // status is read (the answer names no part).
        const auto status = reply::ackStatus (v, SYX_CMD_PRESET, SYX_OP_ACK, 7);
        if (! status || (headByte (head, 6) >= 0 && v[6] != headByte (head, 6)))
            return SEND_CHECK_NOT_MINE;
        answer = *status == 1 ? stepAccepted : stepRefused;
    }

    if (head != nullptr && head->completion)
        head->completion (answer, nullptr, 0);
    return SEND_CHECK_DONE;
}
