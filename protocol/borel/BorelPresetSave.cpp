// Borel's preset save, as the preset overlays run it: one transfer with a time limit whose result
// reaches the mirror only when the device took it. Everything here runs on the message thread; the answers come
// in on the MIDI input thread and the send thread and are handed over.

#include "protocol/borel/KivMidiTransmissionBorel.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "protocol/WriteConfirmation.h"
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
/** What one savePreset writes and how its confirmation reads it: the write, the device's save
    after it, and the read-back that judges them, run as one WriteConfirmation.

    Neither the write's answer nor the device's save message names what it stored: a repeat of
    an earlier answer looks like this write's, and the save message has no answer at all. So the
    save is judged only from what the device holds afterwards: every region of its write list
    (the preset, and for a save as the IR the device's save copies from the current slot, judged
    against what that slot holds) is read back once and judged as one. Nothing of the program's
    own (the edit buffer, its origin, the mirror's current preset) moves before that judgement;
    the reads themselves only bring the device's state into the mirror. */
class KivMidiTransmissionBorel::PresetSaveTransfer final : public std::enable_shared_from_this<PresetSaveTransfer>
{
public:
    PresetSaveTransfer (KivMidiTransmissionBorel& owner, const Preset& toStore, int targetSlot, int copySlot)
        : proto (owner), written (toStore), target (targetSlot), copyFrom (copySlot)
    {
        if (const auto held = owner.mirror.getStoredPreset (targetSlot))
            before = *held;
        list = writelist::borelPreset (target, { before.begin(), before.end() }, { written.begin(), written.end() },
                                       traits::ownFormOf (traits::borel));
        presetRegions = list;
        deviceSaves = copyFrom >= 0 && deviceSaveFollows (written);
        if (deviceSaves)
            for (auto& w : writelist::borelSaveAsIR (copyFrom, target))
                list.push_back (std::move (w));
    }

    /** The confirmation's steps for this save; `done` hears its ending (message thread). */
    static WriteConfirmation::Steps steps (std::shared_ptr<PresetSaveTransfer> save, std::function<void (writecheck::Ending)> done);

private:
    /** Queues the write and, once the device acknowledged it, the device's own save. */
    void send (std::function<void()> answered);
    /** Queues the read of region `w`: the target preset, or the IRs of the copy's two slots. */
    void queueRead (const writecheck::Written& w);
    /** What region `w` reads as now; nothing where it was not read back. */
    std::optional<std::vector<uint8_t>> now (const writecheck::Written& w) const;
    /** The edit buffer and its origin take the save the device holds. */
    void commit();
    /** Queues the read of the device's current preset, the save's last. */
    void readCurrentPreset();

    KivMidiTransmissionBorel& proto;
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
    /** The preset's regions alone. */
    writelist::List presetRegions;
    /** The device's own choices of a preset counted at the start. */
    const uint32_t choices = proto.deviceChoices.load();
    /** The target's read of this read-back was answered (MIDI input thread). */
    std::shared_ptr<std::atomic<bool>> targetRead = std::make_shared<std::atomic<bool>> (false);
    /** The IRs of the copy's slots, as read for the judgement; message thread. */
    std::optional<IRsBySlot> irs;
    bool irsAsked = false;
};

bool KivMidiTransmissionBorel::savePreset (const Preset& preset, int target, bool copyFromCurrent, std::function<void (writecheck::Ending)> done)
{
    if (! OperationGate::mayStart())
        return false;
    const int slots = mirror.getStoredPresetCount(), current = mirror.getCurrentPresetSlot();
    // A closed port would drop the write unsent: the save cannot happen.
    if (isSavingPreset() || target < 0 || target >= slots || ! portsOpen())
        return false;

    const int copyFrom = copyFromCurrent && target != current ? current : -1;
    auto save = std::make_shared<PresetSaveTransfer> (*this, preset, target, copyFrom);
    WriteConfirmation::start (runs, PresetSaveTransfer::steps (std::move (save), std::move (done)));
    return true;
}

bool KivMidiTransmissionBorel::deviceSaveFollows (const Preset& preset)
{
    return preset[preset::irNameLengthByte] <= traits::borel.irNameLength || ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise();
}

bool KivMidiTransmissionBorel::isSavingPreset() const
{
    // The save is the one write of this object confirmed by reading it back.
    return runs.find<WriteConfirmation>() != nullptr;
}

WriteConfirmation::Steps KivMidiTransmissionBorel::PresetSaveTransfer::steps (std::shared_ptr<PresetSaveTransfer> save,
                                                                              std::function<void (writecheck::Ending)> done)
{
    WriteConfirmation::Steps s;
    s.send = [save] (std::function<void()> answered) { save->send (std::move (answered)); };
    s.list = [save] { return save->list; };
    s.reads.queue = [save] (const writecheck::Written& w) { save->queueRead (w); };
    s.reads.now = [save] (const writecheck::Written& w) { return save->now (w); };
    // The holds open when the save started (its operation's) ride on the write and on every
    // read that settles the result.
    auto hold = RequestHold::current();
    s.open = [hold] (const std::function<void()>& fn) {
        const RequestHold keep (hold);
        fn();
    };
    // Gone with the connection: what the device holds is told after the reconnect, by the
    // operation's report of the cut.
    s.cut = [save] { return ! save->proto.portsOpen(); };
    // The device holds the save (perhaps without having answered it): the program takes it.
    s.held = [save] { save->commit(); };
    // The current preset is read beside the ending rather than before it: handed over without
    // the step's holds (after the step's own hand-over, so after the ending is told), under the
    // operation's alone, which runs until it is answered.
    s.follow = [save, hold] (writecheck::Ending) {
        buspost::later (save->proto.runs.whileAlive ([save, hold] {
            const RequestHold keep (hold);
            save->readCurrentPreset();
        }));
    };
    s.ended = [done = std::move (done)] (std::optional<writecheck::Ending> ending) {
        if (done)
            done (ending.value_or (writecheck::Ending::notDone));
    };
    return s;
}

