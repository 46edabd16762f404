/*
 * Builds framing A messages and checks incoming ones, with the two packings that carry 8-bit data
 * in 7-bit bytes. Each builder starts from startMessage, which writes the six head bytes, then
 * appends its data and the closing F7. Pair packing works on two bytes at a time and serves
 * packedForm and 16-bit numbers, while seven-bit packing treats the data as one stream of bits.
 * The functions share no state, and buffers passed as bare pointers must be large enough.
 */
#include "protocol/codec/FramingA.h"

#include <algorithm>

namespace framingA
{
namespace
{
constexpr uint8_t kHeader[] = { 0xF0, 0x43, 0x58, 0x70 };

/** The head of a message whose whole length is `length`: a request is made in one allocation
    (a read-back queues a hundred of them at once). */
SysexBytes startMessage (uint8_t cmd, uint8_t op, size_t length)
{
    // The reserve covers the whole message, so the builders' later push_back calls do not
    // reallocate; the resize makes only the six head bytes.
    SysexBytes m;
    m.reserve (std::max<size_t> (length, 6));
    m.resize (6);
    std::copy (std::begin (kHeader), std::end (kHeader), m.begin());
    m[4] = cmd;
    m[5] = op;
    return m;
}
} // namespace

namespace
{
// An odd count rounds up to a full pair: 5 bytes take 3 groups, 9 packed bytes.
size_t pairPackedSize (size_t n) { return (n + 1) / 2 * 3; }

void appendPairPacked (SysexBytes& out, const uint8_t* data, size_t n)
{
    for (size_t i = 0; i < n; i += 2)
    {
        // The pair C5 81 becomes 03 0B 01: the top two bits of x, its low six bits with the top
        // bit of y, then the low seven of y.
        const uint8_t x = data[i];
        const uint8_t y = i + 1 < n ? data[i + 1] : 0;
        out.push_back ((uint8_t) (x >> 6));
        out.push_back ((uint8_t) (((x & 0x3F) << 1) | (y >> 7)));
        out.push_back ((uint8_t) (y & 0x7F));
    }
}
} // namespace

SysexBytes pairPack (const uint8_t* data, size_t n)
{
    SysexBytes out;
    out.reserve (pairPackedSize (n));
    appendPairPacked (out, data, n);
    return out;
}

void pairUnpackInto (const uint8_t* packed, size_t groups, uint8_t* out)
{
    for (size_t g = 0; g < groups; ++g)
    {
        const uint8_t b0 = packed[3 * g], b1 = packed[3 * g + 1], b2 = packed[3 * g + 2];
        // Reverses the packing: 03 0B 01 gives C5 from 03 and the upper bits of 0B, then 81 from
        // the lowest bit of 0B and 01. Data of odd length comes back with one extra zero byte.
        out[2 * g] = (uint8_t) (((b0 << 6) | (b1 >> 1)) & 0xFF);
        out[2 * g + 1] = (uint8_t) ((((b1 & 1) << 7) | b2) & 0xFF);
    }
}

std::vector<uint8_t> pairUnpack (const uint8_t* packed, size_t groups)
{
    std::vector<uint8_t> out (groups * 2);
    pairUnpackInto (packed, groups, out.data());
    return out;
}

std::array<uint8_t, 3> pairPack16 (uint16_t value)
{
    // The low byte goes first: 300 is 2C 01 in memory and travels as 00 58 01.
    const uint8_t x = (uint8_t) (value & 0xFF), y = (uint8_t) (value >> 8);
    return { (uint8_t) (x >> 6), (uint8_t) (((x & 0x3F) << 1) | (y >> 7)), (uint8_t) (y & 0x7F) };
}

uint16_t pairUnpack16 (const uint8_t* packed)
{
    uint8_t b[2];
    pairUnpackInto (packed, 1, b);
    return (uint16_t) (b[0] | (b[1] << 8));
}

size_t sevenBitPackedSize (size_t n)
{
    // This is 8n / 7 rounded up: 7 bytes take 8, and 8 bytes take 10.
    return (8 * n + 6) / 7;
}

SysexBytes sevenBitPack (const uint8_t* data, size_t n)
{
    // Bit b of the data (low bit of each byte first) is bit b % 7 of packed byte b / 7.
    SysexBytes out (sevenBitPackedSize (n), 0);
    // Seven whole bytes are eight packed bytes: those go a group at a time, the rest bit-wise.
    size_t i = 0, o = 0;
    for (; i + 7 <= n; i += 7, o += 8)
    {
        // Seven bytes are 56 bits, which fit the 64-bit group and split evenly into eight sevens,
        // so no bits carry over to the next group or the tail.
        uint64_t group = 0;
        for (int k = 0; k < 7; ++k)
            group |= (uint64_t) data[i + (size_t) k] << (8 * k);
        for (int k = 0; k < 8; ++k)
            out[o + (size_t) k] = (uint8_t) ((group >> (7 * k)) & 0x7F);
    }
    uint32_t pending = 0;
    int bits = 0;
    for (; i < n; ++i)
    {
        pending |= (uint32_t) data[i] << bits;
        bits += 8;
        for (; bits >= 7; bits -= 7, pending >>= 7)
            out[o++] = (uint8_t) (pending & 0x7F);
    }
    // A tail of 1 to 6 bytes leaves as many bits over, sent in a last byte filled up with zeros:
    // FF alone becomes 7F 01. Without a tail there is nothing to write.
    if (bits > 0)
        out[o] = (uint8_t) (pending & 0x7F);
    return out;
}

std::vector<uint8_t> sevenBitUnpack (const uint8_t* packed, size_t packedLen, size_t maxOut)
{
    std::vector<uint8_t> out (std::min (maxOut, packedLen * 7 / 8), 0);
    sevenBitUnpackInto (packed, packedLen, out.data(), out.size());
    return out;
}

size_t sevenBitUnpackInto (const uint8_t* packed, size_t packedLen, uint8_t* out, size_t maxOut)
{
    // Rounding down drops an unfinished last byte and keeps the reads within packedLen: 2 packed
    // bytes give 1 byte, 9 give 7.
    const size_t whole = std::min (maxOut, packedLen * 7 / 8);
    uint32_t pending = 0;
    int bits = 0;
    size_t p = 0;
    for (size_t o = 0; o < whole; ++o)
    {
        // At most six bits are left from the byte before, so this takes one or two packed bytes.
        for (; bits < 8; bits += 7)
            pending |= (uint32_t) (packed[p++] & 0x7F) << bits;
        out[o] = (uint8_t) (pending & 0xFF);
        pending >>= 8;
        bits -= 8;
    }
    return whole;
}

SysexBytes shortGet (uint8_t cmd)
{
    auto m = startMessage (cmd, SYX_OP_GET, 7);
    m.push_back (0xF7);
    return m;
}

SysexBytes fixedForm (uint8_t cmd, uint8_t op, std::initializer_list<uint8_t> args)
{
    auto m = startMessage (cmd, op, fixedFormLength);
    m.resize (fixedFormLength, 0);
    size_t i = 6;
    // Byte 14 is kept for the F7, so arguments past the eighth are dropped; unused places stay 0
    // from the resize.
    for (auto a : args)
        if (i < 14)
            m[i++] = (uint8_t) (a & 0x7F);
    m[14] = 0xF7;
    return m;
}

SysexBytes packedForm (uint8_t cmd, uint8_t op, const std::vector<uint8_t>& raw, const uint8_t* block, size_t n)
{
    auto m = startMessage (cmd, op, 6 + raw.size() + pairPackedSize (n) + 1);
    // Raw arguments lose their top bit here, so a value above 127 belongs in the block, where
    // packing keeps all eight bits.
    for (auto r : raw)
        m.push_back ((uint8_t) (r & 0x7F));
    appendPairPacked (m, block, n);
    m.push_back (0xF7);
    return m;
}

SysexBytes rawForm (uint8_t cmd, uint8_t op, const uint8_t* data, size_t n)
{
    auto m = startMessage (cmd, op, 6 + n + 1);
    for (size_t i = 0; i < n; ++i)
        m.push_back ((uint8_t) (data[i] & 0x7F));
    m.push_back (0xF7);
    return m;
}

bool isCommand (ByteView m, uint8_t cmd, uint8_t op)
{
    // The size is tested first because ByteView's index operator checks no bounds.
    return m.size >= 6 && m[0] == kHeader[0] && m[1] == kHeader[1] && m[2] == kHeader[2]
        && m[3] == kHeader[3] && m[4] == cmd && m[5] == op;
}

bool isReply (ByteView m, uint8_t cmd, uint8_t op, size_t dataEnd)
{
    // dataEnd counts from the F0: a packed 16-bit number in bytes 6 to 8 has dataEnd 9 and needs a
    // message of at least 10 bytes.
    return isCommand (m, cmd, op) && m.size >= dataEnd + 1;
}

uint16_t readLE16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
uint32_t readLE32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }
void writeLE16 (uint8_t* p, uint16_t v) { p[0] = (uint8_t) v; p[1] = (uint8_t) (v >> 8); }
void writeLE32 (uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (uint8_t) (v >> (8 * i)); }
} // namespace framingA
