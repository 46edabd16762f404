// The shared editing panel's own pictures: background, signal line, placeholders,
// header toggles, microphone stages, routing marks and diagrams, footswitch functions.

#include "ArtRegistry.h"
#include "ArtStyle.h"
#include "BlockDrawing.h"

using namespace artgen;
using docgen::Category;

namespace
{
const juce::Colour panelBase (0xff1a2630);
// drawRouting uses this colour for the plain series route and routeGreen for any route with a
// parallel part, so the two colours carry meaning and should stay easy to tell apart.
const juce::Colour line (0xff6fd6e8);
const juce::Colour routeGreen (0xff3fd06a);

/** A grip of rubber ribs across a treadle. */
void treadleRibs (juce::Graphics& g, juce::Rectangle<float> treadle)
{
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    // A ninth of the height, but at least 4, so that ribs on a small treadle do not run together.
    // A treadle 90 high gets a step of 10 and ribs at 10, 20 and so on up to 80: eight ribs, each
    // 3 thick.
    const float step = juce::jmax (4.0f, treadle.getHeight() / 9.0f);
    // Starting one step down and stopping 0.6 of a step short of the bottom keeps the ribs, whose
    // thickness extends below y, inside the treadle.
    for (float y = treadle.getY() + step; y < treadle.getBottom() - step * 0.6f; y += step)
        g.fillRoundedRectangle (treadle.getX() + treadle.getWidth() * 0.12f, y, treadle.getWidth() * 0.76f, juce::jmax (1.5f, step * 0.3f), 1.0f);
}

/** A rocker pedal seen from above: a dark base, a treadle in `colour`, and the block's emblem on
    the base's front strip. */
void drawRocker (Canvas& c, Category category, juce::Colour colour)
{
    auto& g = c.g;
    // The margin leaves room inside the picture for the drop shadow, which would otherwise be cut
    // off at the edge.
    auto r = c.bounds.reduced (3.0f);
    const float corner = juce::jmin (r.getWidth(), r.getHeight()) * 0.12f;
    juce::Path outline;
    outline.addRoundedRectangle (r, corner);
    dropShadow (g, outline, 3.0f, 0.55f);
    litRoundedFace (g, r, corner, palette::ink.brighter (0.2f));
    // removeFromBottom also shortens r, so this must follow the drawing of the whole face and come
    // before the treadle is measured. With a face of 100 by 200 the strip is 64 by 34, and the
    // treadle is made from the 100 by 160 that remain.
    auto strip = r.removeFromBottom (r.getHeight() * 0.2f).reduced (r.getWidth() * 0.18f, 3.0f);
    // Both margins come from the width, so a tall, narrow pedal does not get a much wider gap
    // above the treadle than beside it.
    auto treadle = r.reduced (r.getWidth() * 0.1f, r.getWidth() * 0.08f);
    g.setGradientFill (litGradient (colour.brighter (0.15f), treadle));
    g.fillRoundedRectangle (treadle, corner * 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawRoundedRectangle (treadle.reduced (0.5f), corner * 0.8f, 1.0f);
    treadleRibs (g, treadle.reduced (0.0f, treadle.getHeight() * 0.06f));
    // The emblem may be at most 2.2 times as wide as it is high. A strip of 64 by 34 allows 74.8
    // and so is used whole; a strip of 80 by 20 is narrowed to 44 and stays centred.
    blocks::drawEmblem (g, category, strip.withSizeKeepingCentre (juce::jmin (strip.getWidth(), strip.getHeight() * 2.2f), strip.getHeight()),
                        palette::accent.withAlpha (0.9f));
}

/** The cabinet of the IR block: a closed cabinet with its speaker, and the impulse on its plate. */
void drawIRIcon (Canvas& c, juce::Colour tolex)
{
    auto& g = c.g;
    auto r = c.bounds.reduced (4.0f);
    juce::Path outline;
    outline.addRoundedRectangle (r, 6.0f);
    dropShadow (g, outline, 3.0f, 0.55f);
    litRoundedFace (g, r, 6.0f, tolex);
    auto front = r.reduced (r.getWidth() * 0.08f);
    // Cutting the plate off shortens front to the grille area, on which the grille and speaker
    // below rely. From a front 100 high the plate takes 24, loses 3 of them at the top as a gap,
    // and leaves 76 for the grille.
    auto plate = front.removeFromBottom (front.getHeight() * 0.24f).withTrimmedTop (3.0f);
    g.setGradientFill (litGradient (palette::body.darker (0.2f), front, 0.12f));
    g.fillRoundedRectangle (front, 3.0f);
    // Grille weave, then the speaker showing through it.
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    for (float x = front.getX() + 2.0f; x < front.getRight(); x += 3.0f)
        g.drawVerticalLine ((int) x, front.getY() + 1.0f, front.getBottom() - 1.0f);
    // The smaller side sets the diameter, so the cone stays round and inside the grille whatever
    // the picture's proportions. A grille of 100 by 76 gives about 65. The rings and the cap are
    // all fractions of d or of cone and follow it.
    const float d = juce::jmin (front.getWidth(), front.getHeight()) * 0.86f;
    auto cone = juce::Rectangle<float> (d, d).withCentre (front.getCentre());
    g.setGradientFill (juce::ColourGradient (palette::steel.darker (0.5f), cone.getX(), cone.getY(), palette::ink, cone.getRight(), cone.getBottom(), false));
    g.fillEllipse (cone);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (cone.reduced (1.5f), 1.2f);
    g.drawEllipse (cone.reduced (d * 0.18f), 0.8f);
    auto cap = cone.withSizeKeepingCentre (d * 0.3f, d * 0.3f);
    g.setGradientFill (juce::ColourGradient (palette::silver, cap.getX(), cap.getY(), palette::steel.darker (0.3f), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (palette::ink);
    g.fillRoundedRectangle (plate, 2.0f);
    blocks::drawEmblem (g, Category::cabinet, plate.reduced (plate.getWidth() * 0.12f, plate.getHeight() * 0.2f), palette::gold);
}

/** The send/return loop: a steel box with two jacks and the cable that leaves and comes back. */
void drawSendReturnIcon (Canvas& c, juce::Colour face)
{
    auto& g = c.g;
    auto r = c.bounds.reduced (3.0f);
    // The upper 36 percent stays free of the box so that the cable's loop has somewhere to go.
    auto box = r.withTrimmedTop (r.getHeight() * 0.36f);
    juce::Path outline;
    outline.addRoundedRectangle (box, 5.0f);
    dropShadow (g, outline, 2.5f, 0.55f);
    litRoundedFace (g, box, 5.0f, face);
    const float jack = box.getHeight() * 0.42f;
    // The jacks sit equally far from the two sides and share one height, so the cable between them
    // is symmetrical. They lie a little above the middle to leave room for the arrows.
    const juce::Point<float> send (box.getX() + box.getWidth() * 0.24f, box.getCentreY() - box.getHeight() * 0.06f);
    const juce::Point<float> ret (box.getRight() - box.getWidth() * 0.24f, send.y);
    for (auto p : { send, ret })
    {
        auto j = juce::Rectangle<float> (jack, jack).withCentre (p);
        g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.3f), j.getX(), j.getY(), palette::steel.darker (0.4f), j.getRight(), j.getBottom(), false));
        g.fillEllipse (j);
        g.setColour (palette::ink);
        g.fillEllipse (j.reduced (jack * 0.28f));
    }
    // The cable's loop, leaving the send and coming back into the return.
    juce::Path cable;
    cable.startNewSubPath (send.x, send.y - jack * 0.3f);
    // Both control points lie at the same height, and the curve rises three quarters of the way
    // towards them. Starting at y = 41 with the controls at 1, the top is 0.25 * 41 + 0.75 * 1 =
    // 11, so the loop stays in the picture although its control points are near the edge.
    cable.cubicTo (send.x, r.getY() - 2.0f, ret.x, r.getY() - 2.0f, ret.x, ret.y - jack * 0.3f);
    // The same path is stroked twice, wide and dark first, then narrower in the accent colour, so
    // the cable gets a dark rim. In the other order the dark stroke would cover the coloured one.
    g.setColour (palette::ink.withAlpha (0.6f));
    strokeRound (g, cable, 3.2f);
    g.setColour (palette::accent);
    strokeRound (g, cable, 2.0f);
    // Small arrows: out at the send, in at the return.
    g.setColour (palette::paper.withAlpha (0.85f));
    // Places the arrows under the jacks. In a box 50 high the jacks end 32.5 from the top, while
    // the arrows are centred at 41.5 and reach 4.8 up and down, so the two do not touch.
    const float a = box.getHeight() * 0.16f, y = box.getBottom() - box.getHeight() * 0.17f;
    juce::Path arrows;
    arrows.addTriangle (send.x - a, y - a * 0.6f, send.x - a, y + a * 0.6f, send.x + a, y);
    arrows.addTriangle (ret.x + a, y - a * 0.6f, ret.x + a, y + a * 0.6f, ret.x - a, y);
    g.fillPath (arrows);
}

/** The patch level: an upright level box with a fader in its slot and a lit meter beside it. */
void drawPatchLevelIcon (Canvas& c, juce::Colour face)
{
    auto& g = c.g;
    auto r = c.bounds.reduced (3.0f);
    juce::Path outline;
    outline.addRoundedRectangle (r, 6.0f);
    dropShadow (g, outline, 2.5f, 0.55f);
    litRoundedFace (g, r, 6.0f, face);
    auto inner = r.reduced (r.getWidth() * 0.16f, r.getHeight() * 0.1f);
    // Taking the meter off narrows inner, so the slot and the knob below are centred in what is
    // left and not in the whole box.
    auto meter = inner.removeFromRight (inner.getWidth() * 0.3f);
    auto slot = inner.withSizeKeepingCentre (juce::jmax (3.0f, inner.getWidth() * 0.18f), inner.getHeight());
    g.setColour (palette::ink);
    g.fillRoundedRectangle (slot, slot.getWidth() * 0.5f);
    const int bars = 8;
    const float bh = meter.getHeight() / (float) bars;
    for (int i = 0; i < bars; ++i)
    {
        // Bar 0 is at the top. Bars 3 to 7 are lit, one amber and four in the accent colour; the
        // two alert bars and the upper amber one are only hinted at a quarter of full opacity.
        const bool lit = i >= 3;
        const auto colour = i < 2 ? palette::alert : (i < 4 ? palette::amber : palette::accent);
        g.setColour (lit ? colour : colour.withAlpha (0.25f));
        // Each bar fills 0.7 of its share, with 0.15 above and below. A meter 80 high gives shares
        // of 10, so bars of 7 with gaps of 3.
        g.fillRoundedRectangle (meter.getX(), meter.getY() + bh * (float) i + bh * 0.15f, meter.getWidth(), bh * 0.7f, 1.0f);
    }
    // The minimum height of 5 keeps the knob visible on a small icon. It takes its horizontal
    // centre from the slot, so it stays on the slot if the layout changes.
    auto knob = juce::Rectangle<float> (inner.getWidth() * 0.8f, juce::jmax (5.0f, inner.getHeight() * 0.12f))
                    .withCentre ({ slot.getCentreX(), inner.getY() + inner.getHeight() * 0.4f });
    g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.4f), knob.getX(), knob.getY(), palette::steel.darker (0.3f), knob.getX(), knob.getBottom(), false));
    g.fillRoundedRectangle (knob, 2.0f);
    g.setColour (palette::ink);
    g.fillRect (knob.withSizeKeepingCentre (knob.getWidth() * 0.8f, 1.2f));
}

