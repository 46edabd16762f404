// Cindra, BorelPlus and Elvar on the shared framing-A engine: their message forms, their reply
// checks with good, short and out-of-range replies, their data mirrors and their preset files.

#include "RecorderSupport.h"
#include "protocol/codec/ConnectBurst.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/NotificationId.h"

#include <gtest/gtest.h>

using namespace lumen::test;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;
using T = KivMidiTransmissionFramingA;

namespace
{
/** A stored or current preset reply in the model's form: slot, part (when the model has part
    bytes) and one packed scene whose bytes all hold `fill`. */
SysexBytes presetReply (const FramingATraits& t, uint8_t cmd, uint8_t slot, uint8_t part, uint8_t fill)
{
    std::vector<uint8_t> scene ((size_t) t.scene.size, fill);
    auto m = t.presetPartByte ? framingA::request::writePresetPart (slot, part, scene.data(), scene.size())
                              : framingA::request::writePreset (slot, scene.data(), scene.size());
    m[4] = cmd;
    m[5] = SYX_OP_DATA;
    return m;
}

struct Rows : ::testing::Test
{
    TempAppData appData;
    BusRecorder bus;
    void TearDown() override { bus.settle(); }

    /** The bus ids posted since the last call, after the deferred ones arrived. */
    std::vector<int> posted()
    {
        bus.settle();
        auto ids = bus.ids();
        bus.clear();
        return ids;
    }
    static bool contains (const std::vector<int>& ids, int id) { return std::find (ids.begin(), ids.end(), id) != ids.end(); }
};
} // namespace

TEST_F (Rows, RequestFormsFollowTheModel)
{
    struct Case { const FramingATraits* t; size_t currentRead, presetWrite, settingsWrite, pedalWrite, burst; };
    const Case cases[] = {
        // current-preset read: Cindra's 7-byte form; preset writes 197/198/219 bytes.
        { &traits::cindra, 7, 197, 40, 0, 7 + 72 + 72 + 12 + 1 },
        { &traits::borelPlus, 15, 198, 43, 0, 7 + 72 + 216 + 24 + 1 + 3 },
        { &traits::elvar, 15, 219, 43, 14, 7 + 128 + 384 + 12 + 1 + 3 },
    };
    for (const auto& c : cases)
    {
        const auto& t = *c.t;
        UserDataFramingA mirror (t);
        Recorder proto (t, mirror);
        SCOPED_TRACE (t.modelName);

        proto.getCurrentPreset ([] (int, void*, unsigned long) {});
        ASSERT_EQ (proto.sent.size(), (size_t) (t.presetPartByte ? 3 : 1));
        EXPECT_EQ (proto.sent[0].bytes.size(), c.currentRead);
        if (! t.presetPartByte)
            EXPECT_EQ (proto.sent[0].bytes, (SysexBytes { 0xF0, 0x43, 0x58, 0x70, 0x0C, 0x00, 0xF7 }));
        proto.sent.clear();

        std::vector<uint8_t> group ((size_t) t.groupSize(), 0x81);
        proto.sendSavePreset (group.data(), 9);
        ASSERT_EQ (proto.sent.size(), (size_t) (t.presetPartByte ? 3 : 1));
        for (size_t k = 0; k < proto.sent.size(); ++k)
        {
            const auto& m = proto.sent[k].bytes;
            EXPECT_EQ (m.size(), c.presetWrite);
            EXPECT_EQ (SysexBytes (m.begin(), m.begin() + 7), (SysexBytes { 0xF0, 0x43, 0x58, 0x70, 0x0B, 0x01, 9 }));
            if (t.presetPartByte)
                EXPECT_EQ (m[7], k);
            // 0x81 0x81 packs to 02 03 01.
            const size_t data = t.presetPartByte ? 8 : 7;
            EXPECT_EQ (SysexBytes (m.begin() + (long) data, m.begin() + (long) data + 3), (SysexBytes { 0x02, 0x03, 0x01 }));
        }
        proto.sent.clear();

        proto.setSystemSet();
        EXPECT_EQ (proto.sent.back().bytes.size(), c.settingsWrite);
        if (c.pedalWrite != 0)
        {
            const uint8_t pedal[5] = { 1, 2, 3, 0x13, 0x05 };
            ASSERT_TRUE (mirror.setCurrentSceneBytes (121, pedal, 5));
            proto.setPedalSet();
            EXPECT_EQ (proto.sent.back().bytes, (SysexBytes { 0xF0, 0x43, 0x58, 0x70, 0x13, 0x01, 1, 2, 3, 3, 1, 5, 0, 0xF7 }));
        }
        else
        {
            // No pedal message on this model: nothing is queued, and nothing past its
            // two-byte pedal area (the end of the edit buffer in the last scene) is read.
            const auto before = proto.sent.size();
            ASSERT_TRUE (mirror.setCurrentScene (t.sceneCount - 1));
            proto.setPedalSet();
            EXPECT_EQ (proto.sent.size(), before);
        }

        EXPECT_EQ (framingA::connectBurst (proto.connectShape(), "2.6.10.9").size(), c.burst);
    }
}

