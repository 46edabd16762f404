/*
 * Loads font files into typefaces and translation files into one map per language, and answers the
 * draw functions' lookups from memory. The language number ties the parts together: it is told
 * from a translation file's name, keys the maps and picks the typeface. Until loadFonts has run,
 * the typeface lookups return null, and a failure partway leaves the later faces unset.
 * Translation lookups simply come back empty when nothing was loaded.
 */
#include "ArtContext.h"
#include "catalogue/EmbeddedTypeface.h"
#include "catalogue/FontFaces.h"

namespace artgen
{
juce::String ArtContext::loadFonts (const juce::File& folder)
{
    // The faces the interface uses, sized the same way (see catalogue/FontFaces.h), from the data
    // kept alive in fontData.
    namespace ems = lumen::fonts::emsPerHeight;
    // A slot's index is also its place in fontData, which holds 8 blocks, so a ninth face needs a
    // larger array as well.
    struct Slot { juce::Typeface::Ptr* target; const char* file; float emsPerHeight; };
    const Slot slots[] = { { &plain, FontFiles::plain, ems::latin }, { &bold, FontFiles::bold, ems::latin },
                           { &plainSY, FontFiles::plainSY, ems::cjk }, { &boldSY, FontFiles::boldSY, ems::cjk },
                           { &korean, FontFiles::korean, ems::korean }, { &koreanBold, FontFiles::koreanBold, ems::korean }, { &thai, FontFiles::thai, ems::thai },
                           { &thaiBold, FontFiles::thaiBold, ems::thai } };
    for (size_t i = 0; i < std::size (slots); ++i)
    {
        const auto file = folder.getChildFile (slots[i].file);
        auto& data = fontData[i];
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            return "cannot load font " + file.getFullPathName();
        const auto* bytes = static_cast<const char*> (data.getData());
        // This typeface only supplies the family and style names. The one that is kept works on
        // the bytes in fontData, so those blocks must stay unchanged while the typefaces are in
        // use.
        auto loaded = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (loaded == nullptr)
            return "cannot load font " + file.getFullPathName();
        // Under the family and style names inside the file, as the program's own faces.
        *slots[i].target = new lumen::EmbeddedTypeface (loaded->getName().toRawUTF8(), loaded->getStyle().toRawUTF8(), bytes,
                                                        (int) data.getSize(), slots[i].emsPerHeight);
    }
    return {};
}

// Types without a face of their own share boldSY, for example 4 (French) and also an unknown
// number such as 0.
juce::Typeface::Ptr ArtContext::styledTypeface (int type) const
{
    switch (type)
    {
        case 1:  return bold;
        case 7:  return koreanBold;
        case 9:  return thaiBold;
        default: return boldSY;
    }
}

// Has the same cases as styledTypeface. A language given its own face needs a case in both, or its
// styled and plain labels would come from different families.
juce::Typeface::Ptr ArtContext::plainTypeface (int type) const
{
    switch (type)
    {
        case 1:  return plain;
        case 7:  return korean;
        case 9:  return thai;
        default: return plainSY;
    }
}

// After trimming, a line must start with a quote and have '=' directly between its two quoted
// strings. A line with spaces around the '=' is skipped, while text after the second closing quote
// is ignored.
std::map<juce::String, juce::String> parseTranslationText (const juce::String& text)
{
    // The interface reads these files with juce::LocalisedStrings; this mirrors the subset of
    // that reader the files use: one "key"="value" per line, backslash escapes.
    auto readQuoted = [] (juce::String::CharPointerType& p, juce::String& out) -> bool
    {
        if (*p != '"')
            return false;
        ++p;
        juce::String s;
        while (! p.isEmpty() && *p != '"')
        {
            auto c = p.getAndAdvance();
            // The character after a backslash is consumed here, so an escaped quote does not end
            // the string. An unlisted escape gives the character itself: \q becomes q.
            if (c == '\\' && ! p.isEmpty())
            {
                auto e = p.getAndAdvance();
                switch (e)
                {
                    case 'n': c = '\n'; break;
                    case 't': c = '\t'; break;
                    case 'r': c = '\r'; break;
                    default:  c = e; break;
                }
            }
            s += juce::String::charToString (c);
        }
        // The loop also stops at the end of the line. A string without its closing quote is
        // refused, and `out` keeps its old value.
        if (*p != '"')
            return false;
        ++p;
        out = s;
        return true;
    };

    std::map<juce::String, juce::String> result;
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();
        // `p` points into `line`, so the line must not change while it is being read.
        auto p = line.getCharPointer();
        juce::String key, value;
        if (! readQuoted (p, key) || *p != '=')
            continue;
        ++p;
        if (! readQuoted (p, value) || key.isEmpty() || value.isEmpty())
            continue;
        result[key] = value;
    }
    return result;
}

int languageTypeForFileName (const juce::String& fileName)
{
    static const std::vector<std::pair<int, juce::StringArray>> aliases {
        { 1, { "en", "english", "eng" } },
        { 2, { "chs", "cn", "hans", "sc", "simplified", "schinese" } },
        { 3, { "cht", "ft", "tw", "hant", "tc", "traditional", "tchinese" } },
        { 4, { "fr", "french", "fra" } },
        { 5, { "de", "german", "deu", "ger" } },
        { 6, { "it", "italian", "ita" } },
        { 7, { "ko", "kr", "korean", "kor" } },
        { 8, { "es", "spanish", "spa" } },
        { 9, { "th", "thai", "tha" } },
        { 10, { "ru", "russian", "rus" } },
    };
    // The extension goes first so that it cannot count as a token. "zh-Hant.txt" gives "zh" and
    // "hant", and "hant" means 3. Whole tokens are compared, which keeps "it" from matching inside
    // "edit".
    juce::StringArray tokens;
    tokens.addTokens (juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension().toLowerCase(),
                      "_-. ", "");
    tokens.removeEmptyStrings();
    for (int i = tokens.size(); --i >= 0;)   // "lang_zh_cn": the last telling token decides
        for (auto& [type, names] : aliases)
            if (names.contains (tokens[i]))
                return type;
    return 0;
}

void ArtContext::loadTranslations (const juce::File& folder)
{
    // Subfolders are not entered. When two files tell the same language, the one read later
    // replaces the whole map; their keys are not merged.
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false))
        if (auto type = languageTypeForFileName (f.getFileName()); type != 0)
            translations[type] = parseTranslationText (f.loadFileAsString());
}

juce::String ArtContext::translation (int type, const juce::String& key) const
{
    // find is used because operator[] would add an empty map for an unknown language, and
    // hasTranslations would then report true. Since the parser drops empty values, an empty result
    // means that the language or the key is absent.
    auto lang = translations.find (type);
    if (lang == translations.end())
        return {};
    auto it = lang->second.find (key);
    return it == lang->second.end() ? juce::String() : it->second;
}
} // namespace artgen
