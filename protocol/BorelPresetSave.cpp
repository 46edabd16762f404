// Borel's preset save and the IR read-outs of a preset export, as the preset overlays run them:
// each is one transfer with a time limit whose result reaches the mirror or the caller only when
// the device delivered all of it. Everything here runs on the message thread; the answers come
// in on the MIDI input thread and the send thread and are handed over.

#include "protocol/KivMidiTransmissionBorel.h"

#include "protocol/BusPost.h"
#include "protocol/ProtocolHost.h"
#include "catalogue/ModelerConfig.h"
#include "link/DeviceTime.h"
#include "link/NotificationId.h"

#include <atomic>

using namespace framingB;

void KivMidiTransmissionBorel::later (std::function<void()> fn) { buspost::later (buspost::whileAlive (lifetime, std::move (fn))); }

void KivMidiTransmissionBorel::afterDelay (int ms, std::function<void()> fn)
{
    buspost::afterDelay (juce::KivDeviceTime::scaled (ms), buspost::whileAlive (lifetime, std::move (fn)));
}

bool KivMidiTransmissionBorel::portsOpen() const
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr && midi->midiIO != nullptr && midi->midiIO->isOutputOpen() && midi->midiIO->isInputOpen();
}

//==============================================================================
struct KivMidiTransmissionBorel::SaveRun
{
    Preset preset {};
    int target = -1, copyFrom = -1;
    std::function<void (bool)> done;
    bool over = false;
    std::atomic<bool> answered { false };   ///< the device's answer is on its way to saveAnswered
};

bool KivMidiTransmissionBorel::savePreset (const Preset& preset, int target, bool copyFromCurrent, std::function<void (bool)> done)
{
    int slots, current;
    {
        const juce::ScopedLock sl (mirror.getLock());
        slots = (int) mirror.presetTable.size();
        current = mirror.globalParameters[0];
    }
    if (activeSave != nullptr || target < 0 || target >= slots)
        return false;

    auto run = std::make_shared<SaveRun>();
    run->preset = preset;
    run->target = target;
    run->copyFrom = copyFromCurrent && target != current ? current : -1;
    run->done = std::move (done);
    activeSave = run;

    if (! portsOpen())
    {
        // A closed port drops the write unsent; the save cannot happen.
        later ([this, run] { saveAnswered (run, false); });
        return true;
    }

    queueWrite ((uint8_t) target, preset, &KivMidiTransmissionBorel::sendSavePresetCheck,
                [this, run] (int answer, void*, unsigned long)
                {
                    run->answered = true;
                    later ([this, run, answer] { saveAnswered (run, answer == 1); });
                },
                [this, run] (const SendData&) { later ([this, run] { saveAnswered (run, false); }); });
    // A closing port ends the save through portsClosed; this limit is the backstop for a write
    // that is neither answered nor dropped.
    afterDelay (saveLimitMs, [this, weak = std::weak_ptr<SaveRun> (run)]
    {
        if (auto held = weak.lock())
            saveAnswered (held, false);
    });
    return true;
}

void KivMidiTransmissionBorel::saveAnswered (const std::shared_ptr<SaveRun>& run, bool accepted)
{
    // Late, duplicate and time-limit calls of a save that has ended change nothing.
    if (run->over || activeSave != run)
        return;
    run->over = true;
    activeSave.reset();

    if (accepted)
    {
        // The device holds the preset now: the mirror follows, the target being current.
        mirror.setCurrentPreset (run->preset);
        mirror.saveAsCurrentPreset (run->target);

        // The device's own save carries the old current preset's IR into the target. It has no
        // answer, so it cannot be confirmed; it is left out as sendSavePreset leaves it out.
        if (run->copyFrom >= 0
            && (run->preset[preset::irNameLengthByte] <= UserDataBorel::irNameLength
                || ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise()))
            queue (request::savePreset ((uint8_t) run->copyFrom, (uint8_t) run->target), nullptr);

        for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL })
            buspost::now (id);

        // The device's current preset after a write is its own business (it may keep its edit
        // buffer, with the edits sent while the save ran, or reload the stored one), and its
        // save copies its edit buffer, not the program's, into the target. The program reads
        // back the current slot, the target and the edit buffer, so that both end equal and an
        // edit made during the save is kept on both or on neither.
        if (portsOpen())
        {
            queue (request::getGlobalParameter(), &KivMidiTransmissionBorel::getGlobleParameterCheck);
            queue (request::getPreset ((uint8_t) run->target), &KivMidiTransmissionBorel::getOnePresetCheck);
            queue (request::getCurrentPreset(), &KivMidiTransmissionBorel::getCurrentPresetCheck, [this] (int type, void*, unsigned long) {
                if (type == 2)
                    later ([] {
                        for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL })
                            buspost::now (id);
                    });
            });
        }
    }
    if (run->done)
        run->done (accepted);
}