TEST_F (Rows, PresetRepliesGoodShortAndOutOfRange)
{
    for (const auto* tp : { &traits::cindra, &traits::borelPlus, &traits::elvar })
    {
        const auto& t = *tp;
        SCOPED_TRACE (t.modelName);
        UserDataFramingA mirror (t);
        Recorder proto (t, mirror);

        // The parts of slot 4 (one message on Cindra), the last one stores the group.
        const int parts = t.presetPartByte ? 3 : 1;
        for (int k = 0; k < parts; ++k)
            EXPECT_EQ (proto.offer (&T::getOnePresetCheck, presetReply (t, 0x0B, 4, (uint8_t) k, (uint8_t) (10 + k))), SEND_CHECK_DONE);
        const auto stored = mirror.getStoredPreset (4);
        for (int k = 0; k < parts; ++k)
            EXPECT_EQ (stored[(size_t) (k * t.scene.size + 5)], 10 + k);

        // Short by one byte: not this reply, nothing stored.
        auto shortReply = presetReply (t, 0x0B, 6, 0, 0x33);
        shortReply.erase (shortReply.end() - 2);
        EXPECT_EQ (proto.offer (&T::getOnePresetCheck, shortReply), SEND_CHECK_NOT_MINE);

        // A slot beyond the table, or a part beyond the scenes: not the answer, dropped.
        EXPECT_EQ (proto.offer (&T::getOnePresetCheck, presetReply (t, 0x0B, (uint8_t) t.presetCount, 0, 0x33)),
                   t.presetCount < 128 ? SEND_CHECK_NOT_MINE : SEND_CHECK_DONE);   // 128 slots: no 7-bit slot lies beyond
        if (t.presetPartByte)
            EXPECT_EQ (proto.offer (&T::getOnePresetCheck, presetReply (t, 0x0B, 6, 3, 0x33)), SEND_CHECK_NOT_MINE);
        for (const auto& g : mirror.getStoredPresets())
            EXPECT_NE (g[5], 0x33);
    }
}

