#include "ProtocolTestSupport.h"
#include "RecorderSupport.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/IRWavExport.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/ProtocolHost.h"
#include "protocol/framingA/UserDataOstra.h"
#include "protocol/framingA/UserDataOstraPlus.h"
#include "link/NotificationId.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lumen::test;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;
using T = KivMidiTransmissionFramingA;

namespace
{
/** The 45-byte version reply: F0 43 58 00, 32 bytes of firmware text, 8 bytes of name, F7. */
SysexBytes versionReply (const char* name)
{
    SysexBytes m (45, 0x41);
    m[0] = 0xF0, m[1] = 0x43, m[2] = 0x58, m[3] = 0x00, m[44] = 0xF7;
    std::memcpy (m.data() + 36, name, std::min<size_t> (8, std::strlen (name)));
    return m;
}

/** A preset part reply as the device sends it. */
SysexBytes presetReply (uint8_t cmd, uint8_t slot, uint8_t part, uint8_t fill)
{
    std::vector<uint8_t> scene (142, fill);
    auto m = framingA::request::writePresetPart (slot, part, scene.data(), scene.size());
    m[4] = cmd;
    m[5] = SYX_OP_DATA;
    return m;
}


SysexBytes irRecordReply (uint8_t cmd, uint8_t slot, uint32_t crc, const char* name)
{
    _IRCrcAndName r;
    r.crc = crc;
    std::memcpy (r.name.data(), name, std::strlen (name));
    auto m = framingA::request::setIRCrcAndName (cmd, slot, r.toBytes().data());
    m[5] = SYX_OP_DATA;
    return m;
}

/** An IR sample or curve chunk reply with every value equal to `value`. */
SysexBytes chunk (uint8_t cmd, uint16_t slot, uint16_t offset, float value)
{
    uint8_t data[128];
    for (int i = 0; i < 32; ++i)
        std::memcpy (data + 4 * i, &value, 4);
    auto m = framingA::request::setIRChunk (cmd, slot, offset, data);
    m[5] = SYX_OP_DATA;
    return m;
}

struct Fixture : ::testing::Test
{
    TempAppData appData;
    UserDataOstra mirror;
    Recorder proto { traits::ostra, mirror };
    BusRecorder bus;
    void TearDown() override { bus.settle(); }
};
} // namespace

TEST (Transmission, ConnectBurstHasTheDeviceOrderAndSize)
{
    TempAppData appData;
    struct Case { const FramingATraits* t; size_t requests; };
    for (auto c : { Case { &traits::ostra, 547 }, Case { &traits::ostraPlus, 539 } })
    {
        UserDataFramingA mirror (*c.t);
        Recorder proto (*c.t, mirror);
        proto.queueConnectRequests ([] (int, void*, unsigned long) {});
        ASSERT_EQ (proto.sent.size(), c.requests);
        const auto cmds = proto.commands();
        EXPECT_EQ (std::vector<uint8_t> (cmds.begin(), cmds.begin() + 8),
                   (std::vector<uint8_t> { 0x00, 0x62, 0x14, 0x15, 0x0F, 0x18, 0x19, 0x09 }));
        EXPECT_EQ (proto.sent.back().bytes, framingA::request::getCurrentPresetPart (2));
        EXPECT_TRUE (proto.sent.back().completion != nullptr);
        EXPECT_EQ (cmds[cmds.size() - 4], 0x60);   // the capture-slot query
    }
}

