// Block pages: stompbox fronts, rack units and amp control strips, with the sockets their
// controls sit in. Registers every picture of the display documents' artwork list.
#include "BlockDrawing.h"

namespace artgen::blocks
{
namespace
{
using docgen::Category;
using docgen::PictureKind;
using docgen::PictureSpec;

constexpr float pi = juce::MathConstants<float>::pi;

// The light's centre is the upper left corner of the screw's bounding square, not its middle, and
// the colour runs out to the opposite corner, so the head reads as lit from that side. The slot
// reaches 0.7 r along each axis, about 0.99 r from the centre, so it ends right at the rim.
void screw (juce::Graphics& g, juce::Point<float> p, float r)
{
    g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.4f), p.x - r, p.y - r, palette::steel.darker (0.3f), p.x + r, p.y + r, true));
    g.fillEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (p));
    g.setColour (palette::ink.withAlpha (0.7f));
    g.drawLine (p.x - r * 0.7f, p.y + r * 0.7f, p.x + r * 0.7f, p.y - r * 0.7f, 0.9f);
}

/** A surface lit from the upper left, with a bright top rim and a soft shadow below. */
void litBox (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour c)
{
    // The outline exists for the shadow alone. The shadow has to be painted before the face, since
    // the face then hides the part that falls inside the box.
    juce::Path outline;
    outline.addRoundedRectangle (r, corner);
    dropShadow (g, outline, 3.0f, 0.6f);
    litRoundedFace (g, r, corner, c);
}
} // namespace

// The hue comes from the picture and the category sets saturation and brightness, so models of one
// category share a tone while their hues differ. The pages use the result for enclosures, trim and
// lettering, so a change here shows on all three page kinds.
juce::Colour modelColour (const PictureSpec& p)
{
    // These starting values are the ones that sendReturn, volume and any category without its own
    // case end up with.
    float sat = 0.6f, bri = 0.7f;
    switch (p.category)
    {
        case Category::cmp: sat = 0.55f, bri = 0.62f; break;
        case Category::efx: sat = 0.75f, bri = 0.78f; break;
        case Category::mod: sat = 0.5f, bri = 0.72f; break;
        case Category::dly: sat = 0.42f, bri = 0.58f; break;
        case Category::rvb: sat = 0.38f, bri = 0.66f; break;
        case Category::eq: sat = 0.12f, bri = 0.74f; break;
        case Category::gate: sat = 0.2f, bri = 0.34f; break;
        case Category::wah: sat = 0.25f, bri = 0.3f; break;
        case Category::amp: sat = 0.45f, bri = 0.55f; break;
        case Category::cabinet: sat = 0.25f, bri = 0.32f; break;
        case Category::sendReturn:
        case Category::volume:
        default: break;
    }
    return juce::Colour::fromHSV (p.hue, sat, bri, 1.0f);
}

