// Copying the current scene over another scene of the device's current preset: the edit buffer
// with the copy goes out, one message per scene, and is confirmed by reading the edit buffer
// back. The answers name no part, so a device that repeats an acknowledgement can have the
// repeat taken for a later part's answer while that part was lost: only the read-back tells
// whether the device holds the copy, and the mirror takes nothing but what that read brings.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/WriteLists.h"
#include "protocol/RequestHold.h"
#include "protocol/WriteConfirmation.h"

#include <algorithm>

using namespace framingA;

bool KivMidiTransmissionFramingA::copyCurrentScene (int target, std::function<void (bool)> done)
{
    if (! OperationGate::mayStart())
        return false;
    const int sceneSize = traits.scene.size;
    auto state = mirror.getEditState();
    auto group = std::move (state.editBuffer);
    if (traits.sceneStateByte < 0 || traits.sceneCount < 2 || ! juce::isPositiveAndBelow (target, traits.sceneCount)
        || (int) group.size() < sceneSize * traits.sceneCount || ! juce::isPositiveAndBelow (state.currentScene, traits.sceneCount))
        return false;
    // What the copy writes: every scene of the edit buffer, the copy in place. The mirror keeps
    // the edit buffer it had until the read-back brings the device's.
    auto writes = writelist::sceneCopy (traits, group, state.currentScene, target);
    std::copy_n (group.begin() + sceneSize * state.currentScene, sceneSize, group.begin() + sceneSize * target);
    const int preset = state.deviceState.empty() ? 0 : state.deviceState[0];
    // A current-preset read under way must not complete with parts received before the copy.
    clearCurrentPresetReceive();
    sceneCopyChoices.store (deviceChoices.load());

    // Whether the read-back of the edit buffer was answered: unanswered, the mirror's edit
    // buffer tells nothing of the device's.
    auto read = std::make_shared<std::atomic<bool>> (false);
    WriteConfirmation::Steps s;
    s.send = [this, group = std::move (group), preset] (std::function<void()> answered) { sendSceneCopy (group, preset, std::move (answered)); };
    s.list = [writes = std::move (writes)] { return writes; };
    s.reads.queue = [this, read] (const writecheck::Written&) {
        read->store (false);
        getCurrentPreset ([read] (int type, void*, unsigned long) {
            // MIDI input thread: the mirror's edit buffer is the device's now.
            if (type == 2)
                read->store (true);
        });
    };
    s.reads.now = [this, read] (const writecheck::Written& w) -> std::optional<std::vector<uint8_t>> {
        const auto held = mirror.getEditBuffer();
        const auto size = w.bytes.sent.size();
        if (! read->load() || w.area != writecheck::Written::Area::currentPreset || w.offset + size > held.size())
            return std::nullopt;
        return std::vector<uint8_t> (held.begin() + (std::ptrdiff_t) w.offset, held.begin() + (std::ptrdiff_t) (w.offset + size));
    };
    // The holds open when the copy started (its operation's) ride on its write and read-back.
    s.open = [hold = RequestHold::current()] (const std::function<void()>& fn) {
        const RequestHold keep (hold);
        fn();
    };
    s.cut = [this] { return ! portsOpen(); };
    s.ended = [this, target, done = std::move (done)] (std::optional<writecheck::Ending> ending) {
        const bool held = ending == writecheck::Ending::done;
        // The copy, into the scene the device now holds it in.
        if (held)
            mirror.setCurrentSceneIndex ((uint8_t) target);
        if (done)
            done (held);
    };
    WriteConfirmation::start (runs, std::move (s));
    return true;
}

void KivMidiTransmissionFramingA::sendSceneCopy (const std::vector<uint8_t>& group, int preset, std::function<void()> answered)
{
    const int sceneSize = traits.scene.size;
    // The answers name no part: a part answered late, resent, would have its late answer taken
    // for the next part's. Each goes out once. A refused or unanswered part, or a preset chosen
    // on the device meanwhile (the parts after it would land in that preset), drops the rest.
    // A refusal is the device's answer; a part it never answered leaves the copy unanswered.
    juce::KIV_MIDI_IO::ScopedTransfer transfer ([answered] (juce::KIV_MIDI_IO::Transfer::Failure failure) {
        if (failure == juce::KIV_MIDI_IO::Transfer::Failure::refused)
            answered();
    });
    for (int part = 0; part < traits.sceneCount; ++part)
    {
        Completion completion;
        if (part + 1 == traits.sceneCount)
            completion = [answered] (int, void*, unsigned long) { answered(); };
        submitOnce (request::writeCurrentPresetPart ((uint8_t) preset, (uint8_t) part, group.data() + sceneSize * part, (size_t) sceneSize),
                    &KivMidiTransmissionFramingA::copySceneCheck, {}, std::move (completion));
    }
}

bool KivMidiTransmissionFramingA::sceneCopyCrossed() const
{
    return deviceChoices.load() != sceneCopyChoices.load();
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
