#pragma once

#include "ArtRegistry.h"
#include <array>

namespace artgen
{
/** What the draw functions need from outside: the embedded typefaces (the build's subset font
    files) and the translation files. Loaded once by the generator's main. */
class ArtContext
{
public:
    /** Loads the font files the resources build writes (names in FontFiles). Returns an error
        text, or empty on success. */
    juce::String loadFonts (const juce::File& folder);

    /** Reads every translation file in the folder; the language of a file is told by its name
        (a token such as "en", "chs", "cht", "french", "de", "korean", "thai", "ru"). Files whose
        language cannot be told are skipped. A missing folder leaves every language empty. */
    void loadTranslations (const juce::File& folder);

    /** Typefaces by LanguageType, as the interface uses them for styled and plain labels. */
    juce::Typeface::Ptr styledTypeface (int languageType) const;
    juce::Typeface::Ptr plainTypeface (int languageType) const;

    /** The translation of `key` in the language's file, or empty when absent. */
    juce::String translation (int languageType, const juce::String& key) const;

    /** A picture word in a language (see PictureWords.cpp). */
    juce::String word (const Language&, const juce::String& id) const;

    /** Used when no translation file is present, so the generator can be tried alone. */
    bool hasTranslations() const noexcept { return ! translations.empty(); }

private:
    juce::Typeface::Ptr plain, bold, plainSY, boldSY, korean, koreanBold, thai, thaiBold;
    std::array<juce::MemoryBlock, 8> fontData;   ///< the font files behind the typefaces, in loadFonts' order
    std::map<int, std::map<juce::String, juce::String>> translations;
};

/** Parses one translation file's text ("key"="value" lines, \n escapes). Later keys win;
    empty keys or values are dropped. */
std::map<juce::String, juce::String> parseTranslationText (const juce::String& text);

/** The language type a translation file's name stands for, or 0. */
int languageTypeForFileName (const juce::String& fileName);

/** Font file names written by the resources build and read here. */
namespace FontFiles
{
    constexpr const char* plain = "Font_Plain.ttf";
    constexpr const char* bold = "Font_Bold.ttf";
    constexpr const char* plainSY = "Font_PlainSY.otf";
    constexpr const char* boldSY = "Font_BoldSY.otf";
    constexpr const char* korean = "Font_Korean.ttf";
    constexpr const char* koreanBold = "Font_Korean_Bold.ttf";
    constexpr const char* thai = "Font_Thai.ttf";
    constexpr const char* thaiBold = "Font_Thai_Bold.ttf";
}
} // namespace artgen
