/*
 * Pins the byte layouts, conversions and lookup tables of the framing-A codec, with no device or
 * protocol object involved. The record tests fill or parse a record, turn it back into bytes and
 * compare these at literal offsets, so a field moved alike in reading and writing still shows. The
 * WAV tests follow a sample from its float value to its place in the exported file, and then the
 * file's name. The traits tests query the constant model tables. The tests share no state and can
 * run in any order.
 */
#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/IRRecords.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

TEST (LocalIRRecord, IsExactly9476BytesAtFixedOffsets)
{
    // The offsets follow from the field sizes: the header starts at 40 and takes 44 bytes, 2048
    // four-byte samples run from 84, and 600 two-byte curve points run from 8276 to the end at
    // 9476. Setting the first and last element pins both ends of each array.
    LocalIRRecord r;
    r.irIndex = 127;
    r.irValid = 1;
    std::memcpy (r.irName.data(), "Cab 4x12", 8);
    const auto header = irfile::wavHeader();
    std::copy (header.begin(), header.end(), r.wavHeader.begin());
    r.irData[0] = 1.0f;
    r.irData[2047] = -0.5f;
    r.irCurve[0] = 305;
    r.irCurve[599] = -2;

    const auto b = r.toBytes();
    ASSERT_EQ (b.size(), 9476u);
    EXPECT_EQ (b[0], 127);
    EXPECT_EQ (b[4], 1);
    EXPECT_EQ (std::string ((const char*) &b[8], 8), "Cab 4x12");
    EXPECT_EQ (std::string ((const char*) &b[40], 4), "RIFF");
    // Samples are little-endian floats: 1.0f is 0x3F800000, so its bytes are 00 00 80 3F. The last
    // one lies at 84 + 2047 * 4 = 8272.
    EXPECT_EQ (std::vector<uint8_t> (b.begin() + 84, b.begin() + 88), std::vector<uint8_t> ({ 0, 0, 0x80, 0x3F }));
    EXPECT_EQ (std::vector<uint8_t> (b.begin() + 8272, b.begin() + 8276), std::vector<uint8_t> ({ 0, 0, 0, 0xBF }));
    // 305 is 0x0131, low byte first. The last point, at 8276 + 599 * 2 = 9474, is -2, or 0xFFFE.
    EXPECT_EQ (b[8276], 0x31);
    EXPECT_EQ (b[8277], 0x01);
    EXPECT_EQ (b[9474], 0xFE);
    EXPECT_EQ (b[9475], 0xFF);

    const auto back = LocalIRRecord::fromBytes (b.data(), b.size());
    EXPECT_EQ (back.toBytes(), b);
    EXPECT_EQ (back.nameText(), "Cab 4x12");
}

TEST (LocalIRRecord, ShortInputLeavesTheRestZero)
{
    // The filler is not zero, so the compare shows exactly where the copied bytes stop and the
    // 9476 - 100 = 9376 zero bytes begin.
    std::vector<uint8_t> bytes (100, 0x11);
    const auto r = LocalIRRecord::fromBytes (bytes.data(), bytes.size());
    const auto b = r.toBytes();
    EXPECT_EQ (std::vector<uint8_t> (b.begin(), b.begin() + 100), bytes);
    EXPECT_EQ (std::vector<uint8_t> (b.begin() + 100, b.end()), std::vector<uint8_t> (9376, 0));

    // Input longer than a record is cut: the last 524 of these bytes are ignored.
    std::vector<uint8_t> longer (10000, 0x22);
    EXPECT_EQ (LocalIRRecord::fromBytes (longer.data(), longer.size()).toBytes(), std::vector<uint8_t> (9476, 0x22));
}

