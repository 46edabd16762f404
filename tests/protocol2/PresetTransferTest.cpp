#include "Protocol2Support.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/ImportSteps.h"
#include "protocol/IRImport.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/framingA/UserDataOstra.h"
#include "protocol/framingA/UserDataOstraPlus.h"
#include "link/NotificationId.h"

#include <gtest/gtest.h>

using namespace lumen::test;
using T = KivMidiTransmissionFramingA;

namespace
{
struct PresetTransfer : ::testing::Test
{
    PresetTransfer() { pumpFor (20); }   // deferred work of earlier tests
    ~PresetTransfer() override { pumpFor (20); }

    TempAppData appData;
    TempFolder files;
    ScopedHost host;
};

/** A patch record with a recognisable group and, when `irName` is given, an IR. */
std::vector<uint8_t> patchRecord (const FramingATraits& t, int32_t slot, uint8_t fill, const char* irName)
{
    const auto group = fillGroup (t, fill);
    LocalIRRecord ir;
    if (irName != nullptr)
    {
        ir.irValid = 1;
        std::memcpy (ir.irName.data(), irName, std::strlen (irName));
        ir.irData[2047] = 0.75f;
        ir.irCurve[3] = 12;
    }
    return presetfile::recordBytes (t, slot, group, ir);
}
} // namespace

TEST_F (PresetTransfer, AWavExportThatCannotBeWrittenSaysSoAndStillPostsTheRefresh)
{
    UserDataOstraPlus mirror;
    RecordingProtocol proto (traits::ostraPlus, mirror);
    BusRecorder bus;
    struct Chooser : HostRecorder
    {
        juce::File target;
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override { done (target); }
    };
    auto chooser = std::make_shared<Chooser>();
    chooser->target = files.dir.getChildFile ("gone/ir.wav");
    ProtocolHost::set (chooser);
    proto.exportIR (4, true);
    ASSERT_EQ (proto.sent.size(), 64u);
    const auto reads = proto.sent;
    for (uint16_t offset = 0; offset < 2048; offset += 32)
    {
        auto chunk = framingA::request::setIRChunk (0x10, 4, offset, std::array<uint8_t, 128> {}.data());
        chunk[5] = SYX_OP_DATA;
        proto.answer (reads[offset / 32], chunk);
    }
    ASSERT_TRUE (pumpUntil ([&] { return ! chooser->failures.empty(); }));
    bus.settle();
    EXPECT_EQ (chooser->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::fileWriteFailed });
    EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_CABINET_PARAMS_CHANGED });
    ProtocolHost::set (host.host);
}