void KivMidiTransmissionBorel::PresetSaveTransfer::send (std::function<void()> answered)
{
    // The acknowledgement names nothing: a write sent again after the link's wait could have
    // its first sending's late answer taken for its own, and the device's save message would
    // then go out before the device took the write again. The write goes out once; unanswered,
    // its answer is owed (it may still come, and must not pass for a later write's).
    proto.submitOnce (request::writePreset ((uint8_t) target, written), &KivMidiTransmissionBorel::sendSavePresetCheck,
                      [this, self = shared_from_this(), answered = std::move (answered)] (int, void*, unsigned long)
                      {
                          // MIDI input thread, with the holds of the write: what is handed over
                          // here goes before the read-back.
                          answered();
                          if (! deviceSaves)
                              return;
                          // The device's own save carries the current slot's IR into the target.
                          // It has no answer; it goes only after an acknowledgement (an
                          // unanswered write may still be on its way, and the save would store
                          // the device's edit buffer over it). It takes what the device plays:
                          // after its user chose another preset since the save began (a notice
                          // that came with the answer is taken on the message thread first), it
                          // would store that preset over the target, so it is not sent, and the
                          // read-back finds the copy missing.
                          proto.runs.later ([this, self] {
                              if (proto.deviceChoices.load() == choices && proto.portsOpen())
                                  proto.queue (request::savePreset ((uint8_t) copyFrom, (uint8_t) target), nullptr);
                          });
                      },
                      [this, self = shared_from_this()] (const SendData& dropped) { proto.oweAcks (dropped.sendCount); });
}

void KivMidiTransmissionBorel::PresetSaveTransfer::queueRead (const writecheck::Written& w)
{
    using Area = writecheck::Written::Area;
    if (w.area == Area::preset && w.slot == target)
    {
        // The device answers in order: once the target's read is answered it has taken every
        // message sent before it (the write, the device's save), and the target is what it holds.
        // The current preset is read last (follow): the global block's slot leads to no read of
        // its own.
        targetRead->store (false);
        proto.readGlobalsBeforePreset();
        proto.queue (request::getPreset ((uint8_t) target), &KivMidiTransmissionBorel::getOnePresetCheck,
                     [read = targetRead] (int type, void*, unsigned long) {
                         // MIDI input thread: the mirror holds what the device read back.
                         if (type == 2)
                             read->store (true);
                     });
        return;
    }
    if (w.area != Area::presetIRSamples || irsAsked)
        return;
    // The IR the device's save copies, and the IR of the slot it copies from, in one read.
    irsAsked = true;
    irs.reset();
    // What a read that cannot start or ends incomplete leaves is no IR: the judgement cannot tell.
    proto.readPresetIRs ({ target, copyFrom }, [this, self = shared_from_this()] (std::optional<IRsBySlot> read) { irs = std::move (read); },
                        IRReadFor::judgement);
}

std::optional<std::vector<uint8_t>> KivMidiTransmissionBorel::PresetSaveTransfer::now (const writecheck::Written& w) const
{
    using Area = writecheck::Written::Area;
    if (w.area == Area::preset && w.slot == target)
    {
        const auto stored = proto.mirror.getStoredPreset (target);
        if (! targetRead->load() || ! stored)
            return std::nullopt;
        std::vector<uint8_t> bytes (stored->begin(), stored->end());
        // After the device's own save, which stores the edit buffer it plays, the target may
        // hold what was written as the live edits sent while the save ran left it: it differs
        // from it in no byte they cannot set (the name, which only the write carries, among
        // them). That is the write held.
        if (deviceSaves && ! writelist::presetHeld (presetRegions, target, bytes) && ! liveedits::borelBeyond (written, *stored))
            return w.bytes.sent;
        return bytes;
    }
    if (w.area == Area::presetIRSamples && irs)
        if (const auto found = irs->find (w.slot); found != irs->end())
            return found->second;
    return std::nullopt;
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

void KivMidiTransmissionBorel::PresetSaveTransfer::readCurrentPreset()
{
    // The device's current preset after a write is its own business (it may keep its edit
    // buffer, with the edits sent while the save ran, or reload the stored one), and its save
    // copies its edit buffer, not the program's, into the target. It is read last, so that
    // both end equal and an edit made during the save is kept on both or on neither.
    if (! proto.portsOpen())
        return;
    proto.queue (request::getCurrentPreset(), &KivMidiTransmissionBorel::getCurrentPresetCheck,
                 [this, self = shared_from_this()] (int type, void*, unsigned long) {
                     if (type == 2)
                         proto.runs.later ([] { buspost::presetChanged(); });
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