TEST (IRCrcAndName, RecordBytesAndNameText)
{
    // The crc is stored low byte first. The C behind the zero byte is not part of the name text
    // but must survive toBytes, so the record has to keep the raw name bytes.
    uint8_t raw[36] = { 0x78, 0x56, 0x34, 0x12, 'A', 'B', 0, 'C' };
    const auto r = _IRCrcAndName::fromBytes (raw);
    EXPECT_EQ (r.crc, 0x12345678u);
    EXPECT_EQ (r.nameText(), "AB");
    EXPECT_EQ (std::memcmp (r.toBytes().data(), raw, 36), 0);

    // A name that fills its field has no terminating zero, so reading it must stop at 32 bytes.
    _IRCrcAndName full;
    full.name.fill ('x');
    EXPECT_EQ (full.nameText().size(), 32u);
}

TEST (WavExport, SampleScalingTable)
{
    struct Case { float in; int32_t out; };
    // The scale is 2^23 = 8388608. Full positive scale is clamped to 8388607, the largest 24-bit
    // value, while -1.0 fits exactly. Fractions are cut toward zero: 1.5 steps give 1 and -1.5
    // give -1. NaN has no integer value and must come out as silence.
    const Case cases[] = {
        { 1.0f, 8388607 }, { -1.0f, -8388608 }, { 0.5f, 4194304 }, { -0.5f, -4194304 }, { 0.0f, 0 },
        { 1.5f / 8388608.0f, 1 }, { -1.5f / 8388608.0f, -1 }, { 2.0f, 8388607 }, { -3.0f, -8388608 },
        { std::numeric_limits<float>::infinity(), 8388607 }, { std::nanf (""), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (irfile::sampleTo24 (c.in), c.out) << c.in;
}

TEST (WavExport, FileIs6188BytesInPlayingOrder)
{
    // The record holds the samples last first, so the export reverses them. The size is 44 header
    // bytes plus 2048 * 3 = 6144 bytes of samples.
    std::vector<float> samples (2048, 0.0f);
    samples[2047] = 1.0f;     // the first sample played
    samples[0] = -1.0f;       // the last
    const auto f = irfile::wavFileBytes (samples.data());
    ASSERT_EQ (f.size(), 6188u);

    // Mono 24-bit PCM at 48000 Hz (0xBB80), 144000 bytes a second. The RIFF size 0x1824 is 6180,
    // the file less its first 8 bytes; the data size 0x1800 is 6144.
    const uint8_t header[44] = { 'R', 'I', 'F', 'F', 0x24, 0x18, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0x80, 0x32, 0x02, 0,
                                 3, 0, 24, 0, 'd', 'a', 't', 'a', 0, 0x18, 0, 0 };
    EXPECT_EQ (std::memcmp (f.data(), header, 44), 0);
    EXPECT_EQ (std::vector<uint8_t> (f.begin() + 44, f.begin() + 47), std::vector<uint8_t> ({ 0xFF, 0xFF, 0x7F }));
    EXPECT_EQ (std::vector<uint8_t> (f.end() - 3, f.end()), std::vector<uint8_t> ({ 0x00, 0x00, 0x80 }));
}

TEST (WavExport, SafeFileNames)
{
    struct Case { const char* in; const char* out; };
    // Separators become underscores and leading dots and spaces go, so "../../etc/passwd" first
    // reads ".._.._etc_passwd" and then loses its two leading dots. A name left empty becomes
    // "IR". Bytes that are not valid UTF-8 are read as Latin-1. The split literals keep a
    // following B or C from being taken as a further hex digit of the escape.
    const Case cases[] = {
        { "My IR", "My IR" }, { "../../etc/passwd", "_.._etc_passwd" }, { "a/b\\c:d", "a_b_c_d" },
        { "", "IR" }, { "..", "IR" }, { "  .hidden", "hidden" },
        // Name bytes 0x80..0x9F are C1 controls when read as Latin-1, and so is U+0085 in UTF-8.
        { "A\x85" "B\x9F" "C", "A_B_C" }, { "A\xC2\x85" "B", "A_B" },
        { "Caf\xC3\xA9", "Caf\xC3\xA9" }, { "Caf\xE9", "Caf\xC3\xA9" }, { "\xE6\x88\xBF", "\xE6\x88\xBF" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (irfile::safeFileName (c.in), c.out) << c.in;
}

TEST (Traits, FlagNibblesOfTheModelParameterTable)
{
    const auto& t = traits::ostra;
    struct Case { int block, model, param; uint8_t nibble; };
    // The nibble is returned in the upper half of the byte. A model number outside the table, such
    // as effect 99, must give 0.
    const Case cases[] = {
        { MODULE_WAH, 4, 1, 0xE0 }, { MODULE_WAH, 4, 0, 0 }, { MODULE_WAH, 5, 0, 0x80 },
        { MODULE_EFX, 33, 2, 0xB0 }, { MODULE_MOD, 13, 2, 0xB0 }, { MODULE_MOD, 30, 0, 0xF0 },
        { MODULE_DLY, 7, 5, 0xD0 }, { MODULE_DLY, 3, 3, 0 }, { MODULE_RVB, 9, 3, 0 },
        { MODULE_AMP, 31, 5, 0x90 }, { MODULE_AMP, 46, 5, 0 },
        { MODULE_IR, 0, 0, 0xA0 }, { MODULE_IR, 24, 1, 0x90 }, { MODULE_IR, 20, 0, 0 }, { MODULE_IR, 25, 1, 0 },
        { MODULE_GATE, 0, 0, 0 }, { MODULE_EFX, 99, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (traits::flagNibble (t, c.block, c.model, c.param), c.nibble) << c.block << "/" << c.model << "/" << c.param;

    // Modulation models 1..15 behave as effect models 21..35, and 16..30 as effect models 1..15.
    for (int m = 1; m <= 30; ++m)
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ (traits::flagNibble (t, MODULE_MOD, m, p), traits::flagNibble (t, MODULE_EFX, m <= 15 ? m + 20 : m - 15, p));
}

TEST (Traits, CCEntriesAndSceneAreasLineUp)
{
    for (const auto* t : { &traits::ostra, &traits::ostraPlus })
    {
        EXPECT_EQ (traits::ccEntryFor (*t, MODULE_WAH, 1), 13);
        EXPECT_EQ (traits::ccEntryFor (*t, MODULE_VOL, 1), 76);
        EXPECT_EQ (traits::ccEntryFor (*t, MODULE_VOL, 2), -1);
        EXPECT_EQ (traits::ccEntryFor (*t, MODULE_SWITCH, 9), 9);
        EXPECT_EQ (traits::ccEntryFor (*t, MODULE_SWITCH, 12), -1);
        EXPECT_EQ (traits::ccEntryFor (*t, MODULE_MIC, 0), -1);

        // Every parameter entry 12..76 maps into its block's area, just after the count byte,
        // and the areas tile the scene bytes 12..88 with one count byte each.
        int sceneByte = 12;
        // sceneByte stands on the count byte of the area about to be checked. The first count byte
        // is 12, so the first parameter byte is 13; a step of 1 + count then leads to the next
        // count byte.
        for (size_t i = 0; i < t->cc.areaCount; ++i)
        {
            const auto& a = t->cc.areas[i];
            EXPECT_EQ (a.block, (int) i);
            EXPECT_EQ (a.firstSceneByte, sceneByte + 1);
            sceneByte += 1 + a.count;
        }
        EXPECT_EQ (sceneByte, t->scene.masterVolume);
        // 77 and 11 are the entries just outside the parameter range at either end.
        EXPECT_EQ (traits::areaOfEntry (*t, 77), nullptr);
        EXPECT_EQ (traits::areaOfEntry (*t, 11), nullptr);
        EXPECT_EQ (traits::areaOfEntry (*t, 66)->block, MODULE_IR);
    }
    EXPECT_EQ (traits::ostra.presetTemplate[106], 0);
    EXPECT_EQ (traits::ostra.presetTemplate[94], 0x05);
    EXPECT_EQ (traits::ostra.presetTemplate[96], 0x01);
    EXPECT_EQ (traits::ostra.presetTemplate[141], 0x00);
    EXPECT_EQ (traits::ostra.presetTemplate[136], 0x3C);
}