// Shapes are placed by fractions of the area, so one drawing serves different sizes. Each case
// paints its own shape and returns. The colour set first is what most cases use; the repeats and
// the rings replace it with faded versions and leave the context on the last of those.
void drawEmblem (juce::Graphics& g, Category c, juce::Rectangle<float> a, juce::Colour colour)
{
    g.setColour (colour);
    juce::Path p;
    const auto w = a.getWidth(), h = a.getHeight();
    // Line weight is 8 % of the shorter side but at least 1.5, so small emblems stay readable. An
    // area of 40 by 26 gives 2.08; one of 15 by 15 would give 1.2 and is raised to 1.5.
    const auto stroke = juce::jmax (1.5f, juce::jmin (w, h) * 0.08f);
    switch (c)
    {
        case Category::efx:   // a bolt
            p.startNewSubPath (a.getX() + w * 0.58f, a.getY());
            p.lineTo (a.getX() + w * 0.22f, a.getY() + h * 0.56f);
            p.lineTo (a.getX() + w * 0.48f, a.getY() + h * 0.56f);
            p.lineTo (a.getX() + w * 0.38f, a.getBottom());
            p.lineTo (a.getX() + w * 0.8f, a.getY() + h * 0.4f);
            p.lineTo (a.getX() + w * 0.54f, a.getY() + h * 0.4f);
            p.closeSubPath();
            g.fillPath (p);
            return;
        case Category::mod:   // a wave
            for (int i = 0; i <= 48; ++i)
            {
                // t runs from 0 to 1 over 49 points, and 4 pi of phase makes two full waves. The
                // sine is subtracted because y grows downwards, so the first hump rises.
                const float t = (float) i / 48.0f;
                const juce::Point<float> q (a.getX() + t * w, a.getCentreY() - std::sin (t * 4.0f * pi) * h * 0.32f);
                if (i == 0) p.startNewSubPath (q); else p.lineTo (q);
            }
            strokeRound (g, p, stroke);
            return;
        case Category::dly:   // repeats that fade
            for (int i = 0; i < 4; ++i)
            {
                // The four bars are 0.9, 0.7, 0.5 and 0.3 of the height, centred vertically, with
                // alpha factors 1, 0.78, 0.56 and 0.34. A fifth bar at this spacing would start at
                // 1.06 of the width, outside the area.
                const float bh = h * (0.9f - (float) i * 0.2f);
                g.setColour (colour.withMultipliedAlpha (1.0f - (float) i * 0.22f));
                g.fillRoundedRectangle (a.getX() + w * (0.06f + (float) i * 0.25f), a.getCentreY() - bh / 2, w * 0.12f, bh, w * 0.04f);
            }
            return;
        case Category::rvb:   // rings spreading out
            for (int i = 1; i <= 3; ++i)
            {
                // Radii are 0.16, 0.32 and 0.48 of the shorter side, so the outer ring nearly
                // fills it. The alpha factor starts from 1.1 because i begins at 1, which gives
                // 0.85, 0.6 and 0.35.
                const float r = juce::jmin (w, h) * 0.16f * (float) i;
                g.setColour (colour.withMultipliedAlpha (1.1f - (float) i * 0.25f));
                g.drawEllipse (juce::Rectangle<float> (r * 2, r * 2).withCentre (a.getCentre()), stroke);
            }
            return;
        case Category::cmp:   // two arrows squeezing a line
            // The arrows run inwards from the two edges and stop at 40 % and 60 % of the width,
            // which leaves a gap for the upright line in the middle.
            p.addArrow ({ a.getX(), a.getCentreY(), a.getX() + w * 0.4f, a.getCentreY() }, stroke, h * 0.4f, w * 0.16f);
            p.addArrow ({ a.getRight(), a.getCentreY(), a.getRight() - w * 0.4f, a.getCentreY() }, stroke, h * 0.4f, w * 0.16f);
            g.fillPath (p);
            g.fillRect (a.getCentreX() - stroke / 2, a.getY() + h * 0.1f, stroke, h * 0.8f);
            return;
        case Category::eq:   // sliders
            for (int i = 0; i < 5; ++i)
            {
                const float x = a.getX() + w * (0.1f + (float) i * 0.2f);
                g.fillRect (x - stroke * 0.25f, a.getY(), stroke * 0.5f, h);
                // The sine gives five uneven but repeatable positions, about 0.5, 0.84, 0.68, 0.26
                // and 0.19. Levels stay between 0.15 and 0.85, so a cap of 0.14 of the height
                // cannot leave the area. A higher level sits further up, hence the 1 - level
                // below.
                const float level = 0.5f + 0.35f * std::sin ((float) i * 1.3f);
                g.fillRoundedRectangle (x - w * 0.06f, a.getY() + h * (1.0f - level) - h * 0.07f, w * 0.12f, h * 0.14f, 1.0f);
            }
            return;
        case Category::gate:   // a gate that cuts the tail
            p.startNewSubPath (a.getX(), a.getBottom());
            p.lineTo (a.getX() + w * 0.2f, a.getBottom());
            p.lineTo (a.getX() + w * 0.2f, a.getY());
            p.lineTo (a.getX() + w * 0.75f, a.getY());
            p.lineTo (a.getX() + w * 0.75f, a.getBottom());
            p.lineTo (a.getRight(), a.getBottom());
            strokeRound (g, p, stroke);
            return;
        case Category::wah:   // a rocker pedal
            p.addRoundedRectangle (a.getX() + w * 0.1f, a.getY() + h * 0.25f, w * 0.8f, h * 0.5f, h * 0.12f);
            // A negative angle turns anticlockwise on screen, so the slab tilts by about 14
            // degrees with its right end raised. The turn is about the centre of the area, which
            // keeps the slab in place.
            p.applyTransform (juce::AffineTransform::rotation (-0.25f, a.getCentreX(), a.getCentreY()));
            g.fillPath (p);
            return;
        case Category::amp:   // a speaker cone
            // The circle is pulled in by a whole stroke so that its thick outline stays inside the
            // area.
            g.drawEllipse (a.withSizeKeepingCentre (juce::jmin (w, h), juce::jmin (w, h)).reduced (stroke), stroke);
            g.fillEllipse (a.withSizeKeepingCentre (juce::jmin (w, h) * 0.3f, juce::jmin (w, h) * 0.3f));
            return;
        case Category::cabinet:   // an impulse and its decaying tail
            p.startNewSubPath (a.getX(), a.getBottom());
            p.lineTo (a.getX() + w * 0.14f, a.getBottom());
            p.lineTo (a.getX() + w * 0.18f, a.getY());
            p.lineTo (a.getX() + w * 0.22f, a.getBottom());
            for (int i = 0; i <= 40; ++i)
            {
                // The tail starts where the spike lands, at 0.22 of the width, and fills the
                // remaining 0.78. The sine is shifted into 0 to 1, so the line ripples above the
                // base line and never crosses it. The decay falls from 1 to about 0.03, which
                // leaves the end almost flat.
                const float t = (float) i / 40.0f;
                const float decay = std::exp (-t * 3.5f);
                p.lineTo (a.getX() + w * (0.22f + 0.78f * t), a.getBottom() - h * 0.45f * decay * (0.5f + 0.5f * std::sin (t * 9.0f * pi)));
            }
            strokeRound (g, p, stroke * 0.8f);
            return;
        case Category::sendReturn:   // out to the loop on top, back from it below
            p.addArrow ({ a.getX() + w * 0.08f, a.getY() + h * 0.28f, a.getRight(), a.getY() + h * 0.28f }, stroke, h * 0.36f, w * 0.22f);
            p.addArrow ({ a.getRight() - w * 0.08f, a.getBottom() - h * 0.28f, a.getX(), a.getBottom() - h * 0.28f }, stroke, h * 0.36f, w * 0.22f);
            g.fillPath (p);
            return;
        case Category::volume:   // a level rising from nothing
            p.startNewSubPath (a.getX(), a.getBottom());
            p.lineTo (a.getRight(), a.getY());
            p.lineTo (a.getRight(), a.getBottom());
            p.closeSubPath();
            g.fillPath (p);
            return;
        default:
            // A category without a case still gets a mark: a dot half as wide as the shorter side.
            g.fillEllipse (a.withSizeKeepingCentre (juce::jmin (w, h) * 0.5f, juce::jmin (w, h) * 0.5f));
            return;
    }
}

