/*
 * Applies one light direction and one set of button states to shapes and words. drawWordButton
 * shows how the pieces combine: dropShadow first, then litRoundedFace over it, then the word
 * through drawFittedWord, each painting on top of what came before. Several helpers leave the
 * Graphics with the last colour, gradient or font they set, so callers set their own before
 * drawing further.
 */
#include "ArtStyle.h"

namespace artgen
{
juce::ColourGradient litGradient (juce::Colour c, juce::Rectangle<float> r, float amount)
{
    return juce::ColourGradient (c.brighter (amount), r.getX(), r.getY(),
                                 c.darker (amount), r.getX(), r.getBottom(), false);
}

void dropShadow (juce::Graphics& g, const juce::Path& shape, float radius, float alpha)
{
    // Layered offsets make a soft edge without blurring the image.
    for (int i = 3; i >= 1; --i)
    {
        // The farthest copy comes first: radius 3 gives offsets (1.5, 3), (1, 2) and (0.5, 1).
        // Each carries a third of alpha, so the shadow is darkest where all three overlap.
        auto spread = radius * (float) i / 3.0f;
        juce::Path p (shape);
        p.applyTransform (juce::AffineTransform::translation (spread * 0.5f, spread));
        g.setColour (juce::Colours::black.withAlpha (alpha / 3.0f));
        g.fillPath (p);
    }
}

void litRoundedFace (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour c, bool sunk)
{
    if (sunk)
    {
        g.setGradientFill (juce::ColourGradient (c.darker (0.25f), r.getX(), r.getY(),
                                                 c.brighter (0.05f), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
        return;
    }
    g.setGradientFill (litGradient (c, r));
    g.fillRoundedRectangle (r, corner);
    // Top rim catches the light, lower rim falls into shadow.
    juce::Path rim;
    // The half-unit inset keeps the 1 unit wide stroke inside r.
    rim.addRoundedRectangle (r.reduced (0.5f), corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), r.getX(), r.getY(),
                                             juce::Colours::black.withAlpha (0.45f), r.getX(), r.getBottom(), false));
    g.strokePath (rim, juce::PathStrokeType (1.0f));
}

void drawFittedWord (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Rectangle<float> area,
                     juce::Colour colour, juce::Justification just)
{
    const auto fullHeight = font.getHeight();
    // Each pass takes off 5 percent, so the loop ends after 28 passes at most, at about 0.24 of
    // the first height. Text still too wide then is drawn at that size without an ellipsis.
    while (font.getStringWidthFloat (text) > area.getWidth() && font.getHeight() > fullHeight * 0.25f)
        font = font.withHeight (font.getHeight() * 0.95f);
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, just, false);
}

juce::Colour iconColour (State s)
{
    switch (s)
    {
        case State::over: return palette::accent;
        case State::down: return palette::accentDeep;
        case State::normal:
        default: return palette::silver;
    }
}

void strokeRound (juce::Graphics& g, const juce::Path& p, float width)
{
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawWordButton (Canvas& c, const juce::String& word, State s)
{
    auto& g = c.g;
    // The margin leaves room for the shadow, which reaches 2 units down and 1 to the right.
    auto face = c.bounds.reduced (2.0f, 2.0f).withTrimmedBottom (1.0f);
    const auto corner = face.getHeight() * 0.5f;
    juce::Path outline;
    outline.addRoundedRectangle (face, corner);
    if (s != State::down)
        dropShadow (g, outline, 2.0f, 0.5f);

    const auto base = s == State::over ? palette::steel : palette::body;
    litRoundedFace (g, face, corner, base, s == State::down);
    if (s == State::over)
    {
        g.setColour (palette::accent.withAlpha (0.8f));
        g.drawRoundedRectangle (face.reduced (0.75f), corner, 1.2f);
    }

    // Keeps the word off the round ends: a face 20 high has corner 10, so 7 units stay free on
    // each side.
    auto textArea = face.reduced (corner * 0.7f, 0.0f);
    if (s == State::down)
        textArea = textArea.translated (0.0f, 1.0f);
    const auto textColour = s == State::normal ? juce::Colours::white.withAlpha (0.92f)
                          : s == State::over   ? palette::accent
                                               : palette::accent.darker (0.2f);
    drawFittedWord (g, word, c.font (face.getHeight() * 0.52f), textArea, textColour);
}
} // namespace artgen
