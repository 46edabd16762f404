/*
 * Sends each kind of request to a freshly seeded device and compares the raw answer bytes with
 * fixed lengths, command bytes and a snapshot of the device's state. Requests go through the
 * fixture's ask, which wants exactly one answer, or tell, which wants none. Payloads are unpacked
 * before they are compared, so both the packing and the positions of the fields are covered. Some
 * tests switch the device's answer form and compare the result with the standard form, which has
 * to be asked for first. The Borel tests at the end have their own suite because their requests
 * use another framing.
 */
#include "SimFixture.h"

#include <algorithm>
#include <cstring>

namespace lumen::sim::test
{
namespace
{
using Replies = SimFixture;

// Walks a table with one row per request and judges only the shape of each answer: length,
// framing, data bytes and command. What the payload says is left to AnswersCarryTheDeviceState.
TEST_P (Replies, EveryReadIsAnsweredWithItsExactForm)
{
    struct Case
    {
        const char* what;
        Bytes request;
        size_t length;
        uint8_t cmd, op; // bytes 4, 5 of the answer (short queries: not checked)
    };
    const int cc = t.ccTableSize;
    // The lengths are head, payload and the closing F7 added up. A stored preset part is 8 + 213 +
    // 1 = 222, a chunk 6 + 198 + 1 = 205, an IR record 7 + 54 + 1 = 62. Only the CC table's length
    // depends on the model.
    const Case cases[] = {
        { "version", fromHex ("F0 43 58 00 F7"), 45, 0, 0 },
        { "capture count", fromHex ("F0 43 58 60 F7"), 37, 0, 0 },
        { "editor version", fixedA (0x62, 0x01, { 2, 6, 10, 9 }), 15, 0x62, 0x03 },
        { "system settings", shortGet (0x14), 46, 0x14, 0x02 },
        { "device state", shortGet (0x15), 15, 0x15, 0x02 },
        { "CC table", shortGet (0x0F), (size_t) (6 + cc + 1), 0x0F, 0x02 },
        { "looper", shortGet (0x18), 15, 0x18, 0x02 },
        { "drum", shortGet (0x19), 15, 0x19, 0x02 },
        { "pedal", shortGet (0x13), 19, 0x13, 0x02 },
        { "tempo", shortGet (0x03), 15, 0x03, 0x02 },
        { "chain order", shortGet (0x0D), 20, 0x0D, 0x02 },
        { "IR record", fixedA (0x09, 0x00, { 6 }), 62, 0x09, 0x02 },
        { "library record", fixedA (0x6C, 0x00, { 23 }), 62, 0x6C, 0x02 },
        { "stored preset", fixedA (0x0B, 0x00, { (uint8_t) (t.presetCount - 1), 2 }), 222, 0x0B, 0x02 },
        { "current preset", fixedA (0x0C, 0x00, { 0, 1 }), 222, 0x0C, 0x02 },
        { "IR samples", chunkRequest (0x10, 0x00, 1, 2016), 205, 0x10, 0x02 },
        { "IR curve", chunkRequest (0x11, 0x00, 1, 576), 205, 0x11, 0x02 },
        { "library samples", chunkRequest (0x6A, 0x00, 0, 0), 205, 0x6A, 0x02 },
        { "library curve", chunkRequest (0x6B, 0x00, 0, 64), 205, 0x6B, 0x02 },
        { "capture info", longMessage (0x00, 2, 4, 0, 0, 0, Bytes (136, 0)), 177, 0x58, 0x02 },
        { "bulk mode", fixedA (0x75, 0x01, { 1 }), 15, 0x75, 0x02 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto answer = ask (c.request);
        // This has to be an ASSERT: ask returns an empty answer when there is not exactly one
        // reply, and front() or back() on it would be undefined. A failure here ends the whole
        // test, so later rows are not run.
        ASSERT_EQ (answer.size(), c.length) << toHex (answer, 16);
        EXPECT_EQ (answer.front(), 0xF0);
        EXPECT_EQ (answer.back(), 0xF7);
        // Between F0 and F7 a SysEx message may hold only values up to 7F. Writing i + 1 < size
        // instead of subtracting keeps the unsigned arithmetic from wrapping on a short answer.
        for (size_t i = 1; i + 1 < answer.size(); ++i)
            ASSERT_LT (answer[i], 0x80) << "byte " << i;
        // A cmd of 0 marks the rows whose answer has no command bytes to compare, and op is
        // skipped with it.
        if (c.cmd != 0)
        {
            EXPECT_EQ (answer[4], c.cmd);
            EXPECT_EQ (answer[5], c.op);
        }
    }
}

TEST_P (Replies, AnswersCarryTheDeviceState)
{
    // One snapshot serves all the comparisons below, which holds because the test only reads and
    // sends no writes.
    const auto s = state();

    const auto version = ask (fromHex ("F0 43 58 00 F7"));
    // The string is built up to the first zero byte, so the reply must end each text with one. The
    // name starts at byte 36 and the F7 stands at byte 44, which leaves eight bytes for the name
    // and its zero.
    EXPECT_EQ (std::string ((const char*) version.data() + 4), s.firmwareVersion);
    EXPECT_EQ (std::string ((const char*) version.data() + 36), s.deviceName);

    EXPECT_EQ (ask (fromHex ("F0 43 58 60 F7"))[28], (uint8_t) t.captureSlots);

    const auto settings = ask (shortGet (0x14));
    EXPECT_EQ (pairUnpack (settings.data() + 6, 39), s.systemSettings);

    const auto deviceState = ask (shortGet (0x15));
    EXPECT_EQ (Bytes (deviceState.begin() + 6, deviceState.begin() + 11), s.deviceState);

    const auto ccTable = ask (shortGet (0x0F));
    EXPECT_EQ (Bytes (ccTable.begin() + 6, ccTable.end() - 1), s.ccTable);

    // Preset slot 1 holds a seeded IR: the record, a sample chunk and the last curve chunk.
    const auto record = ask (fixedA (0x09, 0x00, { 1 }));
    EXPECT_EQ (record[6], 1);
    EXPECT_EQ (pairUnpack (record.data() + 7, 54), s.presetIrs[1].record);
    EXPECT_NE (s.presetIrs[1].crc(), 0u);

    // An unpacked chunk carries its offset at byte 2 and its values from byte 4. Asked for offset
    // 32, the first float must therefore be sample 32.
    const auto samples = pairUnpack (ask (chunkRequest (0x10, 0x00, 1, 32)).data() + 6, 198);
    EXPECT_EQ (getU16 (samples.data() + 2), 32);
    float first;
    // Copied bytewise because a float may not be read through a pointer into a byte buffer.
    std::memcpy (&first, samples.data() + 4, 4);
    EXPECT_EQ (first, s.presetIrs[1].samples[32]);

    const auto curve = pairUnpack (ask (chunkRequest (0x11, 0x00, 1, 576)).data() + 6, 198);
    // The chunk starts at point 576, so point 599 is entry 599 - 576 = 23, two bytes each after
    // the four-byte head. Entry 24 would be point 600, which the curve does not have.
    EXPECT_EQ ((int16_t) getU16 (curve.data() + 4 + 23 * 2), s.presetIrs[1].curve[599]);
    EXPECT_EQ (getU16 (curve.data() + 4 + 24 * 2), 0) << "points past 599 are zero";

    // The capture info reply carries the slot's 128-byte record.
    const auto info = ask (longMessage (0x00, 1, 4, 0, 0, 0, Bytes (136, 0)));
    // Without the six head bytes and the F7, 177 - 7 = 170 bytes remain, which unpack to 148. The
    // slot is at byte 1, the record's length at byte 8 and the record itself at bytes 12 to 139.
    const auto packet = sevenBitUnpack (info.data() + 6, info.size() - 7, 148);
    EXPECT_EQ (packet[1], 1);
    EXPECT_EQ (getU32 (packet.data() + 8), 128u);
    EXPECT_EQ (Bytes (packet.begin() + 12, packet.begin() + 140), s.captures[1].info);
}

TEST_P (Replies, FixedDataRepliesFillOnlyTheBytesTheirRowLeavesOpen)
{
    const auto s = state();
    // Only the size of named counts, not its content: it tells how many bytes from byte 6 on have
    // a meaning. With five device state bytes, bytes 11 to 13 are open.
    const struct { const char* what; Bytes request; Bytes named; } cases[] = {
        { "device state", shortGet (0x15), s.deviceState },
        { "looper", shortGet (0x18), Bytes (s.loop.begin(), s.loop.end()) },
        // Byte 8 of the tempo reply is named only where the model keeps a third tempo byte.
        { "tempo", shortGet (0x03), Bytes ((size_t) (t.tempoExtraOffset >= 0 ? 3 : 2), 0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set anew for each row, since the row before leaves the device in the longest form and
        // the baseline would be wrong.
        device.setAnswerForm (SimAnswerForm::standard);
        const auto standard = ask (c.request);
        for (auto form : { SimAnswerForm::minimal, SimAnswerForm::longest })
        {
            SCOPED_TRACE (describe (form));
            device.setAnswerForm (form);
            const auto answer = ask (c.request);
            ASSERT_EQ (answer.size(), 15u) << "a data reply keeps its fixed form";
            for (size_t i = 1; i + 1 < answer.size(); ++i)
            {
                const bool open = i >= 6 + c.named.size();
                // The condition groups as (open and longest) ? 0x55 : standard. In the minimal
                // form even the open bytes must equal the standard answer.
                EXPECT_EQ (answer[i], open && form == SimAnswerForm::longest ? 0x55 : standard[i]) << "byte " << i;
            }
        }
    }
}

// Each request waits for its answer before the next is sent. The scenes are joined as they arrive,
// and the finished presets and edit buffer must equal the device's own.
TEST_P (Replies, TheConnectBurstIsAnsweredInOrder)
{
    // The program's connect requests, built from the message tables, in queue order.
    std::vector<Bytes> burst { fromHex ("F0 43 58 00 F7"), fixedA (0x62, 0x01, { 2, 6, 10, 9 }), shortGet (0x14),
                               shortGet (0x15), shortGet (0x0F), shortGet (0x18), shortGet (0x19) };
    for (int s = 0; s < t.presetCount; ++s)
        burst.push_back (fixedA (0x09, 0x00, { (uint8_t) s }));
    for (int s = 0; s < t.presetCount; ++s)
        for (uint8_t part = 0; part < 3; ++part)
            burst.push_back (fixedA (0x0B, 0x00, { (uint8_t) s, part }));
    for (int k = 0; k < t.libraryIrSlots; ++k)
        burst.push_back (fixedA (0x6C, 0x00, { (uint8_t) k }));
    burst.push_back (fromHex ("F0 43 58 60 F7"));
    for (int k = 0; k < t.captureSlots; ++k)
        burst.push_back (longMessage (0x00, (uint8_t) k, 4, 0, 0, 0, Bytes (136, 0)));
    for (uint8_t part = 0; part < 3; ++part)
        burst.push_back (fixedA (0x0C, 0x00, { 0, part }));

    const auto s = state();
    std::vector<Bytes> groups ((size_t) t.presetCount);
    Bytes current;
    for (const auto& request : burst)
    {
        const auto answer = ask (request);
        ASSERT_FALSE (answer.empty());
        // Five-byte queries have no command to compare at this place, and requests with 58 at byte
        // 4 are left out as well.
        if (request.size() > 5 && request[4] != 0x58)
            ASSERT_EQ (answer[4], request[4]) << toHex (request);
        if (answer.size() == 222)
        {
            const auto scene = pairUnpack (answer.data() + 8, 213);
            // The slot is taken from the answer, not from the request, so an answer naming the
            // wrong slot spoils the comparison of the presets below. Parts are appended as they
            // come, which is right only because the burst asks for parts 0, 1 and 2 in that order.
            auto& group = answer[4] == 0x0B ? groups[answer[6]] : current;
            group.insert (group.end(), scene.begin(), scene.end());
        }
    }
    EXPECT_EQ (groups, s.presets);
    EXPECT_EQ (current, s.editBuffer);
    // Counts the 0x0B reads alone. The three 0x0C reads of the current preset must not be counted
    // under the same kind.
    EXPECT_EQ (device.requestCount (SimRequest::presetRead), 3 * t.presetCount);
    EXPECT_EQ (device.requestCount (SimRequest::unknown), 0) << device.dumpLog (5);
}

TEST_P (Replies, MalformedRequestsAreIgnoredWithAReason)
{
    struct Case { const char* what; Bytes request; const char* note; };
    std::vector<Case> cases {
        { "short fixed form", Bytes { 0xF0, 0x43, 0x58, 0x70, 0x0B, 0x00, 1, 0, 0, 0, 0, 0, 0, 0xF7 }, "length 14" },
        { "data byte above 7F", fixedA (0x0B, 0x00, { 0x80, 0 }), "above 7F" },
        { "part out of range", fixedA (0x0B, 0x00, { 0, 3 }), "part 3" },
        { "IR slot out of range", fixedA (0x6C, 0x00, { (uint8_t) t.libraryIrSlots }), "IR slot" },
        { "sample offset out of range", chunkRequest (0x10, 0x00, 1, 2048), "offset 2048" },
        { "unknown command", fixedA (0x44, 0x00), "not a request" },
    };
    // A slot number of 128 would not fit a data byte and would be turned away as above 7F, not for
    // its slot, so the case is added only where the first missing slot is below 128.
    if (t.presetCount < 128)
        cases.push_back ({ "slot out of range", fixedA (0x0B, 0x00, { (uint8_t) t.presetCount, 0 }), "slot" });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tell (c.request);
        // The request must be the newest log entry, which holds because tell has just made sure
        // that no answer followed it.
        const auto last = device.getLog().back();
        EXPECT_NE (last.note.find (c.note), std::string::npos) << last.note;
    }
}

INSTANTIATE_TEST_SUITE_P (Models, Replies, LUMEN_SIM_MODELS);
//==============================================================================
// Borel: of the version reply only the length and byte 6 are given (not the framing's head), of
// the global parameters byte 8 is left open.
using BorelReplies = SimFixture;

// Takes the standard answer as the baseline and compares every byte, F0 and F7 included. Open
// bytes must be 00 in the minimal form and 55 in the longest, all others as in the baseline, and
// the length never changes.
TEST_P (BorelReplies, OnlyTheOpenBytesChangeWithTheAnswerForm)
{
    const struct { const char* what; Bytes request; size_t length; std::vector<size_t> open; } cases[] = {
        { "version", fromHex ("F0 00 11 22 66 00 00 00 00 F7"), 48, { 1, 2, 3, 4, 5 } },
        { "global parameters", fromHex ("F0 00 11 22 66 00 70 19 00 F7"), 17, { 8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device.setAnswerForm (SimAnswerForm::standard);
        const auto standard = ask (c.request);
        ASSERT_EQ (standard.size(), c.length);
        for (auto form : { SimAnswerForm::minimal, SimAnswerForm::longest })
        {
            SCOPED_TRACE (describe (form));
            device.setAnswerForm (form);
            const auto answer = ask (c.request);
            ASSERT_EQ (answer.size(), c.length);
            for (size_t i = 0; i < answer.size(); ++i)
            {
                const bool open = std::find (c.open.begin(), c.open.end(), i) != c.open.end();
                EXPECT_EQ (answer[i], ! open ? standard[i] : form == SimAnswerForm::longest ? 0x55 : 0x00) << "byte " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Models, BorelReplies, ::testing::Values (&borelTraits()), modelName);
} // namespace
} // namespace lumen::sim::test