// The text size follows the plate, at half its height, and the word is given the plate less 8
// pixels at each side. The border is inset by half a pixel so that its one-pixel stroke lies
// wholly within the plate.
void drawNamePlate (Canvas& c, juce::Rectangle<float> plate, const juce::String& name, juce::Colour plateColour, juce::Colour ink)
{
    auto& g = c.g;
    g.setGradientFill (litGradient (plateColour, plate, 0.12f));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (plate.reduced (0.5f), 4.0f, 1.0f);
    drawFittedWord (g, name, c.font (plate.getHeight() * 0.5f).boldened(), plate.reduced (8.0f, 2.0f), ink);
}

// Call this after the surface is painted and pass the colour that surface really has around the
// controls: it shades the knob recess and decides between dark and light scale marks. Kinds
// without a case draw nothing here. The pages draw the name, at sockets of kind 0, in their own
// loops.
void drawSockets (Canvas& c, const PictureSpec& p, juce::Colour face)
{
    auto& g = c.g;
    for (auto& s : p.sockets)
    {
        const auto r = s.area.toFloat();
        switch (s.kind)
        {
            case docgen::kindKnob:
            {
                // A recessed ring and the scale from 30 to 330 degrees, clockwise from the bottom.
                const auto centre = r.getCentre();
                // The radius comes from the width alone. The recess follows the socket's rectangle
                // but the ticks lie on a circle, so the two match when the area is square.
                const float radius = r.getWidth() * 0.5f;
                g.setColour (face.darker (0.55f).withAlpha (0.8f));
                g.fillEllipse (r.expanded (2.0f));
                g.setColour (juce::Colours::white.withAlpha (0.18f));
                g.drawEllipse (r.expanded (2.5f), 0.8f);
                // Bright faces get dark ticks and the others white ones; the fader scale below
                // switches at the same 0.55.
                const auto tick = face.getPerceivedBrightness() > 0.55f ? palette::ink : juce::Colours::white;
                g.setColour (tick.withAlpha (0.75f));
                for (int i = 0; i <= 10; ++i)
                {
                    // Eleven ticks, 30 degrees apart. With y pointing down, the first direction
                    // (-0.5, 0.87) is lower left, the sixth, at 180 degrees, is straight up, and
                    // the last, at 330, is lower right. The 60 degrees at the bottom stay empty.
                    // Ticks 0, 5 and 10 are longer and heavier, and all start 4 pixels out, clear
                    // of the ring.
                    const float deg = 30.0f + 30.0f * (float) i;
                    const float a = deg * pi / 180.0f;
                    const juce::Point<float> dir (-std::sin (a), std::cos (a));
                    const float inner = radius + 4.0f, outer = radius + (i % 5 == 0 ? 9.0f : 7.0f);
                    g.drawLine ({ centre + dir * inner, centre + dir * outer }, i % 5 == 0 ? 1.4f : 0.9f);
                }
                break;
            }
            case docgen::kindFader:
            {
                // The thumb is 28 wide at the control's left edge: the slot runs under its centre.
                const float x = r.getX() + 14.0f;
                g.setColour (palette::ink.withAlpha (0.85f));
                g.fillRoundedRectangle (x - 3.0f, r.getY() + 6.0f, 6.0f, r.getHeight() - 12.0f, 3.0f);
                g.setColour (face.getPerceivedBrightness() > 0.55f ? palette::ink.withAlpha (0.6f) : juce::Colours::white.withAlpha (0.5f));
                for (int i = 0; i <= 8; ++i)
                {
                    // The scale is inset 16 pixels at both ends, more than the slot's 6. For a
                    // socket 160 high the nine marks fall 16 apart, from 16 to 144. Marks 0, 4 and
                    // 8, the two ends and the middle, are the long ones.
                    const float y = r.getY() + 16.0f + (r.getHeight() - 32.0f) * (float) i / 8.0f;
                    g.drawLine (x + 8.0f, y, x + (i % 4 == 0 ? 18.0f : 14.0f), y, 0.8f);
                }
                break;
            }
            case docgen::kindToggle:
                g.setColour (palette::ink.withAlpha (0.6f));
                // This well is smaller than the control's area, by 3 pixels at the sides and 8 at
                // top and bottom, whereas the LED, switch and tube sockets reach beyond theirs and
                // leave a rim showing around it.
                g.fillRoundedRectangle (r.reduced (3.0f, 8.0f), 3.0f);
                break;
            case docgen::kindHarmonyLed:
                g.setColour (palette::ink);
                g.fillRoundedRectangle (r.expanded (3.0f), 4.0f);
                break;
            case docgen::kindSwitch:
                g.setGradientFill (juce::ColourGradient (palette::silver, r.getX(), r.getY(), palette::ink, r.getRight(), r.getBottom(), false));
                g.fillEllipse (r.expanded (3.0f));
                break;
            case docgen::kindAmpTube:
                g.setColour (palette::ink);
                g.fillRoundedRectangle (r.expanded (4.0f), 6.0f);
                g.setColour (juce::Colours::white.withAlpha (0.2f));
                g.drawRoundedRectangle (r.expanded (4.0f), 6.0f, 1.0f);
                break;
            default:
                break;
        }
    }
}

