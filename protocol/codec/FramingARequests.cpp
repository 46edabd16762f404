/*
 * Builds outgoing messages as byte vectors and sends nothing itself. Most builders only choose a
 * command, an op and a layout: a short query, a fixed form for a few values, a raw form for byte
 * tables, or a packed form that puts raw slot and part bytes before a pair-packed block. Capture
 * slots go through longMessage instead, which packs a PacketHeader and its data seven bits at a
 * time. The layouts mirror the parsers in framingA::reply, so a changed position or size has to
 * change on both sides. Pointer arguments are read during the call and not kept.
 */
#include "protocol/codec/FramingARequests.h"

#include <algorithm>
#include <cstring>

namespace framingA::request
{
// This query and the next carry no command byte, and the parsers know their answers by length: 45
// bytes for the version, 37 for the capture-slot count.
SysexBytes versionQuery() { return { 0xF0, 0x43, 0x58, 0x00, 0xF7 }; }
SysexBytes blackBoxGenQuery() { return { 0xF0, 0x43, 0x58, 0x60, 0xF7 }; }

std::optional<SysexBytes> editorVersion (const std::string& versionText)
{
    // Starting with one empty part makes the count one more than the number of dots. An empty text
    // gives one part and is turned down, while "1.2.3." gives four, the last of them read as 0.
    std::vector<std::string> parts (1);
    for (char c : versionText)
    {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4)
        return std::nullopt;

    uint8_t v[4];
    for (size_t i = 0; i < 4; ++i)
    {
        // Leading decimal digits only; none gives 0.
        int value = 0;
        for (char c : parts[i])
        {
            if (c < '0' || c > '9')
                break;
            // The mask keeps a long run of digits from overflowing the int. It does not alter the
            // low byte, which is what is kept below: "300" ends as 44.
            value = (value * 10 + (c - '0')) & 0xFFFF;
        }
        v[i] = (uint8_t) value;
    }
    return fixedForm (SYX_CMD_EDITOR_VERSION, SYX_OP_SET, { v[0], v[1], v[2], v[3] });
}

SysexBytes getBPM() { return shortGet (SYX_CMD_BPM); }
SysexBytes setBPM (uint8_t high, uint8_t low, uint8_t extra) { return fixedForm (SYX_CMD_BPM, SYX_OP_SET, { high, low, extra }); }
SysexBytes getSystemSet() { return shortGet (SYX_CMD_SYSTEM_SET); }
SysexBytes getCPU() { return shortGet (SYX_CMD_CPU); }
SysexBytes setSystemSet (const uint8_t* block, size_t n) { return packedForm (SYX_CMD_SYSTEM_SET, SYX_OP_SET, {}, block, n); }
SysexBytes getDeviceState() { return shortGet (SYX_CMD_DEVICE_STATE); }
SysexBytes setDeviceState (uint8_t preset, uint8_t block) { return fixedForm (SYX_CMD_DEVICE_STATE, SYX_OP_SET, { preset, block }); }
SysexBytes getMidiPara() { return shortGet (SYX_CMD_MIDI_PARA); }
SysexBytes setMidiPara (const uint8_t* table, size_t n) { return rawForm (SYX_CMD_MIDI_PARA, SYX_OP_SET, table, n); }
SysexBytes getModuleLink() { return shortGet (SYX_CMD_MODULE_LINK); }

SysexBytes setModuleLink (uint8_t flags, const uint8_t* order, size_t n)
{
    // The flags come first in the arguments but last on the wire, where reply::moduleLink looks
    // for them behind the order.
    std::vector<uint8_t> bytes (order, order + n);
    bytes.push_back (flags);
    return rawForm (SYX_CMD_MODULE_LINK, SYX_OP_SET, bytes.data(), bytes.size());
}

SysexBytes setModuleOrder (const uint8_t* order, size_t n)
{
    return rawForm (SYX_CMD_MODULE_LINK, SYX_OP_SET, order, n);
}

SysexBytes getPedalSet() { return shortGet (SYX_CMD_PEDAL_SET); }

SysexBytes setPedalSet (const uint8_t* pedal, size_t n)
{
    // pedal[0] is the first pedal byte of the scene (122 on the Ostra family, 121 on Elvar).
    // Only the n bytes given are read; missing ones count as 0.
    uint8_t p[9] {};
    // The copy stops at nine bytes even if n is larger, so p cannot overrun.
    std::copy (pedal, pedal + std::min<size_t> (n, sizeof (p)), p);
    // An assignment of 0x35 goes out as 5, then 3, which reply::pedal joins again. The fixed 0
    // after the nibbles fills the place where the reply has the pedal state.
    const uint8_t bytes[] = { p[0], p[1], p[2],
                              (uint8_t) (p[3] & 0x0F), (uint8_t) (p[3] >> 4),
                              (uint8_t) (p[4] & 0x0F), (uint8_t) (p[4] >> 4),
                              0, n > 5 ? p[5] : (uint8_t) 0, n > 5 ? p[6] : (uint8_t) 0,
                              n > 5 ? p[7] : (uint8_t) 0, n > 5 ? p[8] : (uint8_t) 0 };
    // Up to five pedal bytes give the short form, which ends after the second assignment's high
    // nibble. From six on the full twelve bytes go out.
    return rawForm (SYX_CMD_PEDAL_SET, SYX_OP_SET, bytes, n > 5 ? sizeof (bytes) : 7);
}

SysexBytes getLoop() { return shortGet (SYX_CMD_LOOP); }
// Reads exactly four bytes from the pointer; setDrum below reads eight.
SysexBytes setLoop (const uint8_t* l) { return fixedForm (SYX_CMD_LOOP, SYX_OP_SET, { l[0], l[1], l[2], l[3] }); }
SysexBytes getDrum() { return shortGet (SYX_CMD_DRUM); }
SysexBytes setDrum (const uint8_t* d) { return fixedForm (SYX_CMD_DRUM, SYX_OP_SET, { d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7] }); }
SysexBytes setBulkMode (uint8_t c) { return fixedForm (SYX_CMD_BULK_MODE, SYX_OP_SET, { c }); }