TEST_F (Rows, DeviceStateTempoAndScenes)
{
    // BorelPlus and Elvar take the scene from reply byte 9; Cindra has none.
    for (const auto* tp : { &traits::cindra, &traits::borelPlus, &traits::elvar })
    {
        const auto& t = *tp;
        SCOPED_TRACE (t.modelName);
        UserDataFramingA mirror (t);
        Recorder proto (t, mirror);
        bus.clear();

        EXPECT_EQ (proto.offer (&T::getDeviceStateCheck, replyOf (0x15, 2, { 40, 3, 9, 2, 0, 0, 0, 0 })), SEND_CHECK_DONE);
        const uint8_t stateScene = t.sceneCount > 1 ? 2 : 0;
        EXPECT_EQ (mirror.getDeviceState(), (std::vector<uint8_t> { 40, 3, stateScene }));
        EXPECT_EQ (mirror.getBankFlag(), 40 < t.userPresetCount ? 1 : 2);
        EXPECT_EQ (mirror.getCurrentSceneIndex(), stateScene);
        EXPECT_EQ (contains (posted(), NOTIFY_PRESET_EDITED), t.sceneCount > 1);

        // A scene the device cannot have and a slot beyond the table are kept out; a short reply is not taken.
        EXPECT_EQ (proto.offer (&T::getDeviceStateCheck, replyOf (0x15, 2, { 100, 1, 0, 3, 0, 0, 0, 0 })), SEND_CHECK_DONE);
        EXPECT_EQ (proto.offer (&T::getDeviceStateCheck, replyOf (0x15, 2, { 1 })), SEND_CHECK_NOT_MINE);
        EXPECT_EQ (mirror.getDeviceStateByte (0), t.presetCount > 100 ? 100 : 40);
        EXPECT_EQ (mirror.getDeviceStateByte (2), t.sceneCount > 1 ? 2 : 0);

        posted();

        // Tempo 1, 0x2C (172 BPM) and Elvar's third byte 5.
        EXPECT_EQ (proto.offer (&T::getBPMCheck, replyOf (0x03, 2, { 1, 0x2C, 5, 0, 0, 0, 0, 0 })), SEND_CHECK_DONE);
        const auto scene = mirror.getCurrentSceneBytes();
        EXPECT_EQ (scene[(size_t) t.scene.tempoHigh] * 128 + scene[(size_t) t.scene.tempoLow], 172);
        if (t.scene.tempoExtra >= 0)
            EXPECT_EQ (scene[(size_t) t.scene.tempoExtra], 5);
        const auto ids = posted();
        EXPECT_TRUE (contains (ids, NOTIFY_TEMPO_VOLUME_CHANGED));
        EXPECT_EQ (contains (ids, NOTIFY_PRESET_EDITED), t.ccStorePostsEdited);
    }
}

TEST_F (Rows, MirrorsMapCCNumbersToTheirSceneBytes)
{
    struct Case { const FramingATraits* t; int entry; int sceneByte; bool announced; };
    const Case cases[] = {
        { &traits::borelPlus, 20, 23, true },  { &traits::borelPlus, 77, 89, true },  { &traits::borelPlus, 79, 125, false },
        { &traits::cindra, 12, 13, true },     { &traits::cindra, 73, 84, true },     { &traits::cindra, 79, 125, false },
        { &traits::elvar, 20, 23, true },      { &traits::elvar, 75, 87, true },      { &traits::elvar, 76, 88, false },
        { &traits::elvar, 78, 125, false },
    };
    for (const auto& c : cases)
    {
        const auto& t = *c.t;
        SCOPED_TRACE (std::string (t.modelName) + " entry " + std::to_string (c.entry));
        UserDataFramingA mirror (t);
        bus.clear();
        // Before the device's table is read, CC n addresses entry n.
        mirror.setCurrentPresetMidiCCValue ((uint8_t) c.entry, 0x93);
        EXPECT_EQ (mirror.getCurrentSceneBytes()[(size_t) c.sceneByte], 0x93);
        EXPECT_EQ (mirror.getCurrentPresetMidiCCValue ((uint8_t) c.entry, false), 3);   // flag nibble dropped
        const auto ids = posted();
        EXPECT_EQ (contains (ids, NOTIFY_PARAMETER_CC), c.announced);
        EXPECT_EQ (contains (ids, NOTIFY_PRESET_EDITED), t.ccStorePostsEdited);
    }

    // Elvar keeps its scene block masks with the block bytes.
    UserDataFramingA elvar (traits::elvar);
    elvar.setCurrentSceneIndex (1);
    elvar.setCurrentPresetMidiCCValue (3, 0x41);   // block 3 off
    elvar.setCurrentPresetMidiCCValue (0, 0x02);   // block 0 on
    const auto g = elvar.getEditBuffer();
    // The masks live in the current scene part (scene 1, bytes 140 + 134 ..).
    auto word = [&] (int s) { return g[(size_t) (140 + 134 + 2 * s)] | (g[(size_t) (140 + 135 + 2 * s)] << 8); };
    EXPECT_EQ (word (1) & 0x08, 0);
    EXPECT_EQ (word (1) & 0x7FE, 0x7FE & ~0x08);   // the blocks left at byte 0 are on
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (word (s) & 1, 1) << s;
}

