// Cindra, BorelPlus and Elvar against their simulated devices over the virtual MIDI service:
// the connect burst, following the device, live edits, preset files, IRs and capture slots.

#include "ForeignPatchFiles.h"
#include "SimConnection.h"
#include "support/LinkSettle.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "support/LinkSettle.h"

using namespace lumen::test;
using K = lumen::sim::SimRequest;

namespace
{
using Model = FramingAModel;

// The models whose preset IRs are read without a display curve (Cindra, BorelPlus, Elvar; the
// others have tests of their own): the expectations below count requests of such models.
const auto models = framingAModelsWhere ([] (const FramingATraits& t) { return ! t.presetIRReadsCurve; });

struct FramingAModels : ::testing::TestWithParam<Model>
{
    lumen::sim::SimulatedDevice device { GetParam().sim() };
    Connection c { device, GetParam().traits };
    const FramingATraits& t = GetParam().traits;

    int parts() const { return t.presetPartByte ? t.sceneCount : 1; }

    /** The record the export writes for `slot`: its stored preset and its cached IR. */
    std::vector<uint8_t> exportedRecord (int slot)
    {
        return presetfile::recordBytes (t, slot, c.mirror.getStoredPreset (slot), c.mirror.loadLocalIRData ((uint8_t) slot));
    }

    /** Writes the single-patch file of `slot` into the test's folder and gives its path. */
    juce::File exportSlot (int slot)
    {
        const auto file = c.appData.root().getChildFile (presetfile::singlePatchFileName (t, c.mirror.getUserPresetIndexName (slot),
                                                                                       c.mirror.getUserPresetName (slot)));
        const auto record = exportedRecord (slot);
        EXPECT_TRUE (presetfile::writeFileReplacing (file, record.data(), record.size()));
        return file;
    }
};
} // namespace

TEST_P (FramingAModels, ConnectBurstMirrorsTheDeviceCompletely)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    expectMirrorEqualsDevice (c);
    EXPECT_EQ (device.requestCount (K::presetRead), t.presetCount * parts());
    EXPECT_EQ (device.requestCount (K::irRecordRead), t.presetCount);
    EXPECT_EQ (device.requestCount (K::libraryRecordRead), t.collectionIRCount);
    EXPECT_EQ (device.requestCount (K::currentPresetRead), parts());
    EXPECT_GT (device.requestCount (K::irSamplesRead), 0);
    // These models read no preset IR curve; only Elvar reads its library curves.
    EXPECT_EQ (device.requestCount (K::irCurveRead), 0);
    EXPECT_EQ (device.requestCount (K::libraryCurveRead) > 0, t.libraryIRCurve);
    EXPECT_EQ (device.requestCount (K::captureInfoRead), t.hasCaptureSlots ? 10 : 0);

    // The library cache holds what the device holds, a curve only where the model reads one.
    const auto s = device.getState();
    for (size_t i = 0; i < s.libraryIrs.size(); ++i)
        if (s.libraryIrs[i].crc() != 0)
        {
            const auto cached = c.mirror.loadCollectionLocalIRData ((uint8_t) i);
            EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), s.libraryIrs[i].samples) << i;
            EXPECT_EQ (cached.irCurve[5], t.libraryIRCurve ? s.libraryIrs[i].curve[5] : 0) << i;
        }

    // A second connection with the cache in place reads no IR back.
    const int samplesBefore = device.requestCount (K::irSamplesRead) + device.requestCount (K::librarySamplesRead);
    c.bus.clear();
    c.mirror.initEffectorParameter ({});
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    EXPECT_EQ (device.requestCount (K::irSamplesRead) + device.requestCount (K::librarySamplesRead), samplesBefore);
    expectMirrorEqualsDevice (c);
}

