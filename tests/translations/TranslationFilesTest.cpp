// Checks the interface translation files in resources/translations: the strict line format
// the framework's reader expects, one key set shared by all ten languages, the fixed language
// names, the English texts of the block-parameter keys, and that no language is a copy.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace
{
// In LanguageType order (1 English ... 10 Russian).
const char* const fileNames[] = { "lang_en.txt",      "lang_chs.txt",    "lang_cht.txt",    "lang_french.txt", "lang_german.txt",
                                   "lang_italian.txt", "lang_korean.txt", "lang_spanish.txt", "lang_thai.txt",   "lang_russian.txt" };

// The first ten keys name the languages and read the same in every file.
const std::pair<const char*, const char*> languageNames[] = {
    { "chs", "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87" }, // 简体中文
    { "cht", "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87" }, // 繁體中文
    { "en", "English" },     { "french", "French" }, { "italian", "Italian" }, { "german", "German" },
    { "korean", "Korean" },  { "thai", "Thai" },     { "spanish", "Spanish" }, { "russian", "Russian" },
};

struct Entry
{
    juce::String key;
    juce::String text; // as stored, escapes not resolved
};

struct ParsedFile
{
    juce::String name;
    juce::String rawText;
    std::vector<Entry> entries;
    juce::StringArray problems;

    std::map<juce::String, juce::String> byKey() const
    {
        std::map<juce::String, juce::String> m;
        for (auto& e : entries)
            m.emplace (e.key, e.text);
        return m;
    }
};

/** Reads one stored text between double quotes starting at `pos` (just after the opening quote).
    Only the escape backslash-n is allowed. Returns the text and moves `pos` past the closing quote. */
std::optional<juce::String> readQuoted (const juce::String& line, int& pos)
{
    juce::String out;
    while (pos < line.length())
    {
        const auto c = line[pos++];
        if (c == '"')
            return out;
        if (c == '\\')
        {
            if (pos >= line.length() || line[pos] != 'n')
                return std::nullopt;
            out << "\\n";
            ++pos;
            continue;
        }
        out << juce::String::charToString (c);
    }
    return std::nullopt;
}

ParsedFile parseStrict (const juce::File& file)
{
    ParsedFile result;
    result.name = file.getFileName();

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        result.problems.add ("cannot be read");
        return result;
    }

    auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
        result.problems.add ("not valid UTF-8");
    if (size >= 3 && (juce::uint8) data[0] == 0xef && (juce::uint8) data[1] == 0xbb && (juce::uint8) data[2] == 0xbf)
        result.problems.add ("starts with a byte-order mark");
    if (size == 0 || data[size - 1] != '\n')
        result.problems.add ("last line does not end with a line feed");
    if (std::memchr (data, '\r', size) != nullptr)
        result.problems.add ("contains a carriage return");

    result.rawText = juce::String::fromUTF8 (data, (int) size);

    juce::StringArray lines;
    lines.addLines (result.rawText);
    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto where = "line " + juce::String (i + 1) + ": ";
        int pos = 1;
        std::optional<juce::String> key, text;

        if (line.startsWithChar ('"'))
            key = readQuoted (line, pos);
        if (key && line.substring (pos, pos + 2) == "=\"")
        {
            pos += 2;
            text = readQuoted (line, pos);
        }

        if (! key || ! text || pos != line.length())
        {
            result.problems.add (where + "not in the form \"key\"=\"text\": " + line);
            continue;
        }
        if (key->isEmpty() || text->isEmpty())
            result.problems.add (where + "empty key or text: " + line);
        if (line != line.trim())
            result.problems.add (where + "leading or trailing blanks");

        result.entries.push_back ({ *key, *text });
    }
    return result;
}

juce::File translationsDir()
{
    const auto root = juce::SystemStats::getEnvironmentVariable ("LUMEN_TEST_SOURCE_DIR", {});
    return juce::File (root).getChildFile ("resources/translations");
}

class TranslationFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        files = new std::vector<ParsedFile>();
        for (auto* name : fileNames)
            files->push_back (parseStrict (translationsDir().getChildFile (name)));
    }

    static void TearDownTestSuite()
    {
        delete files;
        files = nullptr;
    }

    void SetUp() override { ASSERT_TRUE (translationsDir().isDirectory()) << translationsDir().getFullPathName(); }

    static const ParsedFile& english() { return files->front(); }

    static std::vector<ParsedFile>* files;
};

std::vector<ParsedFile>* TranslationFiles::files = nullptr;

TEST_F (TranslationFiles, EveryFileIsInTheLineFormat)
{
    for (auto& f : *files)
    {
        EXPECT_TRUE (f.problems.isEmpty()) << f.name << ":\n" << f.problems.joinIntoString ("\n");
        EXPECT_FALSE (f.entries.empty()) << f.name;

        std::set<juce::String> seen;
        for (auto& e : f.entries)
            EXPECT_TRUE (seen.insert (e.key).second) << f.name << ": key repeated: " << e.key;
    }
}

