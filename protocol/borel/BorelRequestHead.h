#pragma once

#include "protocol/codec/FramingB.h"
#include "link/KIV_MIDI_IO.h"

/** What Borel's reply checks read of an answer and of the request at the head of the link's
    queue. MIDI input thread (the link's queue lock held) or any thread for a copy. */
namespace framingB::head
{
inline View view (const juce::MidiMessage& m)
{
    return { m.getRawData(), (size_t) m.getRawDataSize() };
}

/** Byte `i` of a queued request, or -1. */
inline int requestByte (const juce::KIV_MIDI_IO::SendData* head, int i)
{
    if (head == nullptr || i >= head->message.getRawDataSize())
        return -1;
    return head->message.getRawData()[i];
}
} // namespace framingB::head
