#include "ConnectTarget.h"
#include "link/DelayedCalls.h"
#include "CommonCode.h"
#include "link/KivMessageManager.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "protocol/FramingAReplies.h"
#include "protocol/FramingAModels.h"
#include "protocol/KivMidiTransmissionBorel.h"

namespace
{
using shell::ConnectReply;
using SendData = juce::KIV_MIDI_IO::SendData;

framingA::ByteView viewOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), (size_t) m.getRawDataSize() };
}

uint8_t requestByte (const SendData* request, int index)
{
    if (request == nullptr || request->message.getRawDataSize() <= index)
        return 0;
    return request->message.getRawData()[index];
}

void completeCurrentPreset (const SendData* request)
{
    if (request != nullptr && request->completion)
        request->completion (2, nullptr, 0);
}

/** The stand-in of a model whose protocol object is not part of the program yet (Borel): it claims
    each connect reply by its command bytes and keeps nothing of it, except the editor lock
    (set on a refusal, with NOTIFY_VERSION_REFUSED 1 ms later) and the completion of the
    current-preset read. */
class StandInConnectTarget final : public ConnectTarget,
                                   private KivMidi::Listener
{
public:
    explicit StandInConnectTarget (const shell::ModelRow& modelRow) : row (modelRow) {}

    void prepareMirror (const juce::String&) override {}

    void registerListener() override { KivMidi::GetInstancePtr()->addListener (this); }

    shell::ConnectCounts counts() override
    {
        shell::ConnectCounts c;
        c.presetSlots = row.presetSlots;
        c.irLibrarySlots = row.irLibrarySlots;
        c.hasCaptures = row.hasCaptures;
        c.presetParts = row.threePartCurrentPreset ? 3 : 1;
        return c;
    }

    Check checkFor (ConnectReply reply) override
    {
        const bool threeParts = row.threePartCurrentPreset;
        return [reply, threeParts] (const juce::MidiMessage& m, const SendData* request)
        {
            auto v = viewOf (m);
            switch (reply)
            {
                case ConnectReply::version:
                    return framingA::reply::version (v) ? juce::SEND_CHECK_DONE : juce::SEND_CHECK_NOT_MINE;

                case ConnectReply::editorVersion:
                {
                    auto accepted = framingA::reply::editorVersionAccepted (v);
                    if (! accepted)
                        return juce::SEND_CHECK_NOT_MINE;
                    CommonCode::GetInstancePtr()->setLockApp (! *accepted);
                    if (! *accepted)
                        juce::KivDelayedCalls::callAfterDelay (1, [] {
                            juce::KivMessageManager::postNotification (NOTIFY_VERSION_REFUSED, nullptr, 0);
                        });
                    return juce::SEND_CHECK_DONE;
                }

                case ConnectReply::blackBoxGen:
                    return framingA::reply::blackBoxGen (v) ? juce::SEND_CHECK_DONE : juce::SEND_CHECK_NOT_MINE;

                case ConnectReply::onePreset:
                case ConnectReply::currentPreset:
                {
                    if (! framingA::isCommand (v, requestByte (request, 4), SYX_OP_DATA) || v.size < 8)
                        return juce::SEND_CHECK_NOT_MINE;
                    if (reply == ConnectReply::onePreset && v[6] != requestByte (request, 6))
                        return juce::SEND_CHECK_NOT_MINE;
                    if (threeParts && v[7] != requestByte (request, 7))
                        return juce::SEND_CHECK_NOT_MINE;
                    if (reply == ConnectReply::currentPreset && (! threeParts || v[7] == 2))
                        completeCurrentPreset (request);
                    return juce::SEND_CHECK_DONE;
                }

                default:
                    // Claimed by command and the data op; IR and library records also by slot.
                    if (! framingA::isCommand (v, requestByte (request, 4), SYX_OP_DATA))
                        return juce::SEND_CHECK_NOT_MINE;
                    if ((reply == ConnectReply::irCrcAndName || reply == ConnectReply::collectionIr)
                        && (v.size < 7 || v[6] != requestByte (request, 6)))
                        return juce::SEND_CHECK_NOT_MINE;
                    return juce::SEND_CHECK_DONE;
            }
        };
    }

    Check renameCheck() override
    {
        return [] (const juce::MidiMessage& m, const SendData*)
        {
            auto v = viewOf (m);
            return (v.size > 5 && v[4] == SYX_CMD_PRESET_NAME && v[5] == SYX_OP_ACK) ? juce::SEND_CHECK_DONE
                                                                                       : juce::SEND_CHECK_NOT_MINE;
        };
    }

private:
    // Device notices, control and program changes are the protocol object's; the stand-in
    // ignores them. MIDI input thread.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}

    const shell::ModelRow& row;
};
/** A framing-A model whose protocol object is part of the program: its mirror, its listener
    registration and its own reply checks. */
