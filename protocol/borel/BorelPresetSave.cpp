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
#include "protocol/codec/WriteCheck.h"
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
/** One savePreset: the write, the device's save after it, the read-back that confirms them, and
    the one ending.

    Neither the write's answer nor the device's save message names what it stored: a repeat of
    an earlier answer looks like this write's, and the save message has no answer at all. So the
    save is judged only from what the device holds afterwards: every region of its write list
    (the preset, and for a save as the IR the device's save copies from the current slot) is read
    back and judged as one (writecheck::judgeList). Nothing of the program's own (the edit
    buffer, its origin, the mirror's current preset) moves before that judgement; the reads
    themselves only bring the device's state into the mirror. */
class KivMidiTransmissionBorel::PresetSaveTransfer final : public TransferRun
{
public:
    PresetSaveTransfer (KivMidiTransmissionBorel& owner, const Preset& toStore, int targetSlot, int copySlot,
                        std::function<void (writecheck::Ending)> whenDone)
        : TransferRun (owner.runs), proto (owner), written (toStore), target (targetSlot), copyFrom (copySlot), done (std::move (whenDone))
    {
        if (const auto held = owner.mirror.getStoredPreset (targetSlot))
            before = *held;
        list = writelist::borelPreset (target, { before.begin(), before.end() }, { written.begin(), written.end() },
                                       traits::ownFormOf (traits::borel));
        deviceSaves = copyFrom >= 0 && deviceSaveFollows (written);
        if (deviceSaves)
            for (auto& w : writelist::borelSaveAsIR (copyFrom, target))
                list.push_back (std::move (w));
    }

    /** Queues the write (message thread). */
    void send();

    void portsClosed() override
    {
        // Gone with the connection: what the device holds is told after the reconnect, by the
        // operation's report of the cut. A write the device answered is being read back; those
        // reads end with the ports too.
        if (! answered)
            cannotReadBack();
    }

private:
    /** How the write's answer came. */
    enum class Answer
    {
        accepted,    ///< an acknowledgement came (perhaps a repeat of an earlier one)
        unanswered,  ///< none within the link's wait or the save's limit: the device may have taken it
        portGone     ///< the port closed before it was answered, or was closed: nothing can be read back
    };
    /** The write's answer came (message thread): reads back and judges, or ends where nothing
        can be read back. */
    void answer (Answer how);
    /** Reads the global parameters (the current slot) and the target, then the IRs the list
        judges, and judges (message thread). */
    void readBack();
    /** Reads the IRs of the slots the list's copied IR names (message thread), then judges. */
    void readIRs();
    /** Judges the list from what was read (message thread) and ends the save. */
    void judge (std::optional<IRsBySlot> irs);
    /** The edit buffer and its origin take the save the device holds (message thread). */
    void commit();
    /** Ends with `ending`: told to the caller, the device's current preset read last (message
        thread). */
    void finish (writecheck::Ending ending);
    /** Ends a save that cannot be read back (the ports closed): not done, which a save the lost
        connection cut leaves to the report after the reconnect. */
    void cannotReadBack()
    {
        if (end())
            tell (writecheck::Ending::notDone);
    }
    void tell (writecheck::Ending ending);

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
    /** The device's own save follows the write (a save as whose preset names an IR). */
    bool deviceSaves = false;
    /** Every region the save writes, in order: the preset, then (deviceSaves) the IR copied. */
    writelist::List list;
    std::function<void (writecheck::Ending)> done;
    std::atomic<bool> answered { false };   ///< the device's answer is on its way
    bool judging = false;                   ///< the write's answer came; message thread
    /** The device's user chose a preset before the device's save went: it was not sent. */
    bool saveWithheld = false;
    Answer how = Answer::unanswered;
    /** The device's own choices of a preset counted at the start. */
    const uint32_t choices = proto.deviceChoices.load();
};