TEST_F (Fixture, ChecksTakeOnlyTheirOwnWellFormedReplies)
{
    struct Case { const char* what; T::Check check; SysexBytes message; int result; };
    const Case cases[] = {
        { "state", &T::getDeviceStateCheck, replyOf (0x15, 2, { 9, 2, 40, 1, 1 }), SEND_CHECK_DONE },
        { "state short", &T::getDeviceStateCheck, replyOf (0x15, 2, { 9, 2 }), SEND_CHECK_NOT_MINE },
        { "state foreign", &T::getDeviceStateCheck, replyOf (0x14, 2, { 9, 2, 40, 1, 1 }), SEND_CHECK_NOT_MINE },
        { "settings ack while read waits", &T::getSystemSetCheck, replyOf (0x14, 3, std::vector<uint8_t> (39, 0)), SEND_CHECK_NOT_MINE },
        { "cc table short", &T::getMidiParaCheck, replyOf (0x0F, 2, std::vector<uint8_t> (85, 1)), SEND_CHECK_NOT_MINE },
        { "version 45 bytes", &T::getVersionCheck, versionReply ("AAAAAAAA"), SEND_CHECK_DONE },
        { "any 45 bytes", &T::getVersionCheck, SysexBytes (45, 0x41), SEND_CHECK_DONE },
        { "version 44 bytes", &T::getVersionCheck, SysexBytes (44, 0x41), SEND_CHECK_NOT_MINE },
        { "preset slot out of range", &T::getOnePresetCheck, presetReply (0x0B, 200, 2, 7), SEND_CHECK_DONE },
        { "preset part out of range", &T::getOnePresetCheck, presetReply (0x0B, 3, 3, 7), SEND_CHECK_NOT_MINE },
        { "IR record slot out of range", &T::getIRCrcAndNameCheck, irRecordReply (0x09, 128, 1, "x"), SEND_CHECK_DONE },
        { "library record slot out of range", &T::getCollectionIRCrcAndNameCheck, irRecordReply (0x6C, 24, 1, "x"), SEND_CHECK_NOT_MINE },
        { "loop notice is no write ack", &T::setLoopCheck, notice (0x18, 0x03, { 1, 2, 3, 4 }), SEND_CHECK_NOT_MINE },
        { "loop write ack", &T::setLoopCheck, replyOf (0x18, 3, {}), SEND_CHECK_DONE },
        { "bulk mode answered with 02", &T::setCMDCheck, replyOf (0x75, 2, {}), SEND_CHECK_DONE },
    };
    for (const auto& c : cases)
        EXPECT_EQ (proto.offer (c.check, c.message), c.result) << c.what;

    // What the accepted ones stored; the dropped ones left the tables alone.
    EXPECT_EQ (mirror.getDeviceState(), (std::vector<uint8_t> { 9, 2, 40, 1, 1 }));
    EXPECT_EQ (mirror.getCurrentSceneIndex(), 1);
    EXPECT_EQ (mirror.getName(), "AAAAAAAA");
    for (const auto& g : mirror.getStoredPresets())
        EXPECT_NE (g[0], 7);
    EXPECT_EQ (mirror.getCCOfEntry (85), 85);

    // A device state naming a slot or scene outside the tables keeps them out.
    EXPECT_EQ (proto.offer (&T::getDeviceStateCheck, replyOf (0x15, 2, { 127, 2, 40, 3, 0 })), SEND_CHECK_DONE);
    EXPECT_EQ (mirror.getDeviceStateByte (0), 127);
    EXPECT_EQ (mirror.getDeviceStateByte (3), 1);
    EXPECT_EQ (mirror.getCurrentSceneIndex(), 1);
}

TEST_F (Fixture, PresetReadsAssembleTheirOwnParts)
{
    proto.offer (&T::getOnePresetCheck, presetReply (0x0B, 5, 0, 0x11));
    // A current-preset read (a notice's re-read) in the middle disturbs nothing.
    proto.getCurrentPreset ([] (int, void*, unsigned long) {});
    proto.offer (&T::getCurrentPresetCheck, presetReply (0x0C, 0, 0, 0x55));
    proto.offer (&T::getOnePresetCheck, presetReply (0x0B, 5, 1, 0x22));
    EXPECT_EQ (mirror.getStoredPreset (5)[0], traits::ostra.presetTemplate[0]);   // not stored before part 2
    proto.offer (&T::getOnePresetCheck, presetReply (0x0B, 5, 2, 0x33));
    const auto g = mirror.getStoredPreset (5);
    EXPECT_EQ (g[0], 0x11);
    EXPECT_EQ (g[142], 0x22);
    EXPECT_EQ (g[425], 0x33);

    // A part 2 of another slot without its first parts is dropped.
    const auto before = mirror.getStoredPreset (6);
    proto.offer (&T::getOnePresetCheck, presetReply (0x0B, 6, 2, 0x44));
    EXPECT_EQ (mirror.getStoredPreset (6), before);

    // The current preset: part 2 fills the edit buffer, points at device state's scene and completes.
    int completions = 0;
    Recorder::Request head { framingA::request::getCurrentPresetPart (2), nullptr,
                             [&] (int type, void*, unsigned long) { completions += type == 2; } };
    mirror.setDeviceStateByte (3, 2);
    proto.offer (&T::getCurrentPresetCheck, presetReply (0x0C, 0, 1, 0x66));
    proto.offer (&T::getCurrentPresetCheck, presetReply (0x0C, 0, 2, 0x77), &head);
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (mirror.getEditBuffer()[0], 0x55);
    EXPECT_EQ (mirror.getEditBuffer()[142], 0x66);
    EXPECT_EQ (mirror.getCurrentSceneIndex(), 2);
}

