#pragma once

#include "widgets/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The program's default look-and-feel, and where it sets the words of a label, a toggle and a
    text button: the program draws with it, and the tests measure with it, so that a text that
    fits in a test fits on screen. */
namespace programlook
{
/** Fonts that name the default sans-serif face or one of the embedded families are drawn with
    the embedded typefaces (the system may lack them). Every text keeps the height its widget
    gives it: it fits on one line, or wraps where its box holds more lines (a translation too
    long for that is written shorter); a fixed English text the program allows it
    (textfit::allowNarrowerLetters) and a name take narrower letters, to about 0.7, and only a
    name is then cut with an ellipsis. */
class ProgramLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override { textfit::drawLabel (g, label); }
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};

/** Makes a ProgramLookAndFeel the default look-and-feel, with the embedded typefaces' default
    sans-serif name, and returns it (the caller keeps it until it puts the default back). */
std::unique_ptr<juce::LookAndFeel> installAsDefault();

/** Where a toggle's word stands (right of its tick box) and how it is laid out there, as
    drawToggleButton draws it when the toggle's look-and-feel is the program's. */
juce::Rectangle<float> toggleTextArea (const juce::ToggleButton&);
textfit::Layout toggleTextLayout (const juce::ToggleButton&);

/** The same for a text button's word, with the font its look-and-feel gives it. */
juce::Rectangle<float> buttonTextArea (juce::TextButton&);
textfit::Layout buttonTextLayout (juce::TextButton&);
} // namespace programlook
