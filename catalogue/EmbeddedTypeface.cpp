/*
 * Wraps a font file held in memory as a typeface that is loaded on first use, resized to a chosen
 * em height and able to hand one range of characters to another face. Two parsers read the file's
 * big-endian tables directly: one gives the vertical metrics behind the scale and baseline, the
 * other the character ranges behind the coverage test. Loading and range reading each run once per
 * object, on demand and independently, so coverage can be asked without loading the font.
 * Measuring, layout and drawing must apply the same scale and the same fallback test, or the
 * positions would no longer match the glyphs. The fallback has to be set before the face is
 * shared, as nothing locks it.
 */
#include "EmbeddedTypeface.h"
#include <algorithm>
#include <cstring>

namespace lumen
{
namespace
{
// The casts come before the shifts because a byte of 128 or more, promoted to int and shifted by
// 24, would run into the sign bit.
uint32_t readU32 (const uint8_t* p) { return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | p[3]; }
// Going through int16_t restores the sign: bytes FF 38 give -200, not 65336.
int readS16 (const uint8_t* p) { return (int16_t) (uint16_t) ((p[0] << 8) | p[1]); }
uint32_t readU16 (const uint8_t* p) { return (uint32_t) ((p[0] << 8) | p[1]); }
} // namespace

std::optional<FaceMetrics> readFaceMetrics (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size < 12)
        return {};
    const size_t numTables = (size_t) ((bytes[4] << 8) | bytes[5]);
    // The directory is a 12-byte header plus 16 bytes per table, and it must fit before any record
    // is read. The count is 16-bit, so the product cannot overflow.
    if (12 + numTables * 16 > size)
        return {};

    // Each table's start, when the table is in the file and holds at least `needed` bytes.
    auto table = [&] (const char* tag, size_t needed) -> const uint8_t*
    {
        for (size_t i = 0; i < numTables; ++i)
        {
            const auto* record = bytes + 12 + i * 16;
            if (std::memcmp (record, tag, 4) != 0)
                continue;
            const size_t offset = readU32 (record + 8), length = readU32 (record + 12);
            // The offset is compared with size first, so the subtraction after it cannot wrap
            // below zero. A matching record that fails the test ends the search with nullptr.
            return offset <= size && length >= needed && size - offset >= needed ? bytes + offset : nullptr;
        }
        return nullptr;
    };
    const auto* head = table ("head", 20);
    const auto* hhea = table ("hhea", 8);
    const auto* os2 = table ("OS/2", 72);
    if (head == nullptr || hhea == nullptr || os2 == nullptr)
        return {};
    const int unitsPerEm = (head[18] << 8) | head[19];
    // The hhea descender is normally negative, so subtracting it adds its depth: 1160 - (-288) =
    // 1448 units, or 1.448 ems at 1000 units per em.
    const int lineUnits = readS16 (hhea + 4) - readS16 (hhea + 6);
    const int typoAscent = readS16 (os2 + 68), typoDescent = readS16 (os2 + 70);
    // Rejecting zero units per em here protects the divisions below, and a positive line keeps the
    // later scale above zero.
    if (unitsPerEm <= 0 || lineUnits <= 0 || typoAscent <= typoDescent)
        return {};
    const auto em = (float) unitsPerEm;
    return FaceMetrics { (float) lineUnits / em, (float) typoAscent / em, (float) typoDescent / em };
}

