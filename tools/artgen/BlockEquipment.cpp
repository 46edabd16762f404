// Chain icons, amps, heads, cabinets and microphones of the cabinet view.
#include "BlockDrawing.h"
#include "tools/docgen/BlockControls.h"

namespace artgen::blocks
{
namespace
{
using docgen::Category;
using docgen::PictureSpec;
using docgen::SpeakerLayout;

constexpr float pi = juce::MathConstants<float>::pi;

/** Woven grille cloth over `r`, with the speakers' outlines showing through. */
void grille (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour cloth, const std::vector<juce::Rectangle<float>>& speakers)
{
    // Layers go from back to front: cloth, speakers, then the weave, so the threads run over the
    // speakers too. An empty speaker list gives plain cloth.
    g.setGradientFill (litGradient (cloth, r, 0.12f));
    g.fillRect (r);
    for (auto& s : speakers)
    {
        // Each speaker is a dark cone, a darker dust cap at 28 percent of its size and a faint
        // light rim. The low alphas let the cloth colour through.
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillEllipse (s);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillEllipse (s.withSizeKeepingCentre (s.getWidth() * 0.28f, s.getHeight() * 0.28f));
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawEllipse (s.reduced (1.0f), 1.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    // Positions are cut to whole units: x = 10.5 draws at 10 and the next line at 13. Where these
    // lines cross the horizontal ones the two tints add up, which gives the woven look.
    for (float x = r.getX(); x < r.getRight(); x += 3.0f)
        g.drawVerticalLine ((int) x, r.getY(), r.getBottom());
    for (float y = r.getY(); y < r.getBottom(); y += 3.0f)
        g.drawHorizontalLine ((int) y, r.getX(), r.getRight());
}

/** Speakers of a layout: columns x rows, filling the grille. */
std::vector<juce::Rectangle<float>> speakerGrid (juce::Rectangle<float> r, int cols, int rows)
{
    // The speakers' size comes from the smaller cell side, so they stay round and never touch. For
    // 2 by 2 in a 100 by 60 area, cells are 50 by 30, d is 25.8 and the first centre lies at (25,
    // 15). Both cols and rows must be at least 1.
    std::vector<juce::Rectangle<float>> out;
    const float cw = r.getWidth() / (float) cols, ch = r.getHeight() / (float) rows;
    const float d = juce::jmin (cw, ch) * 0.86f;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            out.push_back (juce::Rectangle<float> (d, d).withCentre ({ r.getX() + cw * ((float) x + 0.5f), r.getY() + ch * ((float) y + 0.5f) }));
    return out;
}

void boxWithTolex (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tolex, float corner)
{
    juce::Path outline;
    outline.addRoundedRectangle (r, corner);
    // The shadow reaches 3 units down and 1.5 to the right. The callers inset their outer box by 3
    // or 4 units, which keeps it inside the picture.
    dropShadow (g, outline, 3.0f, 0.55f);
    g.setGradientFill (litGradient (tolex, r, 0.2f));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (r.reduced (1.0f), corner, 1.0f);
}

void tinyKnobs (juce::Graphics& g, juce::Rectangle<float> row, int count, juce::Colour cap)
{
    // Each knob takes 60 percent of its share of the row unless the row is too low. Four knobs in
    // a row 80 by 8 have a pitch of 20 and would be 12 across, but are held to 8; their centres
    // lie at 10, 30, 50 and 70. A count of 0 would divide by zero.
    const float pitch = row.getWidth() / (float) count, d = juce::jmin (pitch * 0.6f, row.getHeight());
    for (int i = 0; i < count; ++i)
    {
        auto k = juce::Rectangle<float> (d, d).withCentre ({ row.getX() + pitch * ((float) i + 0.5f), row.getCentreY() });
        g.setGradientFill (juce::ColourGradient (cap.brighter (0.5f), k.getX(), k.getY(), cap.darker (0.5f), k.getRight(), k.getBottom(), false));
        g.fillEllipse (k);
    }
}

juce::Colour tolexFor (int family, const PictureSpec& p)
{
    // The family is the picture's style number, passed in by the combo and the head. Wood ignores
    // the hue; the other families take their tint from it. Styles 2 and 3 fall to the default.
    switch (family)
    {
        case 0: return juce::Colour::fromHSV (p.hue, 0.2f, 0.88f, 1.0f);    // clean: light tolex
        case 1: return juce::Colour::fromHSV (p.hue, 0.55f, 0.45f, 1.0f);   // crunch: deep colour
        case 4: return juce::Colour (0xff8a5a30);                           // acoustic: wood
        default: return juce::Colour::fromHSV (p.hue, 0.15f, 0.16f, 1.0f); // black
    }
}
} // namespace

void drawChainIcon (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    const auto colour = modelColour (p);
    auto r = c.bounds.reduced (3.0f);
    // Amps and wahs have their own shapes and return early; the remaining categories share the
    // stompbox below.
    if (p.category == Category::amp)
    {
        // A head on a cabinet.
        auto head = r.removeFromTop (r.getHeight() * 0.3f);
        // removeFromTop has already cut the head off r, so r is now the lower 70 percent. With r
        // 50 high at first, the head takes 15 and the cabinet 33, with a gap of 2 between them.
        auto cab = r.withTrimmedTop (2.0f);
        boxWithTolex (g, cab, palette::ink.brighter (0.15f), 4.0f);
        grille (g, cab.reduced (4.0f), colour.darker (0.5f).withSaturation (0.3f), speakerGrid (cab.reduced (6.0f), 2, 2));
        // Drawn after the cabinet so that the head's shadow, 3 units down across a gap of 2, falls
        // on the cabinet's top edge.
        boxWithTolex (g, head, palette::ink.brighter (0.15f), 4.0f);
        auto face = head.reduced (4.0f);
        g.setGradientFill (litGradient (colour, face));
        g.fillRoundedRectangle (face, 2.0f);
        tinyKnobs (g, face.reduced (3.0f, face.getHeight() * 0.3f), 4, palette::ink);
        return;
    }
    if (p.category == Category::wah)
    {
        // A rocker pedal seen from above: treadle over a base.
        boxWithTolex (g, r, palette::ink.brighter (0.2f), 10.0f);
        // The extra trim at the bottom leaves more of the base showing at that end than on the
        // other three sides.
        auto treadle = r.reduced (6.0f).withTrimmedBottom (r.getHeight() * 0.1f);
        g.setGradientFill (litGradient (colour.brighter (0.2f), treadle));
        g.fillRoundedRectangle (treadle, 8.0f);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        // The ribs stop early enough that the last one, 2.5 high, ends more than 5 units above the
        // treadle's lower edge, clear of the rounded corners.
        for (float y = treadle.getY() + 10.0f; y < treadle.getBottom() - 8.0f; y += 7.0f)
            g.fillRoundedRectangle (treadle.getX() + 6.0f, y, treadle.getWidth() - 12.0f, 2.5f, 1.0f);
        return;
    }
    // A small stompbox in the model's colour with the category's emblem.
    juce::Path outline;
    outline.addRoundedRectangle (r, 7.0f);
    dropShadow (g, outline, 2.0f, 0.5f);
    litRoundedFace (g, r, 7.0f, colour);
    // The face is split by height: knobs in the top 24 percent, the emblem from 30 to 60 percent
    // and the footswitch below it.
    tinyKnobs (g, r.withHeight (r.getHeight() * 0.24f).reduced (5.0f, 3.0f), 3, palette::ink);
    drawEmblem (g, p.category, r.withTrimmedTop (r.getHeight() * 0.3f).withHeight (r.getHeight() * 0.3f).reduced (8.0f, 2.0f),
                juce::Colours::white.withAlpha (0.85f));
    // Size and distance from the bottom both follow the width. A box 50 wide gets a switch 18
    // across with its centre 15 above the lower edge, leaving 6 units free beneath it.
    auto foot = juce::Rectangle<float> (r.getWidth() * 0.36f, r.getWidth() * 0.36f).withCentre ({ r.getCentreX(), r.getBottom() - r.getWidth() * 0.3f });
    g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.3f), foot.getX(), foot.getY(), palette::steel.darker (0.4f), foot.getRight(), foot.getBottom(), false));
    g.fillEllipse (foot);
}

