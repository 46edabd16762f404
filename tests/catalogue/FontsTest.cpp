#include "catalogue/EmbeddedTypeface.h"
#include "catalogue/SharedFonts.h"
#include "catalogue/BinaryData.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

float otherFileFontPlainHeight();

using lumen::test::hasGlyph;

namespace
{
juce::Image render (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::RGB, 200, 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (font.withHeight (24.0f));
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}

int inkPixels (const juce::Image& image)
{
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    return ink;
}

/** The rows from the topmost to the lowest inked row of `image`; 0 when nothing is inked. */
int inkHeight (const juce::Image& image)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
            {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}
} // namespace

TEST (SharedFonts, EachTypefaceDrawsItsScripts)
{
    struct Case { const char* label; juce::Font font; const char* text; };
    const Case cases[] = {
        // The Latin and CJK faces draw Thai through the Thai face (menus, buttons and notes in
        // the default face show Thai words).
        { "fontPlain", fontPlain, "Settings Настройки ตั้งค่า" },
        { "fontBold", fontBold, "Settings Настройки ตั้งค่า" },
        { "fontPlainSY", fontPlainSY, "设置 設定 Настройки é ตั้งค่า" },
        { "fontBoldSY", fontBoldSY, "设置 設定 Настройки é ตั้งค่า" },
        { "fontPlainSY_Korean", fontPlainSY_Korean, "설정 Settings" },
        { "fontPlainSY_Korean_Bold", fontPlainSY_Korean_Bold, "설정 Settings" },
        { "fontPlainSY_Thai", fontPlainSY_Thai, "ตั้งค่า Settings" },
        { "fontPlainSY_Thai_Bold", fontPlainSY_Thai_Bold, "ตั้งค่า Settings" },
    };
    for (auto& k : cases)
    {
        auto text = juce::String::fromUTF8 (k.text);
        auto typeface = k.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << k.label;
        for (auto c : text)
            if (! juce::CharacterFunctions::isWhitespace (c))
                EXPECT_TRUE (hasGlyph (*typeface, c)) << k.label << " lacks U+" << juce::String::toHexString ((int) c);
        EXPECT_GT (inkPixels (render (text, k.font)), 50) << k.label;
    }
}

// What a face covers is read from its file's character map; the outline check (the missing-glyph
// box against the glyph drawn) agrees on every script the faces meet.
TEST (SharedFonts, EachFaceCoversWhatItsCharacterMapHolds)
{
    const auto probe = juce::String::fromUTF8 ("Aé\xc3\x89ŒЖж中設설ต\xe2\x80\x94");
    for (auto& face : { plainTypeface, boldTypeface, plainTypefaceSY, boldTypefaceSY, plainTypefaceSY_Korean,
                        plainTypefaceSY_Korean_Bold, plainTypefaceSY_Thai, plainTypefaceSY_Thai_Bold })
    {
        auto* embedded = dynamic_cast<lumen::EmbeddedTypeface*> (face.get());
        ASSERT_NE (embedded, nullptr);
        for (auto c : probe)
            EXPECT_EQ (embedded->covers (juce::String::charToString (c)), hasGlyph (*face, c))
                << face->getName() << " U+" << juce::String::toHexString ((int) c);
        EXPECT_FALSE (embedded->covers (juce::String::charToString ((juce::juce_wchar) 0x10fffd)));
    }
    auto* latin = dynamic_cast<lumen::EmbeddedTypeface*> (plainTypeface.get());
    EXPECT_TRUE (latin->covers (juce::String::fromUTF8 ("MÉTAL MÉTRO ÉLEC ÜBER МЕТАЛ ตั้งค่า")));   // Thai by its fallback
    EXPECT_FALSE (latin->covers (juce::String::fromUTF8 ("MÉTAL 中")));

    // A file cut inside its tables gives no ranges, and reads nothing beyond its end.
    const char* data = BinaryData::Font_Plain_ttf;
    const int size = BinaryData::Font_Plain_ttfSize;
    EXPECT_FALSE (lumen::readCharacterRanges (data, (size_t) size).empty());
    for (size_t cut : { (size_t) 0, (size_t) 11, (size_t) 200, (size_t) size / 2 })
    {
        const std::vector<char> part (data, data + cut);
        const auto ranges = lumen::readCharacterRanges (part.data(), part.size());
        for (auto& r : ranges)
            EXPECT_LE (r.first, r.second);
    }
}