TEST_F (Fixture, PresetWriteReactsOnceOnItsLastPart)
{
    mirror.setDeviceStateByte (1, 4);
    const auto group = mirror.getStoredPreset (0);
    // A read-back whose preset is not the one sent. A byte the model's row names as the device's
    // own form (Ostra: a scene's last byte) holds the write at once, and the mirror takes the
    // device's form. Any other byte read otherwise is a part the device lacks (its answer stood
    // in for by another part's, as they name no part): the slot is written once more and read
    // again; read otherwise again, the write's transfer is refused.
    const size_t ownByte = 141;
    struct Case { const char* what; bool ownForm; int result; size_t writings; };
    for (auto c : { Case { "another read", false, juce::SEND_CHECK_REFUSED, 2 }, Case { "the device's own form", true, SEND_CHECK_DONE, 1 } })
    {
        SCOPED_TRACE (c.what);
        proto.sent.clear();
        const auto before = mirror.getStoredPreset (126);
        proto.sendLoadPreset (group.data(), 126);
        ASSERT_EQ (proto.sent.size(), 6u);
        std::vector<uint8_t> held;
        const auto readBack = [&] (size_t at) {
            int last = -1;
            held = group;
            for (size_t part = 0; part < 3; ++part)
            {
                EXPECT_EQ (proto.offer (&T::sendLoadPresetCheck, replyOf (0x0B, 3, { 126, 1 }), &proto.sent[at + part]), SEND_CHECK_DONE);
                auto reply = proto.sent[at + part].bytes;
                reply[5] = 0x02;
                if (part == 1)
                {
                    auto scene = framingA::pairUnpack (reply.data() + 8, 71);
                    scene[c.ownForm ? ownByte : 1] ^= 0x40;
                    const auto packed = framingA::pairPack (scene);
                    std::copy (packed.begin(), packed.end(), reply.begin() + 8);
                    std::copy (scene.begin(), scene.end(), held.begin() + 142);
                }
                last = proto.offer (&T::loadedPresetReadCheck, reply, &proto.sent[at + 3 + part]);
                if (part < 2)
                    EXPECT_EQ (last, SEND_CHECK_DONE);
            }
            return last;
        };
        const auto first = readBack (0);
        if (c.writings == 2)
        {
            EXPECT_EQ (first, SEND_CHECK_DONE);
            ASSERT_EQ (proto.sent.size(), 12u) << "written and read once more";
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ (proto.sent[6 + i].bytes, proto.sent[i].bytes);
            EXPECT_EQ (readBack (6), c.result);
        }
        else
            EXPECT_EQ (first, c.result);
        ASSERT_EQ (proto.sent.size(), 6u * c.writings) << "nothing selected, nothing written again";
        EXPECT_EQ (mirror.getStoredPreset (126), c.result == SEND_CHECK_DONE ? held : before);
        if (c.result == SEND_CHECK_DONE)
            EXPECT_NE (held, group);
    }
    // The own form's load reaction, as for a preset read back as sent.
    pumpFor (400);
    bus.settle();
    EXPECT_EQ (bus.ids(), (std::vector<int> { NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL }));
    bus.clear();
    proto.sent.clear();

    proto.sendLoadPreset (group.data(), 127);
    ASSERT_EQ (proto.sent.size(), 6u);   // three parts, then their read-back
    const auto requests = proto.sent;
    int nexts = 0;
    proto.importSteps.beginStep ([&] { ++nexts; });

    for (int part = 0; part < 3; ++part)
        EXPECT_EQ (proto.offer (&T::sendLoadPresetCheck, replyOf (0x0B, 3, { 127, 1 }), &requests[(size_t) part]), SEND_CHECK_DONE);
    ASSERT_EQ (proto.sent.size(), 6u) << "the acknowledgements alone do not count";
    for (size_t part = 0; part < 3; ++part)
    {
        auto reply = requests[part].bytes;
        reply[5] = 0x02;
        EXPECT_EQ (proto.offer (&T::loadedPresetReadCheck, reply, &requests[3 + part]), SEND_CHECK_DONE);
    }
    // Only the read-back's last part queued the device-state write that selects the last slot.
    ASSERT_EQ (proto.sent.size(), 7u);
    EXPECT_EQ (proto.sent[6].bytes, framingA::request::setDeviceState (127, 4));
    ASSERT_TRUE (pumpUntil ([&] { return nexts > 0; }, 2000));
    bus.settle();
    EXPECT_EQ (nexts, 1);
    EXPECT_EQ (bus.ids(), (std::vector<int> { NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL }));
    EXPECT_EQ (mirror.getDeviceStateByte (0), 127);

    // A refused write is a refusal (the link ends its transfer) and changes nothing.
    bus.clear();
    mirror.setDeviceStateByte (4, 1);
    proto.sendSavePreset (group.data(), 3);
    EXPECT_EQ (proto.offer (&T::sendSavePresetCheck, replyOf (0x0B, 3, { 3, 0 }), &proto.sent.back()), juce::SEND_CHECK_REFUSED);
    EXPECT_EQ (mirror.getDeviceStateByte (4), 1);
    EXPECT_EQ (proto.offer (&T::sendSavePresetCheck, replyOf (0x0B, 3, { 3, 1 }), &proto.sent.back()), SEND_CHECK_DONE);
    EXPECT_EQ (mirror.getDeviceStateByte (4), 0);
    bus.settle();
    EXPECT_EQ (bus.ids(), (std::vector<int> { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED,
                                              NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL }));
}

