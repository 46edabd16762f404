/*
 * Sends write messages to a simulated device and compares both its answers and its resulting state
 * with what was sent. Helpers build the payloads; ask() sends a message and hands back its answer,
 * tell() serves writes that are not answered, and state() gives a snapshot for the comparisons. In
 * framing-A messages byte 4 is the command and byte 5 the kind of message, so checks on ack[5]
 * look at the kind alone. Steps inside a test build on one another: a snapshot has to be taken
 * before the write it is compared with. The tests at the end use another framing and run for one
 * model only.
 */
#include "SimFixture.h"

#include "link/DeviceTime.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace lumen::sim::test
{
namespace
{
using Writes = SimFixture;

// The values wrap modulo 256: with salt 1 the bytes start 0x87, 0xA6, 0xC5. As 31 is odd, 256
// consecutive bytes take every value, so bytes with the top bit set, which cannot travel unpacked
// in SysEx, are covered too. Different small salts give blocks that differ at every index.
Bytes patternBytes (size_t n, int salt)
{
    Bytes b (n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t) (i * 31 + (size_t) salt * 7 + 0x80);
    return b;
}

// Only the scene is pair-packed; slot and part go in front as plain bytes and so must stay below
// 0x80. The command decides where the scene lands: 0x0B addresses a stored preset, 0x0C the edit
// buffer.
Bytes sceneWrite (uint8_t cmd, uint8_t slot, uint8_t part, const uint8_t* scene, size_t size)
{
    Bytes payload { slot, part };
    const auto packed = pairPack (scene, size);
    payload.insert (payload.end(), packed.begin(), packed.end());
    return frameA (cmd, 0x01, payload);
}

TEST_P (Writes, APresetWrittenInThreePartsIsStoredSelectedAndReadBack)
{
    // Three scenes lie back to back, so part p starts at p * sceneSize, both here and in the
    // stored preset.
    const auto group = patternBytes ((size_t) (3 * t.sceneSize), 1);
    const uint8_t slot = 9;
    for (uint8_t part = 0; part < 3; ++part)
    {
        const auto ack = ask (sceneWrite (0x0B, slot, part, group.data() + part * t.sceneSize, (size_t) t.sceneSize));
        EXPECT_EQ (toHex (Bytes (ack.begin() + 4, ack.begin() + 8)), toHex ({ 0x0B, 0x03, slot, 0x01 }));
    }
    const auto s = state();
    EXPECT_EQ (s.presets[slot], group);
    EXPECT_EQ (s.currentPreset(), slot);
    EXPECT_EQ (s.editBuffer, group);

    Bytes back;
    for (uint8_t part = 0; part < 3; ++part)
    {
        const auto reply = ask (fixedA (0x0B, 0x00, { slot, part }));
        // The scene follows six leading bytes and the echoed slot and part, hence offset 8.
        // Packing turns two bytes into three, so 213 packed bytes decode to 142.
        const auto scene = pairUnpack (reply.data() + 8, 213);
        back.insert (back.end(), scene.begin(), scene.end());
    }
    EXPECT_EQ (back, group);
}

// A write the program's link sent again after its wait (its answer came late) is one message of
// the operation in the ledger: it keeps the place and the ordinals of the one before it.
TEST_P (Writes, TheLedgerCountsAMessageTheLinkSentAgainOnce)
{
    const auto group = patternBytes ((size_t) (2 * t.sceneSize), 2);
    const auto part0 = sceneWrite (0x0B, 9, 0, group.data(), (size_t) t.sceneSize);
    const auto part1 = sceneWrite (0x0B, 9, 1, group.data() + t.sceneSize, (size_t) t.sceneSize);
    device.startLedger();
    ask (part0);
    // The pause stands for the link's wait before it sends again, scaled as the device times are.
    // It separates a resend from two equal messages sent in quick succession.
    std::this_thread::sleep_for (std::chrono::milliseconds ((int) juce::KivDeviceTime::scaled (1000)));
    ask (part0);
    ask (part1);
    const auto entries = device.ledger().entries();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_FALSE (entries[0].linkRepeat);
    EXPECT_TRUE (entries[1].linkRepeat);
    EXPECT_FALSE (entries[2].linkRepeat);
    // Three messages arrived and one is a repeat, so two count. The last check below shows the
    // same from the other side: part 1 gets the ordinal straight after the first message's, so the
    // repeat used none up.
    EXPECT_EQ (countOnce (entries), 2);
    EXPECT_EQ (entries[1].regionIndex, entries[0].regionIndex);
    EXPECT_EQ (entries[1].inRegion, entries[0].inRegion);
    EXPECT_EQ (entries[2].regionIndex, entries[0].regionIndex + 1);
}

TEST_P (Writes, SceneWritesGoToTheEditBufferOnly)
{
    const auto before = state();
    const auto scene = patternBytes ((size_t) t.sceneSize, 2);
    // Part 2 is the last scene, so it should fill the edit buffer from 2 * sceneSize to its end.
    // The slot sent is the current preset's, which makes the unchanged presets a real check: that
    // slot is the one a wrong store would hit.
    const auto ack = ask (sceneWrite (0x0C, (uint8_t) before.currentPreset(), 2, scene.data(), scene.size()));
    EXPECT_EQ (ack[8], 1) << "byte 8 = 1: accepted";
    const auto s = state();
    EXPECT_EQ (Bytes (s.editBuffer.begin() + 2 * t.sceneSize, s.editBuffer.end()), scene);
    EXPECT_EQ (s.presets, before.presets);
}

// The commands and slot of one IR store. Both stores take the same upload steps and differ in
// command bytes, in the slot and in what the curve answers carry.
struct IrBankCase
{
    const char* what;
    uint8_t recordCmd, samplesCmd, curveCmd;
    int slot;
};

TEST_P (Writes, AnIrUploadedInChunksIsStoredAndReadBack)
{
    for (const auto& bank : { IrBankCase { "preset IR", 0x09, 0x10, 0x11, 3 }, IrBankCase { "library IR", 0x6C, 0x6A, 0x6B, 20 } })
    {
        SCOPED_TRACE (bank.what);
        // Each chunk copies 32 floats of 4 bytes, 128 in all, without a check for a short tail, so
        // irSampleCount must be a multiple of 32 or the copy would read past the vector.
        std::vector<float> samples ((size_t) t.irSampleCount);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) std::sin ((double) i * 0.37) * 0.5f;
        // The values fall by 7 a point and turn negative at point 143 (1000 - 1001 = -1), so the
        // sign has to survive the transfer as well.
        std::vector<int16_t> curve ((size_t) t.irCurvePoints);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = (int16_t) (1000 - (int) i * 7);

        // A sample chunk's answer carries nothing: no status, no slot, no offset.
        for (int offset = 0; offset < t.irSampleCount; offset += 32)
        {
            Bytes data (128);
            std::memcpy (data.data(), samples.data() + offset, 128);
            EXPECT_EQ (toHex (ask (chunkRequest (bank.samplesCmd, 0x01, bank.slot, offset, data))), toHex (fixedA (bank.samplesCmd, 0x03)));
        }

        // The record holds a 32-bit value at byte 0 and the name from byte 4, with zeros behind
        // it. The value 1 is made up and must come back unchanged from crc() below.
        Bytes record (36, 0);
        putU32 (record, 0, 1);
        std::memcpy (record.data() + 4, "Cab", 3);
        Bytes nameMessage { (uint8_t) bank.slot };
        const auto packedRecord = pairPack (record);
        nameMessage.insert (nameMessage.end(), packedRecord.begin(), packedRecord.end());
        EXPECT_EQ (ask (frameA (bank.recordCmd, 0x01, nameMessage))[5], 0x03);

        // Offsets count points, not bytes: 64 points of two bytes fill a chunk. A shorter last
        // chunk copies only the points left, and the zeros set beforehand fill the rest.
        for (int offset = 0; offset < t.irCurvePoints; offset += 64)
        {
            Bytes data (128, 0);
            std::memcpy (data.data(), curve.data() + offset, (size_t) std::min (64, t.irCurvePoints - offset) * 2);
            // Only the preset curve's answer carries a status: 3 for the chunk that ends the upload.
            const auto ack = ask (chunkRequest (bank.curveCmd, 0x01, bank.slot, offset, data));
            // Offset 576 is the tenth chunk (9 * 64), so the expected end status fits a curve of
            // 577 to 640 points. A model with another curve length would need this number changed.
            if (bank.curveCmd == 0x11)
                EXPECT_EQ (toHex (ack), toHex (fixedA (0x11, 0x03, { (uint8_t) (offset == 576 ? 3 : 2) })));
            else
                EXPECT_EQ (toHex (ack), toHex (fixedA (bank.curveCmd, 0x03)));
        }

        const auto s = state();
        const auto& ir = bank.recordCmd == 0x09 ? s.presetIrs[(size_t) bank.slot] : s.libraryIrs[(size_t) bank.slot];
        EXPECT_EQ (ir.samples, samples);
        EXPECT_EQ (ir.curve, curve);
        EXPECT_EQ (ir.name(), "Cab");
        EXPECT_EQ (ir.crc(), 1u);

        // The offset counts samples, so 1024 means the float at index 1024, not byte 1024. The 198
        // packed bytes decode to 132: four bytes ahead of the data, skipped by the + 4, and 128
        // bytes of samples.
        const auto back = pairUnpack (ask (chunkRequest (bank.samplesCmd, 0x00, bank.slot, 1024)).data() + 6, 198);
        EXPECT_EQ (std::memcmp (back.data() + 4, samples.data() + 1024, 128), 0);
    }
}

TEST_P (Writes, SettingsBlocksAreAppliedAndAcknowledged)
{
    // System settings, whole block pair-packed.
    const auto settings = patternBytes ((size_t) t.systemSettingsSize, 3);
    EXPECT_EQ (ask (frameA (0x14, 0x01, pairPack (settings)))[5], 0x03);
    EXPECT_EQ (state().systemSettings, settings);

    // Pedal: assignment 0x25 travels as low and high nibble and reaches all three scenes.
    const auto pedalAck = ask (frameA (0x13, 0x01, { 1, 2, 3, 0x05, 0x02, 0x0F, 0x01, 0, 10, 90, 20, 80 }));
    EXPECT_EQ (pedalAck[5], 0x03);
    const auto s = state();
    for (int scene = 0; scene < 3; ++scene)
    {
        const auto* p = s.editBuffer.data() + scene * t.sceneSize + t.pedalOffset;
        EXPECT_EQ (toHex (Bytes (p, p + 9)), "01 02 03 25 1F 0A 5A 14 50") << "scene " << scene;
    }
    const auto pedal = ask (shortGet (0x13));
    EXPECT_EQ (toHex (Bytes (pedal.begin() + 6, pedal.end() - 1)), "01 02 03 05 02 0F 01 " + toHex ({ s.pedalState }) + " 0A 5A 14 50");

    // Looper and drum blocks.
    EXPECT_EQ (ask (fixedA (0x18, 0x01, { 90, 1, 0, 1 }))[5], 0x03);
    EXPECT_EQ (ask (fixedA (0x19, 0x01, { 1, 4, 70, 60, 61, 62, 1, 8 }))[5], 0x03);
    const auto after = state();
    EXPECT_EQ (after.loop, (std::array<uint8_t, 4> { 90, 1, 0, 1 }));
    EXPECT_EQ (after.drum, (std::array<uint8_t, 8> { 1, 4, 70, 60, 61, 62, 1, 8 }));

    // CC table, chain order and tempo writes have no answer.
    Bytes table ((size_t) t.ccTableSize);
    // Counting down from 127 gives each entry its own value and keeps it a valid 7-bit data byte,
    // as long as the table has no more than 128 entries.
    for (size_t e = 0; e < table.size(); ++e)
        table[e] = (uint8_t) (127 - e);
    tell (frameA (0x0F, 0x01, table));
    // Twelve chain positions come first and the routing byte last. The checks expect the chain in
    // all three scenes, but look for the routing in the current scene only.
    tell (frameA (0x0D, 0x01, { 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0x03 }));
    // The tempo travels as two 7-bit halves, high one first: 1 * 128 + 0x10 = 144.
    tell (fixedA (0x03, 0x01, { 0x01, 0x10, 3 }));
    const auto last = state();
    EXPECT_EQ (last.ccTable, table);
    EXPECT_EQ (last.tempo (t), 144);
    for (int scene = 0; scene < 3; ++scene)
        EXPECT_EQ (last.editBuffer[(size_t) (scene * t.sceneSize + t.chainOffset)], 11);
    EXPECT_EQ (last.editBuffer[(size_t) (last.currentSceneIndex() * t.sceneSize + t.routingOffset)], 0x03);
}

TEST_P (Writes, PresetSlotOperations)
{
    auto s = state();
    const uint8_t current = (uint8_t) s.currentPreset();

    // Save as: the edited preset and the current preset's IR go to the target slot.
    ASSERT_EQ (ask (fixedA (0x07, 0x01, { current, 5 }))[5], 0x03);
    s = state();
    EXPECT_EQ (s.presets[5], s.editBuffer);
    EXPECT_EQ (s.presetIrs[5].record, s.presetIrs[current].record);

    // Swap: presets and their IRs change places; byte 7 names the preset to select.
    const auto beforeSwap = s;
    // The copy above is needed because s is overwritten after the swap. One preset and the IR of
    // the other slot are checked, each against its opposite from before.
    const auto swapAck = ask (fixedA (0x06, 0x01, { 1, 2 }));
    EXPECT_EQ (swapAck[7], 2);
    s = state();
    EXPECT_EQ (s.presets[1], beforeSwap.presets[2]);
    EXPECT_EQ (s.presetIrs[2].record, beforeSwap.presetIrs[1].record);

    // Rename of the current preset: the name in all three scenes of the slot and of the edit buffer.
    Bytes rename { current };
    // Exactly 16 characters, so the name fills its field with no padding or terminator, and the
    // comparisons below cover the whole field.
    const std::string name = "Sixteen Letters!";
    rename.insert (rename.end(), name.begin(), name.end());
    EXPECT_EQ (ask (frameA (0x12, 0x01, rename))[5], 0x03);
    s = state();
    for (int scene = 0; scene < 3; ++scene)
    {
        EXPECT_EQ (std::memcmp (s.editBuffer.data() + scene * t.sceneSize + t.nameOffset, name.data(), 16), 0);
        EXPECT_EQ (std::memcmp (s.presets[current].data() + scene * t.sceneSize + t.nameOffset, name.data(), 16), 0);
    }

    // Device-state write selects a preset and a block; the answer is 15 02 with the new state.
    const auto stateAck = ask (fixedA (0x15, 0x01, { 4, 8 }));
    EXPECT_EQ (toHex (Bytes (stateAck.begin() + 4, stateAck.begin() + 8)), "15 02 04 08");
    s = state();
    EXPECT_EQ (s.editBuffer, s.presets[4]);

    // Program and control changes from the editor: applied through the device's CC table.
    tell ({ 0xC0, 6 });
    EXPECT_EQ (state().currentPreset(), 6);
    // The controller number is looked up in the device's own table, so the test holds whatever
    // number the model assigns to this parameter.
    const uint8_t ampGainCc = state().ccTable[24]; // entry 24: amp parameter 0, scene byte 28
    tell ({ 0xB0, ampGainCc, 0x55 });
    EXPECT_EQ (state().currentScene (t)[28], 0x55);
    tell ({ 0xB3, ampGainCc, 0x11 }); // another channel: the device does not listen
    EXPECT_EQ (state().currentScene (t)[28], 0x55);

    // USER/FACTORY toggle and bulk mode.
    tell (fixedA (0x17, 0x01, { 1 }));
    EXPECT_EQ (ask (fixedA (0x75, 0x01, { 1 }))[5], 0x02);
    EXPECT_EQ (state().deviceState[4], 1);
    EXPECT_EQ (state().bulkMode, 1);
}

TEST_P (Writes, IrDeletePasteAndApply)
{
    // Source data for the paste and the apply comes from this snapshot. The deletes before them
    // touch preset IR 1 and library IR 4, neither of which is a source later.
    const auto before = state();

    EXPECT_EQ (toHex (ask (fixedA (0x16, 0x01, { 1 }))), toHex (fixedA (0x16, 0x02, { 1 })));
    EXPECT_EQ (state().presetIrs[1].crc(), 0u);
    EXPECT_EQ (state().presetIrs[1].name(), "--------");

    EXPECT_EQ (toHex (ask (fixedA (0x08, 0x01, { 6, 7 }))), toHex (fixedA (0x08, 0x02, { 6, 7 })));
    EXPECT_EQ (state().presetIrs[7].record, before.presetIrs[6].record);

    ask (fixedA (0x6D, 0x01, { 4 }));
    EXPECT_EQ (state().libraryIrs[4].crc(), 0u);

    // Applying a library IR is answered, then announced with the notice 6C 00 slot.
    const auto replies = program->exchange (fixedA (0x6E, 0x01, { 2 }));
    ASSERT_EQ (replies.size(), 2u);
    EXPECT_EQ (toHex (replies[0]), toHex (fixedA (0x6E, 0x02)));
    EXPECT_EQ (toHex (replies[1]), "F0 43 58 70 7E 02 6C 00 02 00 00 00 00 00 F7");
    EXPECT_EQ (state().presetIrs[(size_t) before.currentPreset()].samples, before.libraryIrs[2].samples);
}

TEST_P (Writes, CaptureUploadInfoAndDelete)
{
    Bytes filters (8192);
    for (size_t i = 0; i < filters.size(); ++i)
        filters[i] = (uint8_t) (i * 13);

    int acks = 0;
    // 8192 bytes make 60 full packets of 136 (8160 bytes) and a last one of 32, which gives the 61
    // acknowledgements counted below.
    for (uint32_t offset = 0; offset < 8192; offset += 136)
    {
        const auto n = std::min<uint32_t> (136, 8192 - offset);
        const auto request = longMessage (0x01, 4, 1, 3, offset, 8192, Bytes (filters.begin() + offset, filters.begin() + offset + n));
        // Header and data are packed as one run, with one extra byte for every seven or part of
        // seven. A full packet has 12 + 136 = 148 bytes, packed to 170, plus 7 of framing: 177.
        // The last has 44, packed to 51, so 58. An acknowledgement carries only the header: 14 + 7
        // = 21.
        EXPECT_EQ (request.size(), offset == 8160 ? 58u : 177u);
        const auto ack = ask (request);
        ASSERT_EQ (ack.size(), 21u);
        const auto header = sevenBitUnpack (ack.data() + 6, 14, 12);
        EXPECT_EQ (getU32 (header.data() + 4), offset) << "the acknowledgement carries the packet's header";
        ++acks;
    }
    EXPECT_EQ (acks, 61);
    EXPECT_EQ (state().captures[4].data, filters);
    EXPECT_EQ (state().captures[4].type, 3);

    Bytes info (128, 0);
    std::memcpy (info.data(), "My Capture.nam", 14);
    const auto setInfo = longMessage (0x01, 4, 3, 0, 0, 128, info);
    EXPECT_EQ (setInfo.size(), 167u);
    EXPECT_EQ (ask (setInfo)[5], 0x03);
    EXPECT_EQ (state().captures[4].name(), "My Capture.nam");

    // The third argument picks the operation: 1 sent the filters, 3 the info block, and 6 deletes
    // the capture. The deletion still carries 136 zero bytes, although its total size is 0.
    EXPECT_EQ (ask (longMessage (0x01, 4, 6, 0, 0, 0, Bytes (136, 0)))[5], 0x03);
    EXPECT_EQ (state().captures[4].name(), "");
}

TEST_P (Writes, BootPictureChunksAreAcknowledgedUntilTheLast)
{
    // A chunk body is a 32-bit byte offset and 128 picture bytes. Its 132 bytes pack to 198, and 7
    // of framing make the 205 checked below.
    auto chunk = [] (uint32_t offset) {
        Bytes body (4 + 128, 0x5A);
        putU32 (body, 0, offset);
        return frameA (0x61, 0x01, pairPack (body));
    };
    EXPECT_EQ (chunk (0).size(), 205u);
    // The chunk at this offset ends exactly at the picture's last byte. Completion goes by that
    // offset and not by the number of chunks received, since only the first and last are sent.
    const auto lastOffset = (uint32_t) t.bootPictureBytes - 128;
    // The status (byte 6: 2 progress, 3 complete) is named, so even the shortest answer has it.
    auto longest = [] (uint8_t status) {
        Bytes b { 0xF0, 0x43, 0x58, 0x70, 0x61, 0x03, status };
        b.resize (14, 0x55);
        b.push_back (0xF7);
        return b;
    };
    const struct { SimAnswerForm form; Bytes progress, complete; } forms[] = {
        { SimAnswerForm::standard, fixedA (0x61, 0x03, { 2 }), fixedA (0x61, 0x03, { 3 }) },
        { SimAnswerForm::minimal, { 0xF0, 0x43, 0x58, 0x70, 0x61, 0x03, 0x02, 0xF7 }, { 0xF0, 0x43, 0x58, 0x70, 0x61, 0x03, 0x03, 0xF7 } },
        { SimAnswerForm::longest, longest (2), longest (3) },
    };
    for (const auto& f : forms)
    {
        SCOPED_TRACE (describe (f.form));
        device.setAnswerForm (f.form);
        EXPECT_EQ (toHex (ask (chunk (0))), toHex (f.progress));
        EXPECT_EQ (toHex (ask (chunk (lastOffset))), toHex (f.complete));
    }
    const auto s = state();
    // Two chunks for each of the three answer forms make six: the count runs on across repeated
    // uploads and does not restart at offset 0.
    EXPECT_EQ (s.bootPictureChunks, 6);
    EXPECT_EQ (s.bootPicture[lastOffset + 127], 0x5A);
}

INSTANTIATE_TEST_SUITE_P (Models, Writes, LUMEN_SIM_MODELS);

//==============================================================================
// Borel's swap (2C a b) of two stored presets, one of them current: where the device then stands
// is one of its options.
using BorelWrites = SimFixture;

// Each pass selects preset 3 again and takes fresh snapshots, so neither the slot the last case
// ended on nor the presets it swapped affect the next.
TEST_P (BorelWrites, ASwapOfTheCurrentPresetLeavesTheDeviceWhereItsOptionSays)
{
    const struct { SimSwapCurrent how; int current; bool reloaded; } cases[] = {
        { SimSwapCurrent::keepsSlot, 3, false },
        { SimSwapCurrent::followsPreset, 7, false },
        { SimSwapCurrent::reloadsSlot, 3, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c.how));
        // Changing a copy of the current behaviour leaves the device's other options as they were.
        auto behaviour = device.getBehaviour();
        behaviour.onSwapCurrent = c.how;
        device.setBehaviour (behaviour);
        tell ({ 0xB0, 60, 3 });
        auto before = state();
        ASSERT_EQ (before.currentPreset(), 3);
        // The edit buffer holds an edit the stored preset lacks.
        tell ({ 0xB0, 23, (uint8_t) (before.editBuffer[26] == 17 ? 18 : 17) });
        before = state();

        EXPECT_EQ (ask (fromHex ("F0 00 11 22 66 00 70 2C 03 07 F7")).size(), 11u);
        const auto after = state();
        EXPECT_EQ (after.presets[3], before.presets[7]);
        EXPECT_EQ (after.presets[7], before.presets[3]);
        EXPECT_EQ (after.currentPreset(), c.current);
        EXPECT_EQ (after.systemSettings[0], c.current);
        // After the swap slot 3 holds the old preset 7, so a reload brings that in and drops the
        // edit. In the other two cases the edit buffer survives unchanged, even when the current
        // slot becomes 7.
        EXPECT_EQ (after.editBuffer, c.reloaded ? before.presets[7] : before.editBuffer);
    }
}

// The suite goes by the alias name, so these tests run with Borel's table alone although they
// share the fixture class with Writes.
INSTANTIATE_TEST_SUITE_P (Models, BorelWrites, ::testing::Values (&borelTraits()), modelName);
} // namespace
} // namespace lumen::sim::test
