#include <gtest/gtest.h>

#include "catalogue/SharedFonts.h"
#include "widgets/TextFit.h"

// Lines of one text stand apart by a gap where the box has room for it; a box with room only for
// the lines themselves keeps the font and drops the gap rather than shrinking the text.
TEST (TextFit, LinesStandApartWhereTheBoxHasRoom)
{
    const auto font = fontPlain.withHeight (20.0f);
    const juce::String twoLines ("First line\nSecond line");
    struct Case { const char* what; juce::String text; float boxHeight; float height; float gap; };
    const Case cases[] = {
        { "room for the gap", twoLines, 50.0f, 20.0f, textfit::lineGapShare },
        { "room for the lines only", twoLines, 40.0f, 20.0f, 0.0f },
        { "one line", "One line", 50.0f, 20.0f, 0.0f },
        { "wrapped by the box", "Several words that need two lines", 50.0f, 20.0f, textfit::lineGapShare },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = textfit::fit (c.text, font, 200.0f, c.boxHeight);
        EXPECT_TRUE (layout.fits);
        EXPECT_FLOAT_EQ (layout.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (layout.lineGap, c.gap);
        EXPECT_LE (layout.height(), c.boxHeight);
    }

    // Drawn: the second line stands lower by the gap than it would without one.
    const auto spaced = textfit::fit ("Hg\nHg", font, 200.0f, 60.0f);
    ASSERT_FLOAT_EQ (spaced.lineGap, textfit::lineGapShare);
    auto tight = spaced;
    tight.lineGap = 0.0f;
    auto secondLineTop = [] (const textfit::Layout& layout)
    {
        juce::Image image (juce::Image::RGB, 200, 60, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            textfit::draw (g, layout, { 0.0f, 0.0f, 200.0f, 60.0f }, juce::Justification::topLeft);
        }
        // The first column of the second "H": its stem is inked from its top down.
        for (int y = 21; y < 60; ++y)
            for (int x = 0; x < 6; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f && image.getPixelAt (x, y - 1).getBrightness() >= 0.5f)
                    return y;
        return -1;
    };
    ASSERT_GT (secondLineTop (tight), 0);
    EXPECT_NEAR (secondLineTop (spaced) - secondLineTop (tight), 20.0f * textfit::lineGapShare, 1.0f);
}
