// Copying the current scene over another scene of the device's current preset: the edit buffer
// with the copy goes out as one transfer, and the mirror takes the copy only when the device has
// accepted every message of it. The answers name no part, so a device that repeats an
// acknowledgement can have the repeat taken for a later part's answer while that part was lost:
// the copy is made sure of by reading the edit buffer back, and succeeds only where the device
// holds it.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "protocol/TransferRun.h"

#include <algorithm>
#include <cstring>

using namespace framingA;

/** One copyCurrentScene: the copy as it is sent, the scene it goes into, and the result. */
class KivMidiTransmissionFramingA::SceneCopyTransfer final : public TransferRun
{
public:
    SceneCopyTransfer (KivMidiTransmissionFramingA& owner, int targetScene, writelist::List sceneWrites, std::function<void (bool)> whenDone)
        : TransferRun (owner.runs), proto (owner), target (targetScene), writes (std::move (sceneWrites)), done (std::move (whenDone))
    {
    }

    /** Queues the edit buffer `group` of preset `preset`, one message per scene. Message thread. */
    void send (const std::vector<uint8_t>& group, int preset);

    void portsClosed() override { finish (false); }
    /** Whether the device's user chose a preset since the copy started. Any thread. */
    bool crossed() const { return proto.deviceChoiceCount() != choices; }

private:
    /** The device took the last message: reads the edit buffer back (message thread). */
    void accepted();
    /** The edit buffer came back (true) or did not (message thread). */
    void verified (bool read);
    void finish (bool ok)
    {
        if (! end())
            return;
        hold.reset();
        if (done)
            done (ok);
    }

    KivMidiTransmissionFramingA& proto;
    /** The device's own choices counted at the start: another one ends the copy. */
    const uint32_t choices = proto.deviceChoiceCount();
    int target = 0;
    writelist::List writes;   ///< what the copy writes, judged by its read-back
    std::function<void (bool)> done;
    /** The holds open when the copy started (its operation's): they ride on the read-back. */
    std::shared_ptr<void> hold = RequestHold::current();
    bool verifying = false;   ///< message thread
};

bool KivMidiTransmissionFramingA::copyCurrentScene (int target, std::function<void (bool)> done)
{
    if (! OperationGate::mayStart())
        return false;
    const int sceneSize = traits.scene.size;
    auto state = mirror.getEditState();
    auto& group = state.editBuffer;
    if (traits.sceneStateByte < 0 || traits.sceneCount < 2 || ! juce::isPositiveAndBelow (target, traits.sceneCount)
        || (int) group.size() < sceneSize * traits.sceneCount || ! juce::isPositiveAndBelow (state.currentScene, traits.sceneCount))
        return false;
    // What the copy writes: every scene of the edit buffer, the copy in place.
    auto writes = writelist::sceneCopy (traits, group, state.currentScene, target);
    std::copy_n (group.begin() + sceneSize * state.currentScene, sceneSize, group.begin() + sceneSize * target);
    const int preset = state.deviceState.empty() ? 0 : state.deviceState[0];
    // A current-preset read under way must not complete with parts received before the copy.
    clearCurrentPresetReceive();

    runs.start (std::make_shared<SceneCopyTransfer> (*this, target, std::move (writes), std::move (done)))->send (group, preset);
    return true;
}

void KivMidiTransmissionFramingA::SceneCopyTransfer::send (const std::vector<uint8_t>& group, int preset)
{
    const auto& t = proto.traits;
    const int sceneSize = t.scene.size;
    auto self = shared_from_this();
    // The answers name no part: a part answered late, resent, would have its late answer taken
    // for the next part's. Each goes out once. A refused or unanswered part, or a preset chosen
    // on the device meanwhile (the parts after it would land in that preset), drops the rest:
    // the device state and edit buffer are read again so that the program shows what the
    // device holds. Those reads keep the holds of the part that failed.
    juce::KIV_MIDI_IO::ScopedTransfer transfer ([this, self] (juce::KIV_MIDI_IO::Transfer::Failure failure) {
        later ([this, failure] {
            if (hasEnded())
                return;
            finish (false);
            if (crossed())
                proto.readBackCurrentPreset();
            else if (failure == juce::KIV_MIDI_IO::Transfer::Failure::notAnswered)
                proto.readBackUncertain ({});
            else
            {
                proto.readBackCurrentPreset();
                ProtocolHost::get().showFailure (ProtocolHost::Failure::transferRefused);
            }
        });
    });
    for (int part = 0; part < t.sceneCount; ++part)
    {
        Completion completion;
        if (part + 1 == t.sceneCount)
            completion = [this, self] (int, void*, unsigned long) { later ([this] { accepted(); }); };
        proto.submitOnce (request::writeCurrentPresetPart ((uint8_t) preset, (uint8_t) part, group.data() + sceneSize * part, (size_t) sceneSize),
                          &KivMidiTransmissionFramingA::copySceneCheck, {}, std::move (completion));
    }
}

bool KivMidiTransmissionFramingA::sceneCopyCrossed() const
{
    auto copy = runs.find<SceneCopyTransfer>();
    return copy != nullptr && copy->crossed();
}

void KivMidiTransmissionFramingA::SceneCopyTransfer::accepted()
{
    if (hasEnded() || std::exchange (verifying, true))
        return;
    if (! proto.portsOpen())
    {
        verified (false);
        return;
    }
    const RequestHold keep (hold);
    proto.getCurrentPreset ([this, self = shared_from_this()] (int type, void*, unsigned long) {
        // MIDI input thread: the mirror's edit buffer is the device's now.
        if (type == 2)
            later ([this] { verified (true); });
    });
    afterDelay (saveStepLimitMs, [this] { verified (false); });
}

void KivMidiTransmissionFramingA::SceneCopyTransfer::verified (bool read)
{
    if (hasEnded())
        return;
    auto& mirror = proto.mirror;
    const bool holds = read && ! crossed() && writelist::currentPresetHeld (writes, mirror.getEditBuffer());
    if (! holds)
    {
        // The device may lack a part whose answer was a repeat: the program takes what it holds.
        const RequestHold keep (hold);
        finish (false);
        proto.readBackUncertain ({});
        return;
    }
    // The copy, into the scene the device now holds it in.
    mirror.setCurrentSceneIndex ((uint8_t) target);
    finish (true);
}

int KivMidiTransmissionFramingA::copySceneCheck (const juce::MidiMessage& m, const SendData* head)
{
    // Byte 8 is the verdict; the answer need not name the preset or the part.
    const auto status = reply::ackStatus ({ m.getRawData(), (size_t) m.getRawDataSize() }, SYX_CMD_CURRENT_PRESET, SYX_OP_ACK, 8);
    if (! status)
        return juce::SEND_CHECK_NOT_MINE;
    // A preset chosen on the device since the copy started: the rest must not go into it.
    if (*status != 1 || sceneCopyCrossed())
        return juce::SEND_CHECK_REFUSED;
    if (head != nullptr && head->completion)
        head->completion (1, nullptr, 0);
    return juce::SEND_CHECK_DONE;
}