TEST_F (Fixture, DeviceNoticesAndTheirFollowUps)
{
    proto.deliver (notice (0x18, 0x03, { 5, 1, 0, 1 }));
    proto.deliver (notice (0x19, 0x03, { 10, 20, 30, 1, 0x78 }));
    EXPECT_EQ (mirror.getLoopBlock(), (std::vector<uint8_t> { 5, 1, 0, 1 }));
    EXPECT_EQ (mirror.getDrumBlock(), (std::vector<uint8_t> { 0, 0, 0, 10, 20, 30, 1, 0x78 }));

    struct Case { SysexBytes message; std::vector<uint8_t> queuedCommands; };
    const Case cases[] = {
        { notice (0x03, 0x00, {}), { 0x03 } },
        { notice (0x14, 0x00, {}), { 0x14 } },
        { notice (0x0D, 0x00, {}), { 0x0D } },
        { notice (0x0B, 0x00, { 9 }), { 0x0C, 0x0C, 0x0C } },             // the slot's IR record follows the read
        { notice (0x0B, 0x00, { 200 }), {} },                             // the read asked for above, unanswered, covers it
        { notice (0x0C, 0x02, { 9 }), { 0x0C, 0x0C, 0x0C } },             // the changed slot is read after the edit buffer
        { notice (0x6C, 0x00, { 30 }), {} },                              // no such library slot
        { notice (0x7B, 0x03, { 0, 2 }), {} },
        { [] { auto n = notice (0x03, 0x00, {}); n.insert (n.end() - 1, 0); return n; }(), {} },   // 16 bytes
    };
    for (const auto& c : cases)
    {
        proto.sent.clear();
        proto.deliver (c.message);
        EXPECT_EQ (proto.commands(), c.queuedCommands);
    }
    bus.settle();
    EXPECT_EQ (bus.ids(), (std::vector<int> { NOTIFY_DRUM_LOOP_STATE, NOTIFY_DRUM_LOOP_STATE }));
}

TEST_F (Fixture, ResetFlagEndsWhenTheResetPresetsRecordIsRead)
{
    proto.deliver (notice (0x0C, 0x00, { 4, 1, 1 }));
    EXPECT_TRUE (mirror.getTempResetPresetIR());
    EXPECT_EQ (mirror.getDeviceStateByte (4), 1);

    // Selecting another preset re-reads its record while the flag stays.
    proto.sent.clear();
    proto.deliver ({ 0xC0, 2 });
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_EQ (proto.commands(), std::vector<uint8_t> { 0x09 });
    EXPECT_EQ (mirror.getDeviceStateByte (0), 2);
    proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 2, 0, ""));
    EXPECT_TRUE (mirror.getTempResetPresetIR());

    proto.deliver ({ 0xC0, 4 });
    ASSERT_TRUE (lumen::test::drainDeferred());
    proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 4, 0, ""));
    EXPECT_FALSE (mirror.getTempResetPresetIR());

    proto.sent.clear();
    proto.deliver ({ 0xC0, 7 });
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_TRUE (proto.sent.empty());

    // Program changes on another channel do nothing.
    bus.settle();
    bus.clear();
    proto.deliver ({ 0xC4, 9 });
    bus.settle();
    EXPECT_TRUE (bus.ids().empty());
    EXPECT_EQ (mirror.getDeviceStateByte (0), 7);
}

// Two presets reset with their IR: each slot's reset lasts until its own record is read, so
// the record of the first one read does not leave the second one's stale.
TEST_F (Fixture, EachPresetResetWithItsIRIsTrackedBySlot)
{
    proto.deliver (notice (0x0C, 0x00, { 4, 1, 0 }));
    proto.deliver (notice (0x0C, 0x00, { 6, 1, 0 }));
    ASSERT_TRUE (lumen::test::drainDeferred());

    proto.sent.clear();
    proto.deliver ({ 0xC0, 6 });
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_EQ (proto.commands(), std::vector<uint8_t> { 0x09 });
    proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 6, 0, ""));
    EXPECT_TRUE (mirror.getTempResetPresetIR()) << "slot 4's record is still to be read";

    proto.sent.clear();
    proto.deliver ({ 0xC0, 4 });
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_EQ (proto.commands(), std::vector<uint8_t> { 0x09 });
    proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 4, 0, ""));
    EXPECT_FALSE (mirror.getTempResetPresetIR());
}

// A reset notice that can never be followed by its slot's record must not leave the flag set:
// one naming no slot of the model, a later reset of the slot without an IR, a new connection.
TEST_F (Fixture, ResetFlagEndsWithoutARecordWhenNothingIsAwaited)
{
    struct Case { const char* what; std::vector<SysexBytes> notices; bool reconnect; };
    const Case cases[] = {
        { "slot out of range", { notice (0x0C, 0x00, { (uint8_t) traits::ostra.presetCount, 1, 0 }) }, false },
        { "reset again without IR", { notice (0x0C, 0x00, { 4, 1, 0 }), notice (0x0C, 0x00, { 4, 0, 0 }) }, false },
        { "new connection", { notice (0x0C, 0x00, { 5, 1, 0 }) }, true },
    };
    for (const auto& c : cases)
    {
        for (const auto& n : c.notices)
            proto.deliver (n);
        if (c.reconnect)
            proto.connectShape();
        ASSERT_TRUE (lumen::test::drainDeferred());
        EXPECT_FALSE (mirror.getTempResetPresetIR()) << c.what;

        proto.sent.clear();
        proto.deliver ({ 0xC0, 7 });
        ASSERT_TRUE (lumen::test::drainDeferred());
        EXPECT_TRUE (proto.sent.empty()) << c.what << ": a program change reads no IR record";
    }
    EXPECT_EQ (mirror.getTempResetPresetID(), 0xFF) << "a new connection forgets the reset slot";
}

