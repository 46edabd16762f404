#include "widgets/TextFit.h"

namespace textfit
{
namespace
{
/** Characters a line may break before or after without a space: ideographs, kana, CJK
    punctuation and full-width forms. Hangul and the alphabetic scripts break at spaces. */
bool breaksAnywhere (juce::juce_wchar c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

/** The pieces no line is broken inside: words with the spaces after them, single ideographs. */
juce::StringArray piecesOf (const juce::String& paragraph)
{
    juce::StringArray pieces;
    juce::String current;
    bool afterSpace = false;
    for (auto p = paragraph.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool space = juce::CharacterFunctions::isWhitespace (c);
        if ((afterSpace && ! space) || breaksAnywhere (c))
        {
            if (current.isNotEmpty())
                pieces.add (current);
            current.clear();
        }
        current += juce::String::charToString (c);
        afterSpace = space;
        if (breaksAnywhere (c))
        {
            pieces.add (current);
            current.clear();
            afterSpace = false;
        }
    }
    if (current.isNotEmpty())
        pieces.add (current);
    return pieces;
}

float widthOf (const juce::Font& font, const juce::String& line)
{
    return font.getStringWidthFloat (line.trimEnd());
}

/** Breaks `text` into lines no wider than `width` (greedy, at the break opportunities); false
    when a piece alone is wider. A text that has line breaks of its own keeps its lines as they
    are: false when one of them is wider. */
bool wrap (const juce::String& text, const juce::Font& font, float width, juce::StringArray& lines)
{
    lines = juce::StringArray::fromLines (text);
    if (lines.size() > 1)
    {
        for (auto& line : lines)
            if (widthOf (font, line) > width)
                return false;
        return true;
    }
    lines.clear();
    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        for (auto& piece : piecesOf (paragraph))
        {
            if (widthOf (font, line + piece) <= width)
            {
                line += piece;
                continue;
            }
            if (line.trim().isNotEmpty())
                lines.add (line.trimEnd());
            line = piece.trimStart();
            if (widthOf (font, line) > width)
                return false;
        }
        lines.add (line.trimEnd());
    }
    return true;
}

int linesHeld (float height, float lineHeight, float gapShare)
{
    // n lines take n heights and n - 1 gaps.
    return juce::jmax (1, (int) std::floor ((height + lineHeight * gapShare) / (lineHeight * (1.0f + gapShare)) + 0.05f));
}
} // namespace

Layout fit (const juce::String& text, const juce::Font& font, float width, float height)
{
    const float own = font.getHeight();
    const float floor = juce::jmin (own, juce::jmax (own * floorShare, floorHeight));
    // A hair of slack, so that a text measured exactly as wide as its box counts as fitting.
    const float room = width + 0.01f;

    Layout layout;
    for (float h = own;; h = juce::jmax (floor, h - 0.25f))
    {
        layout.font = font.withHeight (h);
        if (wrap (text, layout.font, room, layout.lines))
            for (const float gap : { lineGapShare, 0.0f })
                if (layout.lines.size() <= linesHeld (height, h, gap))
                {
                    layout.lineGap = layout.lines.size() > 1 ? gap : 0.0f;
                    return layout;
                }
        if (h <= floor)
            break;
    }

    // Nothing fits: the text at the floor on as few lines as its own breaks give, narrowed so
    // that it stays inside the box rather than running into its neighbours.
    layout.fits = false;
    layout.lines = juce::StringArray::fromLines (text);
    float widest = 0.0f;
    for (auto& line : layout.lines)
        widest = juce::jmax (widest, widthOf (layout.font, line));
    if (widest > width && width > 0.0f)
        layout.font = layout.font.withHorizontalScale (layout.font.getHorizontalScale() * width / widest);
    return layout;
}

void draw (juce::Graphics& g, const Layout& layout, juce::Rectangle<float> area, juce::Justification justification)
{
    const float lineHeight = layout.font.getHeight();
    const float total = layout.height();
    float y = area.getY();
    if (justification.testFlags (juce::Justification::bottom))
        y = area.getBottom() - total;
    else if (! justification.testFlags (juce::Justification::top))
        y = area.getCentreY() - total * 0.5f;

    const auto horizontal = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    juce::GlyphArrangement glyphs;
    for (auto& line : layout.lines)
    {
        const int first = glyphs.getNumGlyphs();
        glyphs.addLineOfText (layout.font, line, 0.0f, 0.0f);
        glyphs.justifyGlyphs (first, glyphs.getNumGlyphs() - first, area.getX(), y, area.getWidth(), lineHeight, horizontal);
        y += lineHeight * (1.0f + layout.lineGap);
    }
    glyphs.draw (g);
}

juce::Rectangle<int> labelTextArea (juce::Label& label)
{
    return label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
}

Layout fitLabel (juce::Label& label)
{
    const auto area = labelTextArea (label).toFloat();
    return fit (label.getText(), label.getLookAndFeel().getLabelFont (label), area.getWidth(), area.getHeight());
}

void drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        draw (g, fitLabel (label), labelTextArea (label).toFloat(), label.getJustificationType());
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}
} // namespace textfit
