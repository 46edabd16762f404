#pragma once

#include "link/KIV_MIDI_IO.h"

#include <cstdint>
#include <string>
#include <vector>

namespace device
{
/** One read request of the connect burst, with what answers it: the reply check bound to the
    model's protocol object, and what runs when the request is dropped unanswered. */
struct ConnectRequest
{
    std::vector<uint8_t> bytes;
    juce::KIV_MIDI_IO::SendData::Check check;
    juce::KIV_MIDI_IO::SendData::Failed failed;   ///< send thread; null for nothing
    bool carriesCompletion = false;               ///< the caller's completion goes with it (the current preset's messages)
    /** The completion gets the data read and is called without it when a part was missing: a
        read that ends without data did not read the current preset whole. */
    bool completionCarriesRead = false;
};

/** A framing's burst bound to its protocol object `o`: each request is answered by the check
    that `Protocol::checkFor` gives for its kind of request. A dropped request that carries the
    caller's completion goes to `o.requestDropped`, which still completes it (without data).
    `completionCarriesRead`: the protocol's completion of the current preset carries what it read. */
template <typename Protocol, typename Burst>
std::vector<ConnectRequest> bindConnectBurst (Protocol& o, const Burst& burst, bool completionCarriesRead)
{
    using SendData = juce::KIV_MIDI_IO::SendData;
    std::vector<ConnectRequest> bound;
    bound.reserve (burst.size());
    for (const auto& r : burst)
    {
        ConnectRequest b { std::vector<uint8_t> (r.bytes.begin(), r.bytes.end()), nullptr, nullptr, r.carriesCompletion,
                           r.carriesCompletion && completionCarriesRead };
        if (const auto check = Protocol::checkFor (r.step))
            b.check = [&o, check] (const juce::MidiMessage& m, const SendData* request) { return (o.*check) (m, request); };
        if (r.carriesCompletion)
            b.failed = [&o] (const SendData& dropped) { o.requestDropped (dropped); };
        bound.push_back (std::move (b));
    }
    return bound;
}

/** What the connect sequence needs of one model's protocol object and data mirror: reset the
    mirror, attach the protocol object to the dispatcher and give the read requests of the
    connect with their reply checks. One edition serves the framing-A models, one Borel. Message
    thread, except the checks, which run on the MIDI input thread inside the queue lock. */
class ConnectTarget
{
public:
    using Check = juce::KIV_MIDI_IO::SendData::Check;
    using Failed = juce::KIV_MIDI_IO::SendData::Failed;

    virtual ~ConnectTarget() = default;

    /** Resets the model's data mirror for a new connection (the port name is not used). */
    virtual void prepareMirror (const juce::String& portName) = 0;
    /** Adds the protocol object to KivMidi's listeners (a second registration is ignored). */
    virtual void registerListener() = 0;
    /** The connect burst in queue order, its loop counts read from the mirror now (capture names
        are emptied for their read). `editorVersion` is the editor's "a.b.c.d" version for the
        framings that exchange it. */
    virtual std::vector<ConnectRequest> connectBurst (const std::string& editorVersion) = 0;
    /** The reply check of the toolbar's rename message; null for a model without one. */
    virtual Check renameCheck() = 0;
};
} // namespace device
