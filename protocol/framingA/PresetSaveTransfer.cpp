#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ProtocolHost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/WriteCheck.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/RequestHold.h"
#include "protocol/WriteConfirmation.h"

#include <algorithm>
#include <atomic>
#include <optional>

// Storing a preset from the editor: one write of several messages, each sent only once the
// device accepted the one before, confirmed by reading the target back (WriteConfirmation). Each
// message goes out once: the answers name the slot, not the part, so an answer that comes after
// the link's wait, taken for a message sent again or for the next part, would count one
// acceptance twice. For the same reason a device that repeats an acknowledgement can have the
// repeat taken for the next part's answer, while that part was lost or is still to be answered;
// and a repeat of an earlier save's answer for the same slot looks like the answer to a save of
// one part. Every save is therefore made sure of by reading the slot back, and succeeds only
// where the device holds what was sent (writecheck: every byte as sent, but for the bytes the
// model's row names as kept in a form of the device's own; a save as's part that reads as the
// device's copy of the source has not landed). The mirror takes the save only once it is judged
// held.

using namespace framingA;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;

namespace
{
enum StepAnswer { stepUnanswered = -1, stepRefused = 0, stepAccepted = 1 };

int headByte (const juce::KIV_MIDI_IO::SendData* head, int i)
{
    if (head == nullptr || i >= head->message.getRawDataSize())
        return -1;
    return head->message.getRawData()[i];
}
} // namespace

/** One savePreset: its messages, the one that is out, and how its confirmation reads the
    target back. The messages of one writing go out as one WriteConfirmation write; the step
    reads the target (a save as: its IR too) back once, judges the list, has the parts written
    once more where they did not hold, and ends the save. */
class KivMidiTransmissionFramingA::PresetSaveTransfer final : public std::enable_shared_from_this<PresetSaveTransfer>
{
public:
    PresetSaveTransfer (KivMidiTransmissionFramingA& owner, PresetSave toStore)
        : proto (owner), save (std::move (toStore)),
          before (owner.mirror.getStoredPreset (save.target)),
          copied (save.copyFrom >= 0 ? owner.mirror.getStoredPreset (save.copyFrom) : std::vector<uint8_t>()),
          written (save.writes.empty() ? writelist::framingAPreset (owner.traits, save.target, before, save.group, save.copyFrom, copied)
                                       : save.writes)
    {
        const auto& t = proto.traits;
        if (save.copyFrom >= 0)
            messages.push_back (request::saveAsPreset ((uint8_t) save.copyFrom, (uint8_t) save.target));
        if (! t.presetPartByte)
            messages.push_back (request::writePreset ((uint8_t) save.target, save.group.data(), (size_t) t.groupSize()));
        else
            for (int part = 0; part < t.sceneCount; ++part)
                messages.push_back (request::writePresetPart ((uint8_t) save.target, (uint8_t) part,
                                                              save.group.data() + part * t.scene.size, (size_t) t.scene.size));
    }

