#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ProtocolHost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/WriteCheck.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/RequestHold.h"
#include "protocol/TransferRun.h"

#include <algorithm>
#include <atomic>
#include <optional>

// Storing a preset from the editor: one transfer whose messages go out one after another, each
// only once the device accepted the previous one, and whose result reaches the mirror only when
// the device accepted all of them. Each message goes out once: the answers name the slot, not
// the part, so an answer that comes after the link's wait, taken for a message sent again or
// for the next part, would count one acceptance twice. For the same reason a device that repeats
// an acknowledgement can have the repeat taken for the next part's answer, while that part was
// lost or is still to be answered; and a repeat of an earlier save's answer for the same slot
// looks like the answer to a save of one part. Every save is therefore made sure of by reading
// the slot back, and succeeds only where the device holds what was sent (writecheck: every byte
// as sent, but for the bytes the model's row names as kept in a form of the device's own; a
// save as's part that reads as the device's copy of the source has not landed).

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

/** One savePreset: its messages, the one that is out, and the result. */
class KivMidiTransmissionFramingA::PresetSaveTransfer final : public TransferRun
{
public:
    PresetSaveTransfer (KivMidiTransmissionFramingA& owner, PresetSave toStore, std::function<void (writecheck::Ending)> whenDone)
        : TransferRun (owner.runs), proto (owner), save (std::move (toStore)), done (std::move (whenDone)),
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

    /** Sends the message that is next (message thread). */
    void sendStep();

    void portsClosed() override
    {
        // A message the device answered before its port closed is finished by that answer (a
        // next one then finds the port closed); the one still waiting can no longer be answered.
        if (answered.load() != next)
            stepAnswered (next, stepRefused);
    }

private:
    void stepAnswered (int step, StepAnswer answer);
    /** Every part was answered: reads the target back (a save as: its IR too) and ends with
        what the device holds. */
    void verify();
    /** What the device holds of `written` now, as the mirror and the IR cache read it back. */
    writecheck::Finding heldNow() const;
    /** Whether the list writes the target's IR (a save as's copy carries it). */
    bool writesIR() const;
    /** The read-back of the target came (true) or did not (message thread). */
    void verified (bool read);
    /** Ends the save with `ending`; `held`: the read-back judged every region held, and the
        mirror takes the save (message thread). */
    void finish (writecheck::Ending ending, bool held);
    /** Ends a save that cannot be read back (the ports closed): not done, which a save the lost
        connection cut leaves to the report after the reconnect. */
    void cannotReadBack() { finish (writecheck::Ending::notDone, false); }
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
    /** The mirror takes the accepted save; returns what is left to do after it. */
    AfterSave commit();
    /** After an accepted save: reads the device's state and current preset again, then sends
        again the edits the device lost on the scene they were made on (message thread). */
    void followDevice (AfterSave after);

    KivMidiTransmissionFramingA& proto;
    /** The device's own choices counted at the start: after another one, no edit is re-sent. */
    const uint32_t choices = proto.deviceChoiceCount();
    /** The holds open when the save started (its operation's): they ride on every message and
        on the reads that settle the result, and are let go when those are queued. */
    std::shared_ptr<void> hold = RequestHold::current();
    PresetSave save;
    std::vector<SysexBytes> messages;
    std::function<void (writecheck::Ending)> done;
    /** The first message not accepted (refused, or unanswered): the save went straight to its
        read-back, which judges what the device holds before anything is told; message thread. */
    std::optional<StepAnswer> trouble;
    /** What the target held before the save, as the program last read it: the bytes the save
        changes are those where the preset sent differs from it. */
    const std::vector<uint8_t> before;
    /** For a save as, what its source slot held: the device's copy of it may stand in the target
        under a part that was lost (what the copy takes, the stored preset or the edit buffer, is
        the device's affair). */
    const std::vector<uint8_t> copied;
    /** What the save writes, region by region (a save as: the copy, then the parts). */
    const writelist::List written;
    int next = 0;   ///< index of the message that is out (or goes out next); message thread
    /** Where the read-back stands (the parts go once more after one that did not hold them);
        message thread. */
    writecheck::Settle settle;
    /** The device's own form of what was sent, when it holds that; message thread. */
    std::optional<std::vector<uint8_t>> ownForm;
    /** The target's IR was read back from the device (record and cache are the device's). */
    bool irReadBack = false;
    /** Counts the rounds of the parts: the answers and time limits of an earlier one are past. */
    std::atomic<int> round { 0 };
    /** Index of the last message whose answer (or drop) has come and waits for the message
        thread; -1 none. Written on the MIDI input or send thread. */
    std::atomic<int> answered { -1 };
};

