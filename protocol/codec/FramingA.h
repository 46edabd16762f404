#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Framing A: the system-exclusive framing of Ostra, OstraPlus, Cindra, BorelPlus and Elvar.

    Every message is F0 43 58 70, command (byte 4), op (byte 5), data, F7. Byte positions in this
    folder always count from the F0 as byte 0. The codecs here are pure: builders return complete
    messages (F0 .. F7), parsers take a complete message and return a value or nothing.
*/

using SysexBytes = std::vector<uint8_t>;

enum : uint8_t
{
    SYX_OP_GET  = 0x00, ///< read
    SYX_OP_SET  = 0x01, ///< write
    SYX_OP_DATA = 0x02, ///< device reply carrying data (also the answer to a few writes)
    SYX_OP_ACK  = 0x03  ///< device acknowledgement of a write
};

enum : uint8_t
{
    SYX_CMD_BPM                   = 0x03,
    SYX_CMD_CPU                   = 0x05,
    SYX_CMD_SWAP_PRESET           = 0x06,
    SYX_CMD_SAVE_AS_PRESET        = 0x07,
    SYX_CMD_PASTE_IR              = 0x08,
    SYX_CMD_IR_CRC_NAME           = 0x09,
    SYX_CMD_PRESET                = 0x0B,
    SYX_CMD_CURRENT_PRESET        = 0x0C,
    SYX_CMD_MODULE_LINK           = 0x0D,
    SYX_CMD_MIDI_PARA             = 0x0F,
    SYX_CMD_IR_DATA               = 0x10,
    SYX_CMD_IR_CURVE              = 0x11,
    SYX_CMD_PRESET_NAME           = 0x12,
    SYX_CMD_PEDAL_SET             = 0x13,
    SYX_CMD_SYSTEM_SET            = 0x14,
    SYX_CMD_DEVICE_STATE          = 0x15,
    SYX_CMD_DELETE_IR             = 0x16,
    SYX_CMD_USER_FACTORY          = 0x17,
    SYX_CMD_LOOP                  = 0x18,
    SYX_CMD_DRUM                  = 0x19,
    SYX_CMD_BLACKBOX              = 0x58,
    SYX_CMD_BOOTUP_PICTURE        = 0x61,
    SYX_CMD_EDITOR_VERSION        = 0x62,
    SYX_CMD_COLLECTION_IR_DATA    = 0x6A,
    SYX_CMD_COLLECTION_IR_CURVE   = 0x6B,
    SYX_CMD_COLLECTION_IR_CRC_NAME = 0x6C,
    SYX_CMD_DELETE_COLLECTION_IR  = 0x6D,
    SYX_CMD_APPLY_COLLECTION_IR   = 0x6E,
    SYX_CMD_BULK_MODE             = 0x75,
    SYX_CMD_FACTORY_RESTORE       = 0x7B,
    SYX_CMD_NOTICE                = 0x7E
};

/** Op byte of a capture packet header. */
enum : uint8_t
{
    BLACKBOX_OP_LOAD     = 1,
    BLACKBOX_OP_SET_INFO = 3,
    BLACKBOX_OP_GET_INFO = 4,
    BLACKBOX_OP_DELETE   = 6
};

namespace framingA
{
/** A read-only view of one complete incoming message (F0 .. F7). */
struct ByteView
{
    const uint8_t* data = nullptr;
    size_t size = 0;

    ByteView() = default;
    ByteView (const uint8_t* d, size_t n) : data (d), size (n) {}
    ByteView (const SysexBytes& v) : data (v.data()), size (v.size()) {}

    uint8_t operator[] (size_t i) const { return data[i]; }
};

//==============================================================================
// Pair packing: two memory bytes travel as three 7-bit bytes.

/** Packs `n` bytes; an odd trailing byte is packed as if followed by a zero byte. */
SysexBytes pairPack (const uint8_t* data, size_t n);
inline SysexBytes pairPack (const std::vector<uint8_t>& v) { return pairPack (v.data(), v.size()); }
/** Unpacks `groups` three-byte groups starting at `packed`; gives 2 * groups bytes. */
std::vector<uint8_t> pairUnpack (const uint8_t* packed, size_t groups);
/** The same into `out`, which holds 2 * groups bytes. */
void pairUnpackInto (const uint8_t* packed, size_t groups, uint8_t* out);
/** The three bytes of a little-endian 16-bit number in pair packing. */
std::array<uint8_t, 3> pairPack16 (uint16_t value);
uint16_t pairUnpack16 (const uint8_t* packed);

//==============================================================================
// Seven-bit stream packing (capture long messages): bit k of byte j is stream bit 8j + k;
// output byte i carries stream bits 7i .. 7i + 6.

size_t sevenBitPackedSize (size_t n);
SysexBytes sevenBitPack (const uint8_t* data, size_t n);
/** Unpacks as many whole bytes as `packedLen` packed bytes hold, at most `maxOut`. */
std::vector<uint8_t> sevenBitUnpack (const uint8_t* packed, size_t packedLen, size_t maxOut);
/** The same into `out` (room for `maxOut` bytes); returns how many bytes were unpacked. */
size_t sevenBitUnpackInto (const uint8_t* packed, size_t packedLen, uint8_t* out, size_t maxOut);

//==============================================================================
// Message forms.

constexpr size_t fixedFormLength = 15;
constexpr size_t noticeLength = 15;

/** F0 43 58 70 cmd 00 F7 (7 bytes). */
SysexBytes shortGet (uint8_t cmd);
/** F0 43 58 70 cmd op, up to eight argument bytes (the rest 0), F7 (15 bytes). */
SysexBytes fixedForm (uint8_t cmd, uint8_t op, std::initializer_list<uint8_t> args);
/** F0 43 58 70 cmd op, raw argument bytes, the pair-packed block, F7. */
SysexBytes packedForm (uint8_t cmd, uint8_t op, const std::vector<uint8_t>& raw, const uint8_t* block, size_t n);
/** F0 43 58 70 cmd op, raw 7-bit bytes (masked to 7 bits), F7. */
SysexBytes rawForm (uint8_t cmd, uint8_t op, const uint8_t* data, size_t n);

/** True when the message is framing A with this command in byte 4 and op in byte 5. */
bool isCommand (ByteView m, uint8_t cmd, uint8_t op);
/** True when the message is framing A with this command and op and holds bytes 0 .. dataEnd - 1
    before its closing byte (the F7 itself is never read as data). */
bool isReply (ByteView m, uint8_t cmd, uint8_t op, size_t dataEnd);

/** Reads a little-endian 16 or 32-bit number from memory bytes. */
uint16_t readLE16 (const uint8_t* p);
uint32_t readLE32 (const uint8_t* p);
void writeLE16 (uint8_t* p, uint16_t v);
void writeLE32 (uint8_t* p, uint32_t v);
} // namespace framingA
