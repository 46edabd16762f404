// Pictures of the value widgets: knob and side-knob filmstrips, the three-position switch,
// fader caps and bar-fader parts, the volume bar, EQ points and Q bracket, patch-level thumbs,
// scroll-bar thumbs, pedal lamps and the amp tube sequence.
#include "ArtStyle.h"
#include "widgets/WidgetArtwork.h"

namespace artgen
{
namespace
{
// Turns a resource identifier into the name a picture is registered under by cutting the last
// "_png" and whatever follows it. The match is case-sensitive, and a name without the suffix comes
// back whole.
juce::String base (const char* resourceName)
{
    return juce::String (resourceName).upToLastOccurrenceOf ("_png", false, false);
}

/** A point on a circle at `degrees` clockwise from straight down. */
juce::Point<float> onDial (juce::Point<float> centre, float radius, float degrees)
{
    // Screen y grows downwards, so 0 gives the bottom of the circle, 90 the left, 180 the top and
    // 270 the right. The switch dots and the knob pointer both go through here, which keeps their
    // angles comparable.
    const float a = juce::degreesToRadians (degrees);
    return { centre.x - radius * std::sin (a), centre.y + radius * std::cos (a) };
}

/** A round knob body lit from the upper left with its pointer at `degrees`. */
void drawKnob (juce::Graphics& g, juce::Rectangle<float> cell, float degrees)
{
    // The 12 percent margin leaves room inside the cell for the shadow, which would otherwise
    // spill into the neighbouring frame of a strip.
    const auto r = cell.reduced (cell.getWidth() * 0.12f);
    juce::Path body;
    body.addEllipse (r);
    dropShadow (g, body, 3.0f, 0.6f);
    g.setGradientFill (juce::ColourGradient (palette::steel.brighter (0.3f), r.getX(), r.getY(),
                                             palette::ink, r.getRight(), r.getBottom(), false));
    g.fillPath (body);
    // The face is inset by a tenth so that the diagonal steel-to-ink fill beneath stays visible
    // around it as a bevelled rim.
    const auto face = r.reduced (r.getWidth() * 0.1f);
    g.setGradientFill (litGradient (palette::body, face, 0.25f));
    g.fillEllipse (face);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawEllipse (face.reduced (0.5f), 1.0f);

    const auto c = face.getCentre();
    juce::Path pointer;
    // Both ends lie on the same angle, at 18 and 44 percent of the face width. The face's radius
    // is 50 percent, so the pointer stops short of the edge.
    pointer.startNewSubPath (onDial (c, face.getWidth() * 0.18f, degrees));
    pointer.lineTo (onDial (c, face.getWidth() * 0.44f, degrees));
    g.setColour (palette::accent);
    // The floor of 1.5 takes over once the face is narrower than about 21 units, so the pointer
    // stays visible on small knobs.
    strokeRound (g, pointer, juce::jmax (1.5f, face.getWidth() * 0.07f));
}

// Lays the frames out row by row from the top left. With 12 columns and 3 degrees per frame, frame
// 25 lands in column 1 of row 2 with its pointer at 75 degrees.
void drawKnobStrip (Canvas& c, int columns, int frames, float degreesPerFrame)
{
    // The cell is square and derived from the width alone, so the canvas height must hold as many
    // cells as there are rows.
    const float cell = c.bounds.getWidth() / (float) columns;
    for (int k = 0; k < frames; ++k)
        drawKnob (c.g, { (float) (k % columns) * cell, (float) (k / columns) * cell, cell, cell }, degreesPerFrame * (float) k);
}

/** The side knob: a ribbed wheel seen edge-on, the ribs moving with the frame. */
void drawSideKnob (juce::Graphics& g, juce::Rectangle<float> cell, int frame)
{
    // The wide side margin is needed on the right, where the value mark stands outside the wheel.
    const auto r = cell.reduced (cell.getWidth() * 0.22f, cell.getHeight() * 0.06f);
    juce::Path wheel;
    wheel.addRoundedRectangle (r, r.getWidth() * 0.35f);
    dropShadow (g, wheel, 2.5f, 0.6f);
    // Ink at both edges with a bright band 35 percent of the way across makes the flat shape read
    // as a cylinder.
    juce::ColourGradient shade (palette::ink, r.getX(), r.getCentreY(), palette::ink, r.getRight(), r.getCentreY(), false);
    shade.addColour (0.35, palette::steel.brighter (0.2f));
    g.setGradientFill (shade);
    g.fillPath (wheel);

    g.saveState();
    // The first rib can be placed above the wheel and the ribs ignore its rounded corners, so they
    // are clipped to its outline.
    g.reduceClipRegion (wheel);
    const float pitch = r.getHeight() / 9.0f;
    // A frame moves the ribs down by 0.18 of a pitch, wrapped to one pitch: frame 5 gives 0.90 and
    // frame 6 gives 0.08. The wrap does not show because the ribs repeat at that same spacing.
    const float offset = std::fmod ((float) frame * pitch * 0.18f, pitch);
    // Starting one pitch above the wheel lets a new rib enter at the top as the offset grows;
    // otherwise a gap would open there.
    for (float y = r.getY() - pitch + offset; y < r.getBottom(); y += pitch)
    {
        // Ribs crowd together towards the top and bottom, where the wheel turns away.
        const float t = (y - r.getCentreY()) / (r.getHeight() * 0.5f);
        // Dividing by sin (1.2) keeps the ends fixed, so t = -1 and t = 1 still map to the top and
        // bottom edges. In between, ribs are pushed outwards: t = 0.5 lands at about 0.61 of the
        // half height.
        const float ry = r.getCentreY() + r.getHeight() * 0.5f * std::sin (t * 1.2f) / std::sin (1.2f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (r.getX(), ry, r.getWidth(), 1.2f);
        // A faint light line directly under the dark one makes the rib look cut into the surface.
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRect (r.getX(), ry + 1.2f, r.getWidth(), 0.8f);
    }
    // The clip has to be lifted before the value mark is drawn, because the mark lies to the right
    // of the wheel and would be cut away.
    g.restoreState();
    // The value mark.
    const float level = (float) frame / 49.0f;
    g.setColour (palette::accent);
    // The mark is 3 high and centred on the level, hence the 1.5. Frame 0 sits on the wheel's
    // bottom edge and frame 49 on its top edge, so the divisor 49 must stay one less than the
    // number of frames registered below.
    g.fillRoundedRectangle (r.getRight() + 2.0f, r.getBottom() - level * r.getHeight() - 1.5f, 3.0f, 3.0f, 1.5f);
}

// Both states share the same geometry and differ in colour alone, so swapping the pictures does
// not shift the cap.
void drawFaderCap (Canvas& c, bool enabled)
{
    auto& g = c.g;
    const auto r = c.bounds.reduced (1.0f, 2.0f);
    juce::Path cap;
    cap.addRoundedRectangle (r, 3.0f);
    dropShadow (g, cap, 2.5f, 0.6f);
    // Zero saturation turns the body colour into a plain grey of the same brightness for the
    // disabled cap.
    litRoundedFace (g, r, 3.0f, enabled ? palette::steel : palette::body.withSaturation (0.0f));
    for (float dy : { -6.0f, 6.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (r.getX() + 4.0f, r.getCentreY() + dy, r.getWidth() - 8.0f, 1.0f);
    }
    g.setColour (enabled ? palette::accent : palette::silver.withAlpha (0.5f));
    // The index line is 2 thick and starts 1 above the centre, so its middle marks the cap's exact
    // centre.
    g.fillRect (r.getX() + 3.0f, r.getCentreY() - 1.0f, r.getWidth() - 6.0f, 2.0f);
}

/** A recessed groove along the middle of the canvas. */
void drawGroove (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (palette::ink);
    // A corner radius of half the height makes the ends full semicircles.
    g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    // Dark at the upper edge and light at the lower one is the reverse of a raised part, which
    // makes the groove look sunk.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0, r.getY(),
                                             juce::Colours::white.withAlpha (0.12f), 0, r.getBottom(), false));
    g.drawRoundedRectangle (r.reduced (0.5f), r.getHeight() * 0.5f, 1.0f);
}

/** A round thumb in three looks. */
void drawRoundThumb (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, State s)
{
    juce::Path disc;
    disc.addEllipse (r);
    // A pressed thumb casts no shadow and so appears pushed into the panel. Its outline keeps the
    // same size in the three states.
    if (s != State::down)
        dropShadow (g, disc, 2.0f, 0.55f);
    const auto face = s == State::over ? colour.brighter (0.35f) : s == State::down ? colour.darker (0.45f) : colour;
    g.setGradientFill (litGradient (face, r, 0.25f));
    g.fillPath (disc);
    g.setColour (juce::Colours::white.withAlpha (s == State::down ? 0.1f : 0.35f));
    g.drawEllipse (r.reduced (0.6f), 1.0f);
}

void drawLamp (Canvas& c, bool lit)
{
    auto& g = c.g;
    const auto r = c.bounds.reduced (c.bounds.getWidth() * 0.12f);
    juce::Path rim;
    rim.addEllipse (r);
    dropShadow (g, rim, 2.0f, 0.5f);
    g.setGradientFill (litGradient (palette::steel, r, 0.3f));
    g.fillPath (rim);
    const auto glass = r.reduced (r.getWidth() * 0.14f);
    const auto colour = lit ? palette::alert.brighter (0.25f) : palette::body.brighter (0.15f);
    // The gradient is radial. Its bright centre sits up and left of the middle, and the distance
    // to the lower right corner sets how far it takes to darken.
    juce::ColourGradient glow (colour.brighter (lit ? 0.6f : 0.2f), glass.getX() + glass.getWidth() * 0.35f, glass.getY() + glass.getHeight() * 0.3f,
                               colour.darker (0.5f), glass.getRight(), glass.getBottom(), true);
    g.setGradientFill (glow);
    g.fillEllipse (glass);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // The reflection belongs to the glass rather than the light, so it is drawn the same for both
    // lamp states.
    g.fillEllipse (glass.getX() + glass.getWidth() * 0.22f, glass.getY() + glass.getHeight() * 0.15f,
                   glass.getWidth() * 0.25f, glass.getHeight() * 0.18f);
}

/** The amp tube at glow level 0..1. */
void drawTube (Canvas& c, float glow)
{
    auto& g = c.g;
    const auto b = c.bounds;
    // The socket is the bottom 11 units of the canvas, since withTop moves the upper edge and
    // leaves the lower one in place.
    const auto base = b.withTop (b.getBottom() - 11.0f).reduced (7.0f, 0.0f);
    // The glass ends 10 above the canvas bottom and the socket begins 11 above it. That overlap of
    // 1 hides the seam once the socket is painted last.
    const auto glass = juce::Rectangle<float> (b.getX() + 9.0f, b.getY() + 3.0f, b.getWidth() - 18.0f, b.getHeight() - 13.0f);

    juce::Path bulb;
    // The four flags round the top corners and leave the bottom ones square, where the bulb meets
    // the socket.
    bulb.addRoundedRectangle (glass.getX(), glass.getY(), glass.getWidth(), glass.getHeight(), glass.getWidth() * 0.45f, glass.getWidth() * 0.3f, true, true, false, false);
    // The glow inside, from dark to amber-orange.
    const auto hot = palette::amber.interpolatedWith (palette::alert, 0.35f);
    if (glow > 0.0f)
    {
        // The light is centred 62 percent down the glass and has faded to nothing at the distance
        // of its top. Its strength scales with the glow, up to 0.85 opacity.
        juce::ColourGradient light (hot.withAlpha (0.85f * glow), glass.getCentreX(), glass.getY() + glass.getHeight() * 0.62f,
                                    hot.withAlpha (0.0f), glass.getCentreX(), glass.getY(), true);
        g.setGradientFill (light);
        g.fillPath (bulb);
    }
    // Plates and filament.
    const auto plate = glass.reduced (glass.getWidth() * 0.24f, glass.getHeight() * 0.22f).translated (0.0f, glass.getHeight() * 0.08f);
    g.setColour (palette::ink.withAlpha (0.85f));
    // The plates take the outer 28 percent on each side, leaving the middle 44 percent open for
    // the filament.
    g.fillRect (plate.withWidth (plate.getWidth() * 0.28f));
    g.fillRect (plate.withTrimmedLeft (plate.getWidth() * 0.72f));
    // At glow 0 the mix is entirely silver, a cold wire; at glow 1 it is fully opaque amber. At
    // 0.5 it is halfway between silver and amber of 0.6 opacity.
    g.setColour (palette::amber.withAlpha (0.2f + 0.8f * glow).interpolatedWith (palette::silver, 1.0f - glow));
    g.fillRect (plate.getCentreX() - 1.0f, plate.getY() + 2.0f, 2.0f, plate.getHeight() - 4.0f);
    // Glass with a highlight on the lit side.
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    // The outline and highlight follow the plates so that the glass appears to be in front of
    // them.
    g.strokePath (bulb, juce::PathStrokeType (1.2f));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillRoundedRectangle (glass.getX() + 3.0f, glass.getY() + 6.0f, 2.5f, glass.getHeight() * 0.5f, 1.2f);
    // Socket.
    litRoundedFace (g, base, 2.0f, palette::body);
}
} // namespace

// Each entry pairs a picture name and size with the lambda that draws it. Names taken from
// WidgetArtwork pass through base(), while the knob, switch and tube names are spelled out here
// and have to be kept in step by hand.
static const Registration widgetControlPictures ([] (Registry& r)
{
    // 120 frames fill 12 columns by 10 rows, and 1680 / 12 equals 1400 / 10, which gives the
    // square cells the strip needs. At 3 degrees a frame the last one stands at 357, so the full
    // turn does not repeat frame 0.
    r.add ("Knob_6", 1680, 1400, [] (Canvas& c) { drawKnobStrip (c, 12, 120, 3.0f); });

    r.add ("Knob_Side_1", 1000, 750, [] (Canvas& c)
    {
        // The grid is 10 by 5 for the 50 frames. Unlike the round knob's cells these are taller
        // than wide, so width and height are worked out separately.
        const float w = c.bounds.getWidth() / 10.0f, h = c.bounds.getHeight() / 5.0f;
        for (int k = 0; k < 50; ++k)
            drawSideKnob (c.g, { (float) (k % 10) * w, (float) (k / 10) * h, w, h }, k);
    });

    // Positions count from 0 but the picture names count from 1. The three angles 135, 180 and 225
    // point to the upper left, the top and the upper right.
    for (int position = 0; position < 3; ++position)
        r.add ("_Plist_Button_Frame_" + juce::String (position + 1), 110, 110, [position] (Canvas& c)
        {
            const auto centre = c.bounds.getCentre();
            for (int p = 0; p < 3; ++p)
            {
                // At 44 percent of the width the dots lie outside the knob body, whose radius is
                // less than 38 percent of it.
                const auto dot = onDial (centre, c.bounds.getWidth() * 0.44f, 135.0f + 45.0f * (float) p);
                c.g.setColour (p == position ? palette::accent : palette::silver.withAlpha (0.5f));
                c.g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (dot));
            }
            // This angle must use the same formula as the dots, or the pointer would miss the
            // highlighted one.
            drawKnob (c.g, c.bounds.reduced (5.0f), 135.0f + 45.0f * (float) position);
        });

    r.add (base (WidgetArtwork::faderThumb), 56, 64, [] (Canvas& c) { drawFaderCap (c, true); });
    r.add (base (WidgetArtwork::faderThumbDisabled), 56, 64, [] (Canvas& c) { drawFaderCap (c, false); });

    r.add (base (WidgetArtwork::barFaderTrack), 560, 36, [] (Canvas& c) { drawGroove (c.g, c.bounds.reduced (2.0f, 4.5f)); });
    r.add (base (WidgetArtwork::volumeTrack), 168, 66, [] (Canvas& c)
    {
        // The groove has a fixed height and position from the top, whereas its length follows the
        // canvas width.
        drawGroove (c.g, { 2.0f, 12.0f, c.bounds.getWidth() - 4.0f, 7.0f });
    });
    const std::pair<const char*, State> barThumbs[] = { { WidgetArtwork::barFaderThumb, State::normal },
                                                        { WidgetArtwork::barFaderThumbOver, State::over },
                                                        { WidgetArtwork::barFaderThumbDown, State::down } };
    // The init-capture copies the structured binding into the lambda, as C++17 does not allow
    // capturing a binding by its plain name. The other thumb tables below do the same.
    for (auto [name, state] : barThumbs)
        r.add (base (name), 34, 33, [state = state] (Canvas& c) { drawRoundThumb (c.g, c.bounds.reduced (1.5f), palette::paper.darker (0.1f), state); });
    const std::pair<const char*, State> volumeThumbs[] = { { WidgetArtwork::volumeThumb, State::normal },
                                                           { WidgetArtwork::volumeThumbOver, State::over },
                                                           { WidgetArtwork::volumeThumbDown, State::down } };
    for (auto [name, state] : volumeThumbs)
        r.add (base (name), 30, 32, [state = state] (Canvas& c) { drawRoundThumb (c.g, c.bounds.reduced (1.0f, 1.5f), palette::paper.darker (0.1f), state); });

    // EQ: discs in the band colour, Q sides solid, Q areas translucent.
    const juce::uint32 bandColours[3] = { 0xfff45c2a, 0xff50e3c2, 0xff9013fe };
    const juce::uint32 bandOverColours[3] = { 0xffff8158, 0xff80fadf, 0xffac4eff };
    for (int b = 0; b < 3; ++b)
    {
        // The colour tables and the WidgetArtwork arrays share the index b, so their band order
        // has to match.
        const juce::Colour normal (bandColours[b]), over (bandOverColours[b]);
        r.add (base (WidgetArtwork::eqPointNormal[b]), 20, 20, [normal] (Canvas& c) { c.g.setColour (normal); c.g.fillEllipse (c.bounds); });
        r.add (base (WidgetArtwork::eqPointOver[b]), 20, 20, [over] (Canvas& c) { c.g.setColour (over); c.g.fillEllipse (c.bounds); });
        r.add (base (WidgetArtwork::eqQSide[b]), 3, 528, [normal] (Canvas& c) { c.g.fillAll (normal); });
        // The cast selects the overload that takes alpha as 0 to 255 instead of a fraction; 0x4d
        // is 77, about 30 percent.
        r.add (base (WidgetArtwork::eqQArea[b]), 10, 528, [normal] (Canvas& c) { c.g.fillAll (normal.withAlpha ((juce::uint8) 0x4d)); });
    }

    // Patch-level thumbs: yellow dots.
    const std::pair<const char*, State> patchThumbs[] = { { WidgetArtwork::patchThumb, State::normal },
                                                          { WidgetArtwork::patchThumbOver, State::over },
                                                          { WidgetArtwork::patchThumbDown, State::down } };
    for (auto [name, state] : patchThumbs)
        r.add (base (name), 60, 60, [state = state] (Canvas& c) { drawRoundThumb (c.g, c.bounds.reduced (2.5f), palette::amber, state); });
    r.add (base (WidgetArtwork::patchSingleThumb), 117, 126, [] (Canvas& c)
    {
        // The disc is a fixed 46 across and centred, so it does not grow with the canvas as the
        // thumbs above do.
        drawRoundThumb (c.g, juce::Rectangle<float> (46.0f, 46.0f).withCentre (c.bounds.getCentre()), palette::amber, State::normal);
    });

    // Scroll-bar thumbs: flat single colours.
    const std::pair<const char*, juce::uint32> scrollThumbs[] = { { WidgetArtwork::scrollThumb, 0xff303132 },
                                                                  { WidgetArtwork::scrollThumbOver, 0xff555555 },
                                                                  { WidgetArtwork::scrollThumbDown, 0xff828282 } };
    for (auto [name, colour] : scrollThumbs)
        r.add (base (name), 22, 1008, [colour = colour] (Canvas& c) { c.g.fillAll (juce::Colour (colour)); });

    r.add (base (WidgetArtwork::lightClose), 100, 100, [] (Canvas& c) { drawLamp (c, false); });
    r.add (base (WidgetArtwork::lightOpen), 100, 100, [] (Canvas& c) { drawLamp (c, true); });

    // The bound is inclusive, giving 21 frames from dark to exactly full glow. Frame 7, for
    // example, is AmpParts_Tube_0007 with a glow of 0.35.
    for (int k = 0; k <= 20; ++k)
        r.add (juce::String::formatted ("AmpParts_Tube_%04d", k), 98, 128, [k] (Canvas& c) { drawTube (c, (float) k / 20.0f); });
});
} // namespace artgen