TEST (SharedFonts, ALatinFontLaysThaiOutInTheThaiFacesWidthsAfterItsOwnLetters)
{
    const auto latin = juce::String ("Drum "), thai = juce::String::fromUTF8 ("กลอง");
    const auto font = fontPlain.withHeight (20.0f), thaiFont = fontPlainSY_Thai.withHeight (20.0f);
    EXPECT_NEAR (font.getStringWidthFloat (latin + thai), font.getStringWidthFloat (latin) + thaiFont.getStringWidthFloat (thai), 0.01f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, latin + thai, 0.0f, 0.0f);
    ASSERT_EQ (glyphs.getNumGlyphs(), (latin + thai).length());
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        EXPECT_GE (glyphs.getGlyph (i).getLeft(), glyphs.getGlyph (i - 1).getLeft()) << i;
    EXPECT_NEAR (glyphs.getGlyph (latin.length()).getLeft(), font.getStringWidthFloat (latin), 0.01f);
}

TEST (SharedFonts, EveryTranslatedTextIsCoveredByItsLanguageFont)
{
    // The fonts are subsets; a character of a translation that the subset lost would show as a
    // box. The first ten entries (the language names) are shown in the CJK font in every language.
    auto* env = std::getenv ("LUMEN_TEST_SOURCE_DIR");
    ASSERT_NE (env, nullptr);
    struct Lang { const char* file; juce::Typeface::Ptr plain, styled; };
    const Lang langs[] = {
        { "lang_en.txt", plainTypeface, boldTypeface },           { "lang_chs.txt", plainTypefaceSY, boldTypefaceSY },
        { "lang_cht.txt", plainTypefaceSY, boldTypefaceSY },      { "lang_french.txt", plainTypefaceSY, boldTypefaceSY },
        { "lang_german.txt", plainTypefaceSY, boldTypefaceSY },   { "lang_italian.txt", plainTypefaceSY, boldTypefaceSY },
        { "lang_korean.txt", plainTypefaceSY_Korean, plainTypefaceSY_Korean_Bold },
        { "lang_spanish.txt", plainTypefaceSY, boldTypefaceSY },  { "lang_thai.txt", plainTypefaceSY_Thai, plainTypefaceSY_Thai_Bold },
        { "lang_russian.txt", plainTypefaceSY, boldTypefaceSY },
    };
    const auto folder = juce::File (juce::String (env)).getChildFile ("resources/translations");
    for (auto& l : langs)
    {
        auto file = folder.getChildFile (l.file);
        if (! file.existsAsFile())
        {
            ADD_FAILURE() << "missing " << l.file;
            continue;
        }
        juce::LocalisedStrings strings (file.loadFileAsString(), false);
        auto keys = strings.getMappings().getAllKeys();
        std::set<juce::juce_wchar> used, missing;
        for (int k = 10; k < keys.size(); ++k)
            for (auto c : strings.getMappings()[keys[k]])
                if (! juce::CharacterFunctions::isWhitespace (c))
                    used.insert (c);
        for (auto c : used)
            if (! hasGlyph (*l.plain, c) || ! hasGlyph (*l.styled, c))
                missing.insert (c);
        juce::String list;
        for (auto c : missing)
            list << juce::String::charToString (c) << " (U+" << juce::String::toHexString ((int) c) << ") ";
        EXPECT_TRUE (missing.empty()) << l.file << ": " << list;
    }
    for (auto c : juce::String::fromUTF8 ("简体中文繁體中文"))
        EXPECT_TRUE (hasGlyph (*plainTypefaceSY, c));
    EXPECT_FALSE (hasGlyph (*plainTypeface, juce::String::fromUTF8 ("设")[0]));   // the check does tell
}

