/*
 * Converts IR records between structs and fixed little-endian byte layouts, writes an IR as a mono
 * 24-bit WAV file and makes file names from stored names. Each toBytes has a fromBytes that reads
 * the same offsets, so the two must change together. For export, wavFileBytes puts the output of
 * wavHeader in front of samples converted by sampleTo24. safeFileName decodes a name to code
 * points, replaces the unsuitable ones and encodes the rest again as UTF-8.
 */
#include "protocol/codec/IRRecords.h"

#include "protocol/codec/FramingA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** The record's samples and curve points are the host's own when it is little-endian: they
    are copied whole (a record of all presets' file is read and written 128 times). */
constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
} // namespace

std::array<uint8_t, _IRCrcAndName::byteSize> _IRCrcAndName::toBytes() const
{
    std::array<uint8_t, byteSize> b {};
    framingA::writeLE32 (b.data(), crc);
    std::copy (name.begin(), name.end(), b.begin() + 4);
    return b;
}

// Takes no length, so the caller must supply 36 readable bytes: 4 of checksum and 32 of name.
_IRCrcAndName _IRCrcAndName::fromBytes (const uint8_t* p)
{
    _IRCrcAndName r;
    r.crc = framingA::readLE32 (p);
    std::copy (p + 4, p + 36, r.name.begin());
    return r;
}

namespace
{
// A name that fills its array has no zero byte; find then returns the end and the whole array
// becomes the text.
template <size_t N>
std::string zeroTerminated (const std::array<uint8_t, N>& a)
{
    return std::string (a.begin(), std::find (a.begin(), a.end(), (uint8_t) 0));
}
} // namespace

std::string _IRCrcAndName::nameText() const { return zeroTerminated (name); }
std::string LocalIRRecord::nameText() const { return zeroTerminated (irName); }

// Layout: index at 0, valid word at 4, name at 8, WAV header at 40, samples at 84, curve at 8276
// (84 + 4 * 2048).
std::vector<uint8_t> LocalIRRecord::toBytes() const
{
    std::vector<uint8_t> b (byteSize, 0);
    framingA::writeLE32 (b.data(), (uint32_t) irIndex);
    framingA::writeLE32 (b.data() + 4, irValid);
    std::copy (irName.begin(), irName.end(), b.begin() + 8);
    std::copy (wavHeader.begin(), wavHeader.end(), b.begin() + 40);
    if constexpr (hostIsLittleEndian)
    {
        std::memcpy (b.data() + 84, irData.data(), 4 * (size_t) irSampleCount);
        std::memcpy (b.data() + 8276, irCurve.data(), 2 * (size_t) irCurvePoints);
        return b;
    }
    for (int i = 0; i < irSampleCount; ++i)
    {
        uint32_t bits;
        // The float is moved as its bit pattern through memcpy, since reading it through an
        // integer pointer would break the aliasing rules.
        std::memcpy (&bits, &irData[(size_t) i], 4);
        framingA::writeLE32 (b.data() + 84 + 4 * i, bits);
    }
    for (int i = 0; i < irCurvePoints; ++i)
        framingA::writeLE16 (b.data() + 8276 + 2 * i, (uint16_t) irCurve[(size_t) i]);
    return b;
}

LocalIRRecord LocalIRRecord::fromBytes (const uint8_t* p, size_t n)
{
    // Input shorter than a record is padded with zeros and anything beyond byteSize is ignored, so
    // the fixed offsets below stay inside b for every n. With n = 84 the header fields are read
    // and all samples and curve points are 0.
    std::array<uint8_t, byteSize> b {};
    std::memcpy (b.data(), p, std::min (n, byteSize));

    LocalIRRecord r;
    r.irIndex = (int32_t) framingA::readLE32 (b.data());
    r.irValid = framingA::readLE32 (b.data() + 4);
    std::copy (b.begin() + 8, b.begin() + 40, r.irName.begin());
    std::copy (b.begin() + 40, b.begin() + 84, r.wavHeader.begin());
    if constexpr (hostIsLittleEndian)
    {
        std::memcpy (r.irData.data(), b.data() + 84, 4 * (size_t) irSampleCount);
        std::memcpy (r.irCurve.data(), b.data() + 8276, 2 * (size_t) irCurvePoints);
        return r;
    }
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
    // A RIFF size leaves out the first 8 bytes of the file: 44 + 6144 - 8.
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
    // 2048 samples of 3 bytes give 6144. This must match what wavFileBytes appends.
    framingA::writeLE32 (p + 40, 3 * irSampleCount);
    return h;
}