void drawComboAmp (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    const auto colour = modelColour (p);
    auto r = c.bounds.reduced (4.0f);
    boxWithTolex (g, r, tolexFor (p.style, p), 8.0f);
    // removeFromTop works on the temporary copy here, so r keeps its full height and the
    // measurements below can still start from it.
    auto panel = r.reduced (8.0f).removeFromTop (r.getHeight() * 0.2f);
    g.setGradientFill (litGradient (p.style == 2 ? palette::ink : colour.brighter (0.3f), panel));
    g.fillRoundedRectangle (panel, 3.0f);
    // The knobs take the middle 40 percent of the panel, since the name fills the left 30 percent.
    // Widening either one makes them collide.
    tinyKnobs (g, panel.reduced (panel.getWidth() * 0.3f, panel.getHeight() * 0.25f).withTrimmedLeft (0.0f), 6, palette::ink.brighter (0.2f));
    // Style 2 has a dark panel, so its name is printed in a light tint of the model's colour; the
    // other panels are light and take dark ink.
    drawFittedWord (g, p.label, c.font (panel.getHeight() * 0.55f).boldened().italicised(),
                    panel.withWidth (panel.getWidth() * 0.3f).reduced (4.0f, 0.0f), p.style == 2 ? colour.brighter (0.6f) : palette::ink);
    // The front starts below the panel: with r 100 high the panel covers 8 to 28 and the front
    // begins at 34.
    auto front = r.reduced (10.0f).withTrimmedTop (r.getHeight() * 0.24f);
    const auto cloth = p.style == 4 ? juce::Colour (0xff3a2a1c) : juce::Colour::fromHSV (p.hue, 0.18f, p.style == 0 ? 0.78f : 0.32f, 1.0f);
    // Returns before the speaker and badge drawing, so this style has neither. The hole's size
    // comes from the front's height for both axes, which keeps it round.
    if (p.style == 4)   // an acoustic amp: round sound hole in a wood front
    {
        grille (g, front, cloth, {});
        g.setColour (palette::ink);
        g.fillEllipse (front.withSizeKeepingCentre (front.getHeight() * 0.7f, front.getHeight() * 0.7f));
        return;
    }
    // Style 1 gets two speakers side by side, the other styles reaching this line one.
    grille (g, front, cloth, speakerGrid (front.reduced (6.0f), p.style == 1 ? 2 : 1, 1));
    // Logo badge in the grille's corner.
    g.setColour (colour.brighter (0.5f));
    g.fillRoundedRectangle (front.getX() + 8.0f, front.getY() + 8.0f, 38.0f, 10.0f, 3.0f);
}

