#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

/** Byte-level helpers of the simulated device: the two packings of framing A and the message
    frames, written from the message tables without any of the program's codecs.

    All functions are pure and thread-safe.
*/
namespace lumen::sim
{
using Bytes = std::vector<uint8_t>;

//==============================================================================
/** Pair packing: every two memory bytes (x, y) travel as the three 7-bit bytes
    x >> 6, ((x & 0x3F) << 1) | (y >> 7), y & 0x7F. An odd trailing byte is packed with y = 0. */
Bytes pairPack (const uint8_t* data, size_t size);
inline Bytes pairPack (const Bytes& data) { return pairPack (data.data(), data.size()); }

/** The inverse of pairPack: 3n packed bytes give 2n memory bytes (a trailing group of fewer
    than three bytes is ignored). */
Bytes pairUnpack (const uint8_t* packed, size_t size);
inline Bytes pairUnpack (const Bytes& packed) { return pairUnpack (packed.data(), packed.size()); }

/** A 16-bit little-endian value as one packed pair (3 bytes). */
Bytes pairPackU16 (uint16_t value);

//==============================================================================
/** Seven-bit stream packing of the long messages: bit k of input byte j is stream bit 8j + k;
    output byte i carries stream bits 7i .. 7i + 6. m input bytes give ceil(8m / 7) bytes. */
Bytes sevenBitPack (const uint8_t* data, size_t size);
inline Bytes sevenBitPack (const Bytes& data) { return sevenBitPack (data.data(), data.size()); }

/** The inverse: unpacks as many whole bytes as the packed bits hold, at most `maxBytes`. */
Bytes sevenBitUnpack (const uint8_t* packed, size_t size, size_t maxBytes = SIZE_MAX);

//==============================================================================
/** Framing A constants (the wire values, as the device uses them). */
namespace syx
{
constexpr uint8_t opGet = 0x00, opSet = 0x01, opData = 0x02, opAck = 0x03;
constexpr uint8_t cmdNotice = 0x7E;
}

/** F0 43 58 70 cmd op, `payload`, F7. */
Bytes frameA (uint8_t cmd, uint8_t op, const Bytes& payload = {});

/** The 15-byte fixed form: F0 43 58 70 cmd op, eight argument bytes (missing ones 0), F7. */
Bytes fixedA (uint8_t cmd, uint8_t op, std::initializer_list<uint8_t> args = {});

/** A 15-byte device notice: F0 43 58 70 7E 02 subject op d8..d13 F7. */
Bytes noticeA (uint8_t subject, uint8_t op, std::initializer_list<uint8_t> data = {});

//==============================================================================
/** Little-endian helpers for records. */
void putU16 (Bytes& b, size_t at, uint16_t v);
void putU32 (Bytes& b, size_t at, uint32_t v);
uint16_t getU16 (const uint8_t* p);
uint32_t getU32 (const uint8_t* p);

/** Hex text "F0 43 58 ..." of at most `maxBytes` bytes, with " ... (n bytes)" when cut. */
std::string toHex (const uint8_t* data, size_t size, size_t maxBytes = SIZE_MAX);
inline std::string toHex (const Bytes& b, size_t maxBytes = SIZE_MAX) { return toHex (b.data(), b.size(), maxBytes); }

/** Parses "F0 43 58" (spaces optional between pairs) into bytes; test convenience. */
Bytes fromHex (const std::string& text);
} // namespace lumen::sim