TEST_F (Fixture, ControlChangesFromTheDevice)
{
    ASSERT_TRUE (mirror.setCCOfEntry (80, 0x50));
    proto.deliver ({ 0xB0, 0x50, 0x01 });
    ASSERT_TRUE (pumpUntil ([&] { return bus.ids().size() >= 4; }));
    bus.settle();
    EXPECT_EQ (mirror.getDeviceStateByte (3), 1);
    EXPECT_EQ (mirror.getCurrentSceneIndex(), 1);
    const auto posts = bus.all();
    ASSERT_EQ (posts.size(), 5u);
    EXPECT_EQ (posts[0].id, NOTIFY_SCENE_CHANGED);
    EXPECT_EQ (posts[1].id, NOTIFY_DEVICE_CC);
    EXPECT_EQ (posts[1].value, 0x5001);
    EXPECT_EQ (posts[2].id, NOTIFY_PARAMETER_CC);
    EXPECT_EQ (posts[3].id, NOTIFY_PRESET_EDITED);
    for (auto& p : posts)
        EXPECT_TRUE (p.onMessageThread);

    // A block switch of the effect block re-reads the chain once; one of the amp does not.
    struct Case { int block; size_t chainReads; };
    for (auto c : { Case { MODULE_EFX, 1 }, Case { MODULE_RVB, 1 }, Case { MODULE_AMP, 0 } })
    {
        proto.sent.clear();
        proto.deliver ({ 0xB4, (uint8_t) mirror.getCCOfEntry (c.block), 0x41 });   // any channel
        ASSERT_TRUE (lumen::test::drainDeferred());
        EXPECT_EQ (proto.sent.size(), c.chainReads) << c.block;
        EXPECT_EQ (mirror.getCurrentSceneByte (c.block), 0x41);
    }

    // The looper state entry posts before the block holds the value.
    bus.settle();
    bus.clear();
    proto.deliver ({ 0xB0, (uint8_t) mirror.getCCOfEntry (85), 2 });
    pumpUntil ([&] { return bus.ids().size() >= 3; });
    EXPECT_EQ (bus.ids()[0], NOTIFY_DRUM_LOOP_STATE);
    EXPECT_EQ (mirror.getLoopByte (1), 2);
}

TEST_F (Fixture, IRRecordsKeepTheCacheInStep)
{
    LocalIRRecord cached;
    cached.irIndex = 3;
    cached.irValid = 1;
    std::memcpy (cached.irName.data(), "Same", 4);
    mirror.saveLocalIRData (cached);

    struct Case { SysexBytes reply; size_t readbackRequests; bool cacheKept; };
    const Case cases[] = {
        { irRecordReply (0x09, 3, 77, "Same"), 0, true },
        { irRecordReply (0x09, 3, 77, "same"), 74, false },   // case matters
        { irRecordReply (0x09, 4, 0, "Gone"), 0, false },
        { irRecordReply (0x09, 5, 9, ""), 74, false },        // an IR without a name and no cache: read back
        { irRecordReply (0x6C, 23, 9, "Lib"), 74, false },
    };
    for (const auto& c : cases)
    {
        proto.sent.clear();
        const bool library = c.reply[4] == 0x6C;
        EXPECT_EQ (proto.offer (library ? &T::getCollectionIRCrcAndNameCheck : &T::getIRCrcAndNameCheck, c.reply), SEND_CHECK_DONE);
        EXPECT_EQ (proto.sent.size(), c.readbackRequests);
    }
    EXPECT_EQ (mirror.getPresetIRRecord (3).crc, 77u);
    EXPECT_EQ (mirror.getCollectionIRRecord (23).nameText(), "Lib");
}