/** A chain icon in the pedal icons' own look, for a block shown before its model is known and
    for the blocks that have no models (IR, S/R, VOL, patch level). */
void drawBlockIcon (Canvas& c, const juce::String& tag, float hue)
{
    // Fixes the hue passed in, so the branches below choose only saturation and brightness and
    // each icon keeps the hue of its table row.
    const auto colour = [hue] (float sat, float bri) { return juce::Colour::fromHSV (hue, sat, bri, 1.0f); };
    if (tag == "IR")
        return drawIRIcon (c, colour (0.18f, 0.22f));
    if (tag == "SR")
        return drawSendReturnIcon (c, colour (0.12f, 0.5f));
    if (tag == "VOL")
        return drawRocker (c, Category::volume, colour (0.35f, 0.42f));
    if (tag == "PL")
        return drawPatchLevelIcon (c, colour (0.3f, 0.4f));
    static const std::pair<const char*, Category> categories[] = {
        { "WAH", Category::wah }, { "CMP", Category::cmp }, { "EFX", Category::efx }, { "AMP", Category::amp }, { "EQ", Category::eq },
        { "GATE", Category::gate }, { "MOD", Category::mod }, { "DLY", Category::dly }, { "RVB", Category::rvb }
    };
    for (auto& [name, category] : categories)
        if (tag == name)
        {
            // The wah shares the rocker drawing with VOL, so it leaves before the spec is filled.
            // The other categories go to drawChainIcon with just a category and a hue; the
            // remaining fields of the spec keep their defaults.
            if (category == Category::wah)
                return drawRocker (c, category, colour (0.25f, 0.36f));
            docgen::PictureSpec icon;
            icon.category = category;
            icon.hue = hue;
            return blocks::drawChainIcon (c, icon);
        }
    // Reached only for a tag that matches nothing above. A debug build stops here, while a release
    // build leaves the picture as it was, so a new row in iconRows needs a branch or a table entry
    // here.
    jassertfalse;
}