void drawAmpHead (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    const auto colour = modelColour (p);
    auto r = c.bounds.reduced (3.0f);
    boxWithTolex (g, r, p.style == 5 ? juce::Colour (0xff2b3036) : tolexFor (p.style, p), 6.0f);
    // Handle on top.
    g.setColour (palette::ink);
    // The handle covers 1.5 to 6.5 units below the top edge, well clear of the panel, which starts
    // at 16.
    g.fillRoundedRectangle (juce::Rectangle<float> (r.getWidth() * 0.3f, 5.0f).withCentre ({ r.getCentreX(), r.getY() + 4.0f }), 2.5f);
    auto panel = r.reduced (8.0f, 12.0f).withTrimmedTop (4.0f);
    // Styles 2, 3 and 5 have dark finishes and the rest a golden one. The lettering and knob
    // colours below follow from this choice.
    const auto finish = p.style == 2 ? juce::Colour (0xff1f2124) : p.style == 3 ? juce::Colour (0xff3b4552)
                      : p.style == 5 ? juce::Colour (0xff15191c) : juce::Colour (0xffc9a65a);
    g.setGradientFill (litGradient (finish, panel, 0.25f));
    g.fillRoundedRectangle (panel, 3.0f);
    g.setColour (colour);
    // A 3 unit strip along the panel's foot carries the model's colour, so that even black heads
    // can be told apart.
    g.fillRect (panel.getX(), panel.getBottom() - 3.0f, panel.getWidth(), 3.0f);
    if (p.style == 5)
    {
        // The capture head: a screen with a waveform.
        auto screen = panel.reduced (panel.getWidth() * 0.3f, 8.0f);
        g.setColour (palette::ink);
        g.fillRoundedRectangle (screen, 3.0f);
        juce::Path wave;
        // The 41 points trace three full sine periods from left to right. The swing shrinks from
        // 0.3 of the screen height at t = 0 to 0.12 at t = 1, and the minus sign makes positive
        // values go up.
        for (int i = 0; i <= 40; ++i)
        {
            const float t = (float) i / 40.0f;
            const juce::Point<float> q (screen.getX() + 4.0f + t * (screen.getWidth() - 8.0f),
                                        screen.getCentreY() - std::sin (t * 6.0f * pi) * screen.getHeight() * 0.3f * (1.0f - t * 0.6f));
            if (i == 0) wave.startNewSubPath (q); else wave.lineTo (q);
        }
        g.setColour (palette::accent);
        strokeRound (g, wave, 1.4f);
        tinyKnobs (g, panel.withWidth (panel.getWidth() * 0.26f).reduced (6.0f, 10.0f), 2, palette::silver);
        tinyKnobs (g, panel.withLeft (panel.getRight() - panel.getWidth() * 0.26f).reduced (6.0f, 10.0f), 2, palette::silver);
        return;
    }
    // The name keeps to the left 34 percent and the knobs start at 36 percent. A finish with a
    // perceived brightness below 0.5 gets light lettering and silver knobs; a brighter one gets
    // ink for both.
    drawFittedWord (g, p.label, c.font (panel.getHeight() * 0.42f).boldened().italicised(),
                    panel.withWidth (panel.getWidth() * 0.34f).reduced (6.0f, 4.0f), finish.getPerceivedBrightness() < 0.5f ? colour.brighter (0.7f) : palette::ink);
    tinyKnobs (g, panel.withTrimmedLeft (panel.getWidth() * 0.36f).reduced (4.0f, panel.getHeight() * 0.22f), 6,
               finish.getPerceivedBrightness() < 0.5f ? palette::silver : palette::ink);
}