TEST_P (FramingAModels, FollowsTheDeviceAndSendsEdits)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();

    // A preset chosen on the device.
    const int target = (device.getState().currentPreset() + 40) % t.presetCount;
    device.choosePreset (target);
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentPresetSlot() == target; }));
    EXPECT_EQ (c.mirror.getEditBuffer(), device.getState().editBuffer);
    EXPECT_EQ (c.mirror.getBankFlag(), target < t.userPresetCount ? 1 : 2);

    // A scene chosen on the device (models with scenes).
    if (t.sceneCount > 1)
    {
        device.chooseScene (2);
        ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentSceneIndex() == 2; }));
    }

    // A knob turned here reaches the device's current scene.
    const uint8_t cc = c.mirror.getCurrentPresetMidiCC (MODULE_DLY, 1);
    c.mirror.setCurrentPresetMidiCCValue (cc, 33);
    c.io->addControllerEvent (cc, 33, 5);
    const size_t at = (size_t) (c.mirror.getCurrentSceneIndex() * t.scene.size + 63);
    ASSERT_TRUE (pumpUntil ([&] { return device.getState().editBuffer[at] == 33; })) << device.dumpLog();

    // A knob turned on the device reaches the mirror.
    device.turnControl (24, 77);   // amp parameter 0
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentSceneBytes()[28] == 77; }));

    // A tempo changed on the device comes back through its notice.
    device.changeTempo (133);
    ASSERT_TRUE (pumpUntil ([&] {
        auto s = c.mirror.getCurrentSceneBytes();
        return s[(size_t) t.scene.tempoHigh] * 128 + s[(size_t) t.scene.tempoLow] == 133;
    }));
    // Every message of the device's changes has arrived once the link is quiet.
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0 && c.mirror.getEditBuffer() == device.getState().editBuffer; }))
        << device.dumpLog();

    // A preset stored on the device lands in the mirror's table.
    device.storePreset (5);
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentPresetSlot() == 5; }));
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0; }));
    EXPECT_EQ (c.mirror.getStoredPreset (5), device.getState().presets[5]);
}

TEST_P (FramingAModels, TheChainOrderReplyIsTakenAtTheModelsLength)
{
    if (t.chainLength == 0 || t.scene.chainOrder < 0)
        GTEST_SKIP() << "no chain order";
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    // The device's order is 11, 10, ..., 0 (its reply: 12 bytes on BorelPlus, with the chain
    // flags 13 on Elvar).
    device.withState ([&] (lumen::sim::SimDeviceState& s) {
        for (int sc = 0; sc < t.sceneCount; ++sc)
            for (int i = 0; i < t.chainLength; ++i)
                s.editBuffer[(size_t) (sc * t.scene.size + t.scene.chainOrder + i)] = (uint8_t) (t.chainLength - 1 - i);
    });
    const int readsBefore = device.requestCount (K::chainRead);
    c.proto.getModuleLink();
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0; })) << device.dumpLog (4);
    EXPECT_EQ (device.requestCount (K::chainRead), readsBefore + 1) << "the reply was refused and the read sent again";
    const auto scene = c.mirror.getCurrentSceneBytes();
    for (int i = 0; i < t.chainLength; ++i)
        EXPECT_EQ (scene[(size_t) (t.scene.chainOrder + i)], t.chainLength - 1 - i) << i;
}

TEST (FramingAPedalReply, FillsTheCurrentSceneAndTheOthersAsTheModelKeepsThem)
{
    // Ostra copies the pedal reply into every scene; on Elvar each scene keeps its own bytes.
    const struct { const char* name; const FramingATraits& traits; const lumen::sim::SimModelTraits& (*sim)(); bool perScene; } cases[] = {
        { "Ostra", traits::ostra, &lumen::sim::ostraTraits, false },
        { "Elvar", traits::elvar, &lumen::sim::elvarTraits, true },
    };
    for (const auto& m : cases)
    {
        SCOPED_TRACE (m.name);
        lumen::sim::SimulatedDevice device { m.sim() };
        Connection c { device, m.traits };
        ASSERT_TRUE (c.connect()) << device.dumpLog();
        const int first = m.traits.scene.pedalFirst, size = m.traits.scene.size;
        for (int sc = 0; sc < 3; ++sc)
        {
            const auto value = (uint8_t) (10 * (sc + 1));
            ASSERT_TRUE (c.mirror.setEditBufferBytes ((size_t) (sc * size + first), &value, 1));
        }
        device.withState ([&] (lumen::sim::SimDeviceState& s) { s.editBuffer[(size_t) first] = 1; });   // scene 0 current
        ASSERT_EQ (c.mirror.getCurrentSceneIndex(), 0);
        c.proto.getPedalSet();
        ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getEditBuffer()[(size_t) first] == 1; })) << device.dumpLog (4);
        const auto group = c.mirror.getEditBuffer();
        EXPECT_EQ (group[(size_t) (size + first)], m.perScene ? 20 : 1);
        EXPECT_EQ (group[(size_t) (2 * size + first)], m.perScene ? 30 : 1);
    }
}

