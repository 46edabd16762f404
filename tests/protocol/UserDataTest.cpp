#include "ProtocolTestSupport.h"
#include "protocol/framingA/UserDataOstra.h"
#include "protocol/framingA/UserDataOstraPlus.h"
#include "protocol/codec/FramingARequests.h"
#include "link/NotificationId.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace lumen::test;

TEST (UserData, ConstructionReadsAndRewritesTheLocalUserConfig)
{
    TempAppData appData;
    {
        UserDataOstra mirror;
        EXPECT_EQ (LocalUserConfig::knobMode(), 0);
        EXPECT_EQ (LocalUserConfig::languageType(), 0xFF);
    }
    uint8_t stored[2] = {};
    EXPECT_EQ (juce::ConfigLoader::loadConfigFromFile ("Lumenfold Config", stored, 2, {}), 2);
    EXPECT_EQ (stored[1], 0xFF);

    const uint8_t chosen[2] = { 1, 0 };
    juce::ConfigLoader::saveConfigToFile ("Lumenfold Config", chosen, 2, {});
    UserDataOstraPlus plus;
    EXPECT_EQ (LocalUserConfig::knobMode(), 1);
    EXPECT_EQ (LocalUserConfig::languageType(), 0);
}

TEST (UserData, StartStateFollowsTheModelRow)
{
    TempAppData appData;
    UserDataOstra ostra;
    UserDataOstraPlus plus;

    ASSERT_EQ (ostra.getEditBuffer().size(), 426u);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (0, std::memcmp (ostra.getEditBuffer().data() + 142 * s, traits::ostra.presetTemplate, 142));
    EXPECT_EQ (ostra.getCurrentSceneIndex(), 0);
    EXPECT_EQ (ostra.getStoredPresetCount(), 128);
    EXPECT_EQ (ostra.getStoredPreset (127), ostra.getEditBuffer());
    EXPECT_EQ (ostra.getCCTableSize(), 86);

    EXPECT_EQ (plus.getEditBuffer(), std::vector<uint8_t> (426, 0));
    EXPECT_EQ (plus.getStoredPresetCount(), 126);
    EXPECT_EQ (plus.getPresetIRCount(), 126);
    EXPECT_EQ (plus.getCollectionIRCount(), 24);
    EXPECT_EQ (plus.getCCTableSize(), 89);
    EXPECT_EQ (plus.getCCOfEntry (88), 88);

    // A second connection keeps what the first device told (the CC table here).
    ASSERT_TRUE (plus.setCCOfEntry (5, 0x7F));
    plus.initEffectorParameter ("KIV OSTRA PLUS");
    EXPECT_EQ (plus.getCCOfEntry (5), 0x7F);

    struct Label { int slot; const char* ostra; const char* plus; };
    for (auto l : { Label { 0, "1A", "1A" }, Label { 5, "2B", "2C" }, Label { 127, "32D", "43B" } })
    {
        EXPECT_EQ (ostra.getUserPresetIndexName (l.slot), l.ostra);
        EXPECT_EQ (plus.getUserPresetIndexName (l.slot), l.plus);
    }
}

TEST (UserData, CCValuesKeepFlagNibbles)
{
    TempAppData appData;
    UserDataOstra m;
    BusRecorder bus;

    m.setCurrentSceneByte (MODULE_WAH, 0);
    m.setCurrentPresetMidiCCValue (13, 40);
    EXPECT_EQ (m.getCurrentSceneByte (14), 40);

    m.setCurrentSceneByte (MODULE_WAH, 4 | 0x40);    // model 4, block off: the nibble still applies
    m.setCurrentPresetMidiCCValue (13, 40);
    EXPECT_EQ (m.getCurrentSceneByte (14), 0xE8);
    EXPECT_EQ (m.getCurrentPresetMidiCCValue (13, false), 8);
    EXPECT_EQ (m.getCurrentPresetMidiCCValue (13, true), 0xE8);

    // A CC that is both block 3's block byte and an amp parameter: the model changes first.
    ASSERT_TRUE (m.setCCOfEntry (3, 24));
    m.setCurrentPresetMidiCCValue (24, 0);       // amp model 0 .. parameter 0 of amp model 0
    ASSERT_TRUE (m.setCCOfEntry (29, 50));
    ASSERT_TRUE (m.setCCOfEntry (3, 50));
    m.setCurrentPresetMidiCCValue (50, 21);      // amp model 21 flags parameter 5 with 0x80
    EXPECT_EQ (m.getCurrentSceneByte (MODULE_AMP), 21);
    EXPECT_EQ (m.getCurrentSceneByte (28 + 5), 0x80 | 21);

    // Entries without a field of their own change nothing.
    const auto before = m.getEditBuffer();
    bus.settle();
    bus.clear();
    for (uint8_t cc : { 77, 78, 80 })
        m.setCurrentPresetMidiCCValue (cc, 9);
    EXPECT_EQ (m.getEditBuffer(), before);
    bus.settle();
    EXPECT_EQ (bus.ids(), std::vector<int> (3, NOTIFY_PRESET_EDITED));

    // The parameter post comes at once with the stored byte, the edited post later.
    bus.clear();
    m.setCurrentPresetMidiCCValue (13, 40);
    ASSERT_EQ (bus.ids(), std::vector<int> { NOTIFY_PARAMETER_CC });
    EXPECT_EQ (bus.all()[0].value, (13 << 8) | 0xE8);
    bus.settle();
    EXPECT_EQ (bus.ids(), (std::vector<int> { NOTIFY_PARAMETER_CC, NOTIFY_PRESET_EDITED }));

    // The wah position entry stores into device state byte 2.
    m.setCurrentPresetMidiCCValue (79, 77);
    EXPECT_EQ (m.getDeviceStateByte (2), 77);
    EXPECT_EQ (m.getCurrentPresetMidiCCValue (79, false), 77);

    EXPECT_EQ (m.getCurrentPresetMidiCC (MODULE_MIC, 0), 0);
    EXPECT_EQ (m.getCurrentPresetMidiCC (MODULE_SWITCH, 9), m.getCCOfEntry (9));
    EXPECT_EQ (m.getCurrentPresetMidiCC (MODULE_DLY, 8), 0);
}