// Painting runs from the back forwards: enclosure, finish, emblems, screws, sockets, name plate.
// Later layers cover earlier ones, so the finish must come before the sockets or it would paint
// over them.
void drawPedalPage (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    const auto colour = modelColour (p);
    auto body = c.bounds.reduced (4.0f);
    litBox (g, body, 16.0f, colour);

    // Each category keeps one enclosure design; the style varies its finish.
    const float plateTop = [&] { for (auto& s : p.sockets) if (s.kind == 0) return (float) s.area.getY(); return body.getCentreY(); }();
    // The delay category takes the metal panel whatever its style, so styles 2 and 3 have no
    // effect on it. Any other category with a style outside 1 to 3 keeps the plain enclosure.
    if (p.style == 1 || p.category == Category::dly)
    {
        // The panel ends 6 pixels above the name plate. With no socket of kind 0, plateTop is the
        // middle of the body and the panel covers roughly the upper half.
        auto top = body.reduced (8.0f).withBottom (plateTop - 6.0f);
        g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.2f), top.getX(), top.getY(), palette::steel, top.getRight(), top.getBottom(), false));
        g.fillRoundedRectangle (top, 8.0f);
        for (float y = top.getY() + 2.0f; y < top.getBottom(); y += 2.0f)   // brushed metal
            g.setColour (juce::Colours::white.withAlpha (0.05f)), g.drawHorizontalLine ((int) y, top.getX() + 4.0f, top.getRight() - 4.0f);
    }
    else if (p.style == 2)
    {
        // The trim is measured from the reduced rectangle, which starts 2 pixels lower, so the
        // band begins 6 pixels above the plate. With the body at 4 and the plate at 200, 188 is
        // cut from a top of 6, giving 194.
        auto band = body.reduced (2.0f).withTrimmedTop (plateTop - body.getY() - 8.0f);
        g.setColour (colour.darker (0.45f));
        g.fillRoundedRectangle (band, 14.0f);
    }
    else if (p.style == 3)
    {
        // Three stripes, 3 pixels high, start 18, 27 and 36 pixels below the top of the body and
        // run its full width.
        g.setColour (colour.brighter (0.3f).withAlpha (0.5f));
        for (int i = 0; i < 3; ++i)
            g.fillRect (body.getX(), body.getY() + 18.0f + (float) i * 9.0f, body.getWidth(), 3.0f);
    }

    // The emblem, faint, either side of the footswitch.
    const auto emblem = juce::Rectangle<float> (juce::jmin (56.0f, body.getWidth() * 0.22f), 34.0f);
    // Being 34 high and placed 62 above the bottom edge, the emblem leaves 28 pixels beneath it.
    // The right one mirrors the left, so its own width has to be subtracted as well as the 16
    // pixel margin.
    drawEmblem (g, p.category, emblem.withPosition (body.getX() + 16.0f, body.getBottom() - 62.0f), juce::Colours::white.withAlpha (0.22f));
    drawEmblem (g, p.category, emblem.withPosition (body.getRight() - 16.0f - emblem.getWidth(), body.getBottom() - 62.0f),
                juce::Colours::white.withAlpha (0.22f));

    for (auto corner : { body.getTopLeft() + juce::Point<float> (10, 10), body.getTopRight() + juce::Point<float> (-10, 10),
                         body.getBottomLeft() + juce::Point<float> (10, -10), body.getBottomRight() + juce::Point<float> (-10, -10) })
        screw (g, corner, 3.5f);

    // The condition must match the one that chose the metal panel above. If the two drift apart,
    // the knob scales are coloured for a surface that is not there.
    drawSockets (c, p, p.style == 1 || p.category == Category::dly ? palette::silver : colour);
    for (auto& s : p.sockets)
        if (s.kind == 0)
            drawNamePlate (c, s.area.toFloat(), p.label, juce::Colour (0xfff1ece2), colour.darker (0.6f).withSaturation (0.8f));
}