TEST_P (FramingAModels, PresetFileRoundTripThroughTheDevice)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();

    // Slot 1 carries an IR on the simulated device: its record holds preset and IR.
    const auto file = exportSlot (1);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ ((size_t) file.getSize(), presetfile::recordSizeOf (t));

    // Imported into slot 9, the device holds the same preset and IR there.
    c.proto.importPreset (9, file);
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0 && device.getState().presets[9] == device.getState().presets[1]; }))
        << device.dumpLog();
    const auto s = device.getState();
    EXPECT_EQ (s.presetIrs[9].samples, s.presetIrs[1].samples);
    EXPECT_EQ (s.presetIrs[9].name(), s.presetIrs[1].name());
    EXPECT_EQ (device.requestCount (K::presetWrite), parts());
    EXPECT_EQ (device.requestCount (K::irCurveWrite), 0);   // these records carry no curve
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentPresetSlot() == 9; }));
    // The import ends 300 ms after the device's acknowledgement, with its hint.
    ASSERT_TRUE (pumpUntil ([&] { return ! c.proto.isImportingPreset(); }));
}

TEST_P (FramingAModels, RefusedLoadReadsTheSlotAndTheEditBufferBack)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    const auto file = exportSlot (2);
    ASSERT_TRUE (file.existsAsFile());

    // Every part of the write is refused: the mirror, changed by the load, comes back to the device's.
    device.setFault (K::presetWrite, lumen::sim::SimFault::refuse());
    const int readsBefore = device.requestCount (K::presetRead);
    c.proto.importPreset (9, file);
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (K::presetRead) > readsBefore && c.io->getNumPendingMessages() == 0; }))
        << device.dumpLog();
    c.bus.settle();
    EXPECT_EQ (device.requestCount (K::presetRead) - readsBefore, parts());   // the slot, read once
    const auto s = device.getState();
    EXPECT_EQ (c.mirror.getStoredPreset (9), s.presets[9]);
    EXPECT_EQ (c.mirror.getEditBuffer(), s.editBuffer);
    EXPECT_FALSE (c.proto.isImportingPreset());
}

TEST_P (FramingAModels, AllPatchFileImportRunsThroughTheUserSlots)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    // A slot whose IR the device holds gets a record without one: the device keeps that IR, as
    // after a single import.
    int withoutIR = -1;
    for (int slot = 0; slot < t.userPresetCount && withoutIR < 0; ++slot)
        if (device.getState().presetIrs[(size_t) slot].crc() != 0 && c.mirror.hasPresetIR (slot))
            withoutIR = slot;
    ASSERT_GE (withoutIR, 0);
    const auto file = c.appData.root().getChildFile (t.patchFiles.allFileName.get());
    {
        std::vector<uint8_t> all (presetfile::allFileSizeOf (t), 0);
        for (int slot = 0; slot < std::min (t.patchSlots(), t.patchFiles.recordsPerAllFile.get()); ++slot)
        {
            const auto record = slot == withoutIR ? presetfile::recordBytes (t, slot, c.mirror.getStoredPreset (slot), {})
                                                  : exportedRecord (slot);
            std::copy (record.begin(), record.end(), all.begin() + (long) (record.size() * (size_t) slot));
        }
        ASSERT_TRUE (presetfile::writeFileReplacing (file, all.data(), all.size()));
    }
    ASSERT_EQ ((size_t) file.getSize(), presetfile::allFileSizeOf (t));

    // The device forgets its user presets; the import brings them back, in bulk mode.
    const auto before = device.getState();
    device.withState ([&] (lumen::sim::SimDeviceState& s) {
        for (int i = 0; i < t.userPresetCount; ++i)
            std::fill (s.presets[(size_t) i].begin(), s.presets[(size_t) i].end(), (uint8_t) 0);
    });
    const int writesBefore = device.requestCount (K::presetWrite);
    c.proto.importAllPresetList (file);
    ASSERT_TRUE (pumpUntil ([&] { return ! c.proto.isBulkImportRunning() && c.io->getNumPendingMessages() == 0; }, 120000))
        << device.dumpLog();
    const auto after = device.getState();
    for (int i = 0; i < t.userPresetCount; ++i)
        EXPECT_EQ (after.presets[(size_t) i], before.presets[(size_t) i]) << "slot " << i;
    // Each slot's preset once; a write the link sent again because its answer came after the
    // link's wait (a loaded machine) is the same message twice in a row.
    int writes = 0, seen = 0;
    lumen::sim::Bytes previous;
    for (const auto& e : device.getLog())
        if (! e.fromDevice && e.kind == K::presetWrite && ++seen > writesBefore)
        {
            writes += e.bytes != previous ? 1 : 0;
            previous = e.bytes;
        }
    EXPECT_EQ (writes, t.userPresetCount * parts());
    EXPECT_EQ (after.bulkMode, 0);
    // The record without an IR left the slot's IR on the device; the program read it back.
    EXPECT_EQ (after.presetIrs[(size_t) withoutIR].record, before.presetIrs[(size_t) withoutIR].record);
    EXPECT_EQ (device.requestCount (K::irDelete), 0);
    ASSERT_TRUE (settleLink (*c.io, 30000, 300)) << device.dumpLog();
    EXPECT_TRUE (c.mirror.hasPresetIR (withoutIR));
    const auto cached = c.mirror.loadLocalIRData ((uint8_t) withoutIR);
    EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), after.presetIrs[(size_t) withoutIR].samples);
}

