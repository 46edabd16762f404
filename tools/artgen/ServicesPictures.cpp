// Pictures of the interface services: the hint icons, the progress track and the finished mark.
#include "ArtRegistry.h"
#include "ArtStyle.h"

namespace
{
/** A round badge with a lit face and a mark drawn by `mark` inside `r`. */
void badge (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, const std::function<juce::Path (juce::Rectangle<float>)>& mark)
{
    juce::Path disc;
    disc.addEllipse (r);
    artgen::dropShadow (g, disc, 2.0f, 0.35f);
    g.setGradientFill (artgen::litGradient (colour, r, 0.2f));
    g.fillPath (disc);
    g.setColour (colour.darker (0.4f));
    g.strokePath (disc, juce::PathStrokeType (0.8f));
    g.setColour (juce::Colours::white);
    artgen::strokeRound (g, mark (r.reduced (r.getWidth() * 0.27f)), r.getWidth() * 0.1f);
}

juce::Path tick (juce::Rectangle<float> r)
{
    juce::Path p;
    p.startNewSubPath (r.getX(), r.getCentreY());
    p.lineTo (r.getX() + r.getWidth() * 0.38f, r.getBottom() - r.getHeight() * 0.1f);
    p.lineTo (r.getRight(), r.getY() + r.getHeight() * 0.1f);
    return p;
}

juce::Path cross (juce::Rectangle<float> r)
{
    juce::Path p;
    p.startNewSubPath (r.getTopLeft());
    p.lineTo (r.getBottomRight());
    p.startNewSubPath (r.getTopRight());
    p.lineTo (r.getBottomLeft());
    return p;
}

const artgen::Registration servicesPictures ([] (artgen::Registry& r)
{
    // Hint icons: shown at 62 x 45 under the hint's line of text.
    r.add ("UI_Hint_Success", 125, 90, [] (artgen::Canvas& c)
    {
        badge (c.g, c.bounds.withSizeKeepingCentre (40.0f, 40.0f), artgen::palette::accentDeep, tick);
    });

    r.add ("UI_Hint_Error", 125, 90, [] (artgen::Canvas& c)
    {
        badge (c.g, c.bounds.withSizeKeepingCentre (40.0f, 40.0f), artgen::palette::alert, cross);
    });

    // The progress bar's track: a sunk groove the mint bar fills from the left.
    r.add ("UI_Progress_Track", 512, 52, [] (artgen::Canvas& c)
    {
        auto groove = c.bounds.reduced (0.5f);
        c.g.setColour (juce::Colour (0xffd2d2d2));
        c.g.fillRoundedRectangle (groove, groove.getHeight() * 0.5f);
        c.g.setGradientFill (juce::ColourGradient (artgen::palette::ink.withAlpha (0.22f), 0.0f, groove.getY(),
                                                   juce::Colours::transparentBlack, 0.0f, groove.getY() + 6.0f, false));
        c.g.fillRoundedRectangle (groove, groove.getHeight() * 0.5f);
        c.g.setColour (juce::Colours::white.withAlpha (0.8f));
        c.g.drawRoundedRectangle (groove.translated (0.0f, 0.5f), groove.getHeight() * 0.5f, 0.6f);
    });

    // The finished mark: shown at 25 x 25 beside "Finished!".
    r.add ("UI_Progress_Finished", 50, 50, [] (artgen::Canvas& c)
    {
        badge (c.g, c.bounds.reduced (1.5f), artgen::palette::accentDeep, tick);
    });
});
} // namespace
