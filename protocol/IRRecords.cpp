/*
 * Converts IR records between structs and fixed little-endian byte layouts, and builds a complete
 * WAV file image from an IR's samples. Each toBytes mirrors its fromBytes, so an offset changed in
 * one must change in the other. wavFileBytes puts the header from wavHeader before the samples
 * quantised by sampleTo24, while safeFileName prepares a name for such a file. Nothing here keeps
 * state between calls.
 */
#include "protocol/IRRecords.h"

#include "protocol/FramingA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::array<uint8_t, _IRCrcAndName::byteSize> _IRCrcAndName::toBytes() const
{
    std::array<uint8_t, byteSize> b {};
    framingA::writeLE32 (b.data(), crc);
    std::copy (name.begin(), name.end(), b.begin() + 4);
    return b;
}

// Needs 36 readable bytes at p: the CRC in bytes 0 to 3, the name in 4 to 35.
_IRCrcAndName _IRCrcAndName::fromBytes (const uint8_t* p)
{
    _IRCrcAndName r;
    r.crc = framingA::readLE32 (p);
    std::copy (p + 4, p + 36, r.name.begin());
    return r;
}

namespace
{
template <size_t N>
std::string zeroTerminated (const std::array<uint8_t, N>& a)
{
    // A name that fills the array has no zero; find then returns the end and the full N characters
    // are kept.
    return std::string (a.begin(), std::find (a.begin(), a.end(), (uint8_t) 0));
}
} // namespace

std::string _IRCrcAndName::nameText() const { return zeroTerminated (name); }
std::string LocalIRRecord::nameText() const { return zeroTerminated (irName); }

std::vector<uint8_t> LocalIRRecord::toBytes() const
{
    std::vector<uint8_t> b (byteSize, 0);
    framingA::writeLE32 (b.data(), (uint32_t) irIndex);
    framingA::writeLE32 (b.data() + 4, irValid);
    std::copy (irName.begin(), irName.end(), b.begin() + 8);
    std::copy (wavHeader.begin(), wavHeader.end(), b.begin() + 40);
    for (int i = 0; i < irSampleCount; ++i)
    {
        uint32_t bits;
        // Copying the bits instead of converting the value keeps the float exact; writeLE32 then
        // fixes the byte order.
        std::memcpy (&bits, &irData[(size_t) i], 4);
        framingA::writeLE32 (b.data() + 84 + 4 * i, bits);
    }
    // The curve follows 2048 four-byte samples: 84 + 8192 = 8276.
    for (int i = 0; i < irCurvePoints; ++i)
        framingA::writeLE16 (b.data() + 8276 + 2 * i, (uint16_t) irCurve[(size_t) i]);
    return b;
}

LocalIRRecord LocalIRRecord::fromBytes (const uint8_t* p, size_t n)
{
    // Input shorter than a record reads as zeros past its end; bytes beyond byteSize are ignored.
    std::vector<uint8_t> b (byteSize, 0);
    std::memcpy (b.data(), p, std::min (n, byteSize));

    LocalIRRecord r;
    r.irIndex = (int32_t) framingA::readLE32 (b.data());
    r.irValid = framingA::readLE32 (b.data() + 4);
    std::copy (b.begin() + 8, b.begin() + 40, r.irName.begin());
    std::copy (b.begin() + 40, b.begin() + 84, r.wavHeader.begin());
    for (int i = 0; i < irSampleCount; ++i)
    {
        const uint32_t bits = framingA::readLE32 (b.data() + 84 + 4 * i);
        std::memcpy (&r.irData[(size_t) i], &bits, 4);
    }
    for (int i = 0; i < irCurvePoints; ++i)
        r.irCurve[(size_t) i] = (int16_t) framingA::readLE16 (b.data() + 8276 + 2 * i);
    return r;
}

namespace irfile
{
std::array<uint8_t, wavHeaderSize> wavHeader()
{
    std::array<uint8_t, wavHeaderSize> h {};
    auto* p = h.data();
    std::memcpy (p, "RIFF", 4);
    framingA::writeLE32 (p + 4, (uint32_t) (wavFileSize - 8));   // 6180
    std::memcpy (p + 8, "WAVE", 4);
    std::memcpy (p + 12, "fmt ", 4);
    framingA::writeLE32 (p + 16, 16);
    framingA::writeLE16 (p + 20, 1);         // integer PCM
    framingA::writeLE16 (p + 22, 1);         // one channel
    framingA::writeLE32 (p + 24, 48000);
    framingA::writeLE32 (p + 28, 144000);    // bytes per second
    framingA::writeLE16 (p + 32, 3);         // bytes per frame
    framingA::writeLE16 (p + 34, 24);
    std::memcpy (p + 36, "data", 4);
    framingA::writeLE32 (p + 40, 3 * irSampleCount);
    return h;
}

// Scales by 2^23 and clamps before the cast, because converting an out-of-range float to an
// integer is undefined. 0.5 gives 4194304; 1.0 scales to 8388608 and is held at 8388607.
int32_t sampleTo24 (float x)
{
    const float scaled = x * 8388608.0f;
    if (! std::isfinite (scaled))
        return std::isnan (scaled) ? 0 : (scaled > 0 ? 8388607 : -8388608);
    if (scaled >= 8388607.0f)
        return 8388607;
    if (scaled <= -8388608.0f)
        return -8388608;
    return (int32_t) scaled;   // truncates toward zero
}

std::vector<uint8_t> wavFileBytes (const float* samplesLastFirst)
{
    std::vector<uint8_t> out;
    out.reserve (wavFileSize);
    const auto h = wavHeader();
    out.insert (out.end(), h.begin(), h.end());
    // The input holds its last sample first, so walking it backwards writes the file in time
    // order.
    for (int i = irSampleCount - 1; i >= 0; --i)
    {
        const auto v = (uint32_t) sampleTo24 (samplesLastFirst[i]);
        out.push_back ((uint8_t) v);
        out.push_back ((uint8_t) (v >> 8));
        out.push_back ((uint8_t) (v >> 16));
    }
    return out;
}

std::string safeFileName (const std::string& name)
{
    std::string s;
    for (unsigned char c : name)
    {
        const bool reserved = c < 0x20 || c == 0x7F || std::strchr ("/\\:*?\"<>|", (char) c) != nullptr;
        s += reserved ? '_' : (char) c;
    }
    // Trimming follows the replacement, so " ../a" becomes " .._a" and then "_a". A name of only
    // dots and spaces ends up empty and falls back to "IR".
    const auto first = s.find_first_not_of (". ");
    s = first == std::string::npos ? std::string() : s.substr (first);
    return s.empty() ? std::string ("IR") : s;
}
} // namespace irfile
