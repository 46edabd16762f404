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

struct Layout
{
    juce::Font font;          ///< the font the lines are drawn with
    juce::StringArray lines;  ///< the text's lines, top to bottom
    bool fits = true;         ///< false: even at the floor the text is wider or taller than the box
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