TEST (SharedFonts, TypefacesCarryTheNamesInsideTheirFiles)
{
    for (auto& t : { plainTypeface, boldTypeface, plainTypefaceSY, boldTypefaceSY, plainTypefaceSY_Korean, plainTypefaceSY_Korean_Bold,
                     plainTypefaceSY_Thai, plainTypefaceSY_Thai_Bold })
    {
        auto* embedded = dynamic_cast<lumen::EmbeddedTypeface*> (t.get());
        ASSERT_NE (embedded, nullptr);
        ASSERT_NE (embedded->loaded(), nullptr) << t->getName();
        EXPECT_EQ (embedded->loaded()->getName(), t->getName());
        EXPECT_EQ (embedded->loaded()->getStyle(), t->getStyle()) << t->getName();
    }
}

TEST (SharedFonts, FontsAreHeightFourteen)
{
    for (auto* f : { &fontPlain, &fontBold, &fontPlainSY, &fontPlainSY_Korean, &fontPlainSY_Korean_Bold, &fontPlainSY_Thai,
                     &fontPlainSY_Thai_Bold, &fontBoldSY })
        EXPECT_FLOAT_EQ (f->getHeight(), 14.0f);
}

TEST (SharedFonts, EachSourceFileOwnsItsFonts)
{
    const auto saved = fontPlain;
    fontPlain.setHeight (20.0f);
    EXPECT_FLOAT_EQ (otherFileFontPlainHeight(), 14.0f);
    fontPlain = saved;
}

TEST (SharedFonts, DefaultSansSerifNameResolvesToTheEmbeddedFamily)
{
    using lumen::fonts::typefaceForFont;
    EXPECT_EQ (typefaceForFont (juce::Font ("Arial Unicode MS", 14.0f, juce::Font::plain)), plainTypefaceSY);
    EXPECT_EQ (typefaceForFont (juce::Font ("Arial Unicode MS", 14.0f, juce::Font::bold)), boldTypefaceSY);
    EXPECT_EQ (typefaceForFont (juce::Font (plainTypeface->getName(), 14.0f, juce::Font::bold)), boldTypeface);
    EXPECT_EQ (typefaceForFont (juce::Font ("No Such Family", 14.0f, juce::Font::plain)), nullptr);
}

TEST (SharedFonts, EveryLanguageDrawsItsLabelsAsTallAndAsHeavyAsEnglish)
{
    // A label keeps its height in every language; the faces' own lines differ widely (the CJK face's
    // is nearly one and a half ems), so without evening them out a Chinese title drew at two thirds
    // of the English one. The ink of one word, at one font height, from its topmost to its lowest row.
    struct Case { const char* language; const char* text; juce::Font plain, styled; };
    const Case cases[] = {
        { "Simplified Chinese", "设置", fontPlainSY, fontBoldSY },
        { "Traditional Chinese", "設定", fontPlainSY, fontBoldSY },
        { "Korean", "설정", fontPlainSY_Korean, fontPlainSY_Korean_Bold },
        { "Thai", "ตั้งค่า", fontPlainSY_Thai, fontPlainSY_Thai_Bold },
    };
    const auto english = (float) inkHeight (render ("Settings", fontBold));
    ASSERT_GT (english, 10.0f);
    for (auto& k : cases)
        for (auto* font : { &k.plain, &k.styled })
        {
            const auto text = juce::String::fromUTF8 (k.text);
            const auto image = render (text, *font);
            EXPECT_NEAR ((float) inkHeight (image) / english, 1.0f, 0.1f) << k.language << (font == &k.plain ? " plain" : " styled");
            // Nothing of the word is cut at the label's edges.
            EXPECT_EQ (inkPixels (image.getClippedImage ({ 0, 0, image.getWidth(), 1 })), 0) << k.language;
            EXPECT_EQ (inkPixels (image.getClippedImage ({ 0, image.getHeight() - 1, image.getWidth(), 1 })), 0) << k.language;
        }

    // In every script a styled label is drawn heavier than a plain one, as an English bold label is.
    const auto englishWeight = (float) inkPixels (render ("Settings", fontBold)) / (float) inkPixels (render ("Settings", fontPlain));
    for (auto& k : cases)
    {
        const auto text = juce::String::fromUTF8 (k.text);
        const auto weight = (float) inkPixels (render (text, k.styled)) / (float) inkPixels (render (text, k.plain));
        EXPECT_GT (weight, 1.0f + 0.6f * (englishWeight - 1.0f)) << k.language << ": English " << englishWeight << ", " << weight;
    }
}