TEST_F (Fixture, ReadbackWritesTheCacheAndTheWavExportKeepsItsOwnSlot)
{
    struct ChosenPath : ProtocolHost
    {
        juce::File target;
        int asked = 0;
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
        {
            ++asked;
            done (target);
        }
    };
    auto host = std::make_shared<ChosenPath>();
    host->target = appData.folder.dir.getChildFile ("out.wav");
    ProtocolHost::set (host);

    proto.exportIR (3, true);
    const auto reads = proto.sent;
    ASSERT_EQ (reads.size(), 64u);
    // A synchronisation read-back of another slot starts meanwhile: the export goes on.
    proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 5, 1, "New"));
    for (int offset = 0; offset < 2048; offset += 32)
        proto.offer (&T::readIRChunkCheck, chunk (0x10, 3, (uint16_t) offset, 0.5f), &reads[(size_t) offset / 32]);
    ASSERT_TRUE (pumpUntil ([&] { return host->target.existsAsFile(); }));
    EXPECT_EQ (host->asked, 1);
    EXPECT_EQ (host->target.getSize(), 6188);

    // The synchronisation's own chunks then land, and the last curve chunk writes the cache.
    for (int offset = 0; offset < 2048; offset += 32)
        proto.offer (&T::exportIR_Check, chunk (0x10, 5, (uint16_t) offset, 0.25f));
    for (int offset = 0; offset < 600; offset += 64)
        proto.offer (&T::exportIRCurve_Check, chunk (0x11, 5, (uint16_t) offset, 0.0f));
    const auto record = mirror.loadLocalIRData (5);
    EXPECT_EQ (record.irValid, 1u);
    EXPECT_EQ (record.irIndex, 5);
    EXPECT_EQ (record.nameText(), "New");
    EXPECT_EQ (record.irData[2047], 0.25f);
    EXPECT_EQ (std::string ((const char*) record.wavHeader.data(), 4), "RIFF");
    EXPECT_EQ (host->asked, 1);

    // Offsets beyond the buffers are not the head's answer: dropped, and the head goes again.
    EXPECT_EQ (proto.offer (&T::exportIR_Check, chunk (0x10, 5, 2048, 1.0f)), SEND_CHECK_NOT_MINE);
    EXPECT_EQ (proto.offer (&T::exportIRCurve_Check, chunk (0x11, 5, 600, 1.0f)), SEND_CHECK_NOT_MINE);
    ProtocolHost::set (nullptr);
}

TEST_F (Fixture, ReadbacksStayWholeAndIncompleteOnesWriteNoCache)
{
    // Each reply is offered with its own request at the head, as the port object does.
    auto samples = [&] (uint16_t slot, float value, int from = 0, int to = 2048, int skip = -1) {
        for (int offset = from; offset < to; offset += 32)
            if (offset != skip)
                proto.offer (&T::exportIR_Check, chunk (0x10, slot, (uint16_t) offset, value));
    };
    auto curve = [&] (uint16_t slot, int skip = -1) {
        for (int offset = 0; offset < 600; offset += 64)
            if (offset != skip)
                proto.offer (&T::exportIRCurve_Check, chunk (0x11, slot, (uint16_t) offset, 0.0f));
    };
    struct Case { const char* name; std::function<void()> replies; bool written; };
    const Case cases[] = {
        { "another read-back queued mid-run",
          [&] { samples (5, 0.25f, 0, 1024);
                proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 6, 1, "Other"));
                samples (5, 0.25f, 1024); curve (5); }, true },
        { "a sample chunk dropped", [&] { samples (5, 0.25f, 0, 2048, 64); curve (5); }, false },
        { "a curve chunk dropped", [&] { samples (5, 0.25f); curve (5, 128); }, false },
        { "the first chunk dropped after an unfinished run",
          [&] { samples (5, 0.5f); curve (5, 576); samples (5, 0.25f, 0, 2048, 0); curve (5); }, false },
        { "a whole run after an unfinished one",
          [&] { samples (5, 0.5f, 0, 1024); samples (5, 0.25f); curve (5); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        proto.offer (&T::getIRCrcAndNameCheck, irRecordReply (0x09, 5, 1, "New"));
        c.replies();
        const auto record = mirror.loadLocalIRData (5);
        EXPECT_EQ (record.irValid, c.written ? 1u : 0u);
        if (c.written)
        {
            EXPECT_EQ (record.irData[0], 0.25f);
            EXPECT_EQ (record.irData[2047], 0.25f);
        }
        mirror.removeLocalIRData (5);
    }
}