SysexBytes getOnePresetPart (uint8_t slot, uint8_t part) { return fixedForm (SYX_CMD_PRESET, SYX_OP_GET, { slot, part }); }
// The slot place is filled with 0, since the current preset is not addressed by slot.
SysexBytes getCurrentPresetPart (uint8_t part) { return fixedForm (SYX_CMD_CURRENT_PRESET, SYX_OP_GET, { 0, part }); }

SysexBytes writePresetPart (uint8_t slot, uint8_t part, const uint8_t* scene, size_t sceneSize)
{
    return packedForm (SYX_CMD_PRESET, SYX_OP_SET, { slot, part }, scene, sceneSize);
}

SysexBytes writePreset (uint8_t slot, const uint8_t* preset, size_t presetSize)
{
    // Without a part byte the packed data starts one byte earlier, at byte 7, as reply::presetPart
    // expects with withPart false.
    return packedForm (SYX_CMD_PRESET, SYX_OP_SET, { slot }, preset, presetSize);
}

SysexBytes writeCurrentPresetPart (uint8_t preset, uint8_t part, const uint8_t* scene, size_t sceneSize)
{
    return packedForm (SYX_CMD_CURRENT_PRESET, SYX_OP_SET, { preset, part }, scene, sceneSize);
}

SysexBytes saveAsPreset (uint8_t current, uint8_t target) { return fixedForm (SYX_CMD_SAVE_AS_PRESET, SYX_OP_SET, { current, target }); }
SysexBytes swapPreset (uint8_t source, uint8_t target) { return fixedForm (SYX_CMD_SWAP_PRESET, SYX_OP_SET, { source, target }); }