TEST_P (FramingAModels, IRTransfersReachTheDeviceAndTheCache)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();

    // An IR and its name uploaded into preset slot 3; the name is announced once taken.
    std::vector<float> block (irSampleCount);
    for (int i = 0; i < irSampleCount; ++i)
        block[(size_t) i] = (float) (i % 97) / 200.0f - 0.2f;
    c.bus.clear();
    c.proto.loadIR (3, block.data());
    c.mirror.setIRName (3, "Uploaded");
    c.proto.setIRCrcAndName (3, "Uploaded");
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0 && c.posts (NOTIFY_IR_NAME_CHANGED) == 1; }));
    auto s = device.getState();
    EXPECT_EQ (s.presetIrs[3].samples, block);
    EXPECT_EQ (s.presetIrs[3].name(), "Uploaded");

    // A read-back of slot 3 rewrites its cache: the samples, and no curve.
    c.mirror.removeLocalIRData (3);
    c.proto.getIRCrcAndName (3);
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0 && juce::File (c.mirror.getLocalIRDataFullPath (3)).existsAsFile(); }));
    const auto cached = c.mirror.loadLocalIRData (3);
    EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), block);
    EXPECT_EQ (cached.nameText(), "Uploaded");
    EXPECT_EQ (cached.irValid, 1u);

    // A library slot applied on the device: the preset's record and cache follow it.
    device.withState ([] (lumen::sim::SimDeviceState& st) { st.deviceState[0] = 3; });
    c.mirror.setDeviceStateByte (0, 3);
    c.proto.applyCollectionIR (0);
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getIRName (3) == juce::String (device.getState().libraryIrs[0].name()); }));
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.loadLocalIRData (3).nameText() == device.getState().libraryIrs[0].name(); }));
}

TEST_P (FramingAModels, CaptureUploadIsSixtyOnePacketsAndNamesGoByTheirSlot)
{
    if (! t.hasCaptureSlots)
        GTEST_SKIP() << "no capture slots";
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    EXPECT_EQ (c.mirror.getCaptureNames()[0], "Plexi Capture");
    EXPECT_EQ (c.mirror.getCaptureNames()[2], "Recto Capture");

    std::vector<float> first (1024), second (1024);
    for (int i = 0; i < 1024; ++i)
        first[(size_t) i] = (float) i / 1024.0f, second[(size_t) i] = -(float) i / 2048.0f;
    c.bus.clear();
    c.proto.loadBlackBox (0, 4, 2, first.data(), second.data());
    ASSERT_TRUE (pumpUntil ([&] { return c.posts (NOTIFY_CAPTURE_LOADED) == 1 && c.io->getNumPendingMessages() == 0; })) << device.dumpLog();
    c.bus.settle();
    EXPECT_EQ (c.posts (NOTIFY_CAPTURE_LOADED), 1);
    EXPECT_EQ (device.requestCount (K::captureLoad), 61);
    const auto s = device.getState();
    EXPECT_EQ (std::memcmp (s.captures[4].data.data(), first.data(), 4096), 0);
    EXPECT_EQ (std::memcmp (s.captures[4].data.data() + 4096, second.data(), 4096), 0);
    EXPECT_EQ (s.captures[4].type, 2);
}

