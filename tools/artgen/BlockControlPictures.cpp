// The controls of the block pages: knob filmstrips, footswitches, mini toggles,
// tube frames, the pilot lamp (lit and dark) and the maker's badge.
#include "BlockDrawing.h"

namespace artgen::blocks
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
}

void drawKnobStrip (Canvas& c, const docgen::PictureSpec& p)
{
    // 120 frames, 12 columns by 10 rows; frame k points 3k degrees clockwise from straight down.
    auto& g = c.g;
    // The cell size comes from the width alone and is used for both axes, so the picture must be
    // in the proportion 12 to 10. A canvas 480 units wide gives cells of 40 and needs a height of
    // 400.
    const float cell = c.bounds.getWidth() / 12.0f;
    for (int k = 0; k < 120; ++k)
    {
        // Frames run row by row: k = 25 lands in column 1, row 2. The 8 percent inset separates
        // neighbouring frames and gives the shadow some room inside its own cell.
        auto r = juce::Rectangle<float> ((float) (k % 12) * cell, (float) (k / 12) * cell, cell, cell).reduced (cell * 0.08f);
        const auto centre = r.getCentre();
        const float a = (float) k * 3.0f * pi / 180.0f;
        // With y pointing down, k = 0 gives (0, 1), straight down; k = 30 is 90 degrees and gives
        // (-1, 0), left; k = 60 points up. The last frame, k = 119, stops at 357 degrees, one step
        // short of the start.
        const juce::Point<float> dir (-std::sin (a), std::cos (a));

        juce::Path shape;
        shape.addEllipse (r.reduced (1.0f));
        dropShadow (g, shape, 2.5f, 0.5f);
        if (p.style == 1)
        {
            // Amp knob: dark skirt, cream cap, black pointer line.
            g.setGradientFill (juce::ColourGradient (palette::steel, r.getX(), r.getY(), palette::ink, r.getRight(), r.getBottom(), false));
            g.fillEllipse (r.reduced (1.0f));
            auto cap = r.reduced (r.getWidth() * 0.16f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6efdc), cap.getX(), cap.getY(), juce::Colour (0xffb8aa88), cap.getRight(), cap.getBottom(), false));
            g.fillEllipse (cap);
            g.setColour (palette::ink);
            // The cap's radius is half its width, so ending at 0.48 keeps the line just inside the
            // edge.
            g.drawLine ({ centre + dir * (cap.getWidth() * 0.1f), centre + dir * (cap.getWidth() * 0.48f) }, 2.2f);
            // A thinner line carries the pointer on over the skirt. The cap is 0.68 of r's width,
            // so this runs from 0.34 to 0.49 of that width, starting where the cap ends.
            g.drawLine ({ centre + dir * (cap.getWidth() * 0.5f), centre + dir * (r.getWidth() * 0.49f) }, 1.6f);
        }
        else
        {
            // Pedal knob: black knurled body with a white pointer line.
            g.setGradientFill (juce::ColourGradient (palette::body.brighter (0.3f), r.getX(), r.getY(), palette::ink, r.getRight(), r.getBottom(), false));
            g.fillEllipse (r.reduced (1.0f));
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            // The 24 grooves sit 15 degrees apart and turn with the pointer because a is added to
            // each angle. At 3 degrees a frame the groove pattern repeats every 5 frames, while
            // the pointer shows the true position.
            for (int i = 0; i < 24; ++i)
            {
                const float b = (float) i * pi / 12.0f + a;
                const juce::Point<float> d (std::cos (b), std::sin (b));
                g.drawLine ({ centre + d * (r.getWidth() * 0.4f), centre + d * (r.getWidth() * 0.48f) }, 0.8f);
            }
            // The top has a radius of 0.36 of r's width and the grooves start at 0.4, so it leaves
            // them showing round its rim.
            auto top = r.reduced (r.getWidth() * 0.14f);
            g.setGradientFill (juce::ColourGradient (palette::steel.brighter (0.2f), top.getX(), top.getY(), palette::ink.brighter (0.1f), top.getRight(), top.getBottom(), false));
            g.fillEllipse (top);
            g.setColour (juce::Colours::white);
            g.drawLine ({ centre + dir * (top.getWidth() * 0.12f), centre + dir * (top.getWidth() * 0.5f) }, 2.2f);
        }
    }
}