TEST_F (Fixture, WavExportOpensItsDialogOnlyForItsOwnWholeRead)
{
    struct Host : ProtocolHost
    {
        int asked = 0;
        std::vector<Failure> failures;
        void showFailure (Failure kind) override { failures.push_back (kind); }
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
        {
            ++asked;
            done ({});
        }
    };
    auto host = std::make_shared<Host>();
    ProtocolHost::set (host);
    // Answers the export's own reads, each with its request at the head.
    auto answerExport = [&] (const std::vector<Recorder::Request>& reads, int skip) {
        for (int offset = 0; offset < 2048; offset += 32)
            if (offset != skip)
                EXPECT_EQ (proto.offer (&T::readIRChunkCheck, chunk (0x10, 3, (uint16_t) offset, 0.5f), &reads[(size_t) offset / 32]),
                           SEND_CHECK_DONE);
    };

    // A hole in the samples: no dialog, a failure instead of a file with a run of zeros.
    proto.exportIR (3, true);
    answerExport (proto.sent, 96);
    bus.settle();
    EXPECT_EQ (host->asked, 0);
    EXPECT_EQ (host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::irReadIncomplete });
    EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_CABINET_PARAMS_CHANGED }) << "the export ends: Export is offered again";

    // A read-back of the same slot for the cache is not the export's: it opens no dialog. A
    // second export meanwhile is refused and the first one goes on to its dialog.
    bus.clear();
    host->failures.clear();
    proto.sent.clear();
    proto.exportIR (3, true);
    const auto reads = proto.sent;
    proto.exportIR (3, false);
    EXPECT_EQ (proto.offer (&T::readIRChunkCheck, chunk (0x10, 3, 32, 0.5f), &reads[0]), SEND_CHECK_NOT_MINE) << "another offset";
    for (int offset = 0; offset < 2048; offset += 32)
        proto.offer (&T::exportIR_Check, chunk (0x10, 3, (uint16_t) offset, 0.25f));
    proto.sent.clear();
    proto.exportIR (3, true);
    EXPECT_TRUE (proto.sent.empty());
    EXPECT_EQ (host->asked, 0);
    EXPECT_EQ (host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::transferBusy });
    answerExport (reads, -1);
    bus.settle();
    EXPECT_EQ (host->asked, 1);
    EXPECT_EQ (bus.ids(), std::vector<int> (2, NOTIFY_CABINET_PARAMS_CHANGED)) << "the refused one's end, then the dialog's";
    ProtocolHost::set (nullptr);
}

// An export cut by an unplug ends once: once the device is back, neither a later read-back of the
// slot nor a late answer opens the save dialog unasked. Closing ports and a new connect both end it.
TEST_F (Fixture, AWavExportCutShortEndsWithThePortsAndWithANewConnect)
{
    struct Host : ProtocolHost
    {
        int asked = 0;
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
        {
            ++asked;
            done ({});
        }
    };
    auto host = std::make_shared<Host>();
    ProtocolHost::set (host);
    for (const bool byPortClose : { true, false })
    {
        SCOPED_TRACE (byPortClose ? "ports closed" : "connect started");
        bus.clear();
        proto.sent.clear();
        proto.exportIR (3, true);   // cut before its first chunk came back
        const auto reads = proto.sent;
        if (byPortClose)
        {
            uint8_t closed[2] = { 0, 1 };
            proto.handleNotification (NOTIFY_NAME_MIDI_DEVICE_CHANGE, closed, 2);
        }
        else
        {
            proto.connectShape();
        }
        bus.settle();
        EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_CABINET_PARAMS_CHANGED }) << "Export is offered again";

        // The device is back; the connect reads the slot back whole. Late answers to the
        // export's reads change nothing either.
        bus.clear();
        proto.exportIR (3, false);
        for (int offset = 0; offset < 2048; offset += 32)
            proto.offer (&T::exportIR_Check, chunk (0x10, 3, (uint16_t) offset, 0.25f));
        for (int offset = 0; offset < 2048; offset += 32)
            proto.offer (&T::readIRChunkCheck, chunk (0x10, 3, (uint16_t) offset, 0.25f), &reads[(size_t) offset / 32]);
        bus.settle();
        EXPECT_EQ (host->asked, 0) << "no dialog opens unasked";
        EXPECT_TRUE (bus.ids().empty());
    }
    ProtocolHost::set (nullptr);
}

// The dialog checks the name the user typed; when ".wav" is added after it, a file of that name
// must not be replaced without the dialog having seen it.
TEST_F (Fixture, WavExportAsksAgainBeforeReplacingTheFileItAddsWavTo)
{
    TempFolder dir;
    struct Host : ProtocolHost
    {
        std::vector<juce::File> offered, answers;
        std::vector<Failure> failures;
        void showFailure (Failure kind) override { failures.push_back (kind); }
        void chooseFileToSave (const juce::String&, const juce::File& initial, const juce::String&, std::function<void (juce::File)> done) override
        {
            offered.push_back (initial);
            auto answer = answers.empty() ? juce::File() : answers.front();
            if (! answers.empty())
                answers.erase (answers.begin());
            done (answer);
        }
    };
    auto host = std::make_shared<Host>();
    ProtocolHost::set (host);
    std::array<float, irSampleCount> samples {};
    samples[0] = 0.5f;
    const auto existing = dir.dir.getChildFile ("room.wav");
    ASSERT_TRUE (existing.replaceWithText ("keep"));

    // "room" typed, the dialog then cancelled when it shows "room.wav": the file stays.
    host->answers = { dir.dir.getChildFile ("room") };
    irwav::saveAs (samples, "Room");
    ASSERT_EQ (host->offered.size(), 2u);
    EXPECT_EQ (host->offered[1], existing);
    EXPECT_EQ (existing.loadFileAsString(), "keep");

    // Confirmed on "room.wav" (the dialog's own overwrite check passed): it is replaced.
    host->offered.clear();
    host->answers = { dir.dir.getChildFile ("room"), existing };
    irwav::saveAs (samples, "Room");
    EXPECT_EQ (host->offered.size(), 2u);
    EXPECT_GT (existing.getSize(), 44);

    // A new name gets ".wav" without a second question.
    host->offered.clear();
    host->answers = { dir.dir.getChildFile ("hall") };
    irwav::saveAs (samples, "Room");
    EXPECT_EQ (host->offered.size(), 1u);
    EXPECT_TRUE (dir.dir.getChildFile ("hall.wav").existsAsFile());

    // Every end posts the refresh that offers Export again: cancelled, written, and a file that
    // could not be written (a folder in its way), which is also reported.
    bus.settle();
    bus.clear();
    const auto blocked = dir.dir.getChildFile ("blocked.wav");
    ASSERT_TRUE (blocked.createDirectory());
    for (const auto& answer : { juce::File(), dir.dir.getChildFile ("fresh.wav"), blocked })
    {
        host->answers = { answer };
        irwav::saveAs (samples, "Room");
    }
    EXPECT_EQ (bus.ids(), std::vector<int> (3, NOTIFY_CABINET_PARAMS_CHANGED));
    EXPECT_EQ (host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::fileWriteFailed });
    EXPECT_TRUE (blocked.isDirectory());
    ProtocolHost::set (nullptr);
}