//==============================================================================
struct KivMidiTransmissionBorel::IRReadRun
{
    std::vector<int> slots;
    size_t next = 0;
    IRsBySlot irs;
    std::function<void (std::optional<IRsBySlot>)> done;
    int reading = -1;   ///< index into slots of the read under way
    bool over = false;
};

bool KivMidiTransmissionBorel::transferRunning() const
{
    const juce::ScopedLock sl (stateLock);
    return activeIRRead != nullptr || irReadOpen || stepHandedOver || pendingStep != nullptr || bulkImportRunning;
}

bool KivMidiTransmissionBorel::isChangingDevice() const
{
    const juce::ScopedLock sl (stateLock);
    return activeSave != nullptr || bulkImportRunning;
}

bool KivMidiTransmissionBorel::readPresetIRs (std::vector<int> slots, std::function<void (std::optional<IRsBySlot>)> done)
{
    if (transferRunning())
        return false;
    auto run = std::make_shared<IRReadRun>();
    for (int slot : slots)
        if (hasIR (slot))
            run->slots.push_back (slot);
    run->done = std::move (done);
    activeIRRead = run;
    readNextIR (run);
    return true;
}

void KivMidiTransmissionBorel::readNextIR (const std::shared_ptr<IRReadRun>& run)
{
    if (run->over || activeIRRead != run)
        return;
    if (run->next >= run->slots.size())
    {
        finishIRRead (run, true);
        return;
    }
    if (! portsOpen())
    {
        finishIRRead (run, false);
        return;
    }

    const int index = (int) run->next++;
    run->reading = index;
    const int slot = run->slots[(size_t) index];
    std::weak_ptr<IRReadRun> weak (run);
    startIRRead (slot, {}, [this, weak, index, slot]
    {
        auto held = weak.lock();
        if (held == nullptr || held->over || held->reading != index)
            return;
        if (! irReadComplete())
        {
            finishIRRead (held, false);
            return;
        }
        held->irs[slot] = receivedIR();
        readNextIR (held);
    });
    // A read that is dropped, or outlasts its time limit, ends this run through irReadFailed.
}

void KivMidiTransmissionBorel::finishIRRead (const std::shared_ptr<IRReadRun>& run, bool complete)
{
    if (run->over)
        return;
    run->over = true;
    if (activeIRRead == run)
        activeIRRead.reset();
    if (! complete)
    {
        {
            const juce::ScopedLock sl (stateLock);
            pendingStep = nullptr;
        }
        ProtocolHost::get().closePopupPanel();
        ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
    }
    if (run->done)
        run->done (complete ? std::optional<IRsBySlot> (std::move (run->irs)) : std::nullopt);
}

//==============================================================================
// A port closing under the object.

void KivMidiTransmissionBorel::handleNotification (juce::String name, void* data, int size)
{
    // The payload is {opened, isInput}; an opened port changes nothing here.
    if (name == NOTIFY_NAME_MIDI_DEVICE_CHANGE && data != nullptr && size >= 1 && static_cast<const uint8_t*> (data)[0] == 0)
        portsClosed();
}

void KivMidiTransmissionBorel::portsClosed()
{
    // A save whose write the device acknowledged already is finished by that answer.
    if (auto run = activeSave; run != nullptr && ! run->answered)
        saveAnswered (run, false);

    bool reading;
    {
        const juce::ScopedLock sl (stateLock);
        reading = irReadOpen;
    }
    if (reading)
        irReadFailed();
    importStepFailed();   // nothing unless a bulk import runs
}
