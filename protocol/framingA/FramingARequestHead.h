#pragma once

#include "protocol/codec/FramingARequests.h"
#include "link/KIV_MIDI_IO.h"

#include <array>
#include <optional>

/** What the framing-A reply checks read of an answer and of the request at the head of the
    link's queue. MIDI input thread (the link's queue lock held) or any thread for a copy.

    The replies of a read series (preset parts, IR records, IR chunks) carry the slot, part or
    offset of the data they hold: their tables name these bytes, so every such reply has them. A
    reply that names another one than the request at the head answers an earlier request (a
    repeat, or a late answer after a resend): it is not this request's answer, which is sent
    again; taking it would leave the slot asked for unread. A check never reads a byte its
    answer's table leaves open (the capture info's header, a write answer's unnamed bytes).
    Without a head there is nothing to compare and every reply matches. */
namespace framingA::head
{
inline ByteView view (const juce::MidiMessage& m)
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

/** True unless the head's byte `i` exists and differs from `value`. */
inline bool asked (const juce::KIV_MIDI_IO::SendData* head, int i, int value)
{
    const int byte = requestByte (head, i);
    return byte < 0 || byte == value;
}

/** True unless the head carries a pair-packed 16-bit number at `i` that differs from `value`. */
inline bool askedWord (const juce::KIV_MIDI_IO::SendData* head, int i, int value)
{
    if (head == nullptr || head->message.getRawDataSize() < i + 3)
        return true;
    return pairUnpack16 (head->message.getRawData() + i) == value;
}

/** The packet header of a request's `n` bytes when it is a capture packet. */
inline std::optional<request::PacketHeader> capturePacketOf (const uint8_t* q, size_t n)
{
    const auto packed = sevenBitPackedSize (12);
    if (n < 6 + packed)
        return std::nullopt;
    std::array<uint8_t, 12> header {};
    if (sevenBitUnpackInto (q + 6, packed, header.data(), header.size()) < header.size())
        return std::nullopt;
    return request::PacketHeader::fromBytes (header.data());
}

/** The packet header of the head when it is a capture packet. */
inline std::optional<request::PacketHeader> capturePacketOf (const juce::KIV_MIDI_IO::SendData* head)
{
    if (head == nullptr)
        return std::nullopt;
    return capturePacketOf (head->message.getRawData(), (size_t) head->message.getRawDataSize());
}
} // namespace framingA::head