TEST (UserData, CCTableTakesOnlyEntriesAndTablesOfItsSize)
{
    TempAppData appData;
    UserDataOstra m;   // 86 entries
    std::vector<uint8_t> table (86);
    for (size_t e = 0; e < table.size(); ++e)
        table[e] = (uint8_t) (e + 10);

    struct Write { const char* what; std::function<bool (UserDataFramingA&)> write; int entry; int cc; };
    const Write writes[] = {
        { "entry -1", [] (UserDataFramingA& t) { return t.setCCOfEntry (-1, 1); }, -1, 0 },
        { "entry 86, one past the end", [] (UserDataFramingA& t) { return t.setCCOfEntry (86, 1); }, -1, 0 },
        { "a table one short", [] (UserDataFramingA& t) { return t.setCCTable (std::vector<uint8_t> (85, 1)); }, -1, 0 },
        { "a table one long", [] (UserDataFramingA& t) { return t.setCCTable (std::vector<uint8_t> (87, 1)); }, -1, 0 },
        { "an empty table", [] (UserDataFramingA& t) { return t.setCCTable ({}); }, -1, 0 },
        { "the last entry", [] (UserDataFramingA& t) { return t.setCCOfEntry (85, 3); }, 85, 3 },
        { "the first entry", [] (UserDataFramingA& t) { return t.setCCOfEntry (0, 127); }, 0, 127 },
    };
    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        ASSERT_TRUE (m.setCCTable (table));
        auto expected = table;
        if (w.entry >= 0)
            expected[(size_t) w.entry] = (uint8_t) w.cc;
        EXPECT_EQ (w.write (m), w.entry >= 0);
        EXPECT_EQ (m.getCCTable(), expected);
        EXPECT_EQ (m.getCCTableSize(), 86);
    }

    // Reads outside the table match no controller; a CC is found on every entry that carries it.
    ASSERT_TRUE (m.setCCTable (table));
    ASSERT_TRUE (m.setCCOfEntry (3, 50));
    ASSERT_TRUE (m.setCCOfEntry (29, 50));
    EXPECT_EQ (m.getCCOfEntry (-1), -1);
    EXPECT_EQ (m.getCCOfEntry (86), -1);
    EXPECT_EQ (m.getCCOfEntry (85), 95);
    EXPECT_EQ (m.getEntriesOfCC (50), (std::vector<int> { 3, 29, 40 }));
    EXPECT_TRUE (m.getEntriesOfCC (5).empty());
    EXPECT_TRUE (m.getEntriesOfCC (-1).empty());
}

TEST (UserData, FootswitchEntriesExistOnlyOnOstraPlus)
{
    TempAppData appData;
    UserDataOstraPlus plus;
    plus.setCurrentPresetMidiCCValue (87, 6);
    EXPECT_EQ (plus.getCurrentSceneByte (132), 6);
    EXPECT_EQ (plus.getCurrentPresetMidiCCValue (87, false), 6);

    UserDataOstra ostra;
    const auto before = ostra.getEditBuffer();
    ostra.setCurrentPresetMidiCCValue (87, 6);    // entry 87 does not exist: CC 87 addresses nothing
    EXPECT_EQ (ostra.getEditBuffer(), before);
    lumen::test::pumpFor (10);
}