TEST_F (Rows, LabelsBankFlagAndPresetChanges)
{
    struct Case { const FramingATraits* t; int slot; const char* label; int bank; };
    const Case cases[] = {
        { &traits::cindra, 35, "9D", 1 }, { &traits::cindra, 36, "1A", 2 }, { &traits::borelPlus, 40, "2A", 2 },
        { &traits::elvar, 63, "16D", 1 }, { &traits::elvar, 64, "1A", 2 }, { &traits::elvar, 127, "16D", 2 },
    };
    for (const auto& c : cases)
    {
        UserDataFramingA m (*c.t);
        EXPECT_EQ (m.getUserPresetIndexName (c.slot), c.label) << c.t->modelName << " " << c.slot;
        bus.clear();
        EXPECT_TRUE (m.changeCurrentPreset (c.slot));
        EXPECT_FALSE (m.changeCurrentPreset (c.slot));
        EXPECT_EQ (m.getBankFlag(), c.bank);
        EXPECT_EQ (contains (posted(), NOTIFY_PRESET_EDITED), c.t->presetChangePostsEdited) << c.t->modelName;
    }
}

TEST_F (Rows, TheCurrentPresetsNameIsReadLikeAStoredOne)
{
    // A name with a zero inside and a byte above 127, a full-length one, and none: the current
    // preset reads as its stored copy does, from the current scene only.
    const std::vector<std::vector<uint8_t>> names { { 'A', 'b', 0, 'C', 0xE9 }, std::vector<uint8_t> (16, 'Z'), {} };
    const char* const expected[] = { "AbC\xC3\xA9", "ZZZZZZZZZZZZZZZZ", "" };
    for (const auto* t : traits::all())
        for (size_t k = 0; k < names.size(); ++k)
        {
            SCOPED_TRACE (std::string (t->modelName.get()) + " name " + std::to_string (k));
            UserDataFramingA m (*t);
            std::vector<uint8_t> group ((size_t) t->groupSize(), 0);
            for (size_t i = 0; i < names[k].size(); ++i)
                group[(size_t) t->scene.name + i] = names[k][i];
            ASSERT_TRUE (m.setStoredPreset (3, group));
            ASSERT_TRUE (m.changeCurrentPreset (3));
            EXPECT_EQ (m.getUserPresetName (3), juce::String::fromUTF8 (expected[k]));
            EXPECT_EQ (m.getCurrentPresetName(), m.getUserPresetName (3));
            if (t->sceneCount > 1)
            {
                ASSERT_TRUE (m.setCurrentScene (1));
                EXPECT_EQ (m.getCurrentPresetName(), "");
            }
        }
}

TEST_F (Rows, ControlChangesFromTheDevice)
{
    UserDataFramingA mirror (traits::borelPlus);
    Recorder proto (traits::borelPlus, mirror);

    // Entry 86: system settings byte 20; entry 79: pedal settings; entry 80: the scene.
    for (auto [cc, value] : { std::pair { 86, 7 }, std::pair { 79, 4 }, std::pair { 80, 1 }, std::pair { 2, 0x41 } })
        proto.deliver ({ 0xB0, (uint8_t) cc, (uint8_t) value });
    const auto ids = posted();
    EXPECT_TRUE (contains (ids, NOTIFY_PEDAL_SETTINGS));
    EXPECT_TRUE (contains (ids, NOTIFY_SCENE_CHANGED));
    EXPECT_EQ (mirror.getSystemSettingsByte (20), 7);
    EXPECT_EQ (mirror.getDeviceStateByte (2), 1);
    EXPECT_EQ (mirror.getEditBuffer()[126 + 2], 0x41);
    // A block switch on these models reads nothing again.
    EXPECT_TRUE (proto.sent.empty());
}