SysexBytes renamePreset (uint8_t preset, const uint8_t* name, size_t n, size_t nameLength)
{
    std::vector<uint8_t> bytes (1 + nameLength, 0);
    bytes[0] = preset;
    // A name longer than nameLength is cut and then has no closing zero; a shorter one keeps the
    // zeros of the fresh buffer behind it.
    std::memcpy (bytes.data() + 1, name, std::min (n, nameLength));
    return rawForm (SYX_CMD_PRESET_NAME, SYX_OP_SET, bytes.data(), bytes.size());
}

SysexBytes setUserFactory (uint8_t flag) { return fixedForm (SYX_CMD_USER_FACTORY, SYX_OP_SET, { flag }); }

SysexBytes getIRCrcAndName (uint8_t cmd, uint8_t slot) { return fixedForm (cmd, SYX_OP_GET, { slot }); }

SysexBytes setIRCrcAndName (uint8_t cmd, uint8_t slot, const uint8_t* record36)
{
    return packedForm (cmd, SYX_OP_SET, { slot }, record36, 36);
}

SysexBytes getIRChunk (uint8_t cmd, uint16_t slot, uint16_t offset)
{
    // A 16-bit value takes three wire bytes, so the slot fills bytes 6 to 8 and the offset 9 to
    // 11. setIRChunkOffset depends on these positions.
    const auto s = pairPack16 (slot), o = pairPack16 (offset);
    return fixedForm (cmd, SYX_OP_GET, { s[0], s[1], s[2], o[0], o[1], o[2] });
}

void setIRChunkOffset (SysexBytes& request, uint16_t offset)
{
    const auto o = pairPack16 (offset);
    // Lets one request be reused for successive chunks. The bound keeps the write inside a request
    // that is too short, and the 7-bit mask keeps the bytes valid as SysEx data.
    for (size_t i = 0; i < 3 && 9 + i < request.size(); ++i)
        request[9 + i] = (uint8_t) (o[i] & 0x7F);
}

SysexBytes setIRChunk (uint8_t cmd, uint16_t slot, uint16_t offset, const uint8_t* data128)
{
    // Two bytes of slot, two of offset and 128 of data are packed as one block: 66 pairs, 198 wire
    // bytes, the form irChunk reads back.
    uint8_t block[132];
    writeLE16 (block, slot);
    writeLE16 (block + 2, offset);
    std::memcpy (block + 4, data128, 128);
    return packedForm (cmd, SYX_OP_SET, {}, block, sizeof (block));
}

SysexBytes deleteIR (uint8_t slot) { return fixedForm (SYX_CMD_DELETE_IR, SYX_OP_SET, { slot }); }
SysexBytes pasteIR (uint8_t source, uint8_t target) { return fixedForm (SYX_CMD_PASTE_IR, SYX_OP_SET, { source, target }); }
SysexBytes deleteCollectionIR (uint8_t slot) { return fixedForm (SYX_CMD_DELETE_COLLECTION_IR, SYX_OP_SET, { slot }); }
SysexBytes applyCollectionIR (uint8_t slot) { return fixedForm (SYX_CMD_APPLY_COLLECTION_IR, SYX_OP_SET, { slot }); }

SysexBytes bootPictureChunk (uint32_t offset, const uint8_t* data128)
{
    // Same block size as an IR chunk, but the four leading bytes are one 32-bit offset and there
    // is no slot.
    uint8_t block[132];
    writeLE32 (block, offset);
    std::memcpy (block + 4, data128, 128);
    return packedForm (SYX_CMD_BOOTUP_PICTURE, SYX_OP_SET, {}, block, sizeof (block));
}

//==============================================================================
std::array<uint8_t, 12> PacketHeader::toBytes() const
{
    // Four single bytes, then offset and total as little-endian 32-bit values at 4 and 8.
    // fromBytes is the exact inverse and has to change together with this.
    std::array<uint8_t, 12> b {};
    b[0] = headerByte; b[1] = slot; b[2] = op; b[3] = type;
    writeLE32 (b.data() + 4, offset);
    writeLE32 (b.data() + 8, total);
    return b;
}