// On is a filled plate with a dark word, off is an outline with a light word. Both use the same
// rectangle and font size, so the word does not jump when a button swaps its two pictures.
void drawToggleWord (Canvas& c, const juce::String& word, bool on)
{
    // The outline's stroke extends 0.6 beyond its path, so this inset keeps it from being clipped.
    auto r = c.bounds.reduced (1.5f);
    if (on)
    {
        c.g.setColour (palette::paper);
        c.g.fillRoundedRectangle (r, 4.0f);
        drawFittedWord (c.g, word, c.plainFont (r.getHeight() * 0.55f), r, palette::ink);
    }
    else
    {
        c.g.setColour (palette::paper);
        c.g.drawRoundedRectangle (r, 4.0f, 1.2f);
        drawFittedWord (c.g, word, c.plainFont (r.getHeight() * 0.55f), r, palette::paper);
    }
}

void drawMicStage (Canvas& c, int position, bool cabinet2)
{
    // The floor in front of the cabinet, the three microphone places marked on it, and the stand
    // that holds the microphone at the chosen place (the microphone picture itself is drawn over
    // it, its 60-wide picture's left edge at the place's offset). Transparent elsewhere, so the
    // cabinet shows through.
    auto& g = c.g;
    auto r = c.bounds;
    const float floorY = r.getBottom() - 16.0f;
    g.setGradientFill (juce::ColourGradient (palette::ink.withAlpha (0.0f), r.getX(), floorY - 6.0f,
                                             palette::ink.withAlpha (0.55f), r.getX(), r.getBottom(), false));
    g.fillRect (r.withTop (floorY - 6.0f));

    // One row per cabinet, the second being the first moved right by 60. Adding half of the
    // microphone picture's 60 gives the centres: 123, 152 and 180 for the first cabinet, 183, 212
    // and 240 for the second. These must change together with the places where the microphone
    // picture is shown.
    const float offsets[2][3] = { { 93.0f, 122.0f, 150.0f }, { 153.0f, 182.0f, 210.0f } };
    float centres[3];
    for (int k = 0; k < 3; ++k)
        centres[k] = r.getX() + offsets[cabinet2 ? 1 : 0][k] + 30.0f;

    // The marks: a groove across the three places, a notch at each, the chosen one lit.
    const float markY = floorY + 9.0f;
    g.setColour (palette::silver.withAlpha (0.3f));
    // Runs 10 past the outer notches on both sides: for the first cabinet from 113 to 190.
    g.fillRoundedRectangle (centres[0] - 10.0f, markY - 1.0f, centres[2] - centres[0] + 20.0f, 2.0f, 1.0f);
    for (int k = 0; k < 3; ++k)
    {
        auto notch = juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ centres[k], markY });
        if (k == position)
        {
            g.setColour (palette::amber.withAlpha (0.3f));
            // The wider, faint disc goes down first as a glow. The colour set last in either
            // branch is the one the shared fillEllipse below uses for the notch itself.
            g.fillEllipse (notch.expanded (3.0f));
            g.setColour (palette::amber);
        }
        else
        {
            g.setColour (palette::silver.withAlpha (0.55f));
        }
        g.fillEllipse (notch);
    }

    // The stand: a tripod on the floor, its pole up to the clamp behind the microphone's body.
    const float x = centres[juce::jlimit (0, 2, position)];
    // The hub is measured from the bottom of the picture and the clamp from the top, so a change
    // to the picture's height makes the pole longer or shorter.
    const float hubY = floorY - 4.0f, clampY = r.getY() + 128.0f;
    juce::Path legs;
    // The two outer feet stand lower and wide apart, the third higher and close to the pole, which
    // makes it look further back.
    for (auto foot : { juce::Point<float> (x - 17.0f, floorY + 7.0f), juce::Point<float> (x + 17.0f, floorY + 7.0f),
                       juce::Point<float> (x + 4.0f, floorY + 3.0f) })
    {
        legs.startNewSubPath (x, hubY);
        legs.lineTo (foot);
    }
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (x - 20.0f, floorY + 4.0f, 40.0f, 7.0f);   // the stand's shadow on the floor
    g.setColour (palette::ink);
    strokeRound (g, legs, 2.6f);
    g.setColour (palette::steel.brighter (0.2f));
    strokeRound (g, legs, 1.2f);
    auto pole = juce::Rectangle<float> (x - 1.6f, clampY, 3.2f, hubY - clampY);
    // Both ends of the gradient have the same y, so the shading runs across the pole and makes it
    // look round.
    g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.3f), pole.getX(), 0.0f, palette::steel.darker (0.5f), pole.getRight(), 0.0f, false));
    g.fillRect (pole);
    g.setColour (palette::ink);
    // Drawn after the legs and the pole so that it hides the joint where they meet.
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ x, hubY }));
    g.fillRoundedRectangle (juce::Rectangle<float> (9.0f, 6.0f).withCentre ({ x, clampY + 2.0f }), 1.5f);
}

