#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** An IR slot's info record as the device keeps it: 36 bytes, crc (u32 LE, 0 = no IR) and a
    32-byte zero-padded name. */
struct _IRCrcAndName
{
    uint32_t crc = 0;
    std::array<uint8_t, 32> name {};

    static constexpr size_t byteSize = 36;
    std::array<uint8_t, byteSize> toBytes() const;
    static _IRCrcAndName fromBytes (const uint8_t* p);
    /** The name up to its first zero byte (all 32 bytes when there is none). */
    std::string nameText() const;
    bool operator== (const _IRCrcAndName& o) const { return crc == o.crc && name == o.name; }
};

constexpr int irSampleCount = 2048;     ///< samples of an IR at 48 kHz, one channel
constexpr int irCurvePoints = 600;      ///< points of an IR display curve

/** The local IR cache record, one raw file per slot: 9476 bytes, little-endian, no gaps.
    irIndex 0..3, irValid 4..7, irName 8..39, wavHeader 40..83, irData 84..8275 (last sample
    first), irCurve 8276..9475. */
struct LocalIRRecord
{
    int32_t irIndex = 0;
    uint32_t irValid = 0;
    std::array<uint8_t, 32> irName {};
    std::array<uint8_t, 44> wavHeader {};
    std::array<float, irSampleCount> irData {};
    std::array<int16_t, irCurvePoints> irCurve {};

    static constexpr size_t byteSize = 9476;
    std::vector<uint8_t> toBytes() const;
    /** Reads up to byteSize bytes; a shorter input leaves the rest zero, bytes beyond are ignored. */
    static LocalIRRecord fromBytes (const uint8_t* p, size_t n);
    std::string nameText() const;
};
using _LocalIRData_Ostra = LocalIRRecord;
using _LocalIRData_OstraPlus = LocalIRRecord;
using _LocalIRData_Cindra = LocalIRRecord;
using _LocalIRData_BorelPlus = LocalIRRecord;
using _LocalIRData_Elvar = LocalIRRecord;

namespace irfile
{
constexpr size_t wavHeaderSize = 44;
constexpr size_t wavFileSize = wavHeaderSize + 3 * irSampleCount;   ///< 6188

/** The 44-byte PCM header of 2048 24-bit samples, one channel, 48 kHz. */
std::array<uint8_t, wavHeaderSize> wavHeader();
/** One sample as a 24-bit integer: x * 8388608 in single precision, truncated toward zero,
    limited to -8388608 .. 8388607 (a non-finite sample gives 0). */
int32_t sampleTo24 (float x);
/** The exported WAV file of an IR sample block (held last sample first): 6188 bytes in playing order. */
std::vector<uint8_t> wavFileBytes (const float* samplesLastFirst);
/** A name made safe as a file name, in UTF-8: path separators, reserved characters and
    control characters (C0, DEL, C1) become '_', leading dots and spaces are dropped; an empty
    result becomes "IR". A name that is not valid UTF-8 is read as Latin-1. */
std::string safeFileName (const std::string& name);
} // namespace irfile