// The framework's reader must install every entry exactly as written, with \n as a line break.
TEST_F (TranslationFiles, FrameworkReaderInstallsEveryEntry)
{
    for (auto& f : *files)
    {
        juce::LocalisedStrings strings (f.rawText, false);
        EXPECT_EQ (strings.getMappings().size(), (int) f.entries.size()) << f.name;

        for (auto& e : f.entries)
            EXPECT_EQ (strings.translate (e.key.replace ("\\n", "\n"), "<missing>"), e.text.replace ("\\n", "\n")) << f.name << ": " << e.key;
    }
}

TEST_F (TranslationFiles, AllFilesShareTheEnglishKeysInOrderAndTheLanguageNames)
{
    const auto& en = english().entries;
    ASSERT_GE (en.size(), std::size (languageNames));

    for (auto& f : *files)
    {
        ASSERT_EQ (f.entries.size(), en.size()) << f.name;
        for (size_t i = 0; i < en.size(); ++i)
            EXPECT_EQ (f.entries[i].key, en[i].key) << f.name << " entry " << i;

        for (size_t i = 0; i < std::size (languageNames); ++i)
        {
            EXPECT_EQ (f.entries[i].key, languageNames[i].first) << f.name;
            EXPECT_EQ (f.entries[i].text, juce::String::fromUTF8 (languageNames[i].second)) << f.name;
        }
    }
}

int countLineBreaks (const juce::String& storedText)
{
    int count = 0;
    for (int i = storedText.indexOf ("\\n"); i >= 0; i = storedText.indexOf (i + 2, "\\n"))
        ++count;
    return count;
}

// Multi-line texts sit in boxes sized for their lines: a translation breaks where English does.
TEST_F (TranslationFiles, TranslationsKeepTheLineBreaksOfEnglish)
{
    const auto en = english().byKey();

    for (auto& f : *files)
        for (auto& e : f.entries)
            if (const auto it = en.find (e.key); it != en.end())
                EXPECT_EQ (countLineBreaks (e.text), countLineBreaks (it->second)) << f.name << ": " << e.key;
}

// A copied file (English pasted into another language, or one language into another) shows up
// as most of its texts being equal; short technical words such as "MIDI" may legitimately be.
TEST_F (TranslationFiles, NoLanguageIsACopyOfAnother)
{
    const auto numFiles = files->size();
    for (size_t a = 0; a < numFiles; ++a)
    {
        for (size_t b = a + 1; b < numFiles; ++b)
        {
            const auto& fa = (*files)[a].entries;
            const auto& fb = (*files)[b].entries;
            const auto n = std::min (fa.size(), fb.size());
            size_t same = 0, compared = 0;

            for (size_t i = std::size (languageNames); i < n; ++i, ++compared)
                if (fa[i].text == fb[i].text)
                    ++same;

            EXPECT_LT (same * 2, compared) << (*files)[a].name << " and " << (*files)[b].name << " share " << same << " of "
                                           << compared << " texts";
        }
    }
}

// English block-parameter captions are their key without the block prefix; these four keys
// carry another caption.
TEST_F (TranslationFiles, EnglishBlockCaptionsDropTheirPrefix)
{
    const char* const prefixes[] = { "ICON_", "CMP_", "FX_", "GATE_", "WAH_", "EFX_", "EQ_", "MOD_", "DLY_", "RVB_", "AMP_", "SR_", "VOL_", "MIC " };
    const std::map<juce::String, juce::String> exceptions = {
        { "ICON_IR", "CAB" }, { "MOD_TREBLE", "TREB" }, { "DLY_ECHO_Borel", "ECHO" }, { "DLY_INTENSITY_Borel", "INTENSITY" }
    };

    int captions = 0;
    for (auto& e : english().entries)
    {
        for (auto* prefix : prefixes)
        {
            if (! e.key.startsWith (prefix))
                continue;

            const auto it = exceptions.find (e.key);
            EXPECT_EQ (e.text, it != exceptions.end() ? it->second : e.key.substring ((int) strlen (prefix))) << e.key;
            ++captions;
            break;
        }
    }
    EXPECT_GT (captions, 0);
}

// The routing box shows "Serial Note" while a pair runs in parallel and "Parallel Note" while it
// runs in series, so the two keys hold each other's description.
TEST_F (TranslationFiles, EnglishRoutingNotesDescribeTheRoutingTheBoxShowsThemFor)
{
    auto en = english().byKey();

    EXPECT_TRUE (en["Parallel Note"].startsWith ("Traditional setup.")) << en["Parallel Note"];
    EXPECT_TRUE (en["Serial Note"].contains ("2 or 3 paths")) << en["Serial Note"];
}
} // namespace