void drawCabinet (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    auto r = c.bounds.reduced (3.0f);
    // For cabinets the style holds a SpeakerLayout value, not one of the amp families that
    // tolexFor expects.
    const auto layout = (SpeakerLayout) p.style;
    const auto tolex = juce::Colour::fromHSV (p.hue, 0.12f, 0.15f, 1.0f);
    // The fraction of hue times 7 spreads the brightness between 0.3 and 0.6, so cabinets with
    // close hues still differ. Hue 0.10 gives 0.51, while hue 0.15 gives about 0.32.
    const auto cloth = juce::Colour::fromHSV (p.hue, 0.25f, 0.3f + 0.3f * std::fmod (p.hue * 7.0f, 1.0f), 1.0f);
    if (layout == SpeakerLayout::radio)
    {
        boxWithTolex (g, r, juce::Colour (0xff7a5230), 12.0f);
        auto front = r.reduced (10.0f);
        grille (g, front.removeFromLeft (front.getWidth() * 0.6f), cloth, speakerGrid (front, 1, 1));
        tinyKnobs (g, front.reduced (6.0f, front.getHeight() * 0.3f), 2, palette::paper);
        return;
    }
    if (layout == SpeakerLayout::acoustic)
    {
        boxWithTolex (g, r, juce::Colour (0xff9a6a3c), 10.0f);
        auto front = r.reduced (12.0f);
        g.setColour (palette::ink.withAlpha (0.85f));
        // The hole and the ring after it take both axes from the front's width, so they stay
        // round. Both are raised by the same 8 percent of the height; change the two shifts
        // together or they lose their common centre.
        g.fillEllipse (front.withSizeKeepingCentre (front.getWidth() * 0.55f, front.getWidth() * 0.55f).translated (0.0f, -front.getHeight() * 0.08f));
        g.setColour (juce::Colour (0xffe0c090));
        g.drawEllipse (front.withSizeKeepingCentre (front.getWidth() * 0.65f, front.getWidth() * 0.65f).translated (0.0f, -front.getHeight() * 0.08f), 2.0f);
        return;
    }
    boxWithTolex (g, r, tolex, 6.0f);
    auto front = r.reduced (8.0f);
    // One speaker is the starting point, and layouts not named in the switch keep it.
    int cols = 1, rows = 1;
    switch (layout)
    {
        case SpeakerLayout::s2x10: case SpeakerLayout::s2x12: cols = 2; break;
        case SpeakerLayout::s4x10: case SpeakerLayout::s4x12: cols = 2, rows = 2; break;
        case SpeakerLayout::s8x10: cols = 2, rows = 4; break;
        // The two speakers stand one above the other, unlike the other pairs, which sit side by
        // side.
        case SpeakerLayout::s2x15: rows = 2; break;
        default: break;
    }
    grille (g, front, cloth, speakerGrid (front.reduced (4.0f), cols, rows));
    // Piping round the grille and a small model badge at its top, where the microphone standing
    // in front of the cabinet never hides it.
    g.setColour (palette::silver.withAlpha (0.5f));
    g.drawRect (front, 1.5f);
    g.setColour (palette::paper.withAlpha (0.85f));
    // The badge is 60 percent of the front's width but at most 90 units: a front of 100 gives 60,
    // one of 200 gives 90. Longer names shrink to fit it.
    auto badge = juce::Rectangle<float> (juce::jmin (90.0f, front.getWidth() * 0.6f), 11.0f).withPosition (front.getX() + 6.0f, front.getY() + 5.0f);
    g.fillRoundedRectangle (badge, 2.0f);
    drawFittedWord (g, p.label, c.font (9.0f).boldened(), badge.reduced (3.0f, 0.0f), palette::ink);
}