// The device goes to another preset and back while the message thread is busy: the program
// changes are taken together, and the newest, though it names the slot that was current, loads
// the stored preset again, as the device did, throwing the edit away.
struct DeviceProgramBatch : FramingAModels {};

TEST_P (DeviceProgramBatch, AReturnThroughAnotherPresetThrowsTheEditAway)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    const int current = c.mirror.getCurrentPresetSlot();
    const int other = (current + 1) % t.presetCount;

    device.turnControl (24, 77);   // an edit on the device, which the program follows
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getEditBuffer() == device.getState().editBuffer; })) << device.dumpLog();
    ASSERT_NE (c.mirror.getEditBuffer(), c.mirror.getStoredPreset (current)) << "the edit is not stored";

    device.choosePreset (other);
    device.choosePreset (current);
    ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (5000));   // both arrived before the thread gets to them
    EXPECT_TRUE (pumpUntil ([&] { return c.mirror.getEditBuffer() == device.getState().editBuffer; })) << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0; }));
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), current);
    EXPECT_EQ (c.mirror.getEditBuffer(), device.getState().editBuffer);
}

// A program number that names no preset slot changes nothing on the device; taken in a batch
// with the current slot's number it must not count as leaving the edited preset.
TEST_P (DeviceProgramBatch, ANumberWithoutASlotInTheBatchKeepsTheEdit)
{
    if (t.presetCount >= 128)
        GTEST_SKIP() << "every program number is a preset slot";
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    const int current = c.mirror.getCurrentPresetSlot();

    device.turnControl (24, 77);
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getEditBuffer() == device.getState().editBuffer; })) << device.dumpLog();
    const auto edited = device.getState().editBuffer;
    ASSERT_NE (edited, c.mirror.getStoredPreset (current)) << "the edit is not stored";

    device.sendProgramChange ((uint8_t) t.presetCount);
    device.sendProgramChange ((uint8_t) current);
    ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (5000));   // both arrived before the thread gets to them
    ASSERT_TRUE (settleLink (*c.io));
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), current);
    EXPECT_EQ (device.getState().editBuffer, edited);
    EXPECT_EQ (c.mirror.getEditBuffer(), edited) << device.dumpLog();
}

// A batch whose newest number names no preset slot ends where the same changes one at a time
// end: on the newest number that names one (the device went there, and the number after it
// changed nothing).
TEST_P (DeviceProgramBatch, ANumberWithoutASlotLastEndsOnTheNewestSlotOfTheBatch)
{
    if (t.presetCount >= 128)
        GTEST_SKIP() << "every program number is a preset slot";
    ASSERT_TRUE (c.connect()) << device.dumpLog();

    enum Step { other, back, noSlot, lastNumber };
    const struct { const char* name; std::vector<Step> steps; } batches[] = {
        { "to another preset, then a number without a slot", { other, noSlot } },
        { "away, back and a number without a slot", { other, back, lastNumber } },
    };
    for (const auto& batch : batches)
    {
        SCOPED_TRACE (batch.name);
        const int current = c.mirror.getCurrentPresetSlot();
        for (uint8_t value : { 77, 78 })   // an edit on the device, which the program follows
        {
            device.turnControl (24, value);
            ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getEditBuffer() == device.getState().editBuffer; })) << device.dumpLog();
            if (c.mirror.getEditBuffer() != c.mirror.getStoredPreset (current))
                break;
        }
        ASSERT_NE (c.mirror.getEditBuffer(), c.mirror.getStoredPreset (current)) << "the edit is not stored";

        for (Step step : batch.steps)
            switch (step)
            {
                case other:      device.choosePreset ((current + 5) % t.presetCount); break;
                case back:       device.choosePreset (current); break;
                case noSlot:     device.sendProgramChange ((uint8_t) t.presetCount); break;
                case lastNumber: device.sendProgramChange (127); break;
            }
        ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (5000));   // all arrived before the thread gets to them
        ASSERT_TRUE (settleLink (*c.io));
        const auto s = device.getState();
        EXPECT_EQ (c.mirror.getCurrentPresetSlot(), (int) s.deviceState[0]);
        EXPECT_EQ (s.editBuffer, s.presets[(size_t) s.deviceState[0]]) << "the device loaded its stored preset";
        EXPECT_EQ (c.mirror.getEditBuffer(), s.editBuffer) << device.dumpLog();
    }
}

