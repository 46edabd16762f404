#pragma once

#include "ProtocolTestSupport.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumen::test
{
/** A protocol object whose requests are recorded instead of sent. */
struct Recorder : KivMidiTransmissionFramingA
{
    using KivMidiTransmissionFramingA::KivMidiTransmissionFramingA;
    // The tests of single transfer steps set up the state a running import would leave.
    using KivMidiTransmissionFramingA::importSteps;
    using KivMidiTransmissionFramingA::tempSavePresetID;
    struct Request { SysexBytes bytes; Check check; Completion completion; };
    std::vector<Request> sent;

    bool portsOpen() const override { return true; }
    void submit (const SysexBytes& bytes, Check check, Completion completion) override
    {
        sent.push_back ({ bytes, check, std::move (completion) });
    }
    std::vector<uint8_t> commands() const
    {
        std::vector<uint8_t> c;
        for (auto& r : sent)
            c.push_back (r.bytes.size() > 5 ? r.bytes[4] : r.bytes[3]);
        return c;
    }
    /** Offers a message to a check as the port object does, with `head` as the request. */
    int offer (Check check, const SysexBytes& message, const Request* head = nullptr)
    {
        juce::KIV_MIDI_IO::SendData data;
        if (head != nullptr)
        {
            data.message = juce::MidiMessage (head->bytes.data(), (int) head->bytes.size());
            data.completion = head->completion;
        }
        return (this->*check) (juce::MidiMessage (message.data(), (int) message.size()), head != nullptr ? &data : nullptr);
    }
    void deliver (const SysexBytes& message)
    {
        handleIncomingMidiMessage (nullptr, juce::MidiMessage (message.data(), (int) message.size()));
    }
};

inline SysexBytes replyOf (uint8_t cmd, uint8_t op, std::vector<uint8_t> body)
{
    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, cmd, op };
    m.insert (m.end(), body.begin(), body.end());
    m.push_back (0xF7);
    return m;
}

inline SysexBytes notice (uint8_t subject, uint8_t op, std::vector<uint8_t> d)
{
    d.resize (6, 0);
    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, 0x7E, 0x02, subject, op };
    m.insert (m.end(), d.begin(), d.end());
    m.push_back (0xF7);
    return m;
}
} // namespace lumen::test