TEST_F (Fixture, EditorVersionGateAndCaptureNames)
{
    EXPECT_EQ (proto.offer (&T::setLumenfoldVersionCheck, replyOf (0x62, 3, { 0 })), SEND_CHECK_DONE);
    EXPECT_TRUE (ProtocolHost::get().getLockApp());
    EXPECT_EQ (proto.offer (&T::setLumenfoldVersionCheck, replyOf (0x62, 3, { 1 })), SEND_CHECK_DONE);
    EXPECT_FALSE (ProtocolHost::get().getLockApp());
    bus.settle();
    EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_VERSION_REFUSED });

    SysexBytes count (37, 0);
    count[0] = 0xF0, count[1] = 0x43, count[2] = 0x58, count[3] = 0x60, count[36] = 0xF7;
    count[28] = 3;
    EXPECT_EQ (proto.offer (&T::getBlackBoxGen_Check, count), SEND_CHECK_DONE);
    proto.sent.clear();
    bus.settle();
    ASSERT_EQ (proto.sent.size(), 3u);

    // An info reply whose header names the read names its slot: one naming another slot answers
    // an earlier read (a late answer to a read sent again) and is not this one's. A header left
    // blank names nothing: the name goes to the slot the request asked for.
    auto info = [] (const char* name, uint8_t slot, uint8_t op) {
        uint8_t record[136] = {};
        std::memcpy (record, name, std::strlen (name));
        return framingA::request::longMessage (SYX_OP_DATA, { 0, slot, op, 0, 0, 128 }, record, 136);
    };
    const auto requests = proto.sent;
    EXPECT_EQ (proto.offer (&T::getBlackBoxInfo_Check, info ("Late", 0, BLACKBOX_OP_GET_INFO), &requests[2]), SEND_CHECK_NOT_MINE);
    EXPECT_EQ (proto.offer (&T::getBlackBoxInfo_Check, info ("Crunch", 2, BLACKBOX_OP_GET_INFO), &requests[2]), SEND_CHECK_DONE);
    EXPECT_EQ (proto.offer (&T::getBlackBoxInfo_Check, info ("Clean", 0, 0), &requests[0]), SEND_CHECK_DONE);
    EXPECT_EQ (mirror.getCaptureNames(), juce::StringArray ({ "Clean", "", "Crunch" }));
}

// After a "preset stored" notice the slot takes the edit buffer read back; when that read did
// not come back whole, the slot is read from the device instead of taking the old buffer.
TEST_F (Fixture, AStoredPresetTakesOnlyAnEditBufferThatWasReadBack)
{
    const auto groupSize = (size_t) traits::ostra.groupSize();
    for (const bool whole : { true, false })
    {
        SCOPED_TRACE (whole ? "read whole" : "read failed");
        {
            mirror.setDeviceStateByte (0, 4);
            mirror.setEditBuffer (std::vector<uint8_t> ((size_t) groupSize, 0x44));
            mirror.setStoredPreset (6, std::vector<uint8_t> (groupSize, 0x66));
        }
        proto.tempSavePresetID = 6;
        proto.sent.clear();
        std::vector<uint8_t> read (groupSize, 0x44);
        proto.getCurrentPresetSavePreset (2, whole ? read.data() : nullptr, whole ? (unsigned long) groupSize : 0);

        EXPECT_EQ (mirror.getStoredPreset (6), std::vector<uint8_t> (groupSize, whole ? 0x44 : 0x66));
        EXPECT_EQ (proto.sent.empty(), whole) << "a failed read asks the device for the slot";
        if (! whole)
            EXPECT_EQ (proto.sent.front().bytes, framingA::request::getOnePresetPart (6, 0));
    }
}
