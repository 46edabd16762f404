#include "support/TestSupport.h"
#include "protocol/codec/FramingA.h"
#include "protocol/framingA/PresetFiles.h"
#include "tests/sim/SimDeviceState.h"
#include "tests/sim/SimRng.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

using namespace presetfile;

namespace
{
std::vector<uint8_t> patternGroup (const FramingATraits& t, uint8_t seed)
{
    std::vector<uint8_t> g ((size_t) t.groupSize());
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = (uint8_t) ((i * 7 + seed) & 0x7F);
    return g;
}

LocalIRRecord irWithName (const char* name)
{
    LocalIRRecord ir;
    ir.irValid = 1;
    std::memcpy (ir.irName.data(), name, std::strlen (name));
    ir.wavHeader[0] = 'R';
    ir.irData[0] = 0.5f;
    ir.irData[2047] = -1.0f;
    ir.irCurve[0] = 17;
    ir.irCurve[599] = -3;
    return ir;
}

/** An older single-scene preset: every byte its own offset (bytes with a meaning of their own
    set below), scene masks for three different block selections. */
std::vector<uint8_t> oldPreset (uint8_t pedalMode)
{
    std::vector<uint8_t> p (oldPresetSize);
    std::iota (p.begin(), p.end(), (uint8_t) 0);
    for (int i = 0; i < 12; ++i)
        p[(size_t) i] = (uint8_t) (0x40 | i);    // on/off bit set: the masks decide
    p[121] = pedalMode;
    framingA::writeLE16 (p.data() + 134, 0x0FFF);   // scene 0: all on
    framingA::writeLE16 (p.data() + 136, 0x0000);   // scene 1: all off
    framingA::writeLE16 (p.data() + 138, 0x0005);   // scene 2: blocks 0 and 2 on
    return p;
}

std::vector<uint8_t> oldRecord (int32_t slot, uint8_t pedalMode)
{
    std::vector<uint8_t> r (oldRecordSize, 0);
    framingA::writeLE32 (r.data(), (uint32_t) slot);
    const auto p = oldPreset (pedalMode);
    std::copy (p.begin(), p.end(), r.begin() + 4);
    const auto ir = irWithName ("Old IR").toBytes();
    std::copy (ir.begin() + 4, ir.end(), r.begin() + (long) oldIrOffset);
    return r;
}
} // namespace

