// What the framing-A device sends of its own: program and control changes and its notices, and
// what the program reads again after them.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/ControlCrossing.h"
#include "link/PortArrival.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "protocol/ProtocolHost.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace framingA;
using namespace framingA::head;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

//==============================================================================
// Device messages.

void KivMidiTransmissionFramingA::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    if (size == 2 && raw[0] == 0xC0)
    {
        ++deviceChoices;
        // Program changes are applied together: only the newest one that names a preset slot
        // refills the panels. A number without a slot changes nothing on the device, so it
        // neither ends the batch elsewhere nor makes a device-state answer older than it.
        bool schedule;
        {
            const juce::ScopedLock sl (stateLock);
            const int program = raw[1];
            if (! programApplyScheduled)
            {
                programsFirstArrived = juce::portArrivalOf (message);
                latestProgram = -1;
            }
            if (std::find (programsArrived.begin(), programsArrived.end(), program) == programsArrived.end())
                programsArrived.push_back (program);
            if (program < traits.presetCount)
            {
                latestProgram = program;
                stateAnswersAtProgram = stateAnswers.load();
            }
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
    else if (reply::ack (view (message), SYX_CMD_BOOTUP_PICTURE, SYX_OP_ACK))
    {
        const auto status = reply::ackStatus (view (message), SYX_CMD_BOOTUP_PICTURE, SYX_OP_ACK, 6);
        bootAckUnclaimed (status ? (int) *status : -1);
    }
}

void KivMidiTransmissionFramingA::applyProgramChanges()
{
    std::vector<int> programs;
    int latest;
    bool overtaken;
    uint32_t answersAtProgram;
    std::chrono::steady_clock::time_point arrived;
    {
        const juce::ScopedLock sl (stateLock);
        answersAtProgram = stateAnswersAtProgram;
        overtaken = stateAnswers.load() != answersAtProgram;
        programs.swap (programsArrived);
        latest = latestProgram;
        arrived = programsFirstArrived;
        programApplyScheduled = false;
        // Until the mirror has it, the device's preset is the one this batch names.
        programBeingApplied = overtaken || programs.empty() ? -1 : latest;
    }
    // A reset preset's IR is read again for every preset the device went through; the current
    // preset becomes the newest one only, at the cost of one refill.
    if (mirror.getTempResetPresetIR())
        for (int p : programs)
            if (mirror.forgetPresetIR (p))
                rereadIRRecord ((uint8_t) p);
    if (programs.empty())
        return;
    // A batch that went through another preset than the current one left it: its newest choice
    // loads the stored preset again even where it names the slot that was current (the device
    // threw the edit away on the way). A number that is no preset slot changes nothing on the
    // device, one at a time or in a batch, so it leaves nothing.
    const int before = mirror.getCurrentPresetSlot();
    const int stored = mirror.getStoredPresetCount();
    const bool leftCurrent = std::any_of (programs.begin(), programs.end(),
                                          [before, stored] (int p) { return p != before && p >= 0 && p < stored; });
    // A device-state answer taken since the program change arrived is newer than it (a
    // selection of ours the device made after its own choice): the mirror keeps that answer.
    // Judged again in the mirror's step that applies the choice: an answer counts before it is
    // taken, so one taken after that test finds the choice applied and wins.
    if (! overtaken && latest >= 0)
        applyProgramChange (latest, leftCurrent, [this, answersAtProgram] { return stateAnswers.load() == answersAtProgram; });
    {
        const juce::ScopedLock sl (stateLock);
        programBeingApplied = -1;
    }
    // An edit of ours that crossed the device's choice landed on the preset the device chose
    // (or was dropped by it) while the mirror applied it to the one before, and a preset we
    // chose may have gone over the device's choice: the device says where it stands.
    controlcrossing::followDeviceChoice (arrived, runs, [this] { readBackCurrentPreset(); });
}

int KivMidiTransmissionFramingA::deviceCurrentPreset() const
{
    {
        const juce::ScopedLock sl (stateLock);
        if (programApplyScheduled && latestProgram >= 0)
            return latestProgram;
        if (programBeingApplied >= 0)
            return programBeingApplied;
    }
    return mirror.getCurrentPresetSlot();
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

bool KivMidiTransmissionFramingA::followPresetChoice (int slot, bool evenIfCurrent, const std::function<bool()>& stillDue)
{
    if (! mirror.takeDeviceChoice (slot, evenIfCurrent, stillDue))
        return false;
    if (mirror.forgetResetPresetIR (slot))
        rereadIRRecord ((uint8_t) slot);
    return true;
}

void KivMidiTransmissionFramingA::applyProgramChange (int p, bool evenIfCurrent, const std::function<bool()>& stillDue)
{
    if (followPresetChoice (p, evenIfCurrent, stillDue))
        buspost::presetRecalled (PresetRecallOrigin::device);
}

void KivMidiTransmissionFramingA::applyControlChange (int c, int x)
{
    const auto entries = mirror.getEntriesOfCC (c);
    auto entryIs = [&] (int entry) { return std::find (entries.begin(), entries.end(), entry) != entries.end(); };

    bool blockSwitch = false, chainMayMove = false;
    for (int b : entries)   // entry b < blockCount: block b's switch
        if (b < traits.scene.blockCount)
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
        mirror.setDeviceStateByte (1, (uint8_t) x);
    }
    else if (entryIs (cc.sceneEntry))
    {
        mirror.setCurrentSceneIndex ((uint8_t) x);
        buspost::now (NOTIFY_SCENE_CHANGED);
    }
    else if (entryIs (cc.drumOnEntry) || entryIs (cc.drumStyleEntry) || entryIs (cc.drumLevelEntry))
    {
        const int index = entryIs (cc.drumOnEntry) ? 0 : entryIs (cc.drumStyleEntry) ? 1 : 2;
        mirror.setDrumByte (index, (uint8_t) x);
    }
    else if (entryIs (cc.loopLevelEntry))
    {
        mirror.setLoopByte (0, (uint8_t) x);
    }
    else if (entryIs (cc.loopStateEntry))
    {
        mirror.setLoopByte (1, (uint8_t) x);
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
                mirror.setSystemSettingsByte ((int) traits.settingsEntries[i].settingsByte, (uint8_t) x);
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
                covered = storeRereadsQueued > 0 && ! currentReadAssembling();
                if (! covered)
                    ++storeRereadsQueued;
            }
            if (traits.userFactoryStateByte >= 0)
                mirror.setDeviceStateByte (traits.userFactoryStateByte, 0);
            if (! covered)
                reread (&KivMidiTransmissionFramingA::getCurrentPresetSavePreset);
            break;
        }
        case (SYX_CMD_CURRENT_PRESET << 8) | 0x02:
            rereadAfterReset (d[0], false);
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
                mirror.setDeviceStateByte (traits.userFactoryStateByte, d[2] != 0 ? 1 : 0);
            rereadAfterReset (d[0], true);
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
            mirror.setLoopBlock ({ d.begin(), d.begin() + UserDataFramingA::loopBlockSize });
            buspost::laterIds ({ NOTIFY_DRUM_LOOP_STATE });
            break;
        }
        case (SYX_CMD_DRUM << 8) | 0x03:
        {
            mirror.setDrumBytes (3, d.data(), 5);   // bass, middle, treble, tempo high and low
            buspost::laterIds ({ NOTIFY_DRUM_LOOP_STATE });
            break;
        }
        case (SYX_CMD_COLLECTION_IR_CRC_NAME << 8) | 0x00:
        {
            const int library = d[0];
            if (library >= traits.collectionIRCount)
                break;   // no such library slot: nothing to copy
            // The device has put the library slot's IR into the current preset: a read-back of
            // that preset's IR under way would mix the old IR with this one.
            // A preset the device chose just before may not have reached the mirror yet.
            const int preset = deviceCurrentPreset();
            if (preset >= 0 && preset < traits.presetCount)
                forgetReadback (false, preset);
            mirror.copyCollectionIRToPreset (library, preset);
            break;
        }
        case (SYX_CMD_FACTORY_RESTORE << 8) | 0x03:
            if (d[1] == 0)
            {
                // The device puts every preset's factory IR back, perhaps under the name of the
                // IR it replaces: a cached IR, known by its name alone, no longer stands for what
                // its slot holds, and the reconnect reads each one back.
                for (int slot = 0; slot < traits.presetCount; ++slot)
                    mirror.removeLocalIRData ((uint8_t) slot);
                buspost::later ([] {
                    ProtocolHost::get().closeToolbarPanel();
                    ProtocolHost::get().showRestorePanel();
                });
            }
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
        mirror.copyPresetIR (mirror.getCurrentPresetSlot(), target);
        if (readWhole)
            mirror.storeEditBuffer (target);
        else
            getOnePreset ((uint8_t) target);
        mirror.changeCurrentPreset (target);
    }
    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
}