class FramingAConnectTarget final : public ConnectTarget
{
public:
    explicit FramingAConnectTarget (KivMidiTransmissionFramingA& protocolObject) : object (protocolObject) {}

    void prepareMirror (const juce::String& portName) override { object.mirror.initEffectorParameter (portName); }
    void registerListener() override { object.registerListener(); }

    shell::ConnectCounts counts() override { return object.connectShape(); }

    Check checkFor (ConnectReply reply) override
    {
        if (auto check = KivMidiTransmissionFramingA::checkFor (reply))
            return [&o = object, check] (const juce::MidiMessage& m, const SendData* request) { return (o.*check) (m, request); };
        return nullptr;
    }

    /** A dropped last part of the current-preset read still completes it, so the connect
        sequence ends (the link shows the not-answering hint). */
    Failed failedFor (ConnectReply reply) override
    {
        if (reply != ConnectReply::currentPreset)
            return nullptr;
        return [&o = object] (const SendData& dropped) { o.requestDropped (dropped); };
    }

    Check renameCheck() override
    {
        return [&o = object] (const juce::MidiMessage& m, const SendData* request) { return o.setCurrentPresetNameCheck (m, request); };
    }

private:

    KivMidiTransmissionFramingA& object;
};

/** Borel: its mirror, its listener registration and its own reply checks. It has no rename
    message (a name reaches the device with the preset it is saved in). */
class BorelConnectTarget final : public ConnectTarget
{
public:
    explicit BorelConnectTarget (KivMidiTransmissionBorel& protocolObject) : object (protocolObject) {}

    void prepareMirror (const juce::String&) override { object.prepareConnect(); }
    void registerListener() override { object.registerListener(); }

    shell::ConnectCounts counts() override
    {
        shell::ConnectCounts c;
        const juce::ScopedLock sl (object.mirror.getLock());
        c.presetSlots = object.mirror.totalPresetCount;
        c.presetParts = 1;
        return c;
    }

    Check checkFor (ConnectReply reply) override
    {
        if (auto check = KivMidiTransmissionBorel::checkFor (reply))
            return [&o = object, check] (const juce::MidiMessage& m, const SendData* request) { return (o.*check) (m, request); };
        return nullptr;
    }

    Failed failedFor (ConnectReply reply) override
    {
        if (reply != ConnectReply::currentPreset)
            return nullptr;
        return [&o = object] (const SendData& dropped) { o.requestDropped (dropped); };
    }

    Check renameCheck() override { return nullptr; }

private:
    KivMidiTransmissionBorel& object;
};

std::shared_ptr<ConnectTarget> makeConnectTarget (const shell::ModelRow& row)
{
    if (row.deviceId == DEVICE_ID_BOREL)
        return std::make_shared<BorelConnectTarget> (*KivMidiTransmissionBorel::GetInstancePtr());
    if (auto* object = framingA::protocolObject (row.deviceId))
        return std::make_shared<FramingAConnectTarget> (*object);
    return std::make_shared<StandInConnectTarget> (row);
}
} // namespace

std::map<int, std::shared_ptr<ConnectTarget>>& ConnectTargets::table()
{
    static std::map<int, std::shared_ptr<ConnectTarget>> targets;
    return targets;
}

ConnectTarget* ConnectTargets::forDevice (int deviceId)
{
    auto& t = table();
    if (auto found = t.find (deviceId); found != t.end() && found->second != nullptr)
        return found->second.get();

    auto* row = shell::modelForDeviceId (deviceId);
    if (row == nullptr)
        return nullptr;

    auto target = makeConnectTarget (*row);
    t[deviceId] = target;
    return target.get();
}

void ConnectTargets::install (int deviceId, std::shared_ptr<ConnectTarget> target)
{
    table()[deviceId] = std::move (target);
}

void ConnectTargets::clear()
{
    table().clear();
}
