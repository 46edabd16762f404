/*
 * Saves settings files through ConfigLoader in a temporary folder and checks them byte by byte,
 * then loads them back. A file is a little-endian total length, a key length, the key, a data
 * length and the data, and the total counts all of these, itself included. The helpers le32 and
 * container build such files independently of the loader, so that a mistake made alike in saving
 * and loading still shows. The loader keeps its root folder and default path in static state,
 * which the fixture sets before a test and clears after it. Refused loads are checked by the value
 * -1 and by an untouched buffer, refused saves by the old file still being there.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <vector>

#include "link/ConfigLoader.h"
#include "support/TestSupport.h"

namespace
{
using juce::ConfigLoader;
using Bytes = std::vector<std::uint8_t>;

// The result of the load is not checked here: a file that can't be read shows up as an empty
// vector, which then fails the comparison in the calling test.
Bytes readBytes (const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData (mb);
    return Bytes (static_cast<const std::uint8_t*> (mb.getData()), static_cast<const std::uint8_t*> (mb.getData()) + mb.getSize());
}

// Replaces the whole content, so nothing of an earlier, longer file is left behind. It goes round
// ConfigLoader, which lets a test put down bytes the loader itself would not write.
void writeBytes (const juce::File& f, const Bytes& bytes)
{
    f.replaceWithData (bytes.data(), bytes.size());
}

// Lowest byte first, whatever the byte order of the machine: 30 gives 1E 00 00 00.
Bytes le32 (std::uint32_t v) { return { (std::uint8_t) v, (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) }; }

// The lengths are taken as given and not worked out from key and data, so a test can pass values
// that contradict the content. A consistent total is 12 + key bytes + data bytes, the 12 being the
// three length fields.
Bytes container (std::uint32_t total, const std::string& key, std::uint32_t keyLength, std::uint32_t dataLength, const Bytes& data)
{
    Bytes b = le32 (total);
    // The order of this list is the order in the file: key length, key, data length, data, all
    // behind the total.
    for (auto part : { le32 (keyLength), Bytes (key.begin(), key.end()), le32 (dataLength), data })
        b.insert (b.end(), part.begin(), part.end());
    return b;
}

// Written out by hand as the fixed reference for the format. The total is 0x1E = 30: 4 for itself,
// 4 for the key length, 16 for the key, 4 for the data length and 2 for the data.
const Bytes configurationFile {
    0x1E, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
    'L', 'u', 'm', 'e', 'n', 'f', 'o', 'l', 'd', ' ', 'C', 'o', 'n', 'f', 'i', 'g',
    0x02, 0x00, 0x00, 0x00, 0x01, 0x03 };

class SettingsContainer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is moved into the temporary folder before a test saves anything, so the user's
        // own settings are not touched.
        ConfigLoader::setApplicationDataRoot (temp.dir.getChildFile ("KIV"));
        ConfigLoader::fullpath = {};
    }
    void TearDown() override
    {
        // An empty file puts the default root back. Both values are static and would otherwise
        // carry over into the next test of the same program.
        ConfigLoader::setApplicationDataRoot ({});
        ConfigLoader::fullpath = {};
    }

    lumen::test::TempFolder temp;
};

TEST_F (SettingsContainer, ConfigurationFileHasItsExactThirtyBytesAndLoadsBack)
{
    // The leading "KIV" stands for the root itself and is not appended to it a second time: the
    // path is KIV/com.kiv.lumenfold.cfg below the temporary folder. The call also creates that
    // folder.
    ConfigLoader::initDefaultPath ("KIV", "com.kiv.lumenfold.cfg");
    const auto file = temp.dir.getChildFile ("KIV/com.kiv.lumenfold.cfg");
    EXPECT_EQ (ConfigLoader::fullpath, file.getFullPathName());
    EXPECT_TRUE (file.getParentDirectory().isDirectory());

    const std::uint8_t record[2] = { 1, 3 };
    // The empty path at the end selects the default path set above.
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("Lumenfold Config", record, 2, {}));
    EXPECT_EQ (readBytes (file), configurationFile);

    // Both start values differ from the stored 1 and 3, so a load that copies just one byte, or
    // none, is noticed.
    std::uint8_t loaded[2] = { 0, 0xFF };
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("Lumenfold Config", loaded, 2, {}), 2);
    EXPECT_EQ (loaded[0], 1);
    EXPECT_EQ (loaded[1], 3);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("Lumenfold Config", nullptr, 0, {}), 2) << "size 0 gives the stored length";

    // Only the target is left in the folder: the temporary file was moved over it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SettingsContainer, DefaultRootIsKivInTheUserApplicationDataFolder)
{
    ConfigLoader::setApplicationDataRoot ({});
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (ConfigLoader::getApplicationDataRoot(), appData.getChildFile ("KIV"));
    EXPECT_EQ (ConfigLoader::resolveApplicationDataFolder ("KIV/Ostra/IRCollection"), appData.getChildFile ("KIV/Ostra/IRCollection"));
}

TEST_F (SettingsContainer, SaveReplacesALongerFileWholeAndCountsUtf8KeyBytes)
{
    const auto file = temp.dir.getChildFile ("a/b/preset.bin"); // missing parents are created
    const auto key = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa8\xc3\xa0")); // 3 characters, 6 bytes
    const std::uint8_t data[3] = { 7, 8, 9 };

    ASSERT_TRUE (ConfigLoader::saveConfigToFile (key, data, 3, file.getFullPathName()));
    // 500 bytes are far more than the 21 the second save writes. Had it overwritten the file in
    // place, the tail of 0xAA would remain and the comparison would fail.
    writeBytes (file, Bytes (500, 0xAA));
    ASSERT_TRUE (ConfigLoader::saveConfigToFile (key, data, 3, file.getFullPathName()));

    // The key length has to be 6, the UTF-8 bytes, not 3, the characters: 12 + 6 + 3 = 21.
    EXPECT_EQ (readBytes (file), container (21, "\xc3\xa9\xc3\xa8\xc3\xa0", 6, 3, { 7, 8, 9 }));
}

TEST_F (SettingsContainer, LoadCopiesAtMostTheCallersSizeAndAtMostTheStoredData)
{
    const auto file = temp.dir.getChildFile ("c.bin");
    const std::uint8_t data[3] = { 1, 2, 3 };
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("K", data, 3, file.getFullPathName()));

    // The 0xEE filling marks bytes the load must not touch. A size of 2 copies two of the three
    // stored bytes and leaves buffer[2] alone; a size of 5 copies three and leaves buffer[3]
    // alone. The return value is the number copied, not the size asked for.
    std::uint8_t buffer[5] = { 0xEE, 0xEE, 0xEE, 0xEE, 0xEE };
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("K", buffer, 2, file.getFullPathName()), 2);
    EXPECT_EQ (buffer[2], 0xEE);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("K", buffer, 5, file.getFullPathName()), 3);
    EXPECT_EQ (buffer[2], 3);
    EXPECT_EQ (buffer[3], 0xEE);
}

// Files a load refuses with -1, leaving the caller's buffer as it was.
struct Refusal
{
    const char* name;
    Bytes content;
    // The default is the key stored in configurationFile, so a case that leaves it out is refused
    // for its content and not for its key.
    const char* key = "Lumenfold Config";
};
// GoogleTest finds this overload by argument type and prints the case name in place of a dump of
// the bytes.
void PrintTo (const Refusal& c, std::ostream* os) { *os << c.name; }

// The total field still says 30 while the file now has 31 bytes, or 29 in the next function. The
// total must match the real size exactly, in both directions.
Bytes withExtraByte() { auto b = configurationFile; b.push_back (0); return b; }
Bytes truncatedByOne() { auto b = configurationFile; b.pop_back(); return b; }

class SettingsContainerRefusal : public SettingsContainer, public ::testing::WithParamInterface<Refusal> {};

// The copying load and the length query must both refuse, otherwise a caller could size a buffer
// from a damaged file. The buffer keeps 0 and 0xFF, so defaults put there beforehand survive a
// failed load.
TEST_P (SettingsContainerRefusal, GivesMinusOne)
{
    const auto file = temp.dir.getChildFile ("refused.cfg");
    writeBytes (file, GetParam().content);
    std::uint8_t buffer[2] = { 0, 0xFF };
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (GetParam().key, buffer, 2, file.getFullPathName()), -1);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile (GetParam().key, nullptr, 0, file.getFullPathName()), -1);
    EXPECT_EQ (buffer[0], 0);
    EXPECT_EQ (buffer[1], 0xFF);
}

// In the last two cases the total of 30 is right and the data length alone is wrong: two data
// bytes remain, and the field says 3 or 1. The lambda turns the names into test name suffixes,
// which must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Cases, SettingsContainerRefusal, ::testing::Values (
    Refusal { "ExtraByteAppended", withExtraByte() },
    Refusal { "TruncatedByOne", truncatedByOne() },
    Refusal { "Empty", {} },
    Refusal { "KeyOfOtherCase", configurationFile, "Lumenfold config" },
    Refusal { "OtherKey", configurationFile, "Lumenfold" },
    Refusal { "KeyLength256", container (12 + 256 + 2, std::string (256, 'k'), 256, 2, { 0, 0 }), "" },
    Refusal { "DataLengthPastTheEnd", container (30, "Lumenfold Config", 16, 3, { 1, 3 }) },
    Refusal { "DataLengthShortOfTheEnd", container (30, "Lumenfold Config", 16, 1, { 1, 3 }) }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SettingsContainer, MissingFolderOrNoPathGivesMinusOne)
{
    std::uint8_t buffer[2] {};
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("K", buffer, 2, temp.dir.getChildFile ("none.cfg").getFullPathName()), -1);
    // The path names an existing folder here, which is not a file to read.
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("K", buffer, 2, temp.dir.getFullPathName()), -1);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("K", buffer, 2, {}), -1) << "no default path yet";
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("K", buffer, 2, "relative.cfg"), -1);
}

// A named pipe where the file should be has no writer: reading it would wait for ever.
TEST_F (SettingsContainer, ANamedPipeInTheFilesPlaceIsNotRead)
{
    const auto pipe = temp.dir.getChildFile ("pipe.cfg");
    // A pipe that could not be created would make the loads below return -1 for a missing file and
    // prove nothing, hence the ASSERT.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    std::uint8_t buffer[2] {};
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("Lumenfold Config", buffer, 2, pipe.getFullPathName()), -1);
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("Lumenfold Config", nullptr, 0, pipe.getFullPathName()), -1);
    // A choice stored later replaces the pipe with the file.
    const std::uint8_t data[2] = { 1, 3 };
    ASSERT_TRUE (ConfigLoader::saveConfigToFile ("Lumenfold Config", data, 2, pipe.getFullPathName()));
    EXPECT_EQ (ConfigLoader::loadConfigFromFile ("Lumenfold Config", buffer, 2, pipe.getFullPathName()), 2);
}

TEST_F (SettingsContainer, RefusedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const auto file = temp.dir.getChildFile ("keep.cfg");
    writeBytes (file, configurationFile);
    const std::uint8_t data[2] = { 0, 0 };
    // 256 key bytes, the same length that the KeyLength256 case has refused on loading.
    const auto longKey = juce::String::repeatedString ("k", 256);

    EXPECT_FALSE (ConfigLoader::saveConfigToFile (longKey, data, 2, file.getFullPathName()));
    EXPECT_FALSE (ConfigLoader::saveConfigToFile ("K", data, -1, file.getFullPathName()));
    EXPECT_FALSE (ConfigLoader::saveConfigToFile ("K", nullptr, 2, file.getFullPathName()));
    EXPECT_FALSE (ConfigLoader::saveConfigToFile ("K", data, 2, {})) << "no default path yet";
    EXPECT_EQ (readBytes (file), configurationFile);

    // A folder with something in it stands where the file should go. The save must fail and not
    // clear the folder away to make room.
    const auto folder = temp.dir.getChildFile ("folder.cfg");
    folder.createDirectory();
    writeBytes (folder.getChildFile ("inside"), { 1 });
    EXPECT_FALSE (ConfigLoader::saveConfigToFile ("K", data, 2, folder.getFullPathName()));
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());

    // Hidden entries are counted as well, since the flag that ignores them is not passed, so a
    // leftover temporary file with a hidden name would show.
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "keep.cfg and folder.cfg only";
}
} // namespace

// Test programs run in parallel: each must keep its files to a folder of its own.
TEST (TestIsolation, DefaultRootsLieInThisProcessFolderAndTempFoldersAreUnique)
{
    const auto own = lumen::test::processFolder();
    ASSERT_TRUE (own.isDirectory());
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).isAChildOf (own));
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::tempDirectory).isAChildOf (own));
    // With the override cleared by the fixture's TearDown, this is the default root, the one a
    // program uses when nobody sets another.
    EXPECT_TRUE (ConfigLoader::getApplicationDataRoot().isAChildOf (own));

    // Both exist at the same time, so a name that is merely free again after deletion would not be
    // enough.
    lumen::test::TempFolder a, b;
    EXPECT_TRUE (a.dir.isDirectory() && b.dir.isDirectory());
    EXPECT_NE (a.dir, b.dir);
    EXPECT_TRUE (a.dir.isAChildOf (own));
}