TEST_F (Rows, NoticesEachModelFollows)
{
    struct Case { const FramingATraits* t; uint8_t subject, op; bool queues; };
    const Case cases[] = {
        { &traits::borelPlus, 0x0B, 0x02, true }, { &traits::elvar, 0x0B, 0x02, false },
        { &traits::borelPlus, 0x14, 0x03, true }, { &traits::elvar, 0x14, 0x03, false },
        { &traits::borelPlus, 0x13, 0x00, false }, { &traits::elvar, 0x13, 0x00, true },
        { &traits::cindra, 0x0D, 0x00, false },   { &traits::borelPlus, 0x0D, 0x00, true },
    };
    for (const auto& c : cases)
    {
        UserDataFramingA mirror (*c.t);
        Recorder proto (*c.t, mirror);
        proto.deliver (notice (c.subject, c.op, { 3 }));
        posted();
        EXPECT_EQ (! proto.sent.empty(), c.queues) << c.t->modelName << " " << (int) c.subject << "/" << (int) c.op;
    }
}

TEST_F (Rows, LoadAcknowledgementReactsOnceAndEndsASingleImport)
{
    for (const auto* tp : { &traits::cindra, &traits::borelPlus })
    {
        const auto& t = *tp;
        SCOPED_TRACE (t.modelName);
        UserDataFramingA mirror (t);
        Recorder proto (t, mirror);
        std::vector<uint8_t> group ((size_t) t.groupSize(), 1);
        proto.importSteps.beginSingle();
        proto.sendLoadPreset (group.data(), 40);
        const auto requests = proto.sent;
        proto.sent.clear();
        for (const auto& w : requests)
            if (w.bytes[5] == 0x01)
                EXPECT_EQ (proto.offer (&T::sendLoadPresetCheck, replyOf (0x0B, 3, { 40, 1, w.bytes.size() > 7 && t.presetPartByte ? w.bytes[7] : (uint8_t) 0 }), &w),
                           SEND_CHECK_DONE);
        // Parts whose answers name no part are read back; the read holds what was sent.
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i].bytes[5] == 0x00)
            {
                auto reply = requests[i - (size_t) t.sceneCount].bytes;
                reply[5] = 0x02;
                EXPECT_EQ (proto.offer (&T::loadedPresetReadCheck, reply, &requests[i]), SEND_CHECK_DONE);
            }
        // Only the last (or only) part selects the slot on the device; then where the device
        // stands and what it plays are read back.
        ASSERT_GE (proto.sent.size(), 3u);
        EXPECT_EQ (SysexBytes (proto.sent[0].bytes.begin() + 4, proto.sent[0].bytes.begin() + 8), (SysexBytes { 0x15, 0x01, 40, 0 }));
        EXPECT_EQ (proto.sent[1].bytes[4], 0x15);
        EXPECT_EQ (proto.sent[1].bytes[5], 0x00);
        for (size_t i = 2; i < proto.sent.size(); ++i)
            EXPECT_EQ (proto.sent[i].bytes[4], 0x0C);
        EXPECT_EQ ((int) proto.sent.size(), 2 + (t.presetPartByte ? t.sceneCount : 1));
        ASSERT_TRUE (pumpUntil ([&] { return ! proto.isImportingPreset(); }, 2000));
        // The slot is current once the device says where it stands.
        EXPECT_EQ (proto.offer (&T::setDeviceStateCheck, replyOf (0x15, 2, { 40, 0, 0, 0, 0, 0, 0, 0 }), &proto.sent[0]), SEND_CHECK_DONE);
        EXPECT_EQ (proto.offer (&T::getDeviceStateCheck, replyOf (0x15, 2, { 40, 0, 0, 0, 0, 0, 0, 0 }), &proto.sent[1]), SEND_CHECK_DONE);
        EXPECT_EQ (mirror.getDeviceStateByte (0), 40);
        EXPECT_EQ (mirror.getBankFlag(), 2);
    }
}

