#pragma once

#include <juce_graphics/juce_graphics.h>
#include <mutex>

namespace lumen
{
/** A typeface made from an embedded font file that loads the file on first use.

    The shared fonts are built during static initialisation, before the framework's own statics
    can be relied on (loading a font reads the system's font configuration), so construction only
    records the family, style and data; the first measurement or drawing loads the font. Any
    thread. */
class EmbeddedTypeface final : public juce::Typeface
{
public:
    EmbeddedTypeface (const char* family, const char* style, const char* data, int size);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String&) override;
    void getGlyphPositions (const juce::String&, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path&) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform&, float fontHeight) override;
    bool isSuitableForFont (const juce::Font&) const override;
    bool isHinted() const override;

    /** The loaded font (loading it now), or nullptr when the data cannot be read. */
    juce::Typeface* loaded() const;

private:
    const char* data;
    int size;
    mutable std::once_flag loadOnce;
    mutable juce::Typeface::Ptr font;
};
} // namespace lumen