// The values of bits are 0 for everything in series, 1 for the first pair parallel, 2 for the
// second pair, and 3, which takes the default branch, for all parallel. The registration below
// names the pictures in this same order.
void drawRouting (Canvas& c, int bits)
{
    c.g.fillAll (juce::Colour (153, 153, 153));
    // h and v take start and end positions and draw 2 thick, to the right of or below the given
    // coordinate. An end therefore has to include the thickness: the upright at x = 121 covers up
    // to 123, which is why the lower rail in case 1 ends at 123.
    auto h = [&c] (float x0, float x1, float y, juce::Colour col) { c.g.setColour (col); c.g.fillRect (x0, y, x1 - x0, 2.0f); };
    auto v = [&c] (float x, float y0, float y1, juce::Colour col) { c.g.setColour (col); c.g.fillRect (x, y0, 2.0f, y1 - y0); };
    const float W = c.bounds.getWidth();
    switch (bits)
    {
        case 0: h (0, W, 83.5f, line); break;
        case 1: h (0, W, 55.5f, routeGreen); v (35.5f, 55.5f, 112.0f, routeGreen); v (121.0f, 55.5f, 112.0f, routeGreen); h (35.5f, 123.0f, 110.5f, routeGreen); break;
        case 2: h (0, W, 55.5f, routeGreen); v (121.0f, 55.5f, 112.0f, routeGreen); v (206.5f, 55.5f, 112.0f, routeGreen); h (121.0f, 208.5f, 110.5f, routeGreen); break;
        default:
            h (0, W, 28.0f, routeGreen); v (78.0f, 28.0f, 139.5f, routeGreen); v (163.5f, 28.0f, 139.5f, routeGreen);
            h (78.0f, 165.0f, 83.0f, routeGreen); h (78.0f, 165.0f, 138.0f, routeGreen);
            break;
    }
}