TEST_F (Rows, TheCaptureCountReplyIsTakenByItsLengthAlone)
{
    UserDataFramingA mirror (traits::borelPlus);
    Recorder proto (traits::borelPlus, mirror);
    SysexBytes count (36, 0);
    EXPECT_EQ (proto.offer (&T::getBlackBoxGen_Check, count), SEND_CHECK_NOT_MINE);
    count.assign (37, 0);   // no header: bytes 28 and 29 are all that is read
    count[28] = 4;
    EXPECT_EQ (proto.offer (&T::getBlackBoxGen_Check, count), SEND_CHECK_DONE);
    EXPECT_TRUE (contains (posted(), NOTIFY_CAPTURE_SLOT_COUNT));   // and the four name reads follow
    EXPECT_EQ (proto.sent.size(), 4u);
    EXPECT_EQ (mirror.getCaptureSlotCount(), 4);
}

//==============================================================================
// Preset files.

TEST (ModelPresetFiles, SizesNamesAndOffsets)
{
    struct Case { const FramingATraits* t; size_t record, old, all; const char* ext; const char* allName; size_t irAt; };
    const Case cases[] = {
        { &traits::cindra, 8402, 0, 302472, ".cindrapatch", "CindraAllPatch.cindrapatch", 130 },
        { &traits::borelPlus, 8654, 0, 311544, ".borelPluspatch", "BorelPlusAllPatch.borelPluspatch", 382 },
        { &traits::elvar, 8696, 8416, 1113088, ".elvarpatch", "ElvarAllPatch.elvarpatch", 424 },
        { &traits::ostra, 9902, 9616, 1267456, ".ostrapatch", "OstraAllPatch.ostrapatch", 430 },
    };
    for (const auto& c : cases)
    {
        const auto& t = *c.t;
        SCOPED_TRACE (t.modelName);
        EXPECT_EQ (presetfile::recordSizeOf (t), c.record);
        EXPECT_EQ (presetfile::oldRecordSizeOf (t), c.old);
        EXPECT_EQ (presetfile::allFileSizeOf (t), c.all);
        EXPECT_EQ (presetfile::irOffsetOf (t), c.irAt);
        EXPECT_EQ (presetfile::extension (t), c.ext);
        EXPECT_EQ (presetfile::allPatchFileName (t), c.allName);
        EXPECT_EQ (presetfile::kindOfSize (t, (juce::int64) c.record), presetfile::FileKind::single);
        EXPECT_EQ (presetfile::kindOfSize (t, (juce::int64) c.all), presetfile::FileKind::all);
        EXPECT_EQ (presetfile::kindOfSize (t, (juce::int64) c.all + 1), presetfile::FileKind::unknown);

        // Slot, group and IR part byte-exact at their offsets; the curve only where records carry it.
        std::vector<uint8_t> group ((size_t) t.groupSize());
        for (size_t i = 0; i < group.size(); ++i)
            group[i] = (uint8_t) (i & 0x7F);
        LocalIRRecord ir;
        ir.irIndex = 99;
        ir.irValid = 1;
        std::memcpy (ir.irName.data(), "Room", 4);
        ir.wavHeader[0] = 'R';
        ir.irData[0] = 0.5f;
        ir.irCurve[0] = 17;
        const auto r = presetfile::recordBytes (t, 7, group, ir);
        ASSERT_EQ (r.size(), c.record);
        EXPECT_EQ (framingA::readLE32 (r.data()), 7u);
        EXPECT_EQ (std::vector<uint8_t> (r.begin() + 4, r.begin() + 4 + (long) group.size()), group);
        EXPECT_EQ (framingA::readLE32 (r.data() + c.irAt), 1u);
        EXPECT_EQ (r[c.irAt + 4], 'R');
        EXPECT_EQ (r[c.irAt + 36], 'R');
        EXPECT_EQ (framingA::readLE32 (r.data() + c.irAt + 80), 0x3F000000u);
        const auto back = presetfile::parseRecord (t, r.data());
        EXPECT_EQ (back.group, group);
        EXPECT_EQ (back.ir.irData[0], 0.5f);
        EXPECT_EQ (back.ir.irCurve[0], t.patchFiles.carriesCurve ? 17 : 0);
        EXPECT_EQ (back.ir.irIndex, 0);
    }
}