// The model colour is an accent here, on the trim line, emblem and name; the unit itself has the
// neutral body colour. The layout uses fixed pixel margins from the edges, so a taller or wider
// picture enlarges the recess and not the ears or the strip below it.
void drawRackPage (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    const auto colour = modelColour (p);
    auto body = c.bounds.reduced (4.0f);
    litBox (g, body, 6.0f, palette::body.brighter (0.1f));
    // Rack ears with their holes, and the handles.
    for (auto ear : { body.withWidth (26.0f), body.withLeft (body.getRight() - 26.0f) })
    {
        // Each ear is a strip 26 pixels wide at one side, with two slots centred 30 pixels from
        // its top and bottom.
        g.setColour (palette::steel.darker (0.2f));
        g.fillRect (ear.reduced (2.0f, 6.0f));
        for (float y : { ear.getY() + 30.0f, ear.getBottom() - 30.0f })
        {
            g.setColour (palette::ink);
            g.fillRoundedRectangle (juce::Rectangle<float> (12.0f, 7.0f).withCentre ({ ear.getCentreX(), y }), 3.5f);
        }
    }
    // The recess the editor is shown in, with a coloured trim line.
    auto recess = body.reduced (34.0f, 12.0f).withTrimmedBottom (58.0f);
    // The recess leaves 34 pixels at each side, which clears the 26 pixel ears, 12 at the top and
    // 12 + 58 = 70 at the bottom.
    g.setColour (palette::ink.withAlpha (0.85f));
    g.fillRoundedRectangle (recess, 8.0f);
    g.setColour (colour);
    // A 2 pixel stroke on an outline 2 pixels out covers 1 to 3 pixels from the recess, so a thin
    // line of the body shows between them.
    g.drawRoundedRectangle (recess.expanded (2.0f), 9.0f, 2.0f);
    // The emblem occupies the band from 44 to 18 pixels above the bottom, inside the 70 left free
    // under the recess.
    drawEmblem (g, p.category, juce::Rectangle<float> (40.0f, 26.0f).withPosition (body.getRight() - 200.0f, body.getBottom() - 44.0f), colour);
    drawSockets (c, p, palette::body);
    for (auto& s : p.sockets)
        if (s.kind == 0)
            drawNamePlate (c, s.area.toFloat(), p.label, palette::ink.brighter (0.1f), colour.brighter (0.4f));
}