std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> readCharacterRanges (const void* data, size_t size)
{
    using Range = std::pair<juce::juce_wchar, juce::juce_wchar>;
    std::vector<Range> found;
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size < 12)
        return found;
    const size_t numTables = readU16 (bytes + 4);
    if (12 + numTables * 16 > size)
        return found;
    const uint8_t* cmap = nullptr;
    size_t cmapLength = 0;
    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + 12 + i * 16;
        const size_t offset = readU32 (record + 8), length = readU32 (record + 12);
        // The whole table has to lie inside the file, because the later bounds checks compare with
        // cmapLength alone.
        if (std::memcmp (record, "cmap", 4) == 0 && offset <= size && length <= size - offset && length >= 4)
            cmap = bytes + offset, cmapLength = length;
    }
    if (cmap == nullptr)
        return found;

    // The Unicode subtable: the full repertoire (format 12) when there is one, else the BMP one.
    const uint8_t* best = nullptr;
    size_t bestLength = 0;
    uint32_t bestFormat = 0;
    const size_t subtables = readU16 (cmap + 2);
    for (size_t i = 0; i < subtables && 4 + i * 8 + 8 <= cmapLength; ++i)
    {
        const auto* record = cmap + 4 + i * 8;
        const uint32_t platform = readU16 (record), encoding = readU16 (record + 2);
        const size_t offset = readU32 (record + 4);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (! unicode || offset + 8 > cmapLength)
            continue;
        const uint32_t format = readU16 (cmap + offset);
        // Format 12 stores a 32-bit length at byte 4, format 4 a 16-bit one at byte 2. The check
        // above guarantees 8 readable bytes for either.
        const size_t length = format == 12 ? readU32 (cmap + offset + 4) : readU16 (cmap + offset + 2);
        // The strict comparison lets format 12 replace format 4 whatever their order, and keeps
        // the first of two subtables with equal format.
        if ((format == 4 || format == 12) && length <= cmapLength - offset && format > bestFormat)
            best = cmap + offset, bestLength = length, bestFormat = format;
    }
    auto add = [&] (uint32_t first, uint32_t last)
    {
        // Adjoining ranges are merged, so format 4's single characters collapse: adding 65, 66 and
        // 67 leaves one range, 65 to 67.
        if (! found.empty() && (uint32_t) found.back().second + 1 == first)
            found.back().second = (juce::juce_wchar) last;
        else
            found.emplace_back ((juce::juce_wchar) first, (juce::juce_wchar) last);
    };
    if (bestFormat == 12 && bestLength >= 16)
    {
        const size_t groups = readU32 (best + 12);
        // The group count comes from the file, so the second condition stops the loop at the
        // subtable's end.
        for (size_t g = 0; g < groups && 16 + g * 12 + 12 <= bestLength; ++g)
        {
            const auto* group = best + 16 + g * 12;
            if (readU32 (group) <= readU32 (group + 4))
                add (readU32 (group), readU32 (group + 4));
        }
    }
    else if (bestFormat == 4 && bestLength >= 14)
    {
        const size_t segments = readU16 (best + 6) / 2;
        // The 16 bytes are the 14-byte header and a 2-byte pad after the end codes; the four
        // parallel arrays take 2 bytes each per segment.
        if (16 + segments * 8 > bestLength)
            return {};
        const auto* ends = best + 14;
        const auto* starts = ends + segments * 2 + 2;
        const auto* deltas = starts + segments * 2;
        const auto* rangeOffsets = deltas + segments * 2;
        for (size_t k = 0; k < segments; ++k)
        {
            const uint32_t first = readU16 (starts + k * 2), last = readU16 (ends + k * 2);
            const uint32_t delta = readU16 (deltas + k * 2), rangeOffset = readU16 (rangeOffsets + k * 2);
            // 0xFFFF is left out because format 4 uses it for its closing segment. The 32-bit
            // counter can pass a last value of 0xFFFF without wrapping.
            for (uint32_t c = first; c <= last && c != 0xFFFF; ++c)
            {
                // A character that maps to glyph 0 is drawn as the missing-glyph box.
                uint32_t glyph = 0;
                if (rangeOffset == 0)
                    glyph = (c + delta) & 0xFFFF;
                else
                {
                    // A range offset counts from its own slot in the array, not from the
                    // subtable's start. With two segments the array begins at byte 28, so k = 0,
                    // offset 4 and the fourth character give 28 + 4 + 6 = 38.
                    const size_t at = (size_t) (rangeOffsets + k * 2 - best) + rangeOffset + (c - first) * 2;
                    if (at + 2 <= bestLength && readU16 (best + at) != 0)
                        glyph = (readU16 (best + at) + delta) & 0xFFFF;
                }
                if (glyph != 0)
                    add (c, c);
            }
        }
    }
    // covers() searches these ranges by bisection, which needs them in order even if the file's
    // segments are not.
    std::sort (found.begin(), found.end());
    return found;
}

// Only the pointer to the font data is kept, so the data must outlive this object.
EmbeddedTypeface::EmbeddedTypeface (const char* family, const char* style, const char* d, int s, float ems)
    : juce::Typeface (family, style), data (d), size (s), emsPerHeight (ems)
{
}

juce::Typeface* EmbeddedTypeface::loaded() const
{
    // A failed load also counts as done: font stays null and later calls do not retry. Threads
    // arriving during the load wait for it, so they see scale and ascent complete.
    std::call_once (loadOnce, [this]
    {
        if (data == nullptr || size <= 0)
            return;
        font = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        if (font == nullptr)
            return;
        ascent = font->getAscent();
        if (const auto metrics = readFaceMetrics (data, (size_t) size); metrics && emsPerHeight > 0.0f)
        {
            // The framework fits the file's line into the height, so a 1.448-em line at height 20
            // draws an em of about 13.8. Multiplying by 1.448 / 1.0 brings it back to 20.
            scale = metrics->lineEms / emsPerHeight;
            const float typoSpan = metrics->typoAscentEms - metrics->typoDescentEms;
            // Half the room left over goes above the typographic ascender. With 0.8, -0.2 and 1.25
            // ems per height, the spare 0.25 gives (0.8 + 0.125) / 1.25 = 0.74. The limits keep
            // unusual metrics from pushing the baseline out of the height.
            ascent = juce::jlimit (0.5f, 0.95f, (metrics->typoAscentEms + (emsPerHeight - typoSpan) * 0.5f) / emsPerHeight);
        }
    });
    return font.get();
}