TEST_F (PresetTransfer, SingleImportSendsTheIRFirstThenThePresetIntoTheChosenSlot)
{
    UserDataOstra mirror;
    RecordingProtocol proto (traits::ostra, mirror);
    const auto withIR = files.dir.getChildFile ("a.ostrapatch");
    const auto record = patchRecord (traits::ostra, 5, 0x11, "Room");
    ASSERT_TRUE (withIR.replaceWithData (record.data(), record.size()));

    EXPECT_TRUE (proto.importPreset (9, withIR));
    // The IR goes first and is read back: record, samples and curve.
    const int curveReads = traits::ostra.presetIRReadsCurve ? (traits::ostra.irCurvePointCount + 63) / 64 : 0;
    std::vector<int> expected { 0x0901 };
    expected.insert (expected.end(), 64, 0x1001);
    expected.insert (expected.end(), 10, 0x1101);
    expected.push_back (0x0900);
    expected.insert (expected.end(), 64, 0x1000);
    expected.insert (expected.end(), (size_t) curveReads, 0x1100);
    EXPECT_EQ (proto.kinds(), expected);
    EXPECT_EQ (proto.sent[0].bytes[6], 9);
    EXPECT_EQ (proto.sent[65].check, &T::loadIRCurve_Check_Silent);
    EXPECT_FALSE (mirror.loadLocalIRData (9).irValid) << "the cache waits for the device";

    // Each read answered with what its write sent (the same layout, op 02): the device holds the
    // IR, the cache takes it, and only then does the preset go.
    const size_t reads = 75;
    const auto answerReads = [&] (size_t from) {
        for (size_t r = from; r < from + 1 + 64 + (size_t) curveReads; ++r)
        {
            const auto& read = proto.sent[r];
            auto reply = read.bytes[4] == 0x09 ? proto.sent[0].bytes
                       : read.bytes[4] == 0x10 ? proto.sent[1 + (r - from - 1)].bytes
                                               : proto.sent[65 + (r - from - 65)].bytes;
            reply[5] = SYX_OP_DATA;
            EXPECT_EQ (proto.answer (read, reply), juce::SEND_CHECK_DONE) << r;
        }
    };
    answerReads (reads);
    expected.insert (expected.end(), 3, 0x0B01);
    expected.insert (expected.end(), 3, 0x0B00);   // the parts' answers name no part: read back
    EXPECT_EQ (proto.kinds(), expected);
    for (int part = 0; part < 3; ++part)
    {
        const auto& w = proto.sent[reads + 75 + (size_t) part].bytes;
        EXPECT_EQ (w[6], 9);
        EXPECT_EQ (w[7], part);
        const auto group = fillGroup (traits::ostra, 0x11);
        EXPECT_EQ (framingA::pairUnpack (w.data() + 8, 71), std::vector<uint8_t> (group.begin() + 142 * part, group.begin() + 142 * (part + 1)));
    }
    EXPECT_EQ (mirror.getIRName (9), "Room");
    const auto cache = mirror.loadLocalIRData (9);
    EXPECT_EQ (cache.irIndex, 9);
    EXPECT_EQ (cache.nameText(), "Room");
    EXPECT_EQ (cache.irData[2047], 0.75f);
    EXPECT_TRUE (proto.isImportingPreset());

    // A record without an IR (an IR word of 0) sends only its preset: the slot's IR stays on
    // the device and in the mirror's record, its cache goes, and the slot's IR record is read
    // again after the preset, which reads the IR back into the cache.
    const auto bare = files.dir.getChildFile ("b.ostrapatch");
    const auto bareRecord = patchRecord (traits::ostra, 5, 0x22, nullptr);
    ASSERT_TRUE (bare.replaceWithData (bareRecord.data(), bareRecord.size()));
    proto.sent.clear();
    EXPECT_TRUE (proto.importPreset (9, bare));
    EXPECT_EQ (proto.kinds(), (std::vector<int> { 0x0B01, 0x0B01, 0x0B01, 0x0B00, 0x0B00, 0x0B00, 0x0900 }));
    EXPECT_EQ (proto.sent[6].bytes[6], 9);
    EXPECT_FALSE (juce::File (mirror.getLocalIRDataFullPath (9)).exists());
    EXPECT_EQ (mirror.getIRName (9), "Room");

    // Other sizes, folders, unreadable files and slots outside the model import nothing and
    // say so.
    proto.sent.clear();
    const auto odd = files.dir.getChildFile ("c.ostrapatch");
    ASSERT_TRUE (odd.replaceWithData (record.data(), record.size() - 1));
    EXPECT_FALSE (proto.importPreset (9, odd));
    EXPECT_FALSE (proto.importPreset (9, files.dir));
    EXPECT_FALSE (proto.importPreset (128, withIR));
    EXPECT_FALSE (proto.importPreset (9, files.dir.getChildFile ("missing.ostrapatch")));
    EXPECT_TRUE (proto.sent.empty());
}