TEST (UserData, ScenesPresetsAndNames)
{
    TempAppData appData;
    UserDataOstra m;

    m.setCurrentSceneIndex (2);
    EXPECT_EQ (m.getCurrentSceneIndex(), 2);
    m.setCurrentSceneIndex (5);   // no such scene: neither stored nor followed
    EXPECT_EQ (m.getDeviceStateByte (3), 2);
    EXPECT_EQ (m.getCurrentSceneIndex(), 2);

    // The scene and its bytes are reached only inside the edit buffer; a write that does not
    // fit changes nothing.
    EXPECT_FALSE (m.setCurrentScene (3));
    EXPECT_FALSE (m.setCurrentScene (-1));
    EXPECT_EQ (m.getCurrentSceneIndex(), 2);
    const auto unchanged = m.getEditBuffer();
    const uint8_t three[3] = { 7, 8, 9 };
    EXPECT_FALSE (m.setCurrentSceneByte (142, 1));
    EXPECT_FALSE (m.setCurrentSceneByte (-1, 1));
    EXPECT_FALSE (m.setCurrentSceneBytes (140, three, 3));
    m.copyCurrentSceneByteToAllScenes (142);
    EXPECT_FALSE (m.setEditBuffer (std::vector<uint8_t> (425, 1)));
    EXPECT_FALSE (m.setEditBufferBytes (424, three, 3));
    EXPECT_EQ (m.getEditBuffer(), unchanged);
    EXPECT_EQ (m.getCurrentSceneByte (142), 0);
    EXPECT_TRUE (m.setCurrentSceneBytes (139, three, 3));
    EXPECT_EQ (0, std::memcmp (m.getEditBuffer().data() + 284 + 139, three, 3));
    m.copyCurrentSceneByteToAllScenes (141);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (m.getEditBuffer()[(size_t) (142 * s + 141)], 9);
    EXPECT_EQ (m.getEditBuffer()[140], unchanged[140]);

    m.setCurrentPresetSerialAndParallel (1, false);
    EXPECT_EQ (m.getEditBuffer()[284 + 93] & 0x02, 0x02);
    EXPECT_EQ (m.getEditBuffer()[93] & 0x02, 0);

    const std::vector<uint8_t> order { 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    EXPECT_TRUE (m.setCurrentPresetLink (order));
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (0, std::memcmp (m.getEditBuffer().data() + 142 * s + 94, order.data(), 12));

    const uint8_t name[] = { 'L', 'e', 'a', 'd' };
    m.setCurrentPresetName (name, 4);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (0, std::memcmp (m.getEditBuffer().data() + 142 * s + 106, "Lead\0\0", 6));

    const uint8_t stored[] = { 'X', 'Y', 0, 'Z' };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (m.setStoredPresetByte (7, 106 + i, stored[i]));
    EXPECT_EQ (m.getUserPresetName (7), "XYZ");
    EXPECT_EQ (m.getUserPresetName (128), "");

    const auto edited = m.getEditBuffer();
    EXPECT_FALSE (m.changeCurrentPreset (0));     // already current: the edits stay
    EXPECT_EQ (m.getEditBuffer(), edited);
    EXPECT_FALSE (m.changeCurrentPreset (130));
    EXPECT_FALSE (m.changeCurrentPreset (-1));
    m.setDeviceStateByte (4, 1);
    EXPECT_TRUE (m.changeCurrentPreset (7));
    EXPECT_EQ (m.getEditBuffer(), m.getStoredPreset (7));
    EXPECT_EQ (m.getCurrentSceneIndex(), 0);
    EXPECT_EQ (m.getDeviceStateByte (0), 7);
    EXPECT_EQ (m.getDeviceStateByte (3), 0);
    EXPECT_EQ (m.getDeviceStateByte (4), 0);

    // The bank flag follows the current slot; the state block keeps its size.
    m.setCurrentPresetSlot (64);
    EXPECT_EQ (m.getBankFlag(), 2);
    m.setCurrentPresetSlot (63);
    EXPECT_EQ (m.getBankFlag(), 1);
    EXPECT_FALSE (m.setDeviceStateByte (5, 1));
    EXPECT_EQ (m.getDeviceStateByte (5), -1);
    EXPECT_FALSE (m.setDeviceState ({ 1, 2, 3 }));
    EXPECT_EQ (m.getDeviceState().size(), 5u);
    lumen::test::pumpFor (10);
}

// Every writer of the stored presets refuses a slot outside the table and a group of another
// size, and then changes nothing: not the table, not the edit buffer, not the device state or the
// current scene. The last slot and the last byte are inside.
TEST (UserData, StoredPresetWritersRefuseWhatLiesOutsideTheTable)
{
    TempAppData appData;
    const int size = traits::ostra.groupSize(), outside = traits::ostra.presetCount, last = outside - 1;
    const std::vector<uint8_t> group ((size_t) size, 0x5A), shortGroup ((size_t) size - 1, 0x5A), longGroup ((size_t) size + 1, 0x5A);
    const uint8_t name[] = { 'N', 'e', 'w' };

    struct Case
    {
        const char* what;
        std::function<bool (UserDataFramingA&)> write;
        bool accepted;
    };
    const Case cases[] = {
        { "group, slot -1", [&] (UserDataFramingA& m) { return m.setStoredPreset (-1, group); }, false },
        { "group, slot past the table", [&] (UserDataFramingA& m) { return m.setStoredPreset (outside, group); }, false },
        { "group one byte short", [&] (UserDataFramingA& m) { return m.setStoredPreset (0, shortGroup); }, false },
        { "group one byte long", [&] (UserDataFramingA& m) { return m.setStoredPreset (0, longGroup); }, false },
        { "group, last slot", [&] (UserDataFramingA& m) { return m.setStoredPreset (last, group); }, true },
        { "byte, slot past the table", [&] (UserDataFramingA& m) { return m.setStoredPresetByte (outside, 0, 1); }, false },
        { "byte -1", [&] (UserDataFramingA& m) { return m.setStoredPresetByte (0, -1, 1); }, false },
        { "byte past the group", [&] (UserDataFramingA& m) { return m.setStoredPresetByte (0, size, 1); }, false },
        { "last byte of the last slot", [&] (UserDataFramingA& m) { return m.setStoredPresetByte (last, size - 1, 0xEE); }, true },
        { "name, slot -1", [&] (UserDataFramingA& m) { return m.setStoredPresetName (-1, name, 3); }, false },
        { "name, slot past the table", [&] (UserDataFramingA& m) { return m.setStoredPresetName (outside, name, 3); }, false },
        { "edit buffer, slot past the table", [&] (UserDataFramingA& m) { return m.storeEditBuffer (outside); }, false },
        { "loaded preset, slot past the table", [&] (UserDataFramingA& m) { return m.storeLoadedPreset (outside, group); }, false },
        { "loaded preset one byte short", [&] (UserDataFramingA& m) { return m.storeLoadedPreset (0, shortGroup); }, false },
        { "saved preset, slot -1", [&] (UserDataFramingA& m) { return m.storeSavedPreset (-1, group, true).has_value(); }, false },
        { "saved preset, slot past the table", [&] (UserDataFramingA& m) { return m.storeSavedPreset (outside, group, true).has_value(); }, false },
        { "saved preset one byte long", [&] (UserDataFramingA& m) { return m.storeSavedPreset (0, longGroup, true).has_value(); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UserDataOstra m;
        ASSERT_TRUE (m.setDeviceState ({ 5, 1, 0, 2, 1 }));
        ASSERT_TRUE (m.setCurrentScene (1));
        const auto presets = m.getStoredPresets();
        const auto editBuffer = m.getEditBuffer();
        const auto state = m.getDeviceState();

        EXPECT_EQ (c.write (m), c.accepted);
        EXPECT_EQ (m.getStoredPresets() != presets, c.accepted);
        EXPECT_EQ (m.getStoredPresetCount(), outside);
        EXPECT_EQ (m.getEditBuffer(), editBuffer);
        EXPECT_EQ (m.getDeviceState(), state);
        EXPECT_EQ (m.getCurrentSceneIndex(), 1);
    }
}

TEST (UserData, IRCacheFiles)
{
    TempAppData appData;
    UserDataOstraPlus m;

    EXPECT_EQ (m.loadLocalIRData (3).toBytes(), std::vector<uint8_t> (9476, 0));

    LocalIRRecord r;
    r.irIndex = 3;
    r.irValid = 1;
    r.irData[10] = 0.25f;
    ASSERT_TRUE (m.saveLocalIRData (r));
    const auto file = appData.root().getChildFile ("OstraPlus/IR3.bin");
    EXPECT_EQ (file.getSize(), 9476);
    EXPECT_EQ (m.loadLocalIRData (3).toBytes(), r.toBytes());

    r.irIndex = 23;
    ASSERT_TRUE (m.saveCollectionLocalIRData (r));
    EXPECT_TRUE (appData.root().getChildFile ("OstraPlus/IRCollection/IR23.bin").existsAsFile());
    EXPECT_FALSE (appData.root().getChildFile ("OstraPlus/IR23.bin").existsAsFile());

    // Out-of-range slots touch nothing.
    r.irIndex = 126;
    EXPECT_FALSE (m.saveLocalIRData (r));
    r.irIndex = 24;
    EXPECT_FALSE (m.saveCollectionLocalIRData (r));
    m.removeLocalIRData (126);
    m.removeCollectionLocalIRData (24);
    EXPECT_EQ (m.loadCollectionLocalIRData (24).irValid, 0u);

    // A short file gives its bytes then zeros; a folder in place of the file gives zeros.
    const auto shortFile = appData.root().getChildFile ("OstraPlus/IR10.bin");
    shortFile.replaceWithData (std::vector<uint8_t> (100, 1).data(), 100);
    EXPECT_EQ (m.loadLocalIRData (10).irValid, 0x01010101u);
    EXPECT_EQ (m.loadLocalIRData (10).irData[4], 0.0f);   // byte 100 on
    appData.root().getChildFile ("OstraPlus/IR7.bin").createDirectory();
    EXPECT_EQ (m.loadLocalIRData (7).irValid, 0u);
    r.irIndex = 7;
    EXPECT_FALSE (m.saveLocalIRData (r));

    // The name alone, as a connect compares it with the device's record.
    r.irIndex = 5;
    std::memcpy (r.irName.data(), "Cab Five", 8);
    ASSERT_TRUE (m.saveLocalIRData (r));
    r.irIndex = 2;
    std::memcpy (r.irName.data(), "Library Two", 11);
    ASSERT_TRUE (m.saveCollectionLocalIRData (r));
    EXPECT_EQ (m.loadLocalIRName (5), "Cab Five");
    EXPECT_EQ (m.loadCollectionLocalIRName (2), "Library Two");
    EXPECT_EQ (m.loadLocalIRName (7), std::nullopt);    // a folder
    EXPECT_EQ (m.loadLocalIRName (6), std::nullopt);    // no file
    EXPECT_EQ (m.loadLocalIRName (126), std::nullopt);  // outside the table
    // A cached IR with an empty name is still a cached IR; a record whose crc is 0 is none.
    r.irIndex = 4;
    r.irName.fill (0);
    ASSERT_TRUE (m.saveLocalIRData (r));
    EXPECT_EQ (m.loadLocalIRName (4), std::string());
    r.irValid = 0;
    ASSERT_TRUE (m.saveLocalIRData (r));
    EXPECT_EQ (m.loadLocalIRName (4), std::nullopt);

    m.removeLocalIRData (3);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (m.getLocalIRDataFullPath (10).endsWith ("/IR10.bin"));
}

TEST (UserData, IRRecordWritesOutsideTheTablesChangeNothing)
{
    TempAppData appData;
    UserDataOstraPlus m;   // 126 preset slots, 24 IR library slots

    // Slot 3 holds an IR and a cached copy, and awaits its record after a reset: a slot that
    // wraps onto it as a byte (259) would show.
    ASSERT_TRUE (m.setIRName (3, "Three"));
    ASSERT_TRUE (m.setCollectionIRName (3, "Library Three"));
    LocalIRRecord cached;
    cached.irIndex = 3;
    cached.irValid = 1;
    cached.irData[0] = 0.5f;
    ASSERT_TRUE (m.saveLocalIRData (cached));
    ASSERT_TRUE (m.saveCollectionLocalIRData (cached));
    m.addResetPresetIR (3);

    const auto records = [&] {
        std::vector<_IRCrcAndName> all;
        for (int s = 0; s < m.getPresetIRCount(); ++s)
            all.push_back (m.getPresetIRRecord (s));
        const auto library = m.getCollectionIRRecords();
        all.insert (all.end(), library.begin(), library.end());
        return all;
    };
    const auto files = [&] {
        std::map<juce::String, juce::MemoryBlock> all;
        for (const auto& f : appData.root().findChildFiles (juce::File::findFiles, true))
            f.loadFileAsData (all[f.getRelativePathFrom (appData.root())]);
        return all;
    };
    const auto recordsBefore = records();
    const auto filesBefore = files();
    const std::vector<float> samples (irSampleCount, 0.25f);
    bool resetAwaited = false;

    const struct { const char* write; std::function<bool()> call; } cases[] = {
        { "record before the table", [&] { return m.setPresetIRRecord (-1, {}); } },
        { "record past the table", [&] { return m.setPresetIRRecord (126, {}); } },
        { "record read past the table", [&] { return m.storeReadPresetIRRecord (126, {}, resetAwaited); } },
        { "name past the table", [&] { return m.setIRName (126, "Beyond"); } },
        { "copy from past the table", [&] { return m.copyPresetIR (126, 3); } },
        { "copy to past the table", [&] { return m.copyPresetIR (3, 126); } },
        { "copy to a byte wrapping onto slot 3", [&] { return m.copyPresetIR (4, 259); } },
        { "forget past the table", [&] { return m.forgetPresetIR (259); } },
        { "forget after a reset, past the table", [&] { return m.forgetResetPresetIR (259); } },
        { "upload's end past the table", [&] { return m.storePresetIR (259, "Beyond", samples.data()); } },
        { "library IR from past the library", [&] { return m.copyCollectionIRToPreset (24, 3); } },
        { "library IR to past the table", [&] { return m.copyCollectionIRToPreset (3, 126); } },
        { "library IR to before the table", [&] { return m.copyCollectionIRToPreset (3, -1); } },
        { "library record before the library", [&] { return m.setCollectionIRRecord (-1, {}); } },
        { "library record past the library", [&] { return m.setCollectionIRRecord (24, {}); } },
        { "library name past the library", [&] { return m.setCollectionIRName (24, "Beyond"); } },
        { "library forget on a byte wrapping onto slot 3", [&] { return m.forgetCollectionIR (259); } },
        { "library upload's end past the library", [&] { return m.storeCollectionIR (24, "Beyond", samples.data()); } },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.call()) << c.write;
        EXPECT_EQ (records(), recordsBefore) << c.write;
        EXPECT_TRUE (files() == filesBefore) << c.write;
        EXPECT_TRUE (m.isResetPresetIR (3)) << c.write;
    }
    EXPECT_EQ (m.getPresetIRRecord (126), _IRCrcAndName {});
    EXPECT_FALSE (m.hasPresetIR (-1));
    EXPECT_EQ (m.getCollectionIRRecord (24), _IRCrcAndName {});
    EXPECT_EQ (m.getCollectionIRName (3), "Library Three");
}

TEST (UserData, CaptureNamesGoByTheirSlot)
{
    TempAppData appData;
    UserDataOstra m;
    m.setCaptureSlotCount (3, 0);
    m.resetCaptureNames (3);
    EXPECT_TRUE (m.setCaptureName (2, "Third"));
    EXPECT_TRUE (m.setCaptureName (0, "First"));
    EXPECT_FALSE (m.setCaptureName (3, "Beyond"));
    EXPECT_FALSE (m.setCaptureName (-1, "Before"));
    EXPECT_EQ (m.getCaptureNames(), juce::StringArray ({ "First", "", "Third" }));
}

TEST (UserData, BlockWritesStayInsideTheirBlocks)
{
    TempAppData appData;
    using Block = std::vector<uint8_t>;
    const uint8_t five[5] = { 1, 2, 3, 4, 5 };
    auto drum = [] (const UserDataFramingA& m) { return m.getDrumBlock(); };
    auto loop = [] (const UserDataFramingA& m) { return m.getLoopBlock(); };
    auto settings = [] (const UserDataFramingA& m) { return m.getSystemSettings(); };
    auto settingsWith = [] (std::initializer_list<std::pair<int, uint8_t>> bytes)
    {
        Block b (26, 0);
        for (auto [index, value] : bytes)
            b[(size_t) index] = value;
        return b;
    };
    using Edit = UserDataFramingA::SettingsEdit;

    // A write that does not fit its block is refused and changes nothing; the edges that fit
    // are taken. Every case starts from a fresh mirror (all blocks zero).
    struct Case
    {
        const char* what;
        std::function<bool (UserDataFramingA&)> write;
        std::function<Block (const UserDataFramingA&)> read;
        bool taken;
        Block after;
    };
    const Case cases[] = {
        { "drum block of 7", [] (auto& m) { return m.setDrumBlock (Block (7, 9)); }, drum, false, Block (8, 0) },
        { "drum block of 9", [] (auto& m) { return m.setDrumBlock (Block (9, 9)); }, drum, false, Block (8, 0) },
        { "drum block of 8", [] (auto& m) { return m.setDrumBlock (Block (8, 9)); }, drum, true, Block (8, 9) },
        { "drum byte 8", [] (auto& m) { return m.setDrumByte (8, 9); }, drum, false, Block (8, 0) },
        { "drum byte -1", [] (auto& m) { return m.setDrumByte (-1, 9); }, drum, false, Block (8, 0) },
        { "drum byte 7", [] (auto& m) { return m.setDrumByte (7, 9); }, drum, true, { 0, 0, 0, 0, 0, 0, 0, 9 } },
        { "drum bytes 4 .. 8", [&] (auto& m) { return m.setDrumBytes (4, five, 5); }, drum, false, Block (8, 0) },
        { "drum bytes from -1", [&] (auto& m) { return m.setDrumBytes (-1, five, 5); }, drum, false, Block (8, 0) },
        { "drum bytes 3 .. 7", [&] (auto& m) { return m.setDrumBytes (3, five, 5); }, drum, true, { 0, 0, 0, 1, 2, 3, 4, 5 } },
        { "loop block of 3", [] (auto& m) { return m.setLoopBlock (Block (3, 9)); }, loop, false, Block (4, 0) },
        { "loop block of 8", [] (auto& m) { return m.setLoopBlock (Block (8, 9)); }, loop, false, Block (4, 0) },
        { "loop byte 4", [] (auto& m) { return m.setLoopByte (4, 9); }, loop, false, Block (4, 0) },
        { "loop byte -1", [] (auto& m) { return m.setLoopByte (-1, 9); }, loop, false, Block (4, 0) },
        { "loop byte 3", [] (auto& m) { return m.setLoopByte (3, 9); }, loop, true, { 0, 0, 0, 9 } },
        { "settings of 25", [] (auto& m) { return m.setSystemSettings (Block (25, 9)); }, settings, false, Block (26, 0) },
        { "settings of 27", [] (auto& m) { return m.setSystemSettings (Block (27, 9)); }, settings, false, Block (26, 0) },
        { "settings byte 26", [] (auto& m) { return m.setSystemSettingsByte (26, 9); }, settings, false, Block (26, 0) },
        { "settings byte -1", [] (auto& m) { return m.setSystemSettingsByte (-1, 9); }, settings, false, Block (26, 0) },
        { "settings byte 25", [] (auto& m) { return m.setSystemSettingsByte (25, 9); }, settings, true, settingsWith ({ { 25, 9 } }) },
        // An edit of several bytes with one outside the block leaves the ones inside alone too.
        { "settings edit reaching byte 26", [] (auto& m) { return m.editSystemSettings ({ Edit { 0, 9 }, Edit { 26, 9 } }); },
          settings, false, Block (26, 0) },
        { "settings edit from byte -1", [] (auto& m) { return m.editSystemSettings ({ Edit { -1, 9 }, Edit { 1, 9 } }); },
          settings, false, Block (26, 0) },
        // A masked edit changes only the bits of its mask; the edits apply in order.
        { "settings edit with masks", [] (auto& m)
          {
              return m.setSystemSettingsByte (17, 0xA5) && m.editSystemSettings ({ Edit { 17, 0x02, 0x0F }, Edit { 25, 7 }, Edit { 25, 0xFF, 0x10 } });
          },
          settings, true, settingsWith ({ { 17, 0xA2 }, { 25, 0x17 } }) },
    };
    for (const auto& c : cases)
    {
        UserDataOstra m;
        EXPECT_EQ (c.write (m), c.taken) << c.what;
        EXPECT_EQ (c.read (m), c.after) << c.what;
    }

    UserDataOstra m;
    for (int outside : { -1, 8 })
        EXPECT_EQ (m.getDrumByte (outside), -1) << outside;
    for (int outside : { -1, 4 })
        EXPECT_EQ (m.getLoopByte (outside), -1) << outside;
    for (int outside : { -1, 26 })
        EXPECT_EQ (m.getSystemSettingsByte (outside), -1) << outside;
}

TEST (UserData, ASettingsReadKeepsOnlyTheChangesNoWriteHasTakenYet)
{
    TempAppData appData;
    using Block = std::vector<uint8_t>;
    using Edit = UserDataFramingA::SettingsEdit;
    const Block device (26, 0x11);

    // A write took the picture choice; after it the user changed the routing mode (the low
    // bits of byte 17) and the dry/wet.
    const auto afterWrite = [&] (UserDataOstra& m) {
        EXPECT_TRUE (m.setSystemSettings (device));
        EXPECT_TRUE (m.editSystemSettings ({ Edit { 5, 1 } }));
        const auto sent = m.takeSystemSettingsToSend();
        EXPECT_TRUE (m.editSystemSettings ({ Edit { 17, 0x02, 0x0F }, Edit { 18, 40 } }));
        return sent;
    };
    struct Case
    {
        const char* what;
        Block read;        ///< what the device's block reads back as
        bool holds;        ///< whether the device holds what the write sent
    };
    Block took = device, lost = device, tookOtherBits = device;
    took[5] = 1;
    tookOtherBits[5] = 1;
    tookOtherBits[17] = 0x91;   // a bit of byte 17 the user did not change since differs
    const Case cases[] = { { "write taken", took, true }, { "write lost", lost, false }, { "other bits changed", tookOtherBits, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UserDataOstra m;
        const auto sent = afterWrite (m);
        ASSERT_TRUE (m.setSystemSettings (c.read));
        // The read wins everywhere but in the bits changed since the write, which the next write carries.
        auto expected = c.read;
        expected[17] = (uint8_t) ((c.read[17] & 0xF0) | 0x02);
        expected[18] = 40;
        EXPECT_EQ (m.getSystemSettings(), expected);
        EXPECT_EQ (m.systemSettingsHold (sent), c.holds);
        // Once a write has taken them, or a new connection reads the block, a read wins whole.
        UserDataOstra again;
        afterWrite (again);
        again.forgetSystemSettingsEdits();
        ASSERT_TRUE (again.setSystemSettings (c.read));
        EXPECT_EQ (again.getSystemSettings(), c.read);
        m.takeSystemSettingsToSend();
        ASSERT_TRUE (m.setSystemSettings (device));
        EXPECT_EQ (m.getSystemSettings(), device);
    }
}

TEST (UserData, AReadOfABlockLeavesWhatChangedSinceItWasAsked)
{
    // Each block a read takes whole: the answer is older than a change made while the read was
    // out (the user's sent behind it, the device's own reported before it), and newer than one
    // made before it was asked.
    TempAppData appData;
    using Block = std::vector<uint8_t>;
    using R = UserDataFramingA::ReadBlock;
    struct Row
    {
        const char* what;
        R block;
        std::function<Block (const UserDataOstra&)> get;
        std::function<void (UserDataOstra&, const Block&, ReadStamps::Stamp)> read;
        std::function<void (UserDataOstra&, uint8_t)> change;   ///< byte 1 of the block changes
    };
    const Row rows[] = {
        { "settings by the user", R::settings, [] (const UserDataOstra& m) { return m.getSystemSettings(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.setSystemSettings (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.editSystemSettings ({ { 1, v } }); m.takeSystemSettingsToSend(); } },
        { "settings by the device", R::settings, [] (const UserDataOstra& m) { return m.getSystemSettings(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.setSystemSettings (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.setSystemSettingsByte (1, v); } },
        { "MIDI map", R::midiMap, [] (const UserDataOstra& m) { return m.getCCTable(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.setCCTable (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.setCCOfEntry (1, v); } },
        { "MIDI map applied whole", R::midiMap, [] (const UserDataOstra& m) { return m.getCCTable(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.setCCTable (b, a); },
          [] (UserDataOstra& m, uint8_t v) {
              auto table = m.getCCTable();
              table[1] = v;
              m.editCCTable (table);
          } },
        { "current preset by the user", R::editBuffer, [] (const UserDataOstra& m) { return m.getEditBuffer(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.takeCurrentPreset (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.setCurrentSceneByte (1, v); } },
        { "drum", R::drum, [] (const UserDataOstra& m) { return m.getDrumBlock(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.setDrumBlock (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.setDrumByte (1, v); } },
        { "looper", R::looper, [] (const UserDataOstra& m) { return m.getLoopBlock(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.takeLoopRead (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.setLoopByte (1, v); } },
        { "looper notice", R::looper, [] (const UserDataOstra& m) { return m.getLoopBlock(); },
          [] (UserDataOstra& m, const Block& b, ReadStamps::Stamp a) { m.takeLoopRead (b, a); },
          [] (UserDataOstra& m, uint8_t v) { m.setLoopBlock ({ 0, v, 0, 0 }); } },
    };
    for (const auto& row : rows)
        for (const bool whileOut : { false, true })
        {
            SCOPED_TRACE (std::string (row.what) + (whileOut ? ", while the read is out" : ", before it is asked"));
            UserDataOstra m;
            const Block answer (row.get (m).size(), 5);
            if (! whileOut)
                row.change (m, 9);
            const auto asked = m.askRead (row.block);
            if (whileOut)
                row.change (m, 9);
            row.read (m, answer, asked);
            auto expected = answer;
            if (whileOut)
                expected[1] = 9;
            if (row.block == R::looper && whileOut && std::string (row.what) == "looper notice")
                expected = { 0, 9, 0, 0 };   // the notice reports the whole block
            EXPECT_EQ (row.get (m), expected);
            // The next read, asked after the change, takes the device's block whole.
            row.read (m, answer, m.askRead (row.block));
            EXPECT_EQ (row.get (m), answer);
        }
}

TEST (UserData, AReadOfTheCurrentPresetAnswersForThePresetTheDeviceStandsOn)
{
    // The answer of a read of the current preset is of the preset the device stood on when it
    // answered. A preset the device's user chose since the read was asked may be newer than
    // that answer, and the device plays it as stored; a report that the device stands on another preset makes the
    // buffer's edits those of a preset the device left, and the answer is the one it plays.
    TempAppData appData;
    UserDataOstra m;
    for (int slot : { 2, 3 })
        ASSERT_TRUE (m.setStoredPreset (slot, std::vector<uint8_t> ((size_t) m.traits.groupSize(), (uint8_t) slot)));
    ASSERT_TRUE (m.changeCurrentPreset (2));
    const std::vector<uint8_t> answer ((size_t) m.traits.groupSize(), 5);

    {
        SCOPED_TRACE ("the device chose a preset while the read was out");
        const auto asked = m.askRead (UserDataFramingA::ReadBlock::editBuffer);
        ASSERT_TRUE (m.takeDeviceChoice (3));
        m.setCurrentSceneByte (1, 9);   // an edit of the chosen preset, behind the read
        ASSERT_TRUE (m.takeCurrentPreset (answer, asked));
        auto expected = m.getStoredPreset (3);
        expected[1] = 9;
        EXPECT_EQ (m.getEditBuffer(), expected);
    }
    {
        SCOPED_TRACE ("the device was reported standing on another preset while the read was out");
        const auto asked = m.askRead (UserDataFramingA::ReadBlock::editBuffer);
        m.setCurrentSceneByte (1, 7);   // an edit of the preset the device left
        std::vector<int> state ((size_t) m.traits.deviceStateSize, -1);
        state[0] = 2;
        EXPECT_TRUE (m.takeDeviceState (state));
        EXPECT_FALSE (m.takeDeviceState (state));   // no move the second time
        ASSERT_TRUE (m.takeCurrentPreset (answer, asked));
        EXPECT_EQ (m.getEditBuffer(), answer);
    }
}

TEST (UserData, ResetPutsEveryFieldBackAsANewMirrorHoldsIt)
{
    TempAppData appData;
    for (const auto* t : traits::all())
    {
        SCOPED_TRACE (t->modelName.get());
        // Everything the mirror tells of itself, in one comparable text.
        const auto everything = [] (const UserDataFramingA& m) {
            juce::String s;
            const auto bytes = [&s] (const std::vector<uint8_t>& v) { s << juce::String::toHexString (v.data(), (int) v.size()) << "|"; };
            s << m.getName() << "|" << m.getVersion() << "|" << m.getCPU1() << "|" << m.getCPU2() << "|"
              << (int) m.getTempResetPresetID() << "|" << (int) m.getTempResetPresetIR() << "|" << (int) m.isResetPresetIR (3) << "|"
              << m.getCaptureSlotCount() << "|" << m.getSelectedCaptureSlot() << "|" << m.getCaptureNames().joinIntoString (",") << "|"
              << m.getBankFlag() << "|" << m.getCurrentSceneIndex() << "|" << m.getStoredPresetCount() << "|";
            bytes (m.getDeviceState());
            bytes (m.getCCTable());
            bytes (m.getEditBuffer());
            bytes (m.getDrumBlock());
            bytes (m.getLoopBlock());
            bytes (m.getSystemSettings());
            for (const auto& g : m.getStoredPresets())
                bytes (g);
            for (int slot = 0; slot < m.getPresetIRCount(); ++slot)
                s << (int) m.getPresetIRRecord (slot).crc << m.getPresetIRRecord (slot).nameText() << ",";
            for (const auto& r : m.getCollectionIRRecords())
                s << (int) r.crc << r.nameText() << ",";
            return s;
        };

        const FramingAMirrorFields asMade (*t);
        UserDataFramingA fresh (*t), used (*t);
        ASSERT_EQ (everything (used), everything (fresh));

        used.setName ("Device");
        used.setVersion ("9.9");
        used.setCPU1 (50);
        used.setCPU2 (60);
        used.setTempResetPresetID (4);
        used.addResetPresetIR (3);
        used.setCaptureSlotCount (4, 1);
        used.resetCaptureNames (4);
        used.setCaptureName (1, "Amp");
        used.setSelectedCaptureSlot (2);
        used.setDeviceState (std::vector<uint8_t> (used.getDeviceState().size(), 7));
        used.setCCOfEntry (2, 0x55);
        used.setCurrentScene (t->sceneCount - 1);
        used.setCurrentSceneByte (1, 0x33);
        used.setDrumByte (0, 1);
        used.setLoopByte (1, 2);
        used.setSystemSettingsByte (0, 9);
        used.setStoredPresetByte (5, 0, 0x44);
        _IRCrcAndName record;
        record.crc = 77;
        record.name[0] = 'X';
        used.setPresetIRRecord (6, record);
        used.setCollectionIRRecord (1, record);
        ASSERT_NE (everything (used), everything (fresh));

        used.reset (asMade);
        EXPECT_EQ (everything (used), everything (fresh));
    }
}

// What a swap of the edited current preset sends again, measured against the stored preset,
// and whether some of the edit is kept by a Save alone.
TEST (UserData, LiveEditsAgainstTheStoredPreset)
{
    TempAppData appData;
    UserDataOstra m;
    const auto& t = m.traits;
    const auto stored = m.getEditBuffer();
    EXPECT_TRUE (m.liveEditsFrom (stored, 0).empty());
    EXPECT_FALSE (m.editedBeyondLiveEdits (stored));

    // A chain edit goes out whole on every scene, with the routing byte after the order.
    std::vector<uint8_t> order (stored.begin() + t.scene.chainOrder, stored.begin() + t.scene.chainOrder + t.chainLength);
    order[0] = (uint8_t) (order[0] + 1);
    m.setCurrentPresetLink (order);
    m.setCurrentPresetBpm (1, 23, (uint8_t) t.tempoWriteExtra);
    const auto chain = framingA::request::setModuleLink (stored[(size_t) t.scene.routing], order.data(), (size_t) t.chainLength);
    for (int scene : { 0, 2 })
    {
        const auto edits = m.liveEditsFrom (stored, scene);
        ASSERT_FALSE (edits.empty()) << "scene " << scene;
        EXPECT_EQ (edits.messages.front().wire(), chain) << "scene " << scene;
        EXPECT_TRUE (std::none_of (edits.messages.begin(), edits.messages.end(), [] (auto& e) { return e.isControlChange(); }));
    }
    // The tempo only on the scene it was edited on, as the tempo write carries it.
    EXPECT_EQ (m.liveEditsFrom (stored, m.getCurrentSceneIndex()).messages.back().wire(),
               framingA::request::setBPM (1, 23, (uint8_t) t.tempoWriteExtra));
    EXPECT_FALSE (m.editedBeyondLiveEdits (stored));

    // The scene's last byte is the device's own form of a stored preset on this model: it
    // differs after every Save, and is no edit.
    ASSERT_GT (t.ownFormCount.get(), 0u);
    auto own = m.getEditBuffer();
    own[t.ownForm.get()[0].first] ^= 1;
    ASSERT_TRUE (m.setEditBuffer (own));
    EXPECT_FALSE (m.editedBeyondLiveEdits (stored));
    EXPECT_TRUE (m.liveEditsFrom (std::vector<uint8_t> (3), 0).empty()) << "a group of another size";

    // The byte before it is set by no message and kept in no form of the device's own: only a
    // Save keeps it.
    auto beyond = m.getEditBuffer();
    beyond[(size_t) t.scene.size - 2] ^= 1;
    ASSERT_TRUE (m.setEditBuffer (beyond));
    EXPECT_TRUE (m.editedBeyondLiveEdits (stored));
    lumen::test::pumpFor (10);
}
