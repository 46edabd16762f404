#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lumen
{
/** The vertical metrics a font file states, in ems: its line (the hhea ascender plus descender,
    which the framework takes as the font's height) and its typographic ascender and descender
    (OS/2; the descender is negative). */
struct FaceMetrics
{
    float lineEms = 1.0f;
    float typoAscentEms = 0.8f, typoDescentEms = -0.2f;
};

/** Reads FaceMetrics from the tables of a TrueType or OpenType font file; nothing when the
    file is too short or lacks a table. Pure; any thread. */
std::optional<FaceMetrics> readFaceMetrics (const void* data, size_t size);

/** The characters a TrueType or OpenType font file draws (its Unicode character map, formats 4
    and 12), as ranges of first and last character, in order; empty when the file has no such
    map or it does not fit in the file. Pure; any thread. */
std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> readCharacterRanges (const void* data, size_t size);

/** A typeface made from an embedded font file that loads the file on first use.

    The shared fonts are built during static initialisation, before the framework's own statics
    can be relied on (loading a font reads the system's font configuration), so construction only
    records the family, style and data; the first measurement or drawing loads the font. Any
    thread.

    The framework sizes a font by its file's line, so a face with a tall line (the CJK and Thai
    faces carry room for marks and ideographs) draws much smaller letters than the Latin face at
    the same height. `emsPerHeight` evens that out: a font of height h draws its em at
    h / emsPerHeight, and its baseline sits so that the face's typographic ascender and
    descender are centred in the height. */
class EmbeddedTypeface final : public juce::Typeface
{
public:
    EmbeddedTypeface (const char* family, const char* style, const char* data, int size, float emsPerHeight);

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

    /** Draws the characters from `first` to `last` with `other`, the face of a script this face
        lacks (the Latin and CJK faces take Thai from the Thai face), so that a text in a menu, a
        button or a label of this face shows every letter of a language it does not cover. The
        other face keeps its own size and sits on this face's baseline. Set once, before the face
        is shared. */
    void setFallback (juce::Typeface::Ptr other, juce::juce_wchar first, juce::juce_wchar last);

    /** True when this face (with its fallback) draws every character of `text` with a glyph of
        its own, not the missing-glyph box. Any thread. */
    bool covers (const juce::String& text) const;

private:
    const char* data;
    int size;
    float emsPerHeight;
    mutable std::once_flag loadOnce;
    mutable juce::Typeface::Ptr font;
    /** Glyph size against the loaded font's (1 when the metrics could not be read). */
    mutable float scale = 1.0f;
    /** The baseline's distance from the top, as a share of the height. */
    mutable float ascent = 0.8f;
    juce::Typeface::Ptr fallback;
    mutable std::once_flag rangesOnce;
    mutable std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> ranges;
    juce::juce_wchar fallbackFirst = 0, fallbackLast = 0;

    bool fromFallback (juce::juce_wchar c) const noexcept { return fallback != nullptr && c >= fallbackFirst && c <= fallbackLast; }
    bool needsFallback (const juce::String& text) const;
    /** Calls run (part, fromFallback) for each stretch of `text` that one face draws, in order. */
    void forEachRun (const juce::String& text, const std::function<void (const juce::String&, bool)>& run) const;
};
} // namespace lumen