void drawFootSwitch (Canvas& c, const docgen::PictureSpec& p)
{
    auto& g = c.g;
    if (p.style == 2)
    {
        // The stomp switch with its pilot lamp above it, as a page draws the two apart: the lamp
        // a third of the switch's width across, centred, then a quarter of the width free, then
        // the switch; both lit, or both dark, with the block.
        const float w = c.bounds.getWidth(), lampSize = w / 3.0f;
        // The lamp hangs from the top edge and the switch stands on the bottom edge, so the gap is
        // whatever height remains. A width of 48 gives a lamp of 16 and a switch of 48; a gap of
        // 12 then needs a height of 76.
        Canvas lamp { g, juce::Rectangle<float> (lampSize, lampSize).withCentre ({ c.bounds.getCentreX(), c.bounds.getY() + lampSize / 2.0f }),
                      c.language, c.context };
        auto lampSpec = p;
        lampSpec.style = 0;
        drawLamp (lamp, lampSpec);
        Canvas foot { g, c.bounds.withTop (c.bounds.getBottom() - w), c.language, c.context };
        // The copy keeps the on state but must change the style: with style 2 still set, the call
        // below would enter this branch again without end.
        auto footSpec = p;
        footSpec.style = 0;
        drawFootSwitch (foot, footSpec);
        return;
    }
    auto r = c.bounds.reduced (2.0f);
    if (p.style == 1)
    {
        // Amp power jewel: a faceted red lamp in a chrome bezel.
        g.setGradientFill (juce::ColourGradient (palette::paper, r.getX(), r.getY(), palette::steel.darker (0.5f), r.getRight(), r.getBottom(), false));
        g.fillEllipse (r);
        auto jewel = r.reduced (r.getWidth() * 0.18f);
        const auto red = juce::Colour (0xffe5332a);
        // The glow is painted over the bezel and before the jewel, so just a 3 unit ring of it
        // stays visible.
        if (p.on)
        {
            g.setColour (red.withAlpha (0.35f));
            g.fillEllipse (jewel.expanded (3.0f));
        }
        // A radial gradient: the first colour sits 4 units above the centre and fades towards the
        // lower right. Lit and dark jewels share this geometry and differ only in colour, so the
        // two pictures line up when swapped.
        g.setGradientFill (juce::ColourGradient (p.on ? red.brighter (0.8f) : red.darker (0.6f), jewel.getCentreX(), jewel.getCentreY() - 4.0f,
                                                 p.on ? red : red.darker (1.4f), jewel.getRight(), jewel.getBottom(), true));
        g.fillEllipse (jewel);
        g.setColour (juce::Colours::white.withAlpha (p.on ? 0.7f : 0.3f));
        g.fillEllipse (jewel.getX() + jewel.getWidth() * 0.25f, jewel.getY() + jewel.getHeight() * 0.18f, jewel.getWidth() * 0.22f, jewel.getHeight() * 0.16f);
        return;
    }
    // Stomp switch: chrome button with a ring that lights green when the block is on.
    auto ring = r;
    // A full disc is painted, and the button then covers all but its outer 12 percent. At a width
    // of 40 that leaves a ring 4.8 units wide.
    g.setColour (p.on ? palette::accent.withAlpha (0.9f) : palette::ink.withAlpha (0.8f));
    g.fillEllipse (ring);
    auto button = r.reduced (r.getWidth() * 0.12f);
    juce::Path outline;
    outline.addEllipse (button);
    // Drawn after the ring, so the button's shadow falls on it.
    dropShadow (g, outline, 2.0f, 0.5f);
    g.setGradientFill (juce::ColourGradient (palette::paper, button.getX(), button.getY(), palette::steel.darker (0.4f), button.getRight(), button.getBottom(), false));
    g.fillEllipse (button);
    auto cap = button.reduced (button.getWidth() * 0.2f);
    // The colours run the other way from the button's, dark at the upper left, which makes the
    // middle look hollowed.
    g.setGradientFill (juce::ColourGradient (palette::steel.darker (0.3f), cap.getX(), cap.getY(), palette::paper, cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
}

void drawMiniToggle (Canvas& c, const docgen::PictureSpec& p)
{
    auto& g = c.g;
    auto r = c.bounds;
    auto nut = juce::Rectangle<float> (16.0f, 16.0f).withCentre (r.getCentre());
    g.setGradientFill (juce::ColourGradient (palette::paper, nut.getX(), nut.getY(), palette::steel, nut.getRight(), nut.getBottom(), false));
    g.fillEllipse (nut);
    // The bat points up for on, down for off.
    const float tipY = p.on ? r.getY() + 4.0f : r.getBottom() - 4.0f;
    juce::Path bat;
    bat.startNewSubPath (r.getCentreX(), r.getCentreY());
    bat.lineTo (r.getCentreX(), tipY);
    g.setColour (palette::silver.brighter (0.3f));
    // The lever starts at the nut's centre and is stroked over it, so it seems to come out of the
    // nut.
    strokeRound (g, bat, 5.0f);
    g.setColour (palette::paper);
    // The ball has a radius of 4 and the tip lies 4 units from the edge, so the ball just touches
    // the bounds. In a picture 40 high, on puts it at 0 to 8 and off at 32 to 40.
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ r.getCentreX(), tipY }));
}

