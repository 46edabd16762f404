// Borel's preset save, as the preset overlays run it: one transfer with a time limit whose result
// reaches the mirror only when the device took it. Everything here runs on the message thread; the answers come
// in on the MIDI input thread and the send thread and are handed over.

#include "protocol/borel/KivMidiTransmissionBorel.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "protocol/TransferRun.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/LiveEdits.h"
#include "protocol/codec/WriteLists.h"
#include "catalogue/ModelerConfig.h"
#include "link/NotificationId.h"

#include <atomic>

using namespace framingB;

bool KivMidiTransmissionBorel::portsOpen() const
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr && midi->getMidiIO() != nullptr && midi->getMidiIO()->isOutputOpen() && midi->getMidiIO()->isInputOpen();
}

//==============================================================================
/** One savePreset: the write, the device's save after it, and the result. */
class KivMidiTransmissionBorel::PresetSaveTransfer final : public TransferRun
{
public:
    PresetSaveTransfer (KivMidiTransmissionBorel& owner, const Preset& toStore, int targetSlot, int copySlot, std::function<void (bool)> whenDone)
        : TransferRun (owner.runs), proto (owner), written (toStore), target (targetSlot), copyFrom (copySlot), done (std::move (whenDone))
    {
        if (const auto held = owner.mirror.getStoredPreset (targetSlot))
            before = *held;
    }

    /** Queues the write (message thread). */
    void send();

    void portsClosed() override
    {
        // A save whose write the device acknowledged already is finished by that answer.
        if (! answered)
            finish (End::failed);
    }

private:
    enum class End { accepted, failed, unanswered };
    void finish (End end);
    /** Ends a save whose result the device left open: told as not done, the target read back,
        the user told it may not have completed (message thread). */
    void endUncertain();
    /** Reads the global parameters (current slot), the target and the current preset again,
        with the holds open on this thread (message thread); `whenRead`, if any, then learns
        whether they were answered. After an accepted save (`accepted`), a target that reads as
        the device's own form of what was written is that preset, and the edit buffer's origin
        follows it; a save as whose device stayed on the slot it edited keeps the origin it had. */
    void readBack (bool accepted, std::function<void (bool read)> whenRead = {});
    /** Whether the target, as last read back into the mirror, holds what was written (or the
        model's own form of it). After the device's own save (`deviceSaved`), which stores the
        edit buffer it plays, the target may also hold what was written as the live edits sent
        while the save ran left it: it differs from it in no byte they cannot set (the name, which
        only the write carries, among them). */
    bool targetHolds (bool deviceSaved) const
    {
        const auto stored = proto.mirror.getStoredPreset (target);
        return stored && (holdsWritten (*stored) || (deviceSaved && ! liveedits::borelBeyond (written, *stored)));
    }
    /** Whether `stored`, read from the target, holds what was written: every byte as sent, but
        for the bytes the model keeps in a form of its own. Any thread. */
    bool holdsWritten (const Preset& stored) const
    {
        const std::vector<uint8_t> sent (written.begin(), written.end());
        return writelist::presetHeld (writelist::borelPreset (target, { before.begin(), before.end() }, sent, traits::ownFormOf (traits::borel)),
                                      target, { stored.begin(), stored.end() });
    }

    KivMidiTransmissionBorel& proto;
    /** The holds open when the save started (its operation's): they ride on the write and on
        the reads that settle the result, and are let go when those are queued. */
    std::shared_ptr<void> hold = RequestHold::current();
    Preset written {};
    Preset before {};   ///< what the target held, as last read
    /** The edit buffer's origin when the save started: a save as the device takes without
        leaving its slot leaves the buffer's origin where it was. */
    const EditOrigin originBefore = proto.mirror.getEditOrigin();
    int target = -1, copyFrom = -1;
    std::function<void (bool)> done;
    std::atomic<bool> answered { false };   ///< the device's answer is on its way to finish
    /** The device's own choices of a preset counted at the start. */
    const uint32_t choices = proto.deviceChoices.load();
};