const auto allFramingAModels = framingAModels();

// Files another editor wrote: a record whose IR word is 0 brings a preset without an IR. The
// slot's IR stays on the device, and the program reads it back (record, samples and, where the
// model keeps it with the preset IR, the curve): program, cache and device agree, on the single
// and the all-presets road.
struct RecordWithoutIR : FramingAModels {};

TEST_P (RecordWithoutIR, LeavesTheSlotsIROnTheDeviceAndTheProgramReadsItBack)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    std::vector<int> withIR;
    for (int slot = 0; slot < t.userPresetCount; ++slot)
        if (device.getState().presetIrs[(size_t) slot].crc() != 0)
            withIR.push_back (slot);
    ASSERT_GE (withIR.size(), 2u);
    const auto before = device.getState();
    const std::string model = GetParam().name;

    // The single road: the older layout where the model has one.
    const int single = withIR[0];
    {
        const int source = (single + 1) % t.userPresetCount;
        const auto record = foreign::oldestBareRecord (model, t, source, before.presets[(size_t) source]);
        const auto file = c.appData.root().getChildFile ("other" + presetfile::extension (t));
        ASSERT_TRUE (file.replaceWithData (record.data(), record.size()));
        ASSERT_TRUE (c.proto.importPreset (single, file));
        ASSERT_TRUE (settleLink (*c.io, 30000, 300)) << device.dumpLog();
    }

    // The all-presets road: one record for a slot, the others naming none of the model's.
    const int bulk = withIR[1];
    {
        const int source = (bulk + 1) % t.userPresetCount;
        const auto all = foreign::allFile (model, { foreign::bareRecord (model, bulk, before.presets[(size_t) source]) });
        const auto file = c.appData.root().getChildFile ("OtherAll" + presetfile::extension (t));
        ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));
        ASSERT_TRUE (c.proto.importAllPresetList (file));
        ASSERT_TRUE (pumpUntil ([&] { return ! c.proto.isBulkImportRunning(); }, 20000)) << device.dumpLog();
        ASSERT_TRUE (settleLink (*c.io, 30000, 300)) << device.dumpLog();
    }

    const auto after = device.getState();
    EXPECT_EQ (device.requestCount (K::irDelete), 0);
    for (int slot : { single, bulk })
    {
        SCOPED_TRACE (slot);
        EXPECT_NE (after.presets[(size_t) slot], before.presets[(size_t) slot]);   // the preset arrived
        EXPECT_EQ (after.presetIrs[(size_t) slot].record, before.presetIrs[(size_t) slot].record);
        EXPECT_EQ (after.presetIrs[(size_t) slot].samples, before.presetIrs[(size_t) slot].samples);
        EXPECT_EQ (c.mirror.getIRName ((uint8_t) slot).toStdString(), after.presetIrs[(size_t) slot].name());
        const auto cached = c.mirror.loadLocalIRData ((uint8_t) slot);
        ASSERT_NE (cached.irValid, 0u);
        EXPECT_EQ (cached.irIndex, slot);
        if (t.presetIRReadsCurve)
            EXPECT_EQ (std::vector<int16_t> (cached.irCurve.begin(), cached.irCurve.end()), after.presetIrs[(size_t) slot].curve);
    }
    // Everything else agrees too: presets, edit buffer, IR records and the cached samples.
    expectMirrorEqualsDevice (c);
}

INSTANTIATE_TEST_SUITE_P (Models, RecordWithoutIR, ::testing::ValuesIn (allFramingAModels),
                          [] (const auto& info) { return std::string (info.param.name); });

INSTANTIATE_TEST_SUITE_P (Models, DeviceProgramBatch, ::testing::ValuesIn (allFramingAModels),
                          [] (const auto& info) { return std::string (info.param.name); });

INSTANTIATE_TEST_SUITE_P (Models, FramingAModels, ::testing::ValuesIn (models),
                          [] (const ::testing::TestParamInfo<Model>& info) { return std::string (info.param.name); });
