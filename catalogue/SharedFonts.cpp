#include "SharedFonts.h"
#include "BinaryData.h"
#include "EmbeddedTypeface.h"
#include "FontFaces.h"

namespace lumen::fonts
{
namespace
{
/** The Latin and CJK faces have no Thai: a Thai text they are asked to draw (a menu row, a
    button's word, a note in the default face) takes its letters from the Thai face. */
EmbeddedTypeface* withThai (EmbeddedTypeface* face, juce::Typeface::Ptr thaiFace)
{
    face->setFallback (thaiFace, 0x0E00, 0x0E7F);
    return face;
}
} // namespace

// Family and style are the names inside each font file (a test compares them); the last value is
// the share of a font's height the face's em takes (FontFaces.h).
juce::Typeface::Ptr plain()   { static const juce::Typeface::Ptr t (withThai (new EmbeddedTypeface ("Carlito", "Regular", BinaryData::Font_Plain_ttf, BinaryData::Font_Plain_ttfSize, emsPerHeight::latin), thai())); return t; }
juce::Typeface::Ptr bold()    { static const juce::Typeface::Ptr t (withThai (new EmbeddedTypeface ("Carlito", "Bold", BinaryData::Font_Bold_ttf, BinaryData::Font_Bold_ttfSize, emsPerHeight::latin), thaiBold())); return t; }
juce::Typeface::Ptr plainSY() { static const juce::Typeface::Ptr t (withThai (new EmbeddedTypeface ("Noto Sans CJK SC", "Regular", BinaryData::Font_PlainSY_otf, BinaryData::Font_PlainSY_otfSize, emsPerHeight::cjk), thai())); return t; }
juce::Typeface::Ptr boldSY()  { static const juce::Typeface::Ptr t (withThai (new EmbeddedTypeface ("Noto Sans CJK SC", "Bold", BinaryData::Font_BoldSY_otf, BinaryData::Font_BoldSY_otfSize, emsPerHeight::cjk), thaiBold())); return t; }
juce::Typeface::Ptr korean()  { static const juce::Typeface::Ptr t (new EmbeddedTypeface ("NanumGothic", "Regular", BinaryData::Font_Korean_ttf, BinaryData::Font_Korean_ttfSize, emsPerHeight::korean)); return t; }
juce::Typeface::Ptr koreanBold() { static const juce::Typeface::Ptr t (new EmbeddedTypeface ("NanumGothic", "Bold", BinaryData::Font_Korean_Bold_ttf, BinaryData::Font_Korean_Bold_ttfSize, emsPerHeight::korean)); return t; }
juce::Typeface::Ptr thai()    { static const juce::Typeface::Ptr t (new EmbeddedTypeface ("Loma", "Regular", BinaryData::Font_Thai_ttf, BinaryData::Font_Thai_ttfSize, emsPerHeight::thai)); return t; }
juce::Typeface::Ptr thaiBold() { static const juce::Typeface::Ptr t (new EmbeddedTypeface ("Loma", "Bold", BinaryData::Font_Thai_Bold_ttf, BinaryData::Font_Thai_Bold_ttfSize, emsPerHeight::thai)); return t; }

juce::Typeface::Ptr typefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    const bool wantsBold = font.isBold();

    if (name == defaultSansSerifName || name == juce::Font::getDefaultSansSerifFontName())
        return wantsBold ? boldSY() : plainSY();

    for (auto* family : { plain().get(), bold().get() })
        if (name == family->getName())
            return wantsBold ? bold() : plain();
    if (name == plainSY()->getName())   // one family, Regular and Bold
        return wantsBold || font.getTypefaceStyle() == boldSY()->getStyle() ? boldSY() : plainSY();
    if (name == korean()->getName())   // one family, Regular and Bold
        return wantsBold || font.getTypefaceStyle() == koreanBold()->getStyle() ? koreanBold() : korean();
    if (name == thai()->getName())   // one family, Regular and Bold
        return wantsBold || font.getTypefaceStyle() == thaiBold()->getStyle() ? thaiBold() : thai();
    return nullptr;
}
} // namespace lumen::fonts