bool KivMidiTransmissionBorel::savePreset (const Preset& preset, int target, bool copyFromCurrent, std::function<void (bool)> done)
{
    if (! OperationGate::mayStart())
        return false;
    const int slots = mirror.getStoredPresetCount(), current = mirror.getCurrentPresetSlot();
    if (isSavingPreset() || target < 0 || target >= slots)
        return false;

    const int copyFrom = copyFromCurrent && target != current ? current : -1;
    runs.start (std::make_shared<PresetSaveTransfer> (*this, preset, target, copyFrom, std::move (done)))->send();
    return true;
}

bool KivMidiTransmissionBorel::deviceSaveFollows (const Preset& preset)
{
    return preset[preset::irNameLengthByte] <= traits::borel.irNameLength || ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise();
}

bool KivMidiTransmissionBorel::isSavingPreset() const
{
    return runs.find<PresetSaveTransfer>() != nullptr;
}

void KivMidiTransmissionBorel::PresetSaveTransfer::send()
{
    if (! proto.portsOpen())
    {
        // A closed port drops the write unsent; the save cannot happen.
        later ([this] { finish (End::failed); });
        return;
    }

    // The acknowledgement names nothing: a write sent again after the link's wait could have
    // its first sending's late answer taken for its own, and the device's save message would
    // then go out before the device took the write again. The write goes out once; unanswered,
    // its answer is owed (it may still come, and must not pass for a later write's).
    const RequestHold keep (hold);
    auto self = shared_from_this();
    proto.submitOnce (request::writePreset ((uint8_t) target, written), &KivMidiTransmissionBorel::sendSavePresetCheck,
                      [this, self] (int answer, void*, unsigned long)
                      {
                          answered = true;
                          later ([this, answer] { finish (answer == 1 ? End::accepted : End::failed); });
                      },
                      [this, self] (const SendData& dropped)
                      {
                          proto.oweAcks (dropped.sendCount);
                          later ([this] { finish (End::unanswered); });
                      });
    // A closing port ends the save through portsClosed; this limit is the backstop for a write
    // that is neither answered nor dropped.
    afterDelay (saveLimitMs, [this] { finish (End::failed); });
}

void KivMidiTransmissionBorel::PresetSaveTransfer::finish (End how)
{
    // Late, duplicate and time-limit calls of a save that has ended change nothing.
    if (! end())
        return;
    const bool accepted = how == End::accepted;

    if (how == End::unanswered)
    {
        // The device may or may not hold the write.
        endUncertain();
        return;
    }

    if (accepted)
    {
        const RequestHold keep (hold);
        auto& mirror = proto.mirror;
        // The device holds the preset now: the mirror follows, the target being current.
        mirror.setCurrentPreset (written);
        mirror.saveAsCurrentPreset (target);

        // The device's own save carries the old current preset's IR into the target. It has no
        // answer; it is left out as sendSavePreset leaves it out.
        const bool deviceSaves = copyFrom >= 0 && deviceSaveFollows (written);
        // The device's save takes what it plays: after its user chose another preset since the
        // save began, it would store that preset over the target. It is not sent; what the
        // device holds is read back and the user told the save may not have completed.
        if (deviceSaves && proto.deviceChoices.load() != choices)
        {
            endUncertain();
            return;
        }
        if (deviceSaves)
            proto.queue (request::savePreset ((uint8_t) copyFrom, (uint8_t) target), nullptr);

        buspost::presetChanged();

        // The device's current preset after a write is its own business (it may keep its edit
        // buffer, with the edits sent while the save ran, or reload the stored one), and its
        // save copies its edit buffer, not the program's, into the target. The program reads
        // back the current slot, the target and the edit buffer, so that both end equal and an
        // edit made during the save is kept on both or on neither.
        // The device's save is the last message and names nothing back: the save is told only
        // once the reads sent after it are answered (the device takes messages in order), so a
        // device gone before it leaves the save to the news of the cut, not to "saved".
        // The write's answer names nothing either: a repeat of an earlier write's answer looks
        // the same. The save is told only once the target read back holds what was written
        // (the model's own-form bytes aside).
        if (proto.portsOpen())
        {
            auto reply = std::move (done);
            auto holdReads = std::move (hold);
            const RequestHold keep (holdReads);
            readBack (true, [this, reply, deviceSaves] (bool read) {
                const bool held = read && targetHolds (deviceSaves);
                if (! held)
                    ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
                if (reply)
                    reply (held);
            });
            return;
        }
    }
    hold.reset();
    if (done)
        done (accepted);
}