// Full scale is 2^23: 0.5 gives 4194304, while 1.0 would give 8388608, one too many for 24 bits,
// and is held at 8388607. The limits are tested before the cast because converting an out-of-range
// float to an integer is undefined.
int32_t sampleTo24 (float x)
{
    const float scaled = x * 8388608.0f;
    // Tests the scaled value, so a finite input that overflows in the multiplication is clamped
    // like an infinity. NaN becomes silence.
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
    // The input holds the last sample first, so walking it backwards writes the file in playing
    // order.
    for (int i = irSampleCount - 1; i >= 0; --i)
    {
        // The unsigned conversion keeps the two's complement bits, so the shifts give the low
        // three bytes: -1 becomes FF FF FF.
        const auto v = (uint32_t) sampleTo24 (samplesLastFirst[i]);
        out.push_back ((uint8_t) v);
        out.push_back ((uint8_t) (v >> 8));
        out.push_back ((uint8_t) (v >> 16));
    }
    return out;
}

namespace
{
/** The code points of `name` when it is valid UTF-8 (no overlong forms, no surrogates). */
std::optional<std::vector<uint32_t>> utf8CodePoints (const std::string& name)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < name.size();)
    {
        const auto b = (unsigned char) name[i];
        // Counts the continuation bytes from the lead byte; a stray continuation byte or a lead of
        // 0xF8 and above gives -1.
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + (size_t) extra >= name.size())
            return std::nullopt;
        // Keeps the payload bits of the lead byte: five, four or three for 1, 2 or 3 continuation
        // bytes. E2 82 AC becomes 2, then 0x82, then 0x20AC.
        uint32_t c = extra == 0 ? b : (uint32_t) (b & (0x7F >> (extra + 1)));
        for (int k = 1; k <= extra; ++k)
        {
            const auto cont = (unsigned char) name[i + (size_t) k];
            if ((cont & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (cont & 0x3F);
        }
        // Smallest code point that needs each length. C0 AF would decode to 0x2F, a slash, and is
        // refused for being below 0x80.
        static constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        out.push_back (c);
        i += (size_t) extra + 1;
    }
    return out;
}

// Expects a code point up to 0x10FFFF, which both sources in safeFileName respect. 0xE9 becomes C3
// A9.
void appendUtf8 (std::string& s, uint32_t c)
{
    if (c < 0x80)
        s += (char) c;
    else if (c < 0x800)
    {
        s += (char) (0xC0 | (c >> 6));
        s += (char) (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        s += (char) (0xE0 | (c >> 12));
        s += (char) (0x80 | ((c >> 6) & 0x3F));
        s += (char) (0x80 | (c & 0x3F));
    }
    else
    {
        s += (char) (0xF0 | (c >> 18));
        s += (char) (0x80 | ((c >> 12) & 0x3F));
        s += (char) (0x80 | ((c >> 6) & 0x3F));
        s += (char) (0x80 | (c & 0x3F));
    }
}
} // namespace

std::string safeFileName (const std::string& name)
{
    // Names come from the device and from files: valid UTF-8 keeps its characters, any other
    // byte is read as Latin-1, so the result is always UTF-8. Control characters (C0, DEL and
    // C1, U+0080..U+009F) and the characters no file system takes become '_'.
    auto points = utf8CodePoints (name);
    // One invalid byte switches the whole name to Latin-1, not just that byte.
    if (! points)
    {
        points.emplace();
        for (unsigned char c : name)
            points->push_back (c);
    }
    std::string s;
    for (const auto c : *points)
    {
        // The c < 0x80 test must precede the cast to char: U+012F would otherwise be cut to 0x2F
        // and taken for a slash.
        const bool reserved = c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && std::strchr ("/\\:*?\"<>|", (char) c) != nullptr);
        appendUtf8 (s, reserved ? (uint32_t) '_' : c);
    }
    // Leading dots and spaces are removed after the replacement, so "../a" becomes ".._a" and then
    // "_a". A name with nothing else in it, such as "...", ends up as "IR".
    const auto first = s.find_first_not_of (". ");
    s = first == std::string::npos ? std::string() : s.substr (first);
    return s.empty() ? std::string ("IR") : s;
}
} // namespace irfile