void drawIrCabinet (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    auto r = c.bounds.reduced (3.0f);
    boxWithTolex (g, r, palette::body, 8.0f);
    auto front = r.reduced (10.0f);
    g.setColour (palette::ink);
    g.fillRoundedRectangle (front, 5.0f);
    // An impulse and its decaying response; the library shows a stack of them.
    const int layers = p.style == 1 ? 3 : 1;
    // The back layer is drawn first and the front one, l = 0, last, so the bright curve lies on
    // top. Each layer further back moves 7 units right and up.
    for (int l = layers - 1; l >= 0; --l)
    {
        // The inset of 18 leaves room for the largest shift, 14 units for the third layer.
        auto area = front.reduced (18.0f).translated ((float) l * 7.0f, (float) -l * 7.0f);
        juce::Path wave;
        for (int i = 0; i <= 60; ++i)
        {
            const float t = (float) i / 60.0f;
            // The curve starts at its peak, v = 1, and swings almost five times while fading to
            // under 2 percent of that at t = 1.
            const float v = std::exp (-t * 4.0f) * std::cos (t * 30.0f);
            const juce::Point<float> q (area.getX() + t * area.getWidth(), area.getCentreY() - v * area.getHeight() * 0.42f);
            if (i == 0) wave.startNewSubPath (q); else wave.lineTo (q);
        }
        g.setColour ((l == 0 ? palette::accent : palette::accentDeep).withAlpha (l == 0 ? 1.0f : 0.5f));
        strokeRound (g, wave, 2.0f);
    }
}