    /** The confirmation's steps for this save; `done` hears its ending (message thread). */
    static WriteConfirmation::Steps steps (std::shared_ptr<PresetSaveTransfer> save, std::function<void (writecheck::Ending)> done);

private:
    /** Sends the messages of one writing from `first`, each once the one before was accepted;
        `answered` runs once the device answered every one of them, or refused one. */
    void send (int first, std::function<void()> answered);
    /** Sends message `step` of writing `r` (message thread). */
    void sendStep (int r, int step);
    /** Message `step` of writing `r` was answered (message thread). */
    void stepAnswered (int r, int step, StepAnswer answer);
    /** Queues the read of region `w`: the target preset, or its IR record, samples and curve. */
    void queueRead (const writecheck::Written& w);
    /** What region `w` reads as now, as the mirror and the IR cache read it back; nothing where
        it was not read back. */
    std::optional<std::vector<uint8_t>> now (const writecheck::Written& w) const;
    /** What the IR area `area` of preset `slot` holds as the mirror and the cache keep it. */
    std::optional<std::vector<uint8_t>> irOf (writecheck::Written::Area area, int slot) const;
    /** Whether the list writes the target's IR (a save as's copy carries it). */
    bool writesIR() const;
    /** The list as it is judged now: after the source was read again, the IR the copy carries
        is what the source holds. */
    writelist::List listNow() const;
    /** Whether the parts may go once more: every message of the writing was accepted and the
        device's user has chosen no preset since the save began. Sets where they start. */
    bool mayWriteAgain();
    /** Whether region `i` of the list is a save as's copy or the IR it carries, not a part of
        the preset. */
    bool isCopy (size_t i) const { return i < written.size() && (written[i].overwrittenLater || written[i].withPrevious); }
    /** What an accepted save leaves to do once the device's state has been read back. */
    struct AfterSave
    {
        int target = -1;                                    ///< the slot saved into
        int scene = 0;                                      ///< the scene the edits were made on
        std::vector<liveedits::Message> edits;              ///< live messages of the edits made during the save
        std::vector<uint8_t> editBuffer;                    ///< the program's edit buffer when the save ended
        uint32_t editStamp = 0;                             ///< the mirror's last edit when the save ended
    };
    /** The mirror takes the save the device holds; returns what is left to do after it. */
    AfterSave commit();
    /** After a held save: reads the device's state and current preset again, then sends again
        the edits the device lost on the scene they were made on (message thread). */
    void followDevice (AfterSave after);
    /** What follows the device once the ending is known: the mirror takes a held save now; the
        reads that follow the device go out under `hold` (the operation's) alone. */
    void follow (std::shared_ptr<void> hold);
    /** Runs `queue` on the message thread after the ending is told, under `hold` alone: the
        reads it queues keep the operation running, not the ending waiting. */
    void beside (std::shared_ptr<void> hold, std::function<void()> queue);

    KivMidiTransmissionFramingA& proto;
    /** The device's own choices counted at the start: after another one, no edit is re-sent. */
    const uint32_t choices = proto.deviceChoiceCount();
    PresetSave save;
    std::vector<SysexBytes> messages;
    /** What the target held before the save, as the program last read it: the bytes the save
        changes are those where the preset sent differs from it. */
    const std::vector<uint8_t> before;
    /** For a save as, what its source slot held: the device's copy of it may stand in the target
        under a part that was lost (what the copy takes, the stored preset or the edit buffer, is
        the device's affair). */
    const std::vector<uint8_t> copied;
    /** What the save writes, region by region (a save as: the copy, then the parts). */
    const writelist::List written;
    /** Where the next writing starts (a copy that held goes no more); message thread. */
    int first = 0;
    /** Counts the writings: the answers of an earlier one are past; message thread. */
    int round = 0;
    /** The message of the current writing that is out; message thread. */
    int next = 0;
    /** What the current writing's `answered` is; message thread. */
    std::function<void()> answered;
    /** A message of the current writing was refused or went unanswered; message thread. */
    bool trouble = false;
    /** A message of the current writing was refused; message thread. */
    bool refused = false;
    /** The target's read of this read-back was answered (MIDI input thread). */
    std::shared_ptr<std::atomic<bool>> presetRead = std::make_shared<std::atomic<bool>> (false);
    /** The target's IR was read back in this read-back (record and cache are the device's). */
    bool irReadBack = false;
    /** The IR was read back in any read-back of this save; message thread. */
    bool irEverRead = false;
    /** The last read-back found every region held; message thread. */
    bool held = false;
    /** The source of a save as was read again; message thread. */
    bool sourceReread = false;
};

bool KivMidiTransmissionFramingA::savePreset (PresetSave save, std::function<void (writecheck::Ending)> done)
{
    if (! OperationGate::mayStart())
        return false;
    // A closed port would drop the first message unsent: the save cannot happen.
    if (isSavingPreset() || save.target < 0 || save.target >= traits.presetCount
        || save.copyFrom >= traits.presetCount || (int) save.group.size() != traits.groupSize() || ! portsOpen())
        return false;
    auto transfer = std::make_shared<PresetSaveTransfer> (*this, std::move (save));
    WriteConfirmation::start (runs, PresetSaveTransfer::steps (std::move (transfer), std::move (done)));
    return true;
}