void KivMidiTransmissionBorel::PresetSaveTransfer::endUncertain()
{
    // The result is told first, then what the device holds is read back under the save's holds,
    // and the user is told last that the save may not have completed.
    auto holdReads = std::move (hold);
    if (done)
        done (false);
    if (proto.portsOpen())
    {
        const RequestHold keep (holdReads);
        readBack (false);
        later ([] { ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain); });
    }
}

void KivMidiTransmissionBorel::PresetSaveTransfer::readBack (bool accepted, std::function<void (bool read)> whenRead)
{
    // With `whenRead`: it runs on the message thread once the global parameters and the target
    // have been read (or their reads dropped), with whether the target's read was answered: the
    // device answers in order, so by then it has taken every message sent before them, and the
    // target is what it holds. The current preset's read after them settles the rest; the
    // operation's holds ride on it, so the operation ends only once it is answered.
    struct WhenRead
    {
        std::function<void()> then;
        ~WhenRead() { then(); }
    };
    auto answered = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<WhenRead> after;
    if (whenRead)
    {
        after = std::make_shared<WhenRead>();
        after->then = [this, self = shared_from_this(), answered, whenRead] {
            later ([this, answered, whenRead] { whenRead (answered->load() && proto.portsOpen()); });
        };
    }
    {
        const RequestHold keep (after);
        after = nullptr;   // held by the reads alone
        proto.queue (request::getGlobalParameter(), &KivMidiTransmissionBorel::getGlobleParameterCheck);
        proto.queue (request::getPreset ((uint8_t) target), &KivMidiTransmissionBorel::getOnePresetCheck,
                     [this, self = shared_from_this(), answered, accepted] (int type, void*, unsigned long) {
            // MIDI input thread: the mirror holds what the device read back.
            if (type != 2)
                return;
            answered->store (true);
            if (! accepted || copyFrom >= 0)
                return;
            const auto held = proto.mirror.getStoredPreset (target);
            if (held && *held != written && holdsWritten (*held))
                proto.mirror.storeOwnForm (target, written, *held);
        });
    }
    proto.queue (request::getCurrentPreset(), &KivMidiTransmissionBorel::getCurrentPresetCheck,
                 [this, self = shared_from_this(), accepted] (int type, void*, unsigned long) {
        if (type == 2)
        {
            // MIDI input thread. A save as whose device stayed on the slot it edited: the
            // buffer still comes from that slot.
            if (accepted && copyFrom >= 0 && proto.mirror.getCurrentPresetSlot() != target)
                proto.mirror.restoreEditOrigin (originBefore);
            later ([] { buspost::presetChanged(); });
        }
    });
}

//==============================================================================
bool KivMidiTransmissionBorel::transferRunning() const
{
    const juce::ScopedLock sl (stateLock);
    return isReadingIRs() || irReadOpen || stepHandedOver || pendingStep != nullptr || isBulkImportRunning();
}

bool KivMidiTransmissionBorel::isChangingDevice() const
{
    const juce::ScopedLock sl (stateLock);
    return isSavingPreset() || isBulkImportRunning();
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
    runs.portsClosed();

    bool reading;
    {
        const juce::ScopedLock sl (stateLock);
        reading = irReadOpen;
    }
    if (reading)
        irReadFailed();
    importStepFailed();   // nothing unless a bulk import runs
}