void drawMicrophone (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    // The microphones have fixed sizes and do not scale with the bounds. The tallest, style 1,
    // ends 114 units below the top edge, so a lower picture would cut it off.
    auto r = c.bounds;
    const auto metal = juce::Colour::fromHSV (p.hue, 0.1f, 0.55f, 1.0f);
    auto body = [&] (juce::Rectangle<float> b, juce::Colour col, float corner)
    {
        // Both gradient points share the same y, so the shade runs from light at the left to dark
        // at the right and the part looks like a cylinder.
        g.setGradientFill (juce::ColourGradient (col.brighter (0.5f), b.getX(), b.getY(), col.darker (0.6f), b.getRight(), b.getY(), false));
        g.fillRoundedRectangle (b, corner);
    };
    auto mesh = [&] (juce::Rectangle<float> b, float corner)
    {
        // The mesh is a silver body with dark lines over it. The step of 2.5 is cut to whole
        // units, so the lines are alternately 2 and 3 units apart.
        body (b, palette::silver, corner);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        for (float y = b.getY() + 2.0f; y < b.getBottom() - 1.0f; y += 2.5f)
            g.drawHorizontalLine ((int) y, b.getX() + 1.0f, b.getRight() - 1.0f);
    };
    switch (p.style)
    {
        case 1:   // ribbon: a tall rectangular head
            // Head and stem meet exactly: the head covers 6 to 54 units from the top and the stem
            // 54 to 114. Moving or resizing one means adjusting the other.
            mesh (juce::Rectangle<float> (30.0f, 48.0f).withCentre ({ r.getCentreX(), r.getY() + 30.0f }), 6.0f);
            body (juce::Rectangle<float> (16.0f, 60.0f).withCentre ({ r.getCentreX(), r.getY() + 84.0f }), metal, 3.0f);
            break;
        case 2:   // condenser: a large capsule
            // The corner of 18 is half the width, which turns the ends into full half circles.
            mesh (juce::Rectangle<float> (36.0f, 46.0f).withCentre ({ r.getCentreX(), r.getY() + 28.0f }), 18.0f);
            body (juce::Rectangle<float> (28.0f, 62.0f).withCentre ({ r.getCentreX(), r.getY() + 82.0f }), metal.darker (0.3f), 6.0f);
            break;
        case 3:   // boundary: a flat plate
            // Placed from the bottom edge, unlike the other styles, so the plate sits low in the
            // picture. The mesh overlaps its top by 3 units and has to be drawn after it.
            body (juce::Rectangle<float> (50.0f, 14.0f).withCentre ({ r.getCentreX(), r.getBottom() - 20.0f }), palette::body.brighter (0.2f), 5.0f);
            mesh (juce::Rectangle<float> (22.0f, 8.0f).withCentre ({ r.getCentreX(), r.getBottom() - 28.0f }), 3.0f);
            break;
        case 4:   // a pair of small pencils
            for (float dx : { -11.0f, 11.0f })
            {
                // The stick starts 20 units down and the mesh covers 11 to 25, so the mesh is
                // drawn second to hide the stick's end. The offsets of 11 leave 12 units between
                // the two sticks.
                body (juce::Rectangle<float> (10.0f, 80.0f).withCentre ({ r.getCentreX() + dx, r.getY() + 60.0f }), metal, 3.0f);
                mesh (juce::Rectangle<float> (10.0f, 14.0f).withCentre ({ r.getCentreX() + dx, r.getY() + 18.0f }), 2.0f);
            }
            break;
        default:  // dynamic: a ball-less stick with a grille end
            mesh (juce::Rectangle<float> (24.0f, 26.0f).withCentre ({ r.getCentreX(), r.getY() + 20.0f }), 7.0f);
            body (juce::Rectangle<float> (20.0f, 72.0f).withCentre ({ r.getCentreX(), r.getY() + 70.0f }), metal.darker (0.2f), 4.0f);
            break;
    }
}
} // namespace artgen::blocks
