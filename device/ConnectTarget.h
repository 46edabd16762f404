#pragma once

#include "link/KIV_MIDI_IO.h"
#include "protocol/codec/ConnectBurst.h"

namespace device
{
/** What the connect sequence needs of one model's protocol object and data mirror: reset the
    mirror, attach the protocol object to the dispatcher, tell the counts the loops run over and
    give the reply check for each kind of connect request. One edition serves the framing-A
    models, one Borel. Message thread, except the checks, which run on the MIDI input thread
    inside the queue lock. */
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
    /** The burst's loop counts, read from the mirror now (capture names are emptied for their
        read), and the model's request forms. */
    virtual framingA::ConnectShape counts() = 0;
    /** The reply check bound to the protocol object for one kind of connect request. */
    virtual Check checkFor (framingA::ConnectStep reply) = 0;
    /** What runs when a connect request is dropped unanswered (send thread); null for nothing. */
    virtual Failed failedFor (framingA::ConnectStep) { return nullptr; }
    /** The reply check of the toolbar's rename message; null for a model without one. */
    virtual Check renameCheck() = 0;
};
} // namespace device
