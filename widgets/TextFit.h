#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a text is set into a box so that it is never cut or squeezed: at its font when it fits,
    otherwise broken into as many lines as the box holds, otherwise smaller, down to a floor.
    Pure layout arithmetic on the font's measures; any thread that may measure fonts. */
namespace textfit
{
/** The smallest share of its height a text is drawn at, and the least height in pixels (a text
    whose own font is smaller keeps its font). */
inline constexpr float floorShare = 0.75f;
inline constexpr float floorHeight = 10.0f;
/** The space between two lines of one text, as a share of its font height: accents of one line
    stay clear of the descenders of the line above, and the CJK and Hangul faces (whose glyphs
    fill their height) do not touch. A box too low for it at some font height takes the lines
    without it at that height rather than a smaller font. */
inline constexpr float lineGapShare = 0.15f;

/** The height of `lines` lines of a font of height `fontHeight`, with `gapShare` of it between
    two lines. */
inline float blockHeight (int lines, float fontHeight, float gapShare)
{
    return lines <= 0 ? 0.0f : fontHeight * ((float) lines + gapShare * (float) (lines - 1));
}

struct Layout
{
    juce::Font font;          ///< the font the lines are drawn with
    juce::StringArray lines;  ///< the text's lines, top to bottom
    bool fits = true;         ///< false: even at the floor the text is wider or taller than the box
    float lineGap = 0.0f;     ///< the space between two lines, as a share of the font height

    /** The height its lines take, gaps included. */
    float height() const { return blockHeight (lines.size(), font.getHeight(), lineGap); }
};

/** Lays `text` out in a box of `width` x `height`: the largest font height from the font's own
    down to the floor at which its lines are each no wider than the box and together no taller.
    A text with line breaks of its own keeps those lines; another one is broken at spaces and
    between ideographs where the box holds more than one line. When nothing fits, the layout at
    the floor, narrowed to the box's width, with `fits` false. */
Layout fit (const juce::String& text, const juce::Font& font, float width, float height);

/** Draws a layout in `area`, its lines placed as `justification` says. */
void draw (juce::Graphics&, const Layout&, juce::Rectangle<float> area, juce::Justification);

/** The text area of a label (its bounds less its border) and the layout of its text there with
    the font its look-and-feel gives it. */
juce::Rectangle<int> labelTextArea (juce::Label&);
Layout fitLabel (juce::Label&);

/** A look-and-feel's drawLabel that draws the text as fit() lays it out (in place of the
    framework's, which squeezes and cuts a text that is too long). */
void drawLabel (juce::Graphics&, juce::Label&);
} // namespace textfit