bool KivMidiTransmissionFramingA::savePreset (PresetSave save, std::function<void (writecheck::Ending)> done)
{
    if (! OperationGate::mayStart())
        return false;
    if (isSavingPreset() || save.target < 0 || save.target >= traits.presetCount
        || save.copyFrom >= traits.presetCount || (int) save.group.size() != traits.groupSize())
        return false;
    runs.start (std::make_shared<PresetSaveTransfer> (*this, std::move (save), std::move (done)))->sendStep();
    return true;
}

bool KivMidiTransmissionFramingA::isSavingPreset() const
{
    return runs.find<PresetSaveTransfer>() != nullptr;
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::sendStep()
{
    const int step = next;
    auto* midi = KivMidi::getInstanceWithoutCreating();
    if (midi == nullptr || midi->getMidiIO() == nullptr || ! midi->getMidiIO()->isOutputOpen() || ! midi->getMidiIO()->isInputOpen())
    {
        // A closed port drops the message unsent; the save cannot go on.
        later ([this, step] { stepAnswered (step, stepRefused); });
        return;
    }

    const RequestHold keep (hold);
    auto self = shared_from_this();
    // A step of an earlier round (the parts go twice when the read-back differs) is past.
    const int r = round;
    proto.submitOnce (messages[(size_t) step], &KivMidiTransmissionFramingA::savePresetStepCheck,
                      // Message thread, after the link's one wait.
                      [this, self, step, r] {
                          answered = step;
                          if (round == r)
                              stepAnswered (step, stepUnanswered);
                      },
                      [this, self, step, r] (int answer, void*, unsigned long) {
                          // MIDI input thread: continue on the message thread.
                          answered = step;
                          later ([this, step, r, answer] {
                              if (round == r)
                                  stepAnswered (step, answer == stepAccepted ? stepAccepted : stepRefused);
                          });
                      });

    // A closing port drops the message unsent without a word, and the link drops it unanswered
    // after its wait; either way this step must not wait for ever. Past this limit the message
    // may still be waiting to go out: the device may yet take it.
    afterDelay (saveStepLimitMs, [this, step, r] {
        if (round == r)
            stepAnswered (step, stepUnanswered);
    });
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::stepAnswered (int step, StepAnswer answer)
{
    // Late, duplicate and time-limit calls of a step that is already past change nothing.
    if (hasEnded() || next != step)
        return;

    if (answer != stepAccepted)
    {
        // The device may hold what it was sent: the status of an acceptance garbled on its way
        // reads as a refusal, and an unanswered message may have landed. What it holds is read
        // back and judged before anything is told; nothing is sent again.
        if (trouble || ! proto.portsOpen())
        {
            cannotReadBack();
            return;
        }
        trouble = answer;
        next = (int) messages.size();
        verify();
    }
    else if (++next < (int) messages.size())
        sendStep();
    else
        verify();
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::verify()
{
    // `next` now stands past the last part: the time limits of the parts change nothing.
    const int step = next;
    if (! proto.portsOpen())
    {
        later ([this] { verified (false); });
        return;
    }
    const RequestHold keep (hold);
    const int r = round;
    // The judgement waits for every read queued here and those their answers queue (the IR's
    // samples and curve after its record): it runs when the last has left the link's queue.
    struct WhenRead
    {
        std::function<void()> then;
        ~WhenRead() { then(); }
    };
    auto presetRead = std::make_shared<std::atomic<bool>> (false);
    auto self = shared_from_this();
    auto whenRead = std::make_shared<WhenRead>();
    whenRead->then = [this, self, r, presetRead] {
        // Any thread: the last read has left the queue (answered, dropped, or gone with the ports).
        later ([this, r, presetRead] {
            if (round == r)
                verified (presetRead->load());
        });
    };
    {
        const RequestHold reads (whenRead);
        whenRead = nullptr;   // held by the reads alone
        proto.getOnePreset ((uint8_t) save.target, [presetRead] (int, void*, unsigned long) {
            // MIDI input thread: the mirror holds the device's copy of the target now.
            presetRead->store (true);
        });
        // The copy's answer names nothing: the IR it carries is read back, record, samples and
        // curve, into the mirror and the cache, which then hold the device's.
        if (writesIR())
        {
            irReadBack = true;
            proto.rereadIR (false, save.target);
        }
    }
    // The IR's read-back is some seventy messages more.
    afterDelay (writesIR() ? 2 * saveStepLimitMs : saveStepLimitMs, [this, step, r] {
        if (next == step && round == r)
            verified (false);
    });
}

bool KivMidiTransmissionFramingA::PresetSaveTransfer::writesIR() const
{
    using Area = writecheck::Written::Area;
    return std::any_of (written.begin(), written.end(), [] (const writecheck::Written& w) {
        return w.area == Area::presetIRRecord || w.area == Area::presetIRSamples || w.area == Area::presetIRCurve;
    });
}

writecheck::Finding KivMidiTransmissionFramingA::PresetSaveTransfer::heldNow() const
{
    using Area = writecheck::Written::Area;
    auto& mirror = proto.mirror;
    const auto stored = mirror.getStoredPreset (save.target);
    const auto record = mirror.getPresetIRRecord (save.target).toBytes();
    const auto cache = mirror.loadLocalIRData ((uint8_t) save.target);
    std::vector<std::optional<std::vector<uint8_t>>> held;
    for (const auto& w : written)
    {
        std::optional<std::vector<uint8_t>> bytes;
        const auto size = w.bytes.sent.size();
        if (w.slot != save.target)
            ;   // nothing else is read back
        else if (w.area == Area::preset && w.offset + size <= stored.size())
            bytes.emplace (stored.begin() + (std::ptrdiff_t) w.offset, stored.begin() + (std::ptrdiff_t) (w.offset + size));
        else if (w.area == Area::presetIRRecord && irReadBack)
            bytes.emplace (record.begin(), record.end());
        else if (w.area == Area::presetIRSamples && irReadBack && cache.irValid != 0)
            bytes = writelist::bytesOf (cache.irData.data(), cache.irData.size());
        else if (w.area == Area::presetIRCurve && irReadBack && cache.irValid != 0 && proto.traits.presetIRReadsCurve)
            bytes = writelist::bytesOf (cache.irCurve.data(), (size_t) std::min ((int) cache.irCurve.size(), proto.traits.irCurvePointCount.get()));
        held.push_back (std::move (bytes));
    }
    std::vector<const std::vector<uint8_t>*> reads;
    for (const auto& h : held)
        reads.push_back (h ? &*h : nullptr);
    return writecheck::judgeList (written, reads);
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::verified (bool read)
{
    if (hasEnded() || next != (int) messages.size())
        return;
    if (! read)
    {
        finish (writecheck::Ending::notKnown, false);
        return;
    }
    const auto held = proto.mirror.getStoredPreset (save.target);
    const auto finding = heldNow();
    using Holds = writecheck::Finding::Holds;
    if (trouble)
    {
        // A message refused or unanswered: held, the mirror takes it, but the device did not
        // confirm it. Not held, a refusal is not done (the device refused the preset, whatever
        // a save as's copy left in the slot); an unanswered message is not known.
        if (finding.holds == Holds::done)
        {
            if (held != save.group)
                ownForm = held;
            finish (writecheck::Ending::notKnown, true);
        }
        else
        {
            // Refused with no region of the preset itself landed (a save as's copy may have): not
            // done. A part that landed makes the refusal a garbled acceptance: not known.
            bool partLanded = false;
            for (size_t i = 0; i < written.size(); ++i)
                if (! isCopy (i) && std::find (finding.notHeld.begin(), finding.notHeld.end(), i) == finding.notHeld.end()
                    && written[i].bytes.sent != written[i].bytes.before)
                    partLanded = true;
            finish (*trouble == stepRefused && ! partLanded ? writecheck::Ending::notDone : writecheck::Ending::notKnown, false);
        }
        return;
    }
    switch (settle.afterRead (finding.holds == writecheck::Finding::Holds::done))
    {
        case writecheck::Settle::Step::held:
            // Every part holds what was sent, perhaps in the device's own form, which the mirror
            // takes.
            if (held != save.group)
                ownForm = held;
            finish (writecheck::Ending::done, true);
            break;
        case writecheck::Settle::Step::writeAgain:
        {
            // Written again only into the slot the user saved to, and only while the device's
            // user has chosen no preset since: else what the device holds is read back and the
            // user told.
            if (proto.deviceChoiceCount() != choices)
            {
                finish (writecheck::Ending::notKnown, false);
                break;
            }
            // A lost part (its answer a repeat of another part's) or a part that reads as the
            // device's copy of the source: the preset's parts go once more and the slot is read
            // again. A copy that did not land (its answer, naming nothing, a repeat) goes again
            // first.
            const bool copyLost = std::any_of (finding.notHeld.begin(), finding.notHeld.end(), [this] (size_t i) { return isCopy (i); });
            ++round;
            answered = -1;
            next = save.copyFrom >= 0 && ! copyLost ? 1 : 0;
            sendStep();
            break;
        }
        case writecheck::Settle::Step::lost:
            // A part still reads as before, or as the device's copy, after the second writing:
            // the save did not go in where every region reads as before; else it may have in
            // part. The slot is read back and the edit stays unsaved.
            finish (finding.holds == Holds::untouched ? writecheck::Ending::notDone : writecheck::Ending::notKnown, false);
            break;
    }
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::finish (writecheck::Ending ending, bool held)
{
    if (! end())
        return;
    next = (int) messages.size() + 1;   // no later answer counts
    auto reply = std::move (done);

    if (! held)
    {
        // The device may hold part of the save. The target, its IR record once the save-as copy
        // may have gone in, and the current preset are read back; what is not known is told
        // with them (operationUncertain), what was not done by the caller. One ending is told.
        const bool copied = save.copyFrom >= 0;
        auto holdReads = std::move (hold);
        if (proto.portsOpen())
        {
            const RequestHold keep (holdReads);
            if (ending == writecheck::Ending::notKnown)
                proto.readBackUncertain ({ save.target }, copied);
            else
                proto.readBackSlots ({ save.target }, copied);
        }
        if (reply)
            reply (ending);
        return;
    }

    auto after = commit();
    if (save.selectAfter)
        proto.submitProgramChange (save.target);
    buspost::presetChanged();

    // What the device does after a stored preset (and after the selection that ends a save
    // as) is its own: it may keep its edit buffer, or reload the slot on its first scene or
    // on the scene it was on, and an edit sent while the save ran may or may not survive
    // that. The program takes the device's current preset, scene and values again, so that
    // both end equal and such an edit is kept on both or on neither.
    {
        const RequestHold keep (hold);
        followDevice (std::move (after));
    }
    hold.reset();

    // Held, but a message of it went unconfirmed: what the device holds is shown, and the
    // user told the device did not confirm it.
    if (ending == writecheck::Ending::notKnown)
        later ([] { ProtocolHost::get().showFailure (ProtocolHost::Failure::operationUncertain); });
    if (reply)
        reply (ending);
}

KivMidiTransmissionFramingA::PresetSaveTransfer::AfterSave KivMidiTransmissionFramingA::PresetSaveTransfer::commit()
{
    auto& mirror = proto.mirror;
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
    if (ownForm)
        mirror.storeOwnForm (save.target, save.group, *ownForm);

    // The device copied the IR of the source slot along with it: record and cache follow,
    // unless they were read back from the device already.
    if (save.copyFrom >= 0 && ! irReadBack)
        mirror.copyPresetIR (save.copyFrom, save.target);
    return after;
}

void KivMidiTransmissionFramingA::PresetSaveTransfer::followDevice (AfterSave after)
{
    if (! proto.portsOpen())
        return;
    proto.clearCurrentPresetReceive();
    proto.getDeviceState();
    proto.getCurrentPreset ([this, self = shared_from_this(), after] (int type, void*, unsigned long) {
        // MIDI input thread: the device state and the edit buffer are the device's now.
        if (type != 2)
            return;
        later ([this, after] {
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
