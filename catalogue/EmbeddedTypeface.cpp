#include "EmbeddedTypeface.h"

namespace lumen
{
EmbeddedTypeface::EmbeddedTypeface (const char* family, const char* style, const char* d, int s)
    : juce::Typeface (family, style), data (d), size (s)
{
}

juce::Typeface* EmbeddedTypeface::loaded() const
{
    std::call_once (loadOnce, [this]
    {
        if (data != nullptr && size > 0)
            font = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    });
    return font.get();
}

float EmbeddedTypeface::getAscent() const { auto* f = loaded(); return f != nullptr ? f->getAscent() : 0.8f; }
float EmbeddedTypeface::getDescent() const { auto* f = loaded(); return f != nullptr ? f->getDescent() : 0.2f; }
float EmbeddedTypeface::getHeightToPointsFactor() const { auto* f = loaded(); return f != nullptr ? f->getHeightToPointsFactor() : 1.0f; }

float EmbeddedTypeface::getStringWidth (const juce::String& text)
{
    auto* f = loaded();
    return f != nullptr ? f->getStringWidth (text) : 0.0f;
}

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    if (auto* f = loaded())
        f->getGlyphPositions (text, glyphs, xOffsets);
}

bool EmbeddedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    auto* f = loaded();
    return f != nullptr && f->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& t, float fontHeight)
{
    auto* f = loaded();
    return f != nullptr ? f->getEdgeTableForGlyph (glyphNumber, t, fontHeight) : nullptr;
}

bool EmbeddedTypeface::isSuitableForFont (const juce::Font&) const
{
    return true;   // one face serves every height and style it is asked for, as the loaded one does
}

bool EmbeddedTypeface::isHinted() const
{
    auto* f = loaded();
    return f != nullptr && f->isHinted();
}
} // namespace lumen