TEST (PresetFileLayout, SizesTellTheKind)
{
    struct Case { juce::int64 size; FileKind kind; };
    const Case cases[] = {
        { 9902, FileKind::single }, { 9616, FileKind::singleOld }, { 1267456, FileKind::all }, { 1230848, FileKind::allOld },
        { 9901, FileKind::unknown }, { 9903, FileKind::unknown }, { 9615, FileKind::unknown }, { 1267457, FileKind::unknown },
        { 1230847, FileKind::unknown }, { 0, FileKind::unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kindOfSize (c.size), c.kind) << c.size;
}

TEST (PresetFileLayout, RecordFieldsSitAtTheirOffsetsAndReadBack)
{
    for (const auto* t : { &traits::ostra, &traits::ostraPlus })
    {
        const auto group = patternGroup (*t, 3);
        auto ir = irWithName ("Cab 1");
        ir.irIndex = 99;   // not part of the record
        const auto r = recordBytes (*t, 41, group, ir);
        ASSERT_EQ (r.size(), 9902u);
        EXPECT_EQ (framingA::readLE32 (r.data()), 41u);
        EXPECT_TRUE (std::equal (group.begin(), group.end(), r.begin() + 4));
        EXPECT_EQ (framingA::readLE32 (r.data() + 430), 1u);
        EXPECT_EQ (std::string ((const char*) r.data() + 434), "Cab 1");
        EXPECT_EQ (r[466], 'R');
        EXPECT_EQ (framingA::readLE32 (r.data() + 510), 0x3F000000u);          // irData[0] = 0.5
        EXPECT_EQ (framingA::readLE32 (r.data() + 510 + 4 * 2047), 0xBF800000u); // irData[2047] = -1
        EXPECT_EQ (framingA::readLE16 (r.data() + 8702), 17);
        EXPECT_EQ (framingA::readLE16 (r.data() + 9900), 0xFFFD);

        const auto back = parseRecord (*t, r.data());
        EXPECT_EQ (back.slot, 41);
        EXPECT_EQ (back.group, group);
        EXPECT_EQ (back.ir.irIndex, 0);
        EXPECT_EQ (back.ir.nameText(), "Cab 1");
        EXPECT_EQ (back.ir.irData, ir.irData);
        EXPECT_EQ (back.ir.irCurve, ir.irCurve);

        // A slot without a cache record contributes zeros.
        const auto bare = recordBytes (*t, 2, group, LocalIRRecord {});
        EXPECT_TRUE (std::all_of (bare.begin() + 430, bare.end(), [] (uint8_t b) { return b == 0; }));
    }
}

TEST (PresetMigrations, OldPresetBecomesThreeScenes)
{
    struct Case { const FramingATraits* t; bool tempoExtra; int lastMoved; };
    const Case cases[] = { { &traits::ostra, true, 132 }, { &traits::ostraPlus, false, 130 } };
    for (const auto& c : cases)
    {
        const auto& t = *c.t;
        const auto migrated = migrateOldRecord (t, oldRecord (5, 24).data());
        ASSERT_EQ (migrated.size(), 9902u);
        EXPECT_EQ (framingA::readLE32 (migrated.data()), 5u);
        const auto old = oldPreset (24);
        const uint16_t masks[] = { 0x0FFF, 0x0000, 0x0005 };
        for (int s = 0; s < 3; ++s)
        {
            SCOPED_TRACE (std::string (t.modelName) + " scene " + std::to_string (s));
            const uint8_t* n = migrated.data() + 4 + 142 * s;
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ (n[i], (masks[s] >> i) & 1 ? (uint8_t) i : (uint8_t) (0x40 | i)) << i;
            for (int i = 12; i <= 84; ++i)
                if (i != 82 && i != 84)
                    EXPECT_EQ (n[i], old[(size_t) i]) << i;
            EXPECT_EQ (n[82], 3);
            EXPECT_EQ (n[84], 128);
            EXPECT_EQ (n[85], 0);
            EXPECT_EQ ((std::vector<uint8_t> (n + 86, n + 89)), (std::vector<uint8_t> { 85, 86, 87 }));
            EXPECT_EQ (n[89], 88);
            EXPECT_EQ (n[90], c.tempoExtra ? 89 : 0);
            EXPECT_EQ (n[91], 90);
            EXPECT_EQ (n[92], 91);
            EXPECT_EQ (n[93], 92);
            EXPECT_EQ (n[122], 40);   // pedal mode 24 becomes 40 in every scene
            for (int i = 94; i <= c.lastMoved; ++i)
                if (i != 122)
                    EXPECT_EQ (n[i], old[(size_t) i - 1]) << i;
            for (int i = c.lastMoved + 1; i < 142; ++i)
                EXPECT_EQ (n[i], 0) << i;
        }
        // The IR part moves from 144 to 430 unchanged.
        const auto r = oldRecord (5, 24);
        EXPECT_TRUE (std::equal (r.begin() + 144, r.end(), migrated.begin() + 430));
    }

    const auto other = migrateOldRecord (traits::ostra, oldRecord (0, 26).data());
    EXPECT_EQ (other[4 + 122], 42);
    const auto kept = migrateOldRecord (traits::ostra, oldRecord (0, 25).data());
    EXPECT_EQ (kept[4 + 122], 25);
}

TEST (PresetMigrations, CurrentLayoutDropsFlagNibblesInTheParameterBytesOnly)
{
    std::vector<uint8_t> scene (142);
    for (size_t i = 0; i < scene.size(); ++i)
        scene[i] = (uint8_t) (0x80 | (i & 0x7F));
    scene[40] = 0x7F;
    preset_v5_to_v6 (scene.data());
    for (int i = 0; i < 142; ++i)
    {
        const uint8_t original = (uint8_t) (0x80 | (i & 0x7F));
        const uint8_t expected = i == 40 ? 0x7F : (i >= 12 && i <= 88 ? (uint8_t) (original & 0x0F) : original);
        EXPECT_EQ (scene[(size_t) i], expected) << i;
    }
}

TEST (PresetFileRead, EveryAcceptedSizeGivesMigratedRecords)
{
    const auto& t = traits::ostraPlus;
    auto group = patternGroup (t, 1);
    std::vector<uint8_t> all;
    for (int i = 0; i < 128; ++i)
    {
        const auto r = recordBytes (t, i < 126 ? 125 - i : 0, i < 126 ? group : std::vector<uint8_t> (426, 0), {});
        all.insert (all.end(), r.begin(), r.end());
    }
    // Scene byte 24 sits at group offset 24, record offset 28: a flagged parameter's byte
    // comes back with its flag nibble, as the program wrote it.
    all[28] = 0xA3;

    const auto records = readRecords (t, all.data(), all.size());
    ASSERT_TRUE (records);
    ASSERT_EQ (records->size(), 128u);
    EXPECT_EQ ((*records)[0].slot, 125);
    EXPECT_EQ ((*records)[0].group[24], 0xA3);

    std::vector<uint8_t> oldAll;
    for (int i = 0; i < 128; ++i)
    {
        const auto r = oldRecord (i, 24);
        oldAll.insert (oldAll.end(), r.begin(), r.end());
    }
    const auto migrated = readRecords (t, oldAll.data(), oldAll.size());
    ASSERT_TRUE (migrated);
    ASSERT_EQ (migrated->size(), 128u);
    EXPECT_EQ ((*migrated)[77].slot, 77);
    EXPECT_EQ ((*migrated)[77].group[82], 3);
    EXPECT_EQ ((*migrated)[77].ir.nameText(), "Old IR");

    const auto single = oldRecord (9, 0);
    EXPECT_EQ (readRecords (t, single.data(), single.size())->size(), 1u);
    EXPECT_FALSE (readRecords (t, single.data(), single.size() - 1));
}

TEST (PresetFileRead, AFileIsReadRecordByRecordAsItsBytesAre)
{
    // The file road gives what the bytes' road gives, for every accepted layout; a size of
    // another kind, or of a kind not asked for, is refused without a record.
    const auto& t = traits::ostraPlus;
    const auto group = patternGroup (t, 3);
    std::vector<uint8_t> all, oldAll;
    for (int i = 0; i < 128; ++i)
    {
        const auto r = recordBytes (t, 127 - i, group, i == 5 ? irWithName ("Five") : LocalIRRecord {});
        all.insert (all.end(), r.begin(), r.end());
        const auto o = oldRecord (i, 24);
        oldAll.insert (oldAll.end(), o.begin(), o.end());
    }
    all[28] = 0xA3;   // a flag nibble the read drops
    const auto single = oldRecord (9, 26);

    const std::initializer_list<FileKind> allKinds { FileKind::all, FileKind::allOld };
    const std::initializer_list<FileKind> singleKinds { FileKind::single, FileKind::singleOld };
    const struct { const char* what; std::vector<uint8_t> bytes; std::initializer_list<FileKind> kinds; bool read; } cases[] = {
        { "all", all, allKinds, true },
        { "all, older layout", oldAll, allKinds, true },
        { "single, older layout", single, singleKinds, true },
        { "single asked as all", single, allKinds, false },
        { "one byte short", std::vector<uint8_t> (all.begin(), all.end() - 1), allKinds, false },
    };
    juce::TemporaryFile temp (".ostrapluspatch");
    for (const auto& c : cases)
    {
        ASSERT_TRUE (temp.getFile().replaceWithData (c.bytes.data(), c.bytes.size())) << c.what;
        std::vector<std::vector<uint8_t>> got;
        const bool read = forEachRecordOfFile (t, temp.getFile(), c.kinds, [&] (const PatchRecord& r) {
            got.push_back (recordBytes (t, r.slot, r.group, r.ir));
            return true;
        });
        EXPECT_EQ (read, c.read) << c.what;
        if (! c.read)
        {
            EXPECT_TRUE (got.empty()) << c.what;
            continue;
        }
        const auto expected = readRecords (t, c.bytes.data(), c.bytes.size());
        ASSERT_TRUE (expected) << c.what;
        ASSERT_EQ (got.size(), expected->size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ (got[i], recordBytes (t, (*expected)[i].slot, (*expected)[i].group, (*expected)[i].ir)) << c.what << " record " << i;
    }

    // A reader that stops takes no record more.
    ASSERT_TRUE (temp.getFile().replaceWithData (all.data(), all.size()));
    int seen = 0;
    EXPECT_TRUE (forEachRecordOfFile (t, temp.getFile(), allKinds, [&] (const PatchRecord&) { return ++seen < 3; }));
    EXPECT_EQ (seen, 3);
    EXPECT_FALSE (forEachRecordOfFile (t, juce::File(), allKinds, [] (const PatchRecord&) { return true; }));
}

TEST (PresetFileNames, HostileNamesStayInsideTheFolder)
{
    EXPECT_EQ (singlePatchFileName (traits::ostra, "1A", "Clean"), "1A Clean.ostrapatch");
    EXPECT_EQ (singlePatchFileName (traits::ostraPlus, "3D", "Lead"), "3D Lead.ostrapluspatch");
    // No blank before the extension: a name padded with blanks, or none at all.
    EXPECT_EQ (singlePatchFileName (traits::elvar, "2B", "Lead   "), "2B Lead.elvarpatch");
    EXPECT_EQ (singlePatchFileName (traits::cindra, "1A", ""), "1A.cindrapatch");
    EXPECT_EQ (singlePatchFileName (traits::ostra, "1A", "   "), "1A.ostrapatch");
    EXPECT_EQ (allPatchFileName (traits::ostra), "OstraAllPatch.ostrapatch");
    EXPECT_EQ (allPatchFileName (traits::ostraPlus), "OstraAllPatch.ostrapluspatch");

    lumen::test::TempFolder folder;
    const char* hostile[] = { "../../etc/passwd", "a/b", "..", "C:\\evil", "x\ny", "*?<>|\"", "/" };
    for (const auto* name : hostile)
    {
        const auto fileName = singlePatchFileName (traits::ostra, "1A", name);
        EXPECT_FALSE (fileName.containsAnyOf ("/\\:*?\"<>|\n")) << name;
        EXPECT_TRUE (fileName.endsWith (".ostrapatch")) << name;
        EXPECT_EQ (folder.dir.getChildFile (fileName).getParentDirectory(), folder.dir) << name;
    }
}

TEST (PresetFileWrite, ReplacesOnlyWithACompleteFile)
{
    lumen::test::TempFolder folder;
    const auto target = folder.dir.getChildFile ("1A Clean.ostrapatch");
    const std::vector<uint8_t> first (100, 1), second (9902, 2);
    ASSERT_TRUE (writeFileReplacing (target, first.data(), first.size()));
    ASSERT_TRUE (writeFileReplacing (target, second.data(), second.size()));
    EXPECT_EQ (target.getSize(), 9902);

    // A write that cannot complete leaves the user's file as it was: here the temporary name
    // beside a 250-character file name is too long for the file system.
    const auto longName = folder.dir.getChildFile (juce::String::repeatedString ("n", 240) + ".ostrapatch");
    ASSERT_TRUE (longName.appendText ("keep me"));
    EXPECT_FALSE (writeFileReplacing (longName, second.data(), second.size()));
    EXPECT_EQ (longName.loadFileAsString(), "keep me");

    EXPECT_FALSE (writeFileReplacing (folder.dir.getChildFile ("no/such/folder.ostrapatch"), first.data(), first.size()));
    EXPECT_FALSE (writeFileReplacing (folder.dir, first.data(), first.size()));
    EXPECT_EQ (folder.dir.getNumberOfChildFiles (juce::File::findFiles), 2);   // no temporary file left
}

namespace
{
struct FileModel { const FramingATraits* t; const lumen::sim::SimModelTraits* sim; };
/** Every framing-A row with its simulated device (null where the simulator has none). */
std::vector<FileModel> fileModels()
{
    std::vector<FileModel> models;
    for (const auto* t : traits::all())
        models.push_back ({ t, lumen::sim::findSimModel (t->modelName.get()) });
    return models;
}

/** The record the program writes for a slot of the simulated device: its preset and its IR. */
std::vector<uint8_t> simRecord (const FramingATraits& t, const lumen::sim::SimDeviceState& s, int slot,
                                std::optional<std::vector<uint8_t>> group = std::nullopt)
{
    LocalIRRecord ir;
    const auto& simIr = s.presetIrs[(size_t) slot];
    if (simIr.crc() != 0)
    {
        ir.irValid = 1;
        std::copy (simIr.record.begin() + 4, simIr.record.end(), ir.irName.begin());
        std::copy (simIr.samples.begin(), simIr.samples.end(), ir.irData.begin());
    }
    return recordBytes (t, slot, group ? *group : s.presets[(size_t) slot], ir);
}
} // namespace

TEST (PresetFileCheck, WhatThisProgramAndTheDeviceWriteIsKeptRandomBytesAreRefused)
{
    for (const auto& m : fileModels())
    {
        const auto& t = *m.t;
        SCOPED_TRACE (t.modelName);
        ASSERT_NE (m.sim, nullptr) << "no simulated device";
        const auto state = lumen::sim::seedState (*m.sim, 11);

        // Every slot as the export writes it, read back unchanged and fit to send; on the
        // models whose parameters keep a flag nibble, with flags set.
        for (int slot = 0; slot < t.presetCount; ++slot)
        {
            auto group = state.presets[(size_t) slot];
            if (t.flaggedParamCount > 0)
                for (int s = 0; s < t.sceneCount; ++s)
                    group[(size_t) (s * t.scene.size + 24)] |= 0xA0;
            const auto bytes = simRecord (t, state, slot, group);
            const auto records = readRecords (t, bytes.data(), bytes.size());
            ASSERT_TRUE (records);
            EXPECT_TRUE (recordFits (t, records->front())) << slot;
            EXPECT_EQ (records->front().group, group) << slot;
        }

        // A name in the device's own 8-bit characters (accented letters among them) fits; a
        // control code, DEL or a C1 code in any scene's name does not.
        for (const auto& [byte, fits] : { std::pair { 0xE9, true }, std::pair { 0xA0, true }, std::pair { 0xFF, true },
                                          std::pair { 0x7E, true }, std::pair { 0x01, false }, std::pair { 0x7F, false },
                                          std::pair { 0x85, false } })
        {
            auto group = state.presets[1];
            group[(size_t) ((t.sceneCount - 1) * t.scene.size + t.scene.name + 3)] = (uint8_t) byte;
            const auto bytes = simRecord (t, state, 1, group);
            EXPECT_EQ (recordFits (t, readRecords (t, bytes.data(), bytes.size())->front()), fits) << byte;
        }

        // Random bytes of a file's exact size: whatever else they hold, some scene's tempo or
        // name is not one the model can have (the seed makes this the same every run).
        lumen::sim::Rng rng (7);
        for (int trial = 0; trial < 20; ++trial)
        {
            std::vector<uint8_t> noise (recordSizeOf (t));
            for (auto& b : noise)
                b = (uint8_t) rng.next();
            const auto records = readRecords (t, noise.data(), noise.size());
            ASSERT_TRUE (records);
            EXPECT_FALSE (recordFits (t, records->front())) << trial;
        }

        // An IR that is not a number is refused as well.
        auto bad = simRecord (t, state, 0);
        const auto withNaN = [&] {
            auto r = readRecords (t, bad.data(), bad.size())->front();
            r.ir.irValid = 1;
            r.ir.irData[100] = std::numeric_limits<float>::quiet_NaN();
            return r;
        }();
        EXPECT_FALSE (recordFits (t, withNaN));
    }
}

TEST (PresetFileCheck, OlderLayoutsStillPass)
{
    // The Ostra family's older record with a tempo of 120 migrates into a record that fits.
    for (const auto* t : { &traits::ostra, &traits::ostraPlus })
    {
        auto r = oldRecord (3, 24);
        r[4 + 90] = 0;
        r[4 + 91] = 120;
        const auto records = readRecords (*t, r.data(), r.size());
        ASSERT_TRUE (records);
        EXPECT_TRUE (recordFits (*t, records->front())) << t->modelName;
    }

    // Elvar's older record holds one scene, copied into all three.
    const auto state = lumen::sim::seedState (lumen::sim::elvarTraits(), 5);
    const auto current = simRecord (traits::elvar, state, 4);
    std::vector<uint8_t> old (oldRecordSizeOf (traits::elvar), 0);
    std::copy (current.begin(), current.begin() + 4 + 140, old.begin());
    std::copy (current.begin() + (long) irOffsetOf (traits::elvar), current.end(), old.begin() + 4 + 140);
    const auto records = readRecords (traits::elvar, old.data(), old.size());
    ASSERT_TRUE (records);
    EXPECT_TRUE (recordFits (traits::elvar, records->front()));
}
