/*
 * Gives the connect sequence one interface to the protocol objects of both framings.
 * ConnectTargets finds or creates the adapter for a device id and keeps it in a table; the adapter
 * prepares the mirror, reports the counts for the burst and turns each expected reply into a
 * callable check. Adapters only refer to the protocol objects and do not own them.
 */
#include "ConnectTarget.h"
#include "protocol/FramingAModels.h"
#include "protocol/KivMidiTransmissionBorel.h"

namespace
{
using shell::ConnectReply;
using SendData = juce::KIV_MIDI_IO::SendData;

/** A framing-A model: its mirror, its listener registration and its own reply checks. */
class FramingAConnectTarget final : public ConnectTarget
{
public:
    explicit FramingAConnectTarget (KivMidiTransmissionFramingA& protocolObject) : object (protocolObject) {}

    void prepareMirror (const juce::String& portName) override { object.mirror.initEffectorParameter (portName); }
    void registerListener() override { object.registerListener(); }

    shell::ConnectCounts counts() override { return object.connectShape(); }

    Check checkFor (ConnectReply reply) override
    {
        // The protocol class returns a pointer to a member function, which is bound to the object
        // here. The capture refers to the protocol object and not to this adapter, so a queued
        // check still works after ConnectTargets::clear has deleted the adapter.
        if (auto check = KivMidiTransmissionFramingA::checkFor (reply))
            return [&o = object, check] (const juce::MidiMessage& m, const SendData* request) { return (o.*check) (m, request); };
        return nullptr;
    }

    /** A dropped last part of the current-preset read still completes it, so the connect
        sequence ends (the link shows the not-answering hint). */
    Failed failedFor (ConnectReply reply) override
    {
        // Other dropped requests get no handler, so callers must expect an empty function.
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
        // Held until the return, so the count is read under the mirror's lock.
        const juce::ScopedLock sl (object.mirror.getLock());
        c.presetSlots = object.mirror.totalPresetCount;
        // A stored preset counts as one part here.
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

    // An empty function stands for no rename, so the caller has to test it before calling.
    Check renameCheck() override { return nullptr; }

private:
    KivMidiTransmissionBorel& object;
};

std::shared_ptr<ConnectTarget> makeConnectTarget (const shell::ModelRow& row)
{
    // Borel is picked by its id before the framing-A look-up; a row that neither branch knows
    // gives null.
    if (row.deviceId == DEVICE_ID_BOREL)
        return std::make_shared<BorelConnectTarget> (*KivMidiTransmissionBorel::GetInstancePtr());
    if (auto* object = framingA::protocolObject (row.deviceId))
        return std::make_shared<FramingAConnectTarget> (*object);
    return nullptr;
}
} // namespace

std::map<int, std::shared_ptr<ConnectTarget>>& ConnectTargets::table()
{
    static std::map<int, std::shared_ptr<ConnectTarget>> targets;
    return targets;
}

// The table keeps ownership, so the returned pointer is valid only until clear.
ConnectTarget* ConnectTargets::forDevice (int deviceId)
{
    auto& t = table();
    if (auto found = t.find (deviceId); found != t.end() && found->second != nullptr)
        return found->second.get();

    auto* row = shell::modelForDeviceId (deviceId);
    if (row == nullptr)
        return nullptr;

    auto target = makeConnectTarget (*row);
    // A failed creation is not stored, so the next call for that device tries again.
    if (target != nullptr)
        t[deviceId] = target;
    return target.get();
}

void ConnectTargets::clear()
{
    // Pointers obtained from forDevice are invalid from here on; the next call builds a new
    // adapter.
    table().clear();
}