TEST (ModelPresetFiles, ElvarMigrationsAndTheOlderRecord)
{
    const auto& t = traits::elvar;
    // The current record: bytes 12..36 and 49..87 of every part lose their flag nibble.
    std::vector<uint8_t> group (420, 0x93);
    const auto current = presetfile::recordBytes (t, 5, group, {});
    const auto records = presetfile::readRecords (t, current.data(), current.size());
    ASSERT_TRUE (records && records->size() == 1);
    for (int part = 0; part < 3; ++part)
    {
        const auto* p = records->front().group.data() + part * 140;
        EXPECT_EQ (p[12], 0x03);
        EXPECT_EQ (p[36], 0x03);
        EXPECT_EQ (p[40], 0x93);
        EXPECT_EQ (p[49], 0x03);
        EXPECT_EQ (p[87], 0x03);
        EXPECT_EQ (p[88], 0x93);
    }
    uint8_t part[140];
    std::fill (std::begin (part), std::end (part), (uint8_t) 0x93);
    presetfile::preset_v2_to_v3 (part);
    presetfile::preset_v2_to_v3 (part);   // twice is once
    EXPECT_EQ (part[12], 0x03);
    EXPECT_EQ (part[48], 0x93);

    // The older 8416-byte record: its one part in all three, the IR part moved.
    std::vector<uint8_t> old (8416, 0);
    framingA::writeLE32 (old.data(), 9);
    for (int i = 0; i < 140; ++i)
        old[(size_t) (4 + i)] = (uint8_t) i;
    framingA::writeLE32 (old.data() + 144, 1);
    std::memcpy (old.data() + 148, "Old", 3);
    const auto migrated = presetfile::readRecords (t, old.data(), old.size());
    ASSERT_TRUE (migrated && migrated->size() == 1);
    const auto& m = migrated->front();
    EXPECT_EQ (m.slot, 9);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ (m.group[(size_t) (p * 140 + 100)], 100);
    EXPECT_EQ (m.ir.irValid, 1u);
    EXPECT_EQ (m.ir.nameText(), "Old");

    // Cindra and BorelPlus files have no older layout and no migration.
    const auto cindra = presetfile::recordBytes (traits::cindra, 1, std::vector<uint8_t> (126, 0x93), {});
    const auto read = presetfile::readRecords (traits::cindra, cindra.data(), cindra.size());
    ASSERT_TRUE (read);
    EXPECT_EQ (read->front().group[12], 0x93);
    EXPECT_FALSE (presetfile::readRecords (traits::cindra, old.data(), old.size()));
}

TEST (FramingARows, EveryRowNamesEveryFieldAndAMissingOneIsRefused)
{
    for (const auto* row : traits::all())
        EXPECT_TRUE (row->unsetFields().empty()) << row->modelName.get();

    // A row made like the others but without two of its facts: they are named, not taken from
    // another model.
    FramingATraits incomplete = traits::elvar;
    incomplete.scene = SceneLayout {};
    incomplete.cc.loopStateEntry = RowField<int> {};
    const auto unset = incomplete.unsetFields();
    EXPECT_NE (std::find (unset.begin(), unset.end(), "scene.masterVolume"), unset.end());
    EXPECT_NE (std::find (unset.begin(), unset.end(), "cc.loopStateEntry"), unset.end());
    EXPECT_EQ (std::find (unset.begin(), unset.end(), "cc.sceneEntry"), unset.end());
    try
    {
        FramingATraits::checked (incomplete);
        ADD_FAILURE() << "an incomplete row was taken";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("Elvar"), std::string::npos) << e.what();
        EXPECT_NE (std::string (e.what()).find ("scene.size"), std::string::npos) << e.what();
    }
}

