/*
 * Checks three table lookups that need no window, MIDI port or running device: port names to a
 * model row, a locale tag to a language number, and a file size to a kind of preset file. Every
 * test walks a table of inputs and expected results and prints the failing input, so a new model
 * or locale is covered by adding a row. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include "ShellModels.h"
#include "device/ModelDevice.h"
#include "device/PresetLibrary.h"
#include "tests/sim/SimCodec.h"

using namespace shell;

using lumen::sim::fromHex;

// Row order matters here: "KIV OSTRA PLUS" also contains "KIV OSTRA", so the first case gives
// OstraPlus only while that row is tried before Ostra.
TEST (ShellModels, RecognitionTakesTheFirstRowBothPortNamesContain)
{
    struct Case { const char* in; const char* out; int expected; };
    const Case cases[] = {
        { "KIV OSTRA PLUS", "KIV OSTRA PLUS", DEVICE_ID_OSTRAPLUS },
        { "KIV OSTRA PLUS MIDI 1", "KIV OSTRA", DEVICE_ID_OSTRA },   // OstraPlus fails on the output
        { "KIV OSTRA", "KIV OSTRA", DEVICE_ID_OSTRA },
        { "KIV BOREL PLUS", "KIV BOREL PLUS", DEVICE_ID_BORELPLUS },
        { "KIV DOVAN", "KIV DOVAN", DEVICE_ID_BOREL },
        { "KIV ELVAR", "KIV ELVAR", DEVICE_ID_ELVAR },
        { "KIV CINDRA", "KIV CINDRA", DEVICE_ID_CINDRA },
        { "KIV ELVAR", "KIV CINDRA", DEVICE_ID_NONE },
        { "KIV TAVEL", "KIV TAVEL", DEVICE_ID_NONE },
        { "kiv ostra", "kiv ostra", DEVICE_ID_NONE },                 // case-sensitive
        { "", "", DEVICE_ID_NONE },
    };
    for (auto& c : cases)
    {
        auto* row = recogniseModel (c.in, c.out);
        // No match comes back as a null row, which is turned into DEVICE_ID_NONE so that hits and
        // misses compare against the same column.
        EXPECT_EQ (row != nullptr ? row->deviceId : (int) DEVICE_ID_NONE, c.expected) << c.in << " / " << c.out;
    }
}

TEST (ShellModels, StartupLanguageFromTheSystemTag)
{
    // The territory decides, not the script: "zh-Hant-TW" gives 3, but "zh-Hant" alone falls back
    // to 1. Encoding and modifier suffixes such as ".UTF-8" and "@pinyin" leave the result
    // unchanged.
    const std::pair<const char*, int> cases[] = {
        { "zh-Hant-TW", 3 }, { "zh-Hans-CN", 2 }, { "zh-Hant", 1 }, { "zh-Hans", 1 },
        { "zh_TW", 3 }, { "zh_HK.UTF-8", 3 }, { "zh_MO", 3 }, { "zh-TW", 3 },
        { "zh_CN", 2 }, { "zh_SG@pinyin", 2 }, { "zh", 1 },
        { "fr_FR", 1 }, { "ko_KR", 1 }, { "en_US", 1 }, { "", 1 },
        // What the framework reports on Linux: the English names of language and territory.
        { "Chinese_Taiwan", 3 }, { "Chinese_Hong Kong", 3 }, { "Chinese_Macao", 3 }, { "Chinese_China", 2 },
        { "Chinese_Singapore", 2 }, { "Chinese", 1 }, { "English_United States", 1 },
    };
    for (auto& [tag, expected] : cases)
        EXPECT_EQ (startupLanguageForTag (tag), expected) << tag;

    // The messages locale of the environment: LC_ALL before LC_MESSAGES before LANG, empty ones skipped.
    struct Env { const char* all; const char* messages; const char* lang; int expected; };
    // In the second row the empty first value is skipped and "zh_CN.UTF-8" gives 2, where LANG
    // would have given 1. With all three null the result must still be a tag the lookup accepts,
    // giving 1.
    const Env environments[] = {
        { nullptr, nullptr, "zh_TW.UTF-8", 3 }, { "", "zh_CN.UTF-8", "en_US.UTF-8", 2 },
        { "en_US.UTF-8", "zh_HK.UTF-8", "zh_TW", 1 }, { nullptr, "", "zh_SG.GB2312", 2 }, { nullptr, nullptr, nullptr, 1 },
    };
    for (auto& e : environments)
        EXPECT_EQ (startupLanguageForTag (posixMessagesLocale (e.all, e.messages, e.lang)), e.expected)
            << (e.lang != nullptr ? e.lang : "");
}

TEST (ShellModels, ImportTellsTheFileKindByExactSizeAndOffersTheModelsPattern)
{
    // What the Import button asks of the model's presets facet: the chooser's pattern, then the
    // kind of the chosen file by its size.
    using Kind = device::PresetLibrary::FileKind;
    struct Case { int device; juce::int64 size; Kind kind; };
    // Neighbouring sizes pin the limits: for Borel 8350 is refused, 8351 to 300643 count as one
    // preset at both ends, and 300644 becomes all presets. Ostra takes two single sizes, and 9902
    // * 128 = 1267456 is its full set.
    const Case cases[] = {
        { DEVICE_ID_OSTRA, 9616, Kind::onePreset },      { DEVICE_ID_OSTRA, 9902, Kind::onePreset },
        { DEVICE_ID_OSTRA, 9903, Kind::none },           { DEVICE_ID_OSTRA, 1267456, Kind::allPresets },
        { DEVICE_ID_OSTRAPLUS, 1230848, Kind::allPresets },
        { DEVICE_ID_BOREL, 8350, Kind::none },           { DEVICE_ID_BOREL, 8351, Kind::onePreset },
        { DEVICE_ID_BOREL, 300643, Kind::onePreset },    { DEVICE_ID_BOREL, 300644, Kind::allPresets },
        { DEVICE_ID_ELVAR, 8416, Kind::onePreset },      { DEVICE_ID_ELVAR, 1113088, Kind::allPresets },
        { DEVICE_ID_CINDRA, 8402, Kind::onePreset },     { DEVICE_ID_CINDRA, 302472, Kind::allPresets },
        { DEVICE_ID_BORELPLUS, 8654, Kind::onePreset },  { DEVICE_ID_BORELPLUS, 311544, Kind::allPresets },
        { DEVICE_ID_CINDRA, 0, Kind::none },
    };
    for (auto& c : cases)
    {
        auto* d = device::forId (c.device);
        // ASSERT rather than EXPECT, since the next line dereferences the pointer.
        ASSERT_NE (d, nullptr) << c.device;
        EXPECT_EQ (d->presets().fileKindOfSize (c.size), c.kind) << c.device << " " << c.size;
    }
    EXPECT_EQ (device::forId (DEVICE_ID_NONE), nullptr);

    const std::pair<int, const char*> patterns[] = {
        { DEVICE_ID_OSTRA, "*.ostrapatch" }, { DEVICE_ID_OSTRAPLUS, "*.ostrapluspatch" }, { DEVICE_ID_CINDRA, "*.cindrapatch" },
        { DEVICE_ID_BORELPLUS, "*.borelPluspatch" }, { DEVICE_ID_ELVAR, "*.elvarpatch" }, { DEVICE_ID_BOREL, "*.kivpreset" },
    };
    // No null check is needed, because the size table above names all six of these models and its
    // ASSERT would have ended the test. A model added only to the patterns would lose that cover.
    for (auto [id, pattern] : patterns)
        EXPECT_EQ (device::forId (id)->presets().filePattern(), pattern) << id;
}