TEST_F (PresetTransfer, BulkImportStopsCleanlyWhenAWriteIsRefusedOrNeverAnswered)
{
    UserDataOstra mirror;
    RecordingProtocol proto (traits::ostra, mirror);
    std::vector<uint8_t> all;
    for (int i = 0; i < 128; ++i)
    {
        const auto r = patchRecord (traits::ostra, i, (uint8_t) i, nullptr);
        all.insert (all.end(), r.begin(), r.end());
    }
    const auto file = files.dir.getChildFile ("OstraAllPatch.ostrapatch");
    ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));

    // The link reports a failed record's transfer (a refused or an unanswered write) to the
    // transfer's failure handler; here the recording protocol stands in for the link.
    using Failure = juce::KIV_MIDI_IO::Transfer::Failure;
    struct Ending { const char* how; Failure failure; };
    const Ending endings[] = { { "refused", Failure::refused }, { "unanswered", Failure::notAnswered } };
    for (const auto& e : endings)
    {
        SCOPED_TRACE (e.how);
        proto.sent.clear();
        host->popupCloses = host->progressCloses = 0;
        host->failures.clear();
        host->progressPanels.clear();
        proto.importAllPresetList (file);
        EXPECT_EQ (host->progressPanels, (std::vector<std::pair<int, int>> { { 128, 1 } }));
        // A record without an IR sends its preset and then reads the slot's IR record again:
        // the device keeps the slot's IR. The parts' answers name no part: the slot is read
        // back after them.
        EXPECT_EQ (proto.kinds(), (std::vector<int> { 0x7501, 0x0B01, 0x0B01, 0x0B01, 0x0B00, 0x0B00, 0x0B00, 0x0900 }));
        EXPECT_EQ (proto.sent[0].bytes[6], 1);
        EXPECT_EQ (proto.sent[1].bytes[6], 0);   // the first record's slot
        EXPECT_EQ (proto.sent[7].bytes[6], 0);

        // The first record is accepted and read back as it was sent: 300 ms later the second
        // one goes and progress moves.
        proto.offer (&T::sendLoadPresetCheck, replyOf (0x0B, 3, { 0, 1, 2 }), proto.sent[3].bytes);
        for (size_t part = 0; part < 3; ++part)
        {
            auto reply = proto.sent[1 + part].bytes;
            reply[5] = 0x02;
            EXPECT_EQ (proto.offer (&T::loadedPresetReadCheck, reply, proto.sent[4 + part].bytes), juce::SEND_CHECK_DONE);
        }
        ASSERT_TRUE (pumpUntil ([&] { return proto.sent.size() == 15; }));
        EXPECT_EQ (proto.kinds()[8], 0x0B01);
        EXPECT_EQ (proto.sent[8].bytes[6], 1);

        if (e.failure == Failure::refused)
            EXPECT_EQ (proto.offer (&T::sendLoadPresetCheck, replyOf (0x0B, 3, { 1, 0, 0 }), proto.sent[8].bytes), juce::SEND_CHECK_REFUSED);
        ASSERT_TRUE (proto.sent[8].transfer != nullptr && proto.sent[8].transfer->failed);
        proto.sent[8].transfer->failed (e.failure);
        ASSERT_TRUE (pumpUntil ([&] { return ! host->failures.empty(); }));
        EXPECT_EQ (host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::presetImportStopped });
        EXPECT_EQ (host->progressCloses, 1);
        EXPECT_EQ (host->popupCloses, 0) << "only the import's own panel";
        // Part of the record may have reached the device: the failed slot, where the device
        // stands and its edit buffer are read back.
        ASSERT_EQ (proto.sent.size(), 23u);
        EXPECT_EQ (proto.sent[15].bytes, framingA::request::setBulkMode (0));
        const auto kinds = proto.kinds();
        EXPECT_EQ (std::vector<int> (kinds.begin() + 16, kinds.end()),
                   (std::vector<int> { 0x0B00, 0x0B00, 0x0B00, 0x1500, 0x0C00, 0x0C00, 0x0C00 }));
        EXPECT_EQ (proto.sent[16].bytes[6], proto.sent[8].bytes[6]);   // the failed record's slot
        EXPECT_FALSE (proto.isBulkImportRunning());
        EXPECT_FALSE (proto.hasPendingImportStep());

        // Late answers of the stopped import send nothing more.
        proto.offer (&T::sendLoadPresetCheck, replyOf (0x0B, 3, { 1, 1, 2 }), proto.sent[10].bytes);
        juce::KivMessageManager::postNotification (NOTIFY_DEVICE_NOT_ANSWERING, nullptr, 0);
        pumpFor (400);
        EXPECT_EQ (proto.sent.size(), 23u);
        EXPECT_EQ (host->failures.size(), 1u);
    }
}

