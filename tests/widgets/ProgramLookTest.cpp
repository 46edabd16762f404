#include <gtest/gtest.h>

#include "widgets/ProgramLook.h"

// The program's look-and-feel sets a toggle's word at its height, on the lines its box holds, and
// never squeezes it: a word too long for the box stays too long (and a layout test sees it),
// where the framework's own drawing would shrink it into the box.
TEST (ProgramLook, AToggleKeepsTheHeightOfItsWord)
{
    ASSERT_NE (dynamic_cast<programlook::ProgramLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the test programs draw with the program's look-and-feel";
    juce::ToggleButton toggle;
    toggle.setSize (99, 30);
    struct Case { const char* text; int lines; bool whole; };
    const Case cases[] = { { "Select All", 1, true }, { "Seleziona tutto", 2, true }, { "Tout sélectionner", 2, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        toggle.setButtonText (juce::String::fromUTF8 (c.text));
        const auto layout = programlook::toggleTextLayout (toggle);
        EXPECT_FLOAT_EQ (layout.font.getHeight(), 15.0f);
        EXPECT_FLOAT_EQ (layout.font.getHorizontalScale(), 1.0f);
        EXPECT_EQ (layout.lines.size(), c.lines) << layout.lines.joinIntoString ("|");
        EXPECT_EQ (layout.fits && ! layout.brokenWord, c.whole);
    }
}
