/*
 * Paints scroll bars, bubbles and labels, and picks the fonts for combo boxes and pop-up lists.
 * The constructor fetches the three thumb pictures once, and vertical bars choose among them by
 * mouse state at each paint, while horizontal bars use the bar's thumb colour. Labels are handed
 * to textfit, and typeface lookup tries the embedded fonts before the LookAndFeel_V4 base.
 */
#include "widgets/CustomLookAndFeel.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"
#include "catalogue/SharedFonts.h"

CustomLookAndFeel::CustomLookAndFeel()
{
    thumbImage = widgetServices::image (WidgetArtwork::scrollThumb);
    thumbOverImage = widgetServices::image (WidgetArtwork::scrollThumbOver);
    thumbDownImage = widgetServices::image (WidgetArtwork::scrollThumbDown);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

// A box 10 high gives 8.5, and one 20 high gives 15 because 17 is over the limit. The floor keeps
// a box of height 0 from asking for a font without height.
float CustomLookAndFeel::comboFontHeight (int boxHeight)
{
    return juce::jmax (0.1f, juce::jmin (15.0f, 0.85f * (float) boxHeight));
}

void CustomLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                       bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    if (vertical)
    {
        const auto& picture = isMouseDown ? thumbDownImage : (isMouseOver ? thumbOverImage : thumbImage);
        if (picture.isValid())
            g.drawImage (picture, juce::Rectangle<float> ((float) x, (float) thumbStart, (float) width, (float) thumbSize),
                         juce::RectanglePlacement::stretchToFit);
        return;
    }
    auto c = bar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver)
    {
        // Moves a channel one fifth of the way to white: 155 becomes 255 - 0.8 * 100 = 175. Alpha
        // is left alone.
        auto lift = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0 - 0.8 * (255.0 - v)); };
        c = juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    }
    g.setColour (c);
    // The thumb is inset by one pixel on each side, and the limits at 0 stop a tiny thumb from
    // getting a negative size.
    g.fillRoundedRectangle ((float) (thumbStart + 1), (float) (y + 1), (float) juce::jmax (0, thumbSize - 2),
                            (float) juce::jmax (0, height - 2), 4.0f);
}

void CustomLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& comp, const juce::Point<float>& tip,
                                    const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The allowed area is widened to include the tip, so the arrow has room to reach it outside
    // the body.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 5.0f,
                 juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));
    g.setColour (comp.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (comp.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    textfit::drawLabel (g, label);
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return getWidgetServices().fontPlainSY().withHeight (17.0f);
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getWidgetServices().fontPlainSY().withHeight (comboFontHeight (box.getHeight()));
}

juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto embedded = lumen::fonts::typefaceForFont (font))
        return embedded;
    return LookAndFeel_V4::getTypefaceForFont (font);
}