void drawTubeFrame (Canvas& c, const docgen::PictureSpec& p)
{
    auto& g = c.g;
    auto r = c.bounds.reduced (2.0f);
    // Frame 0 gives 0 and frame 7 gives 1. The glass tint then rises from 0.15 to 0.75 alpha and
    // the filament from 0.3 to 1, so even the coldest frame shows a faint glow.
    const float glow = (float) p.frame / 7.0f;
    auto glass = r.withTrimmedBottom (6.0f);
    const auto orange = juce::Colour (0xffff8a2a);
    g.setGradientFill (juce::ColourGradient (orange.withAlpha (0.15f + 0.6f * glow), glass.getCentreX(), glass.getCentreY() + 4.0f,
                                             juce::Colours::black.withAlpha (0.0f), glass.getCentreX(), glass.getY(), true));
    g.fillRoundedRectangle (glass, glass.getWidth() * 0.45f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawRoundedRectangle (glass, glass.getWidth() * 0.45f, 1.0f);
    // Plates and the filament.
    g.setColour (palette::steel);
    g.fillRect (glass.reduced (glass.getWidth() * 0.28f, glass.getHeight() * 0.3f));
    g.setColour (orange.brighter (glow).withAlpha (0.3f + 0.7f * glow));
    // Drawn over the plates and a little taller: the plates cover 30 to 70 percent of the glass
    // height, the filament 25 to 75.
    g.fillRect (glass.getCentreX() - 1.0f, glass.getY() + glass.getHeight() * 0.25f, 2.0f, glass.getHeight() * 0.5f);
    g.setColour (palette::ink);
    // The base is 8 units high and the glass stops 6 above the bottom, so the base hides the last
    // 2 units of glass. It has to be drawn last.
    g.fillRoundedRectangle (r.withTop (r.getBottom() - 8.0f), 2.0f);
}

void drawLamp (Canvas& c, const docgen::PictureSpec& p)
{
    auto& g = c.g;
    auto r = c.bounds;
    // The badge returns before p.on is read, so it looks the same in both states.
    if (p.style == 1)
    {
        // Maker's badge: a small enamelled plate.
        g.setGradientFill (litGradient (palette::silver, r, 0.3f));
        g.fillRoundedRectangle (r.reduced (0.5f), 3.0f);
        g.setColour (palette::ink.withAlpha (0.7f));
        g.fillRoundedRectangle (r.reduced (3.0f, 3.5f), 1.5f);
        return;
    }
    const auto red = juce::Colour (0xffff3b30);
    // The inset leaves a lens 56 percent of the width; the margin holds the glow when lit and
    // stays mostly empty when dark.
    auto led = r.reduced (r.getWidth() * 0.22f);
    if (! p.on)
    {
        // Dark: the red lens in its bezel, no glow.
        g.setColour (palette::ink.withAlpha (0.8f));
        g.fillEllipse (led.expanded (1.0f));
        g.setGradientFill (juce::ColourGradient (red.darker (1.2f), led.getCentreX(), led.getCentreY() - 1.0f, red.darker (2.2f),
                                                 led.getRight(), led.getBottom(), true));
        g.fillEllipse (led.reduced (0.5f));
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillEllipse (led.getX() + led.getWidth() * 0.28f, led.getY() + led.getHeight() * 0.2f, led.getWidth() * 0.24f, led.getHeight() * 0.18f);
        return;
    }
    // The glow fills the whole bounds and goes under the lens, which is drawn next.
    g.setColour (red.withAlpha (0.35f));
    g.fillEllipse (r);
    g.setGradientFill (juce::ColourGradient (red.brighter (0.9f), led.getCentreX(), led.getCentreY() - 1.0f, red, led.getRight(), led.getBottom(), true));
    g.fillEllipse (led);
}
} // namespace artgen::blocks