// Here the style picks the panel finish, while the model colour goes to the edge, the trim strip
// and the lettering. The sockets are given the finish as their face, because that is the surface
// they are cut into.
void drawAmpPage (Canvas& c, const PictureSpec& p)
{
    auto& g = c.g;
    const auto colour = modelColour (p);
    auto body = c.bounds.reduced (3.0f);
    // Panel finish per amp family: cream, gold, black, slate, wood; the capture page is graphite.
    const juce::Colour finishes[] = { juce::Colour (0xffe8dcc0), juce::Colour (0xffc9a65a), juce::Colour (0xff1f2124),
                                      juce::Colour (0xff3b4552), juce::Colour (0xff9a6a3c), juce::Colour (0xff2b3036) };
    // The index is clamped, so a negative style gives cream and anything above 5 gives graphite
    // instead of reading past the array. The upper limit has to be changed along with the number
    // of finishes.
    const auto finish = finishes[juce::jlimit (0, 5, p.style)];
    // Tolex edge in the model's colour, then the control panel inset.
    litBox (g, body, 10.0f, colour.darker (0.35f));
    // The 8 pixels taken off all round are what remains visible of the box as the tolex edge.
    auto panel = body.reduced (8.0f);
    g.setGradientFill (litGradient (finish, panel, 0.22f));
    g.fillRoundedRectangle (panel, 5.0f);
    if (p.style == 4)   // wood grain
        for (int i = 0; i < 12; ++i)
        {
            // The lines lie between 5 and 109.5 pixels below the panel's top, whatever its height.
            // Cutting the 9.5 step to whole pixels makes the gaps alternate between 9 and 10.
            g.setColour (juce::Colours::black.withAlpha (0.06f));
            g.drawHorizontalLine ((int) (panel.getY() + 5.0f + (float) i * 9.5f), panel.getX(), panel.getRight());
        }
    g.setColour (colour.brighter (0.2f));
    g.fillRect (panel.getX() + 6.0f, panel.getBottom() - 9.0f, panel.getWidth() - 12.0f, 3.0f);   // trim strip
    // Measured on the flat finish and used for the lettering further down: a dark panel gets a
    // lightened model colour, a bright one a darkened one.
    const bool dark = finish.getPerceivedBrightness() < 0.5f;
    drawSockets (c, p, finish);
    for (auto& s : p.sockets)
        if (s.kind == 0)
        {
            auto plate = s.area.toFloat();
            if (p.label.isEmpty())   // the capture page: its label shows the capture's name
            {
                // Nothing is written on this plate. It is left as an empty dark field with an
                // accent outline.
                g.setColour (palette::ink);
                g.fillRoundedRectangle (plate, 5.0f);
                g.setColour (palette::accent.withAlpha (0.7f));
                g.drawRoundedRectangle (plate.reduced (1.0f), 5.0f, 1.2f);
            }
            else
            {
                // The name goes straight onto the panel without a plate behind it, which is why
                // its colour depends on the finish.
                drawFittedWord (g, p.label, c.font (plate.getHeight() * 0.62f).boldened().italicised(), plate,
                                dark ? colour.brighter (0.8f) : colour.darker (0.7f));
            }
        }
}

