/*
 * Checks an incoming message against the command, op or length of an expected reply, then lifts
 * its fields out by fixed position. In replies that carry a command, the content starts at byte 6,
 * behind the same six bytes the request builders put in front. Content is raw, pair-packed (three
 * wire bytes for two) or, for the capture slots, seven-bit packed. The length test comes before
 * any indexing, and the reads after it rely on it. For preset parts, IR records and IR chunks, a
 * key parser makes that test and the full parser builds on it. Nothing is kept between calls.
 */
#include "protocol/codec/FramingAReplies.h"

#include <algorithm>
#include <array>

namespace framingA::reply
{
namespace
{
// Zero bytes are skipped, not taken as the end, so text behind a gap is kept: 'A', 0, 'B' gives
// "AB".
std::string textFrom (const uint8_t* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            s += (char) p[i];
    return s;
}

// The result is a copy, so it may outlive the message the view points into. With n = 8, bytes 6 to
// 13 must be there.
std::optional<std::vector<uint8_t>> rawBytes (ByteView m, uint8_t cmd, size_t n)
{
    if (! isReply (m, cmd, SYX_OP_DATA, 6 + n))
        return std::nullopt;
    return std::vector<uint8_t> (m.data + 6, m.data + 6 + n);
}
} // namespace

std::optional<Version> version (ByteView m)
{
    // Recognised by its length alone: the device's reply has no command byte to test.
    if (m.size != 45)
        return std::nullopt;
    // The name lies behind the version text in the message, bytes 36 to 43 against 4 to 35, though
    // the struct takes it first.
    return Version { textFrom (m.data + 36, 8), textFrom (m.data + 4, 32) };
}

std::optional<bool> editorVersionAccepted (ByteView m)
{
    if (! isReply (m, SYX_CMD_EDITOR_VERSION, SYX_OP_ACK, 7))
        return std::nullopt;
    // A refusal is a present optional holding false, while an empty one means some other message,
    // so a caller has to tell the two apart.
    return m[6] != 0;
}

std::optional<std::vector<uint8_t>> deviceState (ByteView m, size_t n) { return rawBytes (m, SYX_CMD_DEVICE_STATE, n); }

std::optional<Tempo> tempo (ByteView m, bool withExtra)
{
    if (! isReply (m, SYX_CMD_BPM, SYX_OP_DATA, withExtra ? 9 : 8))
        return std::nullopt;
    return Tempo { m[6], m[7], withExtra ? m[8] : (uint8_t) 0 };
}

std::optional<ModuleLink> moduleLink (ByteView m, size_t chainLength, bool withFlags)
{
    // With 12 blocks the order fills bytes 6 to 17 and the flags sit at byte 18: 19 bytes are
    // needed, or 18 without flags.
    if (! isReply (m, SYX_CMD_MODULE_LINK, SYX_OP_DATA, 6 + chainLength + (withFlags ? 1 : 0)))
        return std::nullopt;
    return ModuleLink { std::vector<uint8_t> (m.data + 6, m.data + 6 + chainLength), withFlags ? m[6 + chainLength] : (uint8_t) 0 };
}

std::optional<std::vector<uint8_t>> ccTable (ByteView m, size_t n) { return rawBytes (m, SYX_CMD_MIDI_PARA, n); }

std::optional<std::vector<uint8_t>> systemSettings (ByteView m, size_t n)
{
    // A block of odd size ends in half a pair: its byte comes from the group's first two
    // packed bytes, so an answer may end there (Elvar's 23 bytes are read from bytes 6 to 40).
    const size_t groups = (n + 1) / 2;
    const size_t needed = 3 * (n / 2) + (n % 2 != 0 ? 2 : 0);
    if (! isReply (m, SYX_CMD_SYSTEM_SET, SYX_OP_DATA, 6 + needed))
        return std::nullopt;
    std::vector<uint8_t> packed (3 * groups, 0);
    // The 7 bytes taken off are the six in front and the closing F7, which must not land in the
    // packed data. For a block of 23, a 42-byte answer gives 35 packed bytes; the 36th keeps its
    // zero so that the last group can be unpacked whole, and the resize drops the surplus byte.
    std::copy_n (m.data + 6, std::min (packed.size(), m.size - 7), packed.begin());
    auto block = pairUnpack (packed.data(), groups);
    block.resize (n);
    return block;
}

std::optional<Pedal> pedal (ByteView m, size_t n)
{
    if (n != 5 && n != 9)
        return std::nullopt;
    if (! isReply (m, SYX_CMD_PEDAL_SET, SYX_OP_DATA, n == 9 ? 18 : 14))
        return std::nullopt;
    Pedal p;
    p.sceneBytes = { m[6], m[7], m[8],
                     // Each assignment comes as low and high nibble, as the write sends it.
                     (uint8_t) ((m[9] & 0x0F) | ((m[10] & 0x0F) << 4)),
                     (uint8_t) ((m[11] & 0x0F) | ((m[12] & 0x0F) << 4)) };
    // Byte 13 holds the state, so the last four scene bytes resume at 14. With n = 5 they stay
    // zero.
    if (n == 9)
        for (size_t i = 0; i < 4; ++i)
            p.sceneBytes[5 + i] = m[14 + i];
    p.state = m[13];
    return p;
}

std::optional<std::vector<uint8_t>> loop (ByteView m) { return rawBytes (m, SYX_CMD_LOOP, 4); }
std::optional<std::vector<uint8_t>> drum (ByteView m) { return rawBytes (m, SYX_CMD_DRUM, 8); }

std::optional<PresetPartKey> presetPartKey (ByteView m, uint8_t cmd, size_t sceneSize, bool withPart)
{
    // Unlike in systemSettings, an odd size needs its last group whole. A 142-byte scene makes 71
    // groups or 213 packed bytes, so 221 bytes are needed with a part byte.
    const size_t groups = (sceneSize + 1) / 2;
    const size_t dataAt = withPart ? 8 : 7;
    if (! isReply (m, cmd, SYX_OP_DATA, dataAt + 3 * groups))
        return std::nullopt;
    return PresetPartKey { m[6], withPart ? m[7] : (uint8_t) 0 };
}

std::optional<PresetPart> presetPart (ByteView m, uint8_t cmd, size_t sceneSize, bool withPart)
{
    const auto key = presetPartKey (m, cmd, sceneSize, withPart);
    if (! key)
        return std::nullopt;
    const size_t groups = (sceneSize + 1) / 2;
    PresetPart p { key->slot, key->part, pairUnpack (m.data + (withPart ? 8 : 7), groups) };
    p.scene.resize (sceneSize);
    return p;
}

std::optional<uint8_t> ackStatus (ByteView m, uint8_t cmd, uint8_t op, size_t statusIndex)
{
    if (! isReply (m, cmd, op, statusIndex + 1))
        return std::nullopt;
    return m[statusIndex];
}

bool ack (ByteView m, uint8_t cmd, uint8_t op) { return isCommand (m, cmd, op); }

std::optional<CpuLoad> cpuLoad (ByteView m)
{
    if (! isReply (m, SYX_CMD_CPU, SYX_OP_DATA, 8))
        return std::nullopt;
    return CpuLoad { m[6], m[7] };
}

std::optional<uint8_t> irCrcAndNameSlot (ByteView m, uint8_t cmd)
{
    // The 36-byte record is 18 pairs, hence 54 packed bytes behind the slot.
    if (! isReply (m, cmd, SYX_OP_DATA, 7 + 54))
        return std::nullopt;
    return m[6];
}

std::optional<IRCrcAndName> irCrcAndName (ByteView m, uint8_t cmd)
{
    const auto slot = irCrcAndNameSlot (m, cmd);
    if (! slot)
        return std::nullopt;
    IRCrcAndName r;
    r.slot = *slot;
    pairUnpackInto (m.data + 7, 18, r.record.data());
    return r;
}

std::optional<IRChunkKey> irChunkKey (ByteView m, uint8_t cmd)
{
    // 198 packed bytes are 66 groups: one for the slot, one for the offset and 64 for the 128 data
    // bytes. Slot and offset each fill a group, so they can be read without unpacking the data,
    // which starts at byte 12.
    if (! isReply (m, cmd, SYX_OP_DATA, 6 + 198))
        return std::nullopt;
    return IRChunkKey { pairUnpack16 (m.data + 6), pairUnpack16 (m.data + 9) };
}

std::optional<IRChunk> irChunk (ByteView m, uint8_t cmd)
{
    const auto key = irChunkKey (m, cmd);
    if (! key)
        return std::nullopt;
    IRChunk c;
    c.slot = key->slot;
    c.offset = key->offset;
    pairUnpackInto (m.data + 12, 64, c.data.data());
    return c;
}

std::optional<BlackBoxGen> blackBoxGen (ByteView m)
{
    // Recognised by its length alone, as the version reply; only bytes 28 and 29 are read.
    if (m.size != 37)
        return std::nullopt;
    return BlackBoxGen { m[28], m[29] };
}

std::optional<BlackBoxInfo> blackBoxInfo (ByteView m)
{
    // The header and the 128-byte record are what is read (160 packed bytes, a 167-byte
    // reply); the device may send up to 8 bytes more, which are not used.
    constexpr size_t recordEnd = 12 + 128, packetBytes = 12 + 136;
    if (! isReply (m, SYX_CMD_BLACKBOX, SYX_OP_DATA, 6 + sevenBitPackedSize (recordEnd)))
        return std::nullopt;
    const size_t available = std::min (m.size - 7, sevenBitPackedSize (packetBytes));
    const auto packet = sevenBitUnpack (m.data + 6, available, packetBytes);
    // The copy below reads up to packet byte 140 and depends on this test.
    if (packet.size() < recordEnd)
        return std::nullopt;
    BlackBoxInfo info;
    info.header = request::PacketHeader::fromBytes (packet.data());
    std::copy (packet.begin() + 12, packet.begin() + 140, info.info.begin());
    // The name ends at the first zero; with none in the first 32 bytes, all 32 are taken.
    const auto nameEnd = std::find (info.info.begin(), info.info.begin() + 32, (uint8_t) 0);
    info.name.assign (info.info.begin(), nameEnd);
    return info;
}

std::optional<request::PacketHeader> blackBoxAck (ByteView m)
{
    const size_t packedBytes = sevenBitPackedSize (12);   // 14
    if (! isReply (m, SYX_CMD_BLACKBOX, SYX_OP_ACK, 6 + packedBytes))
        return std::nullopt;
    // Unpacked in place: the capture upload's reply check meets every message while it runs.
    std::array<uint8_t, 12> header {};
    sevenBitUnpackInto (m.data + 6, packedBytes, header.data(), header.size());
    return request::PacketHeader::fromBytes (header.data());
}

std::optional<Notice> notice (ByteView m)
{
    if (m.size != noticeLength || ! isCommand (m, SYX_CMD_NOTICE, SYX_OP_DATA))
        return std::nullopt;
    Notice n { m[6], m[7], {} };
    std::copy (m.data + 8, m.data + 14, n.d.begin());
    return n;
}
} // namespace framingA::reply