bool KivMidiTransmissionBorel::savePreset (const Preset& preset, int target, bool copyFromCurrent, std::function<void (writecheck::Ending)> done)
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
        later ([this] { cannotReadBack(); });
        return;
    }

    // The acknowledgement names nothing: a write sent again after the link's wait could have
    // its first sending's late answer taken for its own, and the device's save message would
    // then go out before the device took the write again. The write goes out once; unanswered,
    // its answer is owed (it may still come, and must not pass for a later write's).
    const RequestHold keep (hold);
    auto self = shared_from_this();
    proto.submitOnce (request::writePreset ((uint8_t) target, written), &KivMidiTransmissionBorel::sendSavePresetCheck,
                      [this, self] (int, void*, unsigned long)
                      {
                          answered = true;
                          later ([this] { answer (Answer::accepted); });
                      },
                      [this, self] (const SendData& dropped)
                      {
                          proto.oweAcks (dropped.sendCount);
                          later ([this] { answer (Answer::unanswered); });
                      });
    // A closing port ends the save through portsClosed; this limit is the backstop for a write
    // that is neither answered nor dropped: the device may yet take it.
    afterDelay (saveLimitMs, [this] { answer (Answer::unanswered); });
}

void KivMidiTransmissionBorel::PresetSaveTransfer::answer (Answer answerCame)
{
    // Late, duplicate and time-limit calls of a save whose answer came change nothing.
    if (hasEnded() || judging)
        return;
    judging = true;
    how = answerCame;
    if (! proto.portsOpen())
    {
        cannotReadBack();
        return;
    }

    // The device's own save carries the current slot's IR into the target. It has no answer;
    // it goes only after an acknowledgement (an unanswered write may still be on its way, and
    // the save would store the device's edit buffer over it).
    // The device's save takes what it plays: after its user chose another preset since the
    // save began, it would store that preset over the target. It is not sent; what the device
    // holds is read back and the user told the save may not have completed.
    if (deviceSaves && how == Answer::accepted)
    {
        if (proto.deviceChoices.load() != choices)
            saveWithheld = true;
        else
        {
            const RequestHold keep (hold);
            proto.queue (request::savePreset ((uint8_t) copyFrom, (uint8_t) target), nullptr);
        }
    }
    readBack();
}

void KivMidiTransmissionBorel::PresetSaveTransfer::readBack()
{
    // The device answers in order: once the target's read is answered it has taken every
    // message sent before it (the write, the device's save), and the target is what it holds.
    struct WhenRead
    {
        std::function<void()> then;
        ~WhenRead() { then(); }
    };
    auto targetRead = std::make_shared<std::atomic<bool>> (false);
    auto after = std::make_shared<WhenRead>();
    after->then = [this, self = shared_from_this(), targetRead] {
        // Any thread: the last read has left the queue (answered, dropped, or gone with the ports).
        later ([this, targetRead] {
            if (hasEnded())
                return;
            if (! targetRead->load() || ! proto.portsOpen())
                judge (std::nullopt);
            else
                readIRs();
        });
    };
    const RequestHold keep (hold);
    const RequestHold reads (after);
    after = nullptr;   // held by the reads alone
    // The save reads the current preset last (finish): the global block's slot leads to no read
    // of its own.
    proto.readGlobalsBeforePreset();
    proto.queue (request::getPreset ((uint8_t) target), &KivMidiTransmissionBorel::getOnePresetCheck,
                 [targetRead] (int type, void*, unsigned long) {
                     // MIDI input thread: the mirror holds what the device read back.
                     if (type == 2)
                         targetRead->store (true);
                 });
}

void KivMidiTransmissionBorel::PresetSaveTransfer::readIRs()
{
    std::vector<int> slots;
    for (const auto& w : list)
        if (w.copiedFrom >= 0)
            slots = { w.slot, w.copiedFrom };
    if (slots.empty())
    {
        judge (IRsBySlot());
        return;
    }
    // The IR the device's save copies is judged against what the slot it copies from holds.
    auto self = shared_from_this();
    const RequestHold keep (hold);
    if (! proto.readPresetIRs (slots, [this, self] (std::optional<IRsBySlot> irs) {
            later ([this, irs] {
                if (! hasEnded())
                    judge (irs ? *irs : IRsBySlot());
            });
        }, IRReadFor::judgement))
        judge (IRsBySlot());
}