static const Registration blockPictures ([] (Registry& r)
{
    for (const auto& pictureSpec : docgen::artworkList())
    {
        // The drawing callback holds a reference to the list entry, not a copy, so the list must
        // stay alive and unmoved for as long as the callback can still be called. Size and name
        // are handed over now, the drawing happens when the callback runs.
        r.add (pictureSpec.name, pictureSpec.width, pictureSpec.height, [&pictureSpec] (Canvas& c)
        {
            // The first three kinds are drawn by the page functions above. There is no default, so
            // a new kind needs a case here; without one its canvas stays untouched.
            switch (pictureSpec.kind)
            {
                case PictureKind::pedalPage: drawPedalPage (c, pictureSpec); break;
                case PictureKind::rackPage: drawRackPage (c, pictureSpec); break;
                case PictureKind::ampPage: drawAmpPage (c, pictureSpec); break;
                case PictureKind::chainIcon: drawChainIcon (c, pictureSpec); break;
                case PictureKind::comboAmp: drawComboAmp (c, pictureSpec); break;
                case PictureKind::ampHead: drawAmpHead (c, pictureSpec); break;
                case PictureKind::cabinet: drawCabinet (c, pictureSpec); break;
                case PictureKind::irCabinet: drawIrCabinet (c, pictureSpec); break;
                case PictureKind::microphone: drawMicrophone (c, pictureSpec); break;
                case PictureKind::knobStrip: drawKnobStrip (c, pictureSpec); break;
                case PictureKind::footSwitch: drawFootSwitch (c, pictureSpec); break;
                case PictureKind::miniToggle: drawMiniToggle (c, pictureSpec); break;
                case PictureKind::tubeFrame: drawTubeFrame (c, pictureSpec); break;
                case PictureKind::pilotLamp: drawLamp (c, pictureSpec); break;
            }
        });
    }
});
} // namespace artgen::blocks