TEST_F (PresetTransfer, ImportsSendNothingOfAFileTheModelCannotHoldNorWhileABulkImportRuns)
{
    UserDataOstra mirror;
    RecordingProtocol proto (traits::ostra, mirror);
    const auto& t = traits::ostra;
    auto write = [this] (const char* name, const std::vector<uint8_t>& bytes)
    {
        const auto f = files.dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        return f;
    };
    std::vector<uint8_t> good;
    for (int i = 0; i < 128; ++i)
    {
        const auto r = patchRecord (t, i, 0x21, nullptr);
        good.insert (good.end(), r.begin(), r.end());
    }
    juce::Random rng (5);
    std::vector<uint8_t> noise (good.size());
    for (auto& b : noise)
        b = (uint8_t) rng.nextInt (256);
    // One record of another tempo than the model has spoils the file before its first write;
    // the user is told which.
    auto oneBad = good;
    oneBad[presetfile::recordSize * 100 + 4 + (size_t) t.scene.tempoHigh] = 0x7F;

    struct Case { const char* what; std::vector<uint8_t> bytes; int position; };
    for (const auto& c : { Case { "noise", noise, -1 }, Case { "one bad record", oneBad, 100 } })
    {
        SCOPED_TRACE (c.what);
        host->unfitRecords.clear();
        EXPECT_FALSE (proto.importAllPresetList (write ("all.ostrapatch", c.bytes)));
        EXPECT_TRUE (proto.sent.empty());
        EXPECT_TRUE (host->progressPanels.empty());
        EXPECT_TRUE (host->failures.empty());
        ASSERT_EQ (host->unfitRecords.size(), 1u);
        if (c.position >= 0)
            EXPECT_EQ (host->unfitRecords.front(), std::make_pair (c.position, mirror.getUserPresetIndexName (c.position)));
    }
    const std::vector<uint8_t> noisyRecord (noise.begin(), noise.begin() + (long) presetfile::recordSize);
    EXPECT_FALSE (proto.importPreset (4, write ("one.ostrapatch", noisyRecord)));
    EXPECT_TRUE (proto.sent.empty());

    // While a bulk import runs, neither a single import nor a second bulk import starts: the
    // first one's writes go on.
    host->failures.clear();
    ASSERT_TRUE (proto.importAllPresetList (write ("all.ostrapatch", good)));
    const auto sentByBulk = proto.sent.size();
    const std::vector<uint8_t> oneRecord (good.begin(), good.begin() + (long) presetfile::recordSize);
    EXPECT_FALSE (proto.importPreset (4, write ("one.ostrapatch", oneRecord)));
    EXPECT_FALSE (proto.importAllPresetList (write ("all.ostrapatch", good)));
    EXPECT_EQ (host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::transferBusy });
    EXPECT_EQ (proto.sent.size(), sentByBulk);
    EXPECT_TRUE (proto.isBulkImportRunning());
}

// What both framings' imports do between acknowledgements and on a failed record.
TEST_F (PresetTransfer, ImportStepsEndASingleImportWithItsHintAndTellARefusedOneOnce)
{
    ImportSteps steps;
    int nexts = 0, singleEnds = 0;
    steps.beginSingle();
    steps.continueAfterAcknowledgement ([&] { ++singleEnds; });
    EXPECT_EQ (host->loadHints, 1);
    EXPECT_EQ (singleEnds, 1);
    EXPECT_FALSE (steps.isSingle());
    EXPECT_EQ (host->progressSteps, 0);

    // A bulk step runs its next step and counts its progress; a later write shows no hint.
    steps.beginStep ([&] { ++nexts; });
    steps.continueAfterAcknowledgement ([&] { ++singleEnds; });
    EXPECT_EQ (nexts, 1);
    EXPECT_EQ (host->progressSteps, 1);
    EXPECT_FALSE (steps.hasNext());
    EXPECT_EQ (host->loadHints, 1);

    // Only a refused single record has a hint of its own: an unanswered one has the link's,
    // a bulk import reports its end itself.
    const struct { bool single, bulk, refused; std::vector<ProtocolHost::Failure> told; } cases[] = {
        { true, false, true, { ProtocolHost::Failure::transferRefused } },
        { true, false, false, {} },
        { false, true, true, {} },
    };
    for (const auto& c : cases)
    {
        host->failures.clear();
        if (c.single)
            steps.beginSingle();
        steps.recordFailed (c.bulk, c.refused);
        EXPECT_EQ (host->failures, c.told) << c.single << c.bulk << c.refused;
        EXPECT_FALSE (steps.isSingle());
    }
}