void KivMidiTransmissionBorel::PresetSaveTransfer::judge (std::optional<IRsBySlot> irs)
{
    using Holds = writecheck::Finding::Holds;
    std::optional<writecheck::Finding> finding;
    if (irs)
    {
        // The preset as the target reads now. After the device's own save, which stores the edit
        // buffer it plays, the target may hold what was written as the live edits sent while the
        // save ran left it: it differs from it in no byte they cannot set (the name, which only
        // the write carries, among them). That is the write held.
        const auto stored = proto.mirror.getStoredPreset (target);
        std::vector<std::optional<std::vector<uint8_t>>> held;
        auto filled = list;
        for (auto& w : filled)
        {
            std::optional<std::vector<uint8_t>> bytes;
            if (w.area == writecheck::Written::Area::preset && stored)
            {
                bytes.emplace (stored->begin(), stored->end());
                if (deviceSaves && ! writelist::presetHeld (list, target, *bytes) && ! liveedits::borelBeyond (written, *stored))
                    bytes = w.bytes.sent;
            }
            else if (w.copiedFrom >= 0)
            {
                const auto from = irs->find (w.copiedFrom), to = irs->find (w.slot);
                if (from != irs->end() && to != irs->end())
                {
                    w.bytes.sent = from->second;
                    w.bytes.partSize = from->second.size();
                    bytes = to->second;
                }
            }
            held.push_back (std::move (bytes));
        }
        std::vector<const std::vector<uint8_t>*> reads;
        for (const auto& h : held)
            reads.push_back (h ? &*h : nullptr);
        finding = writecheck::judgeList (filled, reads);
    }

    // Done only where every region holds what was sent and the device acknowledged the write;
    // not done where the device acknowledged it and the target reads as before (the answer a
    // repeat of an earlier one); everything else, the write unanswered or the list held in
    // part, is not known.
    const bool holds = finding && finding->holds == Holds::done;
    auto ending = writecheck::Ending::notKnown;
    if (holds && how == Answer::accepted && ! saveWithheld)
        ending = writecheck::Ending::done;
    else if (finding && finding->holds == Holds::untouched && how == Answer::accepted)
        ending = writecheck::Ending::notDone;
    if (holds)
        commit();
    finish (ending);
}

void KivMidiTransmissionBorel::PresetSaveTransfer::commit()
{
    // The device holds the preset: the edit buffer is it, and its origin the target as read
    // (the device's own form of it, where it keeps one). A save as whose device stayed on the
    // slot it edited leaves the origin it had. After a preset chosen on the device, the edit
    // buffer is that preset's: nothing of the save's goes into it.
    if (proto.deviceChoices.load() == choices)
        proto.mirror.takeSave (target, written, originBefore);
    buspost::presetChanged();
}

void KivMidiTransmissionBorel::PresetSaveTransfer::finish (writecheck::Ending ending)
{
    if (! end())
        return;
    // The device's current preset after a write is its own business (it may keep its edit
    // buffer, with the edits sent while the save ran, or reload the stored one), and its save
    // copies its edit buffer, not the program's, into the target. It is read last, so that
    // both end equal and an edit made during the save is kept on both or on neither; the
    // operation's holds ride on it, so the operation ends once it is answered.
    if (proto.portsOpen())
    {
        auto holdReads = std::move (hold);
        const RequestHold keep (holdReads);
        proto.queue (request::getCurrentPreset(), &KivMidiTransmissionBorel::getCurrentPresetCheck,
                     [this, self = shared_from_this()] (int type, void*, unsigned long) {
                         if (type == 2)
                             later ([] { buspost::presetChanged(); });
                     });
    }
    hold.reset();
    tell (ending);
}

void KivMidiTransmissionBorel::PresetSaveTransfer::tell (writecheck::Ending ending)
{
    // One ending, told once: what is not known is told here (the device did not confirm the
    // change); done and not done are the caller's to tell.
    if (ending == writecheck::Ending::notKnown)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain);
    if (auto reply = std::move (done))
        reply (ending);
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