// Reads 12 bytes from p without a length to check, so the caller must have that many.
PacketHeader PacketHeader::fromBytes (const uint8_t* p)
{
    PacketHeader h;
    h.headerByte = p[0]; h.slot = p[1]; h.op = p[2]; h.type = p[3];
    h.offset = readLE32 (p + 4);
    h.total = readLE32 (p + 8);
    return h;
}

SysexBytes longMessage (uint8_t op, const PacketHeader& header, const uint8_t* data, size_t n)
{
    // Header and data have to be packed in one run: 12 is not a multiple of seven, so packing them
    // apart would shift the data's bits. With n = 0 the data pointer is not touched and may be
    // null.
    std::vector<uint8_t> packet (12 + n, 0);
    const auto h = header.toBytes();
    std::copy (h.begin(), h.end(), packet.begin());
    if (n > 0)
        std::memcpy (packet.data() + 12, data, n);

    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, SYX_CMD_BLACKBOX, op };
    const auto packed = sevenBitPack (packet.data(), packet.size());
    m.reserve (m.size() + packed.size() + 1);
    m.insert (m.end(), packed.begin(), packed.end());
    m.push_back (0xF7);
    return m;
}

SysexBytes getBlackBoxInfo (uint8_t slot)
{
    // The query carries a full chunk of zeros although its header gives offset and total as 0;
    // deleteBlackBox does the same.
    const uint8_t zeros[longMessageChunk] = {};
    return longMessage (SYX_OP_GET, { 0, slot, BLACKBOX_OP_GET_INFO, 0, 0, 0 }, zeros, sizeof (zeros));
}

SysexBytes setBlackBoxInfo (uint8_t headerByte, uint8_t slot, const uint8_t* info128)
{
    return longMessage (SYX_OP_SET, { headerByte, slot, BLACKBOX_OP_SET_INFO, 0, 0, 128 }, info128, 128);
}

SysexBytes deleteBlackBox (uint8_t headerByte, uint8_t slot)
{
    const uint8_t zeros[longMessageChunk] = {};
    return longMessage (SYX_OP_SET, { headerByte, slot, BLACKBOX_OP_DELETE, 0, 0, 0 }, zeros, sizeof (zeros));
}

std::vector<SysexBytes> loadBlackBox (uint8_t headerByte, uint8_t slot, uint8_t type,
                                      const float* filter1, const float* filter2)
{
    constexpr uint32_t total = 8192;
    // 8192 bytes are two filters of 1024 four-byte floats: filter1 fills the first 4096 and
    // filter2 the rest. Both pointers must supply all 1024 values.
    std::vector<uint8_t> transfer (total);
    for (int i = 0; i < 1024; ++i)
    {
        uint32_t a, b;
        // Copying the bits into an integer allows writeLE32 to fix the byte order, whatever the
        // host's own is.
        std::memcpy (&a, filter1 + i, 4);
        std::memcpy (&b, filter2 + i, 4);
        writeLE32 (transfer.data() + 4 * i, a);
        writeLE32 (transfer.data() + 4096 + 4 * i, b);
    }

    std::vector<SysexBytes> packets;
    for (uint32_t offset = 0; offset < total; offset += longMessageChunk)
    {
        // 60 full packets cover 8160 bytes, so the 61st carries the last 32 and is not padded.
        // Every header repeats the total and gives its own offset, which reply::blackBoxAck can
        // read from an acknowledgement.
        const size_t n = std::min<size_t> (longMessageChunk, total - offset);
        packets.push_back (longMessage (SYX_OP_SET, { headerByte, slot, BLACKBOX_OP_LOAD, type, offset, total },
                                        transfer.data() + offset, n));
    }
    return packets;
}
} // namespace framingA::request