bool KivMidiTransmissionFramingA::currentReadAssembling() const
{
    const unsigned whole = (1u << traits.sceneCount) - 1;
    return traits.presetPartByte && currentRead.partsSeen != 0 && currentRead.partsSeen != whole;
}

void KivMidiTransmissionFramingA::rereadAfterReset (uint8_t slot, bool reset)
{
    // A read of the edit buffer queued for an earlier reset or change, none of whose parts has
    // come back yet, reads what the device holds after this one too: a flood of them costs one
    // read of the edit buffer and one of each slot they named.
    // A reset slot's IR is read with the edit buffer only where the slot was the device's
    // current preset when the notice came: a reset slot chosen later (by us or on the device)
    // has its IR read by that choice, which went out after the reset, and a second read from
    // here would only repeat it.
    const bool resetCurrent = reset && (int) slot == deviceCurrentPreset();
    bool covered;
    {
        const juce::ScopedLock sl (stateLock);
        if (slot < traits.presetCount)
        {
            changedSlots.insert (slot);
            if (resetCurrent)
                resetSlots.insert (slot);
        }
        covered = resetRereadsQueued > 0 && ! currentReadAssembling();
        if (! covered)
            ++resetRereadsQueued;
    }
    if (! covered)
        getCurrentPreset ([this] (int t, void* p, unsigned long s) { getCurrentPresetResetPreset (t, p, s); });
}

void KivMidiTransmissionFramingA::getCurrentPresetResetPreset (int type, void*, unsigned long)
{
    if (type != 2)
        return;
    std::set<int> reset, changed;
    {
        const juce::ScopedLock sl (stateLock);
        reset.swap (resetSlots);
        changed.swap (changedSlots);
        resetRereadsQueued = std::max (0, resetRereadsQueued - 1);
    }
    // The stored copies of the slots the device reset or changed are read from the device.
    for (int slot : changed)
        getOnePreset ((uint8_t) slot);
    // The current preset's IR, when the device reset it while it was current, is read again.
    const int current = mirror.getCurrentPresetSlot();
    if (reset.count (current) != 0 && mirror.forgetResetPresetIR (current))
        rereadIRRecord ((uint8_t) current);
    buspost::laterIds ({ NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED });
}
