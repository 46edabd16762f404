/*
 * Pins down the simulator's own packing and framing against byte strings written out by hand, then
 * checks by round trips that unpacking undoes packing. Two packings are covered: one turns each
 * pair of bytes into three, the other runs all bits together into groups of seven.
 */
#include "tests/sim/SimCodec.h"

#include <gtest/gtest.h>

namespace lumen::sim
{
namespace
{
// A pair is read as one 16-bit number, first byte on top, and split into 2, 7 and 7 bits. 64 51 is
// 0x6451: the top two bits give 01, the next seven 48, the last seven 51.
TEST (SimCodec, PairPackingMatchesTheMessageTables)
{
    const struct { const char* memory; const char* packed; } cases[] = {
        { "FF FF", "03 7F 7F" },
        { "80 01", "02 00 01" },
        { "00 80", "00 01 00" },
        // IR record {crc 1, "Cab"}: the start of the name message's packed block.
        { "01 00 00 00 43 61 62 00", "00 02 00 00 00 00 01 06 61 01 44 00" },
        // System settings bytes 16, 17 = 0x64, 0x51.
        { "64 51", "01 48 51" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.memory);
        EXPECT_EQ (toHex (pairPack (fromHex (c.memory))), c.packed);
        EXPECT_EQ (toHex (pairUnpack (fromHex (c.packed))), c.memory);
    }
}

TEST (SimCodec, SixteenBitFieldsTravelAsOnePackedPair)
{
    // The value is laid out low byte first before it is packed: 70 becomes 46 00, read as 0x4600,
    // which splits into 01 0C 00.
    const struct { uint16_t value; const char* packed; } cases[] = {
        { 5, "00 0A 00" },     // preset slot 5
        { 70, "01 0C 00" },    // preset slot 70
        { 32, "00 40 00" },    // sample offset 32
        { 2016, "03 40 07" },  // last sample chunk
        { 576, "01 00 02" },   // last curve chunk
    };
    for (const auto& c : cases)
        EXPECT_EQ (toHex (pairPackU16 (c.value)), c.packed) << c.value;
}

TEST (SimCodec, PairPackingRoundTripsEveryByteValue)
{
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back ((uint8_t) i);
    const auto packed = pairPack (all);
    // 256 bytes are 128 pairs of three packed bytes each.
    ASSERT_EQ (packed.size(), 384u);
    for (auto b : packed)
        ASSERT_LT (b, 0x80);
    EXPECT_EQ (pairUnpack (packed), all);
}

TEST (SimCodec, SevenBitStreamPackingOfTheCaptureInfoRequest)
{
    // Header {0, slot 2, get-info 4, 0, offset 0, total 0} and 136 zero data bytes.
    Bytes packet (148, 0);
    packet[1] = 2;
    packet[2] = 4;
    const auto packed = sevenBitPack (packet);
    ASSERT_EQ (packed.size(), 170u);
    // Bits go out lowest first. The 2 in the second byte moves up one place to 04, the 4 in the
    // third moves up two places to 10.
    EXPECT_EQ (toHex (Bytes (packed.begin(), packed.begin() + 3)), "00 04 10");
    EXPECT_TRUE (std::all_of (packed.begin() + 3, packed.end(), [] (uint8_t b) { return b == 0; }));
    EXPECT_EQ (frameA (0x58, 0x00, packed).size(), 177u);
}

TEST (SimCodec, SevenBitStreamPackingSizesAndRoundTrip)
{
    // The packed size is the bit count divided by seven, rounded up: 148 bytes are 1184 bits, so
    // 170.
    const struct { size_t bytes, packed; } sizes[] = { { 148, 170 }, { 140, 160 }, { 44, 51 }, { 12, 14 }, { 1, 2 } };
    for (const auto& s : sizes)
    {
        Bytes data (s.bytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (uint8_t) (i * 37 + 200);
        const auto packed = sevenBitPack (data);
        EXPECT_EQ (packed.size(), s.packed);
        for (auto b : packed)
            ASSERT_LT (b, 0x80);
        // The original length is passed in because the last packed byte may hold padding bits.
        EXPECT_EQ (sevenBitUnpack (packed.data(), packed.size(), s.bytes), data);
    }
}

TEST (SimCodec, FramesHaveTheirFixedLengths)
{
    EXPECT_EQ (toHex (frameA (0x14, 0x00)), "F0 43 58 70 14 00 F7");
    EXPECT_EQ (toHex (fixedA (0x75, 0x01, { 1 })), "F0 43 58 70 75 01 01 00 00 00 00 00 00 00 F7");
    EXPECT_EQ (toHex (noticeA (0x7B, 0x03, { 0, 1 })), "F0 43 58 70 7E 02 7B 03 00 01 00 00 00 00 F7");
    Bytes zeroSettings { 0xF0, 0x43, 0x58, 0x70, 0x14, 0x01 };
    // 26 zero bytes pack to 39, which after the six header bytes makes 45 before F7.
    zeroSettings.resize (45, 0);
    zeroSettings.push_back (0xF7);
    EXPECT_EQ (frameA (0x14, 0x01, pairPack (Bytes (26, 0))), zeroSettings);
}
} // namespace
} // namespace lumen::sim