bool KivMidiTransmissionFramingA::isSavingPreset() const
{
    // The save is the one write of this object confirmed by reading it back.
    return runs.find<WriteConfirmation>() != nullptr;
}

WriteConfirmation::Steps KivMidiTransmissionFramingA::PresetSaveTransfer::steps (std::shared_ptr<PresetSaveTransfer> save,
                                                                                 std::function<void (writecheck::Ending)> done)
{
    WriteConfirmation::Steps s;
    s.send = [save] (std::function<void()> answered) { save->send (save->first, std::move (answered)); };
    s.list = [save] { return save->listNow(); };
    s.reads.queue = [save] (const writecheck::Written& w) { save->queueRead (w); };
    s.reads.now = [save] (const writecheck::Written& w) { return save->now (w); };
    s.mayWriteAgain = [save] { return save->mayWriteAgain(); };
    // A save as's IR is judged against the source's IR as the program caches it, trusted by its
    // name: where the target reads otherwise, the source is read again and the list made from
    // what it holds.
    if (save->save.copyFrom >= 0 && save->writesIR())
        s.rereadSource = [save] {
            save->sourceReread = true;
            save->proto.rereadIR (false, save->save.copyFrom);
        };
    s.refused = [save] { return save->refused; };
    // The holds open when the save started (its operation's) ride on every message and on the
    // reads that settle the result.
    auto hold = RequestHold::current();
    s.open = [hold] (const std::function<void()>& fn) {
        const RequestHold keep (hold);
        fn();
    };
    // Gone with the connection: what the device holds is told after the reconnect, by the
    // operation's report of the cut.
    s.cut = [save] { return ! save->proto.portsOpen(); };
    // The device holds the save (perhaps without having confirmed every message of it): the
    // program takes it as the ending follows.
    s.held = [save] { save->held = true; };
    s.follow = [save, hold] (writecheck::Ending) { save->follow (hold); };
    s.ended = [save, done = std::move (done)] (std::optional<writecheck::Ending> ending) {
        save->answered = nullptr;
        if (done)
            done (ending.value_or (writecheck::Ending::notDone));
    };
    return s;
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::send (int from, std::function<void()> whenAnswered)
{
    ++round;
    trouble = refused = false;
    answered = std::move (whenAnswered);
    sendStep (round, from);
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::sendStep (int r, int step)
{
    next = step;
    auto self = shared_from_this();
    proto.submitOnce (messages[(size_t) step], &KivMidiTransmissionFramingA::savePresetStepCheck,
                      // Message thread, after the link's one wait.
                      [this, self, r, step] { stepAnswered (r, step, stepUnanswered); },
                      [this, self, r, step] (int answer, void*, unsigned long) {
                          // MIDI input thread: continue on the message thread, with the holds of
                          // the message, so that the next one keeps them.
                          proto.runs.later ([this, self, r, step, answer] {
                              stepAnswered (r, step, answer == stepAccepted ? stepAccepted : stepRefused);
                          });
                      });
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::stepAnswered (int r, int step, StepAnswer answer)
{
    // Late and duplicate calls of a step that is already past change nothing.
    if (r != round || step != next || trouble || answered == nullptr)
        return;
    if (answer == stepAccepted && step + 1 < (int) messages.size())
        return sendStep (r, step + 1);
    // The device may hold what it was sent: the status of an acceptance garbled on its way
    // reads as a refusal, and an unanswered message may have landed. What it holds is read
    // back and judged before anything is told; nothing more is sent. A refusal is an answer;
    // a message that went unanswered leaves the writing unanswered.
    trouble = answer != stepAccepted;
    refused = answer == stepRefused;
    next = -1;
    if (answer != stepUnanswered)
        answered();
}

bool KivMidiTransmissionFramingA::PresetSaveTransfer::mayWriteAgain()
{
    // Written again only into the slot the user saved to, only after a writing the device
    // accepted whole (a refused or unanswered message ends the save with what the device
    // holds), and only while the device's user has chosen no preset since.
    if (trouble || proto.deviceChoiceCount() != choices)
        return false;
    // A lost part (its answer a repeat of another part's) or a part that reads as the device's
    // copy of the source: the preset's parts go once more. A copy that did not land (its
    // answer, naming nothing, a repeat) goes again first.
    std::vector<std::optional<std::vector<uint8_t>>> held;
    for (const auto& w : written)
        held.push_back (now (w));
    std::vector<const std::vector<uint8_t>*> reads;
    for (const auto& h : held)
        reads.push_back (h ? &*h : nullptr);
    const auto finding = writecheck::judgeList (written, reads);
    const bool copyLost = std::any_of (finding.notHeld.begin(), finding.notHeld.end(), [this] (size_t i) { return isCopy (i); });
    first = save.copyFrom >= 0 && ! copyLost ? 1 : 0;
    return true;
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::queueRead (const writecheck::Written& w)
{
    using Area = writecheck::Written::Area;
    if (w.slot != save.target)
        return;   // nothing else is read back
    if (w.area == Area::preset)
    {
        // The preset comes first in the list's reads: a new read-back starts with it.
        presetRead->store (false);
        irReadBack = false;
        proto.getOnePreset ((uint8_t) save.target, [read = presetRead] (int, void*, unsigned long) {
            // MIDI input thread: the mirror holds the device's copy of the target now.
            read->store (true);
        });
        return;
    }
    // The copy's answer names nothing: the IR it carries is read back, record, samples and
    // curve, into the mirror and the cache, which then hold the device's. One read brings all
    // three.
    if ((w.area == Area::presetIRRecord || w.area == Area::presetIRSamples || w.area == Area::presetIRCurve) && ! irReadBack)
    {
        irReadBack = irEverRead = true;
        proto.rereadIR (false, save.target);
    }
}

std::optional<std::vector<uint8_t>> KivMidiTransmissionFramingA::PresetSaveTransfer::now (const writecheck::Written& w) const
{
    using Area = writecheck::Written::Area;
    auto& mirror = proto.mirror;
    if (w.slot != save.target)
        return std::nullopt;
    const auto size = w.bytes.sent.size();
    if (w.area == Area::preset)
    {
        const auto stored = mirror.getStoredPreset (save.target);
        if (! presetRead->load() || w.offset + size > stored.size())
            return std::nullopt;
        return std::vector<uint8_t> (stored.begin() + (std::ptrdiff_t) w.offset, stored.begin() + (std::ptrdiff_t) (w.offset + size));
    }
    if (! irReadBack)
        return std::nullopt;
    return irOf (w.area, save.target);
}

std::optional<std::vector<uint8_t>> KivMidiTransmissionFramingA::PresetSaveTransfer::irOf (writecheck::Written::Area area, int slot) const
{
    using Area = writecheck::Written::Area;
    auto& mirror = proto.mirror;
    if (area == Area::presetIRRecord)
    {
        const auto record = mirror.getPresetIRRecord (slot).toBytes();
        return std::vector<uint8_t> (record.begin(), record.end());
    }
    const auto cache = mirror.loadLocalIRData ((uint8_t) slot);
    if (cache.irValid == 0)
        return std::nullopt;
    if (area == Area::presetIRSamples)
        return writelist::bytesOf (cache.irData.data(), cache.irData.size());
    if (area == Area::presetIRCurve && proto.traits.presetIRReadsCurve)
        return writelist::bytesOf (cache.irCurve.data(), (size_t) std::min ((int) cache.irCurve.size(), proto.traits.irCurvePointCount.get()));
    return std::nullopt;
}

bool KivMidiTransmissionFramingA::PresetSaveTransfer::writesIR() const
{
    using Area = writecheck::Written::Area;
    return std::any_of (written.begin(), written.end(), [] (const writecheck::Written& w) {
        return w.area == Area::presetIRRecord || w.area == Area::presetIRSamples || w.area == Area::presetIRCurve;
    });
}

writelist::List KivMidiTransmissionFramingA::PresetSaveTransfer::listNow() const
{
    using Area = writecheck::Written::Area;
    auto list = written;
    if (! sourceReread)
        return list;
    for (auto& w : list)
        if (w.area == Area::presetIRRecord || w.area == Area::presetIRSamples || w.area == Area::presetIRCurve)
            if (auto fresh = irOf (w.area, save.copyFrom))
            {
                if (w.bytes.partSize == w.bytes.sent.size())
                    w.bytes.partSize = fresh->size();
                w.bytes.sent = std::move (*fresh);
            }
    return list;
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::beside (std::shared_ptr<void> hold, std::function<void()> queue)
{
    // Handed over without the holds open here (the step's, which would keep the ending waiting
    // for the answers); after the step's own hand-over, so after the ending is told.
    buspost::later (proto.runs.whileAlive ([self = shared_from_this(), hold = std::move (hold), queue = std::move (queue)] {
        const RequestHold keep (hold);
        if (self->proto.portsOpen())
            queue();
    }));
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::follow (std::shared_ptr<void> hold)
{
    if (! held)
    {
        // The device may hold part of the save: the read-back brought the target (and the IR
        // it read) into the mirror. What is left is the IR a save as's copy may have carried
        // where it was not read back, and the current preset.
        beside (std::move (hold), [this] {
            if (save.copyFrom >= 0 && ! irEverRead)
                proto.readBackSlots ({ save.target }, true);
            else
                proto.readBackCurrentPreset();
        });
        return;
    }

    auto after = commit();
    const bool open = proto.portsOpen();
    if (open && save.selectAfter)
        proto.submitProgramChange (save.target);
    buspost::presetChanged();
    if (! open)
        return;

    // What the device does after a stored preset (and after the selection that ends a save
    // as) is its own: it may keep its edit buffer, or reload the slot on its first scene or
    // on the scene it was on, and an edit sent while the save ran may or may not survive
    // that. The program takes the device's current preset, scene and values again, so that
    // both end equal and such an edit is kept on both or on neither.
    beside (std::move (hold), [this, after = std::move (after)] { followDevice (after); });
}

KivMidiTransmissionFramingA::PresetSaveTransfer::AfterSave KivMidiTransmissionFramingA::PresetSaveTransfer::commit()
{
    auto& mirror = proto.mirror;
    // The target as the read-back brought it: where it differs from what was sent, the device
    // keeps the preset in its own form, which the mirror takes.
    const auto held = mirror.getStoredPreset (save.target);
    AfterSave after;
    after.target = save.target;
    // The edits made while the save ran (the edit buffer's differences from what was stored)
    // and the scene they were made on.
    if (auto stored = mirror.storeSavedPreset (save.target, save.group, save.selectAfter))
    {
        after.edits = std::move (stored->edits);
        after.editBuffer = std::move (stored->editBuffer);
        after.scene = stored->scene;
        after.editStamp = stored->editStamp;
    }
    // The edits are told against what was sent; the slot holds the device's form of it, and so
    // does the origin that the save anchored to what was sent.
    if (held != save.group)
        mirror.storeOwnForm (save.target, save.group, held);

    // The device copied the IR of the source slot along with it: record and cache follow,
    // unless they were read back from the device already.
    if (save.copyFrom >= 0 && ! irEverRead)
        mirror.copyPresetIR (save.copyFrom, save.target);
    return after;
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::followDevice (AfterSave after)
{
    proto.clearCurrentPresetReceive();
    proto.getDeviceState();
    proto.getCurrentPreset ([this, self = shared_from_this(), after] (int type, void*, unsigned long) {
        // MIDI input thread: the device state and the edit buffer are the device's now.
        if (type != 2)
            return;
        proto.runs.later ([this, self, after] {
            auto& mirror = proto.mirror;
            // An edit the device lost by reloading the saved preset on the scene it was made on
            // goes out again, onto that scene; on another preset or scene it is not re-applied
            // anywhere, and the program shows what the device holds.
            // The live messages of the edits made during the save whose bytes the device now
            // holds otherwise, each control at its latest value: one turned again after the
            // save ended (its newer value went out live) is not set back to what it was. The
            // edit buffer takes them in the same step. After a preset chosen on the device the
            // edit buffer holds that preset's values, no edit of the program's: nothing goes
            // out again.
            const bool deviceChose = proto.deviceChoiceCount() != choices;
            const auto again = deviceChose ? std::vector<liveedits::Message>()
                                           : mirror.takeLostEdits (after.target, after.scene, after.edits, after.editStamp);
            proto.sendLiveEdits (again);
            buspost::presetChanged();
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