// loaded() has to run before ascent is read, since loading sets it. Ascent and descent add up to 1
// in both the loaded and the failed case.
float EmbeddedTypeface::getAscent() const { return loaded() != nullptr ? ascent : 0.8f; }
float EmbeddedTypeface::getDescent() const { return loaded() != nullptr ? 1.0f - ascent : 0.2f; }
float EmbeddedTypeface::getHeightToPointsFactor() const { auto* f = loaded(); return f != nullptr ? f->getHeightToPointsFactor() * scale : 1.0f; }

void EmbeddedTypeface::setFallback (juce::Typeface::Ptr other, juce::juce_wchar first, juce::juce_wchar last)
{
    fallback = other;
    fallbackFirst = first;
    fallbackLast = last;
}

bool EmbeddedTypeface::covers (const juce::String& text) const
{
    // A negative size becomes 0 here, as the cast would otherwise turn it into a huge length.
    std::call_once (rangesOnce, [this] { ranges = readCharacterRanges (data, (size_t) juce::jmax (0, size)); });
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (fromFallback (c))
            continue;
        // The large second value makes the search pass a range that starts exactly at c, so the
        // range before the result is the one to test. With 32-126 and 160-255, character 130 lands
        // on the second range, and the first ends at 126, so it is not covered.
        const auto next = std::upper_bound (ranges.begin(), ranges.end(), std::make_pair (c, (juce::juce_wchar) 0x7fffffff));
        if (next == ranges.begin() || std::prev (next)->second < c)
            return false;
    }
    return true;
}

bool EmbeddedTypeface::needsFallback (const juce::String& text) const
{
    if (fallback == nullptr)
        return false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (fromFallback (p.getAndAdvance()))
            return true;
    return false;
}

void EmbeddedTypeface::forEachRun (const juce::String& text, const std::function<void (const juce::String&, bool)>& run) const
{
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        const auto start = p;
        const bool other = fromFallback (*p);
        // The character at start matches by definition, so each pass consumes at least one
        // character and the outer loop ends.
        while (! p.isEmpty() && fromFallback (*p) == other)
            ++p;
        run (juce::String (start, p), other);
    }
}

float EmbeddedTypeface::getStringWidth (const juce::String& text)
{
    auto* f = loaded();
    if (f == nullptr)
        return 0.0f;
    if (! needsFallback (text))
        return f->getStringWidth (text) * scale;
    float width = 0.0f;
    forEachRun (text, [&] (const juce::String& part, bool other)
    {
        // The fallback's width is left unscaled because that face applies its own sizing.
        width += other ? fallback->getStringWidth (part) : f->getStringWidth (part) * scale;
    });
    return width;
}

void EmbeddedTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    auto* f = loaded();
    if (f == nullptr)
        return;
    if (! needsFallback (text))
    {
        f->getGlyphPositions (text, glyphs, xOffsets);
        for (auto& x : xOffsets)
            x *= scale;
        return;
    }
    // Each stretch laid out by its own face, one after the other: the glyphs keep their
    // characters' numbers, by which the outlines below find their face again.
    float x = 0.0f;
    forEachRun (text, [&] (const juce::String& part, bool other)
    {
        juce::Array<int> partGlyphs;
        juce::Array<float> partOffsets;
        if (other)
            fallback->getGlyphPositions (part, partGlyphs, partOffsets);
        else
        {
            f->getGlyphPositions (part, partGlyphs, partOffsets);
            for (auto& o : partOffsets)
                o *= scale;
        }
        // The offsets may hold one more entry than the glyphs, the end of the stretch. It is not
        // copied here but becomes the start of the next stretch: offsets 0, 0.6, 1.2 followed by
        // 0, 0.5 combine to 0, 0.6, 1.2, 1.7.
        for (int i = 0; i < partGlyphs.size() && i < partOffsets.size(); ++i)
        {
            glyphs.add (partGlyphs[i]);
            xOffsets.add (x + partOffsets[i]);
        }
        x += partOffsets.isEmpty() ? 0.0f : partOffsets.getLast();
    });
    // The closing offset marks the end of the whole text, leaving one more offset than glyphs.
    xOffsets.add (x);
}

bool EmbeddedTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The number is tested as a character code, the same test that split the text into stretches.
    if (fromFallback ((juce::juce_wchar) glyphNumber))
        return fallback->getOutlineForGlyph (glyphNumber, path);
    auto* f = loaded();
    if (f == nullptr || ! f->getOutlineForGlyph (glyphNumber, path))
        return false;
    path.applyTransform (juce::AffineTransform::scale (scale));
    return true;
}

juce::EdgeTable* EmbeddedTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& t, float fontHeight)
{
    if (fromFallback ((juce::juce_wchar) glyphNumber))
        return fallback->getEdgeTableForGlyph (glyphNumber, t, fontHeight);
    auto* f = loaded();
    // The scale goes before t, so the glyph is resized about its own origin and t's translation
    // stays untouched.
    return f != nullptr ? f->getEdgeTableForGlyph (glyphNumber, juce::AffineTransform::scale (scale).followedBy (t), fontHeight * scale) : nullptr;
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
