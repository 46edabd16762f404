/*
 * Draws the words of toggles and text buttons through textfit, and supplies embedded typefaces
 * before system ones. For each kind of button, one function gives the text area and another fits
 * the text into it; the drawing methods call these same functions, so a layout measured from
 * outside matches the drawn one. After drawing, the layout and the letter outlines are handed to
 * textfit's recorder, which does nothing unless recording is on.
 */
#include "widgets/ProgramLook.h"
#include "catalogue/SharedFonts.h"

namespace programlook
{
namespace
{
float toggleFontHeight (const juce::ToggleButton& button)
{
    // The text area and the tick box both derive from this height, so they change size together.
    return juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
}
} // namespace

juce::Rectangle<float> toggleTextArea (const juce::ToggleButton& button)
{
    const float tickWidth = toggleFontHeight (button) * 1.1f;
    // The tick box starts at 4, so the 10 leaves a gap of about 6 before the word. For a height of
    // 16 the font is 12 and the box 13.2 wide, ending at 17.2; the text starts at 13 + 10 = 23.
    return button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2).toFloat();
}

textfit::Layout toggleTextLayout (const juce::ToggleButton& button)
{
    const auto area = toggleTextArea (button);
    return textfit::fit (button.getButtonText(), juce::Font (toggleFontHeight (button)), area.getWidth(), area.getHeight());
}

juce::Rectangle<float> buttonTextArea (juce::TextButton& button)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A side connected to another button has less rounding to avoid, so its indent is smaller. For
    // a 100 x 24 button with a 14.4 font, cornerSize is 12 and fontHeight 9: a free side gets min
    // (9, 2 + 6) = 8, a connected one 2 + 3 = 5.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    // On a button narrower than its indents the size stops at 0 instead of going negative.
    return juce::Rectangle<int> (leftIndent, yIndent, juce::jmax (0, button.getWidth() - leftIndent - rightIndent),
                                 juce::jmax (0, button.getHeight() - yIndent * 2))
        .toFloat();
}

textfit::Layout buttonTextLayout (juce::TextButton& button)
{
    const auto area = buttonTextArea (button);
    return textfit::fit (button.getButtonText(), button.getLookAndFeel().getTextButtonFont (button, button.getHeight()), area.getWidth(),
                         area.getHeight());
}

void ProgramLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const float tickWidth = toggleFontHeight (button) * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), highlighted, down);
    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    const auto layout = toggleTextLayout (button);
    // The last argument is the whole button, not the text area: letters that pass the button's
    // edge are moved back inside as far as the opposite side has room. recordInk arranges the text
    // with the same bounds, so it measures the letters where they were drawn.
    textfit::draw (g, layout, toggleTextArea (button), juce::Justification::centredLeft, button.getLocalBounds().toFloat());
    textfit::recordLayout (button, layout, button.getButtonText(), toggleTextArea (button).getSmallestIntegerContainer(), false);
    textfit::recordInk (button, layout, button.getButtonText(), toggleTextArea (button), juce::Justification::centredLeft, false);
}

void ProgramLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A button without text ends here, before anything is laid out or recorded.
    if (button.getButtonText().isEmpty())
        return;
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    const auto layout = buttonTextLayout (button);
    textfit::draw (g, layout, buttonTextArea (button), juce::Justification::centred, button.getLocalBounds().toFloat());
    textfit::recordLayout (button, layout, button.getButtonText(), buttonTextArea (button).getSmallestIntegerContainer(), false);
    textfit::recordInk (button, layout, button.getButtonText(), buttonTextArea (button), juce::Justification::centred, false);
}

juce::Typeface::Ptr ProgramLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A null result means no embedded face serves this font, and the framework's own lookup takes
    // over.
    if (auto embedded = lumen::fonts::typefaceForFont (font))
        return embedded;
    return LookAndFeel_V4::getTypefaceForFont (font);
}

std::unique_ptr<juce::LookAndFeel> installAsDefault()
{
    auto look = std::make_unique<ProgramLookAndFeel>();
    // The framework does not take ownership of this pointer, so the returned object must outlive
    // its time as the default.
    juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    look->setDefaultSansSerifTypefaceName (lumen::fonts::defaultSansSerifName);
    return look;
}
} // namespace programlook