TEST (FramingARows, DeviceStatePlacesLieInTheBlockAndNeverShareAByte)
{
    // Bytes 0 and 1 are the slot and the selected block on every model; the scene, the
    // USER/FACTORY flag and the wah position each have their own byte where the model has them.
    for (const auto* row : traits::all())
    {
        SCOPED_TRACE (row->modelName.get());
        std::vector<int> places;
        for (int at : { row->sceneStateByte.get(), row->userFactoryStateByte.get(), row->wahPositionStateByte.get() })
        {
            if (at < 0)
                continue;
            EXPECT_GE (at, 2);
            EXPECT_LT (at, row->deviceStateSize.get());
            EXPECT_EQ (std::count (places.begin(), places.end(), at), 0) << at;
            places.push_back (at);
        }
        EXPECT_EQ (row->wahPositionStateByte >= 0, row->cc.wahPositionEntry >= 0);
        EXPECT_EQ (row->sceneStateByte >= 0, row->sceneCount > 1);
    }
}

TEST (FramingARows, NamedEntriesAreTheParametersOfTheirGroups)
{
    // Each named entry is checked against the row's own parameter groups, so that a name that
    // points into the wrong group (or past the table) shows here, not as a panel that follows
    // another control.
    for (const auto* row : traits::all())
    {
        SCOPED_TRACE (row->modelName.get());
        const auto& cc = row->cc;
        EXPECT_EQ (cc.eqFirstEntry.get(), traits::ccEntryFor (*row, MODULE_EQ, 0));
        const auto* eq = traits::areaOfEntry (*row, cc.eqFirstEntry);
        ASSERT_NE (eq, nullptr);
        EXPECT_EQ (cc.eqLastEntry.get(), eq->firstEntry + eq->count - 1);
        EXPECT_EQ (cc.micOrLibrarySlotEntry.get(), traits::ccEntryFor (*row, MODULE_IR, 0));
        EXPECT_EQ (cc.micPositionEntry.get(), traits::ccEntryFor (*row, MODULE_IR, 1));
        // The send/return group: a block of its own on Ostra and OstraPlus, none on the others.
        const auto* loop = traits::areaOfEntry (*row, cc.sendLevelEntry);
        ASSERT_NE (loop, nullptr);
        EXPECT_EQ (loop->firstEntry, cc.sendLevelEntry.get());
        EXPECT_EQ (traits::areaOfEntry (*row, cc.returnLevelEntry), loop);
        EXPECT_EQ (cc.returnLevelEntry.get(), cc.sendLevelEntry + 1);
        EXPECT_LT (cc.returnLevelEntry.get(), row->ccTableSize.get());
    }
}

TEST_F (Rows, TheLoopStateIsStoredBeforeItsNoticeGoesOut)
{
    // A listener that reads the loop block on NOTIFY_DRUM_LOOP_STATE must see the new state.
    struct StateReader : juce::KivMessageManagerListener
    {
        UserDataFramingA& mirror;
        std::vector<int> seen;
        explicit StateReader (UserDataFramingA& m) : mirror (m) { juce::KivMessageManager::getInstance()->addListener (this); }
        ~StateReader() override { juce::KivMessageManager::getInstance()->removeListener (this); }
        void handleNotification (int id, void*, int) override
        {
            if (id != NOTIFY_DRUM_LOOP_STATE)
                return;
            seen.push_back (mirror.getLoopByte (1));
        }
        using juce::KivMessageManagerListener::handleNotification;
    };

    for (const auto* t : traits::all())
    {
        SCOPED_TRACE (t->modelName.get());
        UserDataFramingA mirror (*t);
        Recorder proto (*t, mirror);
        StateReader reader (mirror);
        // The CC table is the identity until the device's table arrives: the entry is its number.
        for (uint8_t state : { 3, 1 })
            proto.deliver ({ 0xB0, (uint8_t) t->cc.loopStateEntry.get(), state });
        bus.settle();
        EXPECT_EQ (reader.seen, (std::vector<int> { 3, 1 }));
    }
}