// Only language types 2 and 3 have words of their own here; every other language gets the English
// ones. The escaped bytes are UTF-8 and need CharPointer_UTF8, because a juce::String made from a
// plain char pointer expects ASCII.
juce::String routingWord (const Canvas& c, bool parallel)
{
    switch (c.language.type)
    {
        case 2: return juce::String (juce::CharPointer_UTF8 (parallel ? "\xe5\xb9\xb6\xe8\x81\x94" : "\xe4\xb8\xb2\xe8\x81\x94"));
        case 3: return juce::String (juce::CharPointer_UTF8 (parallel ? "\xe4\xb8\xa6\xe8\x81\xaf" : "\xe4\xb8\xb2\xe8\x81\xaf"));
        default: return parallel ? "PARALLEL" : "SERIAL";
    }
}
} // namespace

// Each add gives a name, a size and a function that draws. The drawing happens later, when main
// renders the entries, so the lambdas capture loop variables by value; a reference would be
// dangling by then. Names must be unique across all registered pictures, or main stops.
static const Registration panelPictures ([] (Registry& r)
{
    r.add ("Panel_Background", 1468, 1470, [] (Canvas& c)
    {
        c.g.setGradientFill (juce::ColourGradient (panelBase.brighter (0.15f), 0, 0, panelBase.darker (0.3f), 0, c.bounds.getHeight(), false));
        c.g.fillAll();
        c.g.setColour (palette::ink.withAlpha (0.6f));
        c.g.fillRect (0.0f, 0.0f, c.bounds.getWidth(), 48.0f);
        c.g.setColour (palette::steel.withAlpha (0.4f));
        c.g.fillRect (0.0f, 48.0f, c.bounds.getWidth(), 1.0f);
        c.g.fillRect (0.0f, 200.0f, c.bounds.getWidth(), 1.0f);
    });
    r.add ("Panel_ChainLine", 1258, 22, [] (Canvas& c)
    {
        c.g.setColour (line.withAlpha (0.85f));
        c.g.fillRoundedRectangle (c.bounds.reduced (0.0f, 3.5f), 2.0f);
    });
    r.add ("Panel_DefaultAmp", 560, 510, [] (Canvas& c)
    {
        auto body = c.bounds.reduced (6.0f);
        litRoundedFace (c.g, body, 8.0f, palette::body);
        c.g.setColour (palette::ink);
        c.g.fillRoundedRectangle (body.reduced (16.0f).withTrimmedTop (40.0f), 6.0f);
        c.g.setColour (palette::steel);
        // The slats stay inside the dark opening, which starts 56 below the body's top and ends 16
        // above its bottom. They are inset 20 at the sides against the opening's 16, which leaves
        // 4 free at each end.
        for (float y = body.getY() + 70.0f; y < body.getBottom() - 20.0f; y += 8.0f)
            c.g.fillRect (body.getX() + 20.0f, y, body.getWidth() - 40.0f, 1.0f);
    });
    // The alpha 0xbd is 189 of 255, so the shade is black at about 74 percent and what lies under
    // it still shows.
    r.add ("Panel_Shade", 30, 30, [] (Canvas& c) { c.g.fillAll (juce::Colour (0xbd000000)); });
    r.add ("Panel_RoutingMark", 24, 66, [] (Canvas& c)
    {
        c.g.setColour (routeGreen);
        c.g.fillRoundedRectangle (c.bounds.reduced (3.0f, 1.0f), 3.0f);
        c.g.setColour (palette::ink);
        c.g.fillRect (c.bounds.getCentreX() - 1.0f, 6.0f, 2.0f, c.bounds.getHeight() - 12.0f);
    });
    r.add ("Panel_User", 80, 40, [] (Canvas& c) { drawToggleWord (c, "USER", false); });
    r.add ("Panel_Factory", 80, 40, [] (Canvas& c) { drawToggleWord (c, "FACTORY", true); });
    for (int s = 1; s <= 3; ++s)
    {
        r.add ("Panel_Scene" + juce::String (s) + "_Off", 60, 44, [s] (Canvas& c) { drawToggleWord (c, "S" + juce::String (s), false); });
        r.add ("Panel_Scene" + juce::String (s) + "_On", 60, 44, [s] (Canvas& c) { drawToggleWord (c, "S" + juce::String (s), true); });
    }
    r.add ("Panel_CopyScene", 60, 44, [] (Canvas& c)
    {
        auto a = c.bounds.reduced (6.0f, 4.0f);
        c.g.setColour (palette::paper);
        // The rear sheet is only an outline and is drawn first; the filled front sheet, shifted by
        // 6 and 4, then covers the part of it that lies behind.
        c.g.drawRoundedRectangle (a.withTrimmedRight (6.0f).withTrimmedBottom (4.0f), 2.0f, 1.2f);
        c.g.fillRoundedRectangle (a.withTrimmedLeft (6.0f).withTrimmedTop (4.0f), 2.0f);
    });
    r.add ("Panel_EditedMark", 36, 34, [] (Canvas& c)
    {
        c.g.setColour (juce::Colour (0xfffba800));
        c.g.fillEllipse (c.bounds.reduced (3.0f));
    });
    r.add ("Panel_SideScrollTrack", 30, 1470, [] (Canvas& c) { c.g.fillAll (juce::Colour (0xff15171a)); });

    // Chain icons of blocks before their model is known, and of the blocks without models. Hues
    // follow the icons' families (the stompboxes take theirs from the block's category).
    struct IconRow { const char* name; int w, h; float hue; };
    // The name serves twice: as the end of the picture's name and as the tag drawBlockIcon looks
    // up, so a misspelt one ends in its assertion. Hues run from 0 to 1.
    const IconRow iconRows[] = { { "WAH", 99, 228, 0.75f }, { "CMP", 85, 129, 0.58f }, { "EFX", 85, 129, 0.08f }, { "AMP", 253, 243, 0.02f },
                                 { "EQ", 85, 129, 0.47f }, { "GATE", 85, 129, 0.56f }, { "MOD", 192, 129, 0.38f }, { "DLY", 85, 129, 0.62f },
                                 { "RVB", 109, 129, 0.72f }, { "IR", 161, 159, 0.08f }, { "SR", 118, 85, 0.55f }, { "VOL", 128, 129, 0.2f },
                                 { "PL", 85, 129, 0.13f } };
    // The row is captured as a copy because the array is local to this function. Its name pointer
    // stays valid, since it points to a string literal.
    for (auto& row : iconRows)
        r.add (juce::String ("Panel_Icon_") + row.name, row.w, row.h, [row] (Canvas& c) { drawBlockIcon (c, row.name, row.hue); });

    for (int position = 0; position < 3; ++position)
    {
        r.add ("Panel_MicStage_" + juce::String (position), 528, 364, [position] (Canvas& c) { drawMicStage (c, position, false); });
        r.add ("Panel_MicStage_Cab2_" + juce::String (position), 528, 364, [position] (Canvas& c) { drawMicStage (c, position, true); });
    }

    for (char letter : { 'A', 'B', 'C' })
        r.add (juce::String ("Panel_Footswitch_") + letter, 80, 44, [letter] (Canvas& c)
        {
            // The ring ends at x = 12 and the word's area begins at 14, so the two never overlap.
            c.g.setColour (palette::silver);
            c.g.drawEllipse (2.0f, 6.0f, 10.0f, 10.0f, 1.5f);
            // charToString makes a string before ":" is added; a bare char plus a literal would be
            // pointer arithmetic.
            drawFittedWord (c.g, juce::String::charToString (letter) + ":", c.plainFont (14.0f), c.bounds.withTrimmedLeft (14.0f),
                            palette::paper);
        });
    // The index is the number in the picture's name, so Panel_Stomp_7 shows MOD. Reordering the
    // list would put other words under the existing names.
    const char* const functions[10] = { "- -", "TAP", "CMP", "GATE", "EFX", "EQ", "SR", "MOD", "DLY", "RVB" };
    for (int v = 0; v < 10; ++v)
    {
        const juce::String word (functions[v]);
        r.add ("Panel_Stomp_" + juce::String (v), 80, 44, [word] (Canvas& c)
        {
            litRoundedFace (c.g, c.bounds.reduced (1.0f), 4.0f, palette::body);
            drawFittedWord (c.g, word, c.plainFont (13.0f), c.bounds.reduced (3.0f), palette::amber);
        });
    }

    // Gives four names, from Panel_Serial_Off to Panel_Parallel_On, each in its language variants.
    // One lambda serves them all, because routingWord reads the language from the canvas.
    for (bool parallel : { false, true })
        for (bool chosen : { false, true })
            r.addLanguageVariants (juce::String ("Panel_") + (parallel ? "Parallel" : "Serial") + (chosen ? "_On" : "_Off"), 200, 54,
                                   [parallel, chosen] (Canvas& c)
                                   {
                                       auto a = c.bounds.reduced (1.0f);
                                       c.g.setColour (chosen ? palette::body : palette::paper);
                                       c.g.fillRoundedRectangle (a, 4.0f);
                                       c.g.setColour (palette::steel);
                                       c.g.drawRoundedRectangle (a, 4.0f, 0.8f);
                                       drawFittedWord (c.g, routingWord (c, parallel), c.font (14.0f), a.reduced (4.0f),
                                                       chosen ? palette::amber : palette::textDark);
                                   });
    // The index goes to drawRouting as bits, so the order of these names must match the cases of
    // its switch.
    const char* const diagrams[4] = { "Straight", "FirstPair", "SecondPair", "AllParallel" };
    for (int bits = 0; bits < 4; ++bits)
        r.add (juce::String ("Panel_Routing_") + diagrams[bits], 486, 348, [bits] (Canvas& c) { drawRouting (c, bits); });
});
