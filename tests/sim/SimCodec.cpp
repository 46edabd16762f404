/*
 * Turns memory bytes into 7-bit wire bytes and back, builds framing A messages, and converts bytes
 * to and from hex text. Packing and framing are separate steps: frameA copies its payload as it
 * stands, so data with bit 7 set has to be packed first. fixedA and noticeA fill a zeroed
 * eight-byte payload and pass it to frameA, which alone writes the header and the end byte.
 */
#include "tests/sim/SimCodec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace lumen::sim
{
Bytes pairPack (const uint8_t* data, size_t size)
{
    Bytes out;
    out.reserve ((size + 1) / 2 * 3);
    for (size_t i = 0; i < size; i += 2)
    {
        const uint8_t x = data[i];
        // An odd last byte still makes a whole group. With x = FF and y = 80 the group is 03 7F
        // 00: y's top bit travels in the middle byte.
        const uint8_t y = i + 1 < size ? data[i + 1] : 0;
        out.push_back ((uint8_t) (x >> 6));
        out.push_back ((uint8_t) (((x & 0x3F) << 1) | (y >> 7)));
        out.push_back ((uint8_t) (y & 0x7F));
    }
    return out;
}

Bytes pairUnpack (const uint8_t* packed, size_t size)
{
    Bytes out;
    out.reserve (size / 3 * 2);
    for (size_t i = 0; i + 2 < size; i += 3)
    {
        // The cast drops what the shift moves past bit 7, so 03 7F 00 gives FF 80 again. Data
        // packed from an odd length comes back one zero byte longer.
        out.push_back ((uint8_t) ((packed[i] << 6) | (packed[i + 1] >> 1)));
        out.push_back ((uint8_t) (((packed[i + 1] & 1) << 7) | packed[i + 2]));
    }
    return out;
}

Bytes pairPackU16 (uint16_t value)
{
    const uint8_t le[2] = { (uint8_t) (value & 0xFF), (uint8_t) (value >> 8) };
    return pairPack (le, 2);
}

Bytes sevenBitPack (const uint8_t* data, size_t size)
{
    const size_t bits = size * 8;
    // Rounds up: 8 bytes are 64 bits and need 10 output bytes. The zero fill matters because the
    // loop sets bits and never clears one.
    Bytes out ((bits + 6) / 7, 0);
    for (size_t bit = 0; bit < bits; ++bit)
        if ((data[bit / 8] >> (bit % 8)) & 1)
            out[bit / 7] |= (uint8_t) (1 << (bit % 7));
    return out;
}

Bytes sevenBitUnpack (const uint8_t* packed, size_t size, size_t maxBytes)
{
    // Rounds down, so padding bits make no extra byte: 10 packed bytes carry 70 bits and give 8
    // bytes.
    const size_t count = std::min (size * 7 / 8, maxBytes);
    Bytes out (count, 0);
    for (size_t bit = 0; bit < count * 8; ++bit)
        if ((packed[bit / 7] >> (bit % 7)) & 1)
            out[bit / 8] |= (uint8_t) (1 << (bit % 8));
    return out;
}

Bytes frameA (uint8_t cmd, uint8_t op, const Bytes& payload)
{
    Bytes b;
    b.reserve (payload.size() + 7);
    b.assign ({ 0xF0, 0x43, 0x58, 0x70, cmd, op });
    for (auto byte : payload)
        b.push_back (byte);
    b.push_back (0xF7);
    return b;
}

Bytes fixedA (uint8_t cmd, uint8_t op, std::initializer_list<uint8_t> args)
{
    Bytes payload (8, 0);
    size_t i = 0;
    for (auto a : args)
        if (i < payload.size())
            payload[i++] = a;
    return frameA (cmd, op, payload);
}

Bytes noticeA (uint8_t subject, uint8_t op, std::initializer_list<uint8_t> data)
{
    Bytes payload (8, 0);
    payload[0] = subject;
    payload[1] = op;
    // Six places remain after the subject and op; further data is dropped.
    size_t i = 2;
    for (auto d : data)
        if (i < payload.size())
            payload[i++] = d;
    return frameA (syx::cmdNotice, syx::opData, payload);
}

void putU16 (Bytes& b, size_t at, uint16_t v)
{
    b[at] = (uint8_t) (v & 0xFF);
    b[at + 1] = (uint8_t) (v >> 8);
}

void putU32 (Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (uint8_t) (v >> (8 * i));
}

uint16_t getU16 (const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }

uint32_t getU32 (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

std::string toHex (const uint8_t* data, size_t size, size_t maxBytes)
{
    std::string s;
    const size_t shown = std::min (size, maxBytes);
    char buf[4];
    for (size_t i = 0; i < shown; ++i)
    {
        std::snprintf (buf, sizeof (buf), "%02X", data[i]);
        if (i > 0)
            s += ' ';
        s += buf;
    }
    if (shown < size)
        s += " ... (" + std::to_string (size) + " bytes)";
    return s;
}

Bytes fromHex (const std::string& text)
{
    Bytes out;
    // Separators may stand anywhere, even inside a pair; a last digit without a partner is
    // dropped.
    int nibbles = 0, value = 0;
    for (char c : text)
    {
        if (! std::isxdigit ((unsigned char) c))
            continue;
        value = value * 16 + (std::isdigit ((unsigned char) c) ? c - '0' : std::toupper ((unsigned char) c) - 'A' + 10);
        if (++nibbles == 2)
        {
            out.push_back ((uint8_t) value);
            nibbles = value = 0;
        }
    }
    return out;
}
} // namespace lumen::sim
