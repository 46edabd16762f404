// The drum machine and looper panel: the ring knob filmstrip, the drum start/stop button and the
// looper's transport buttons (a lit colour face or a grey one, each with its sign).
#include "ArtStyle.h"

namespace artgen
{
namespace
{
/** A point on a circle at `degrees` clockwise from straight down. */
juce::Point<float> dial (juce::Point<float> centre, float radius, float degrees)
{
    // Screen y grows downwards, so 0 degrees lands at the bottom, 90 at the left (centre.x -
    // radius) and 180 at the top.
    const float a = juce::degreesToRadians (degrees);
    return { centre.x - radius * std::sin (a), centre.y + radius * std::cos (a) };
}

/** One frame of the ring knob: a grey ring, open in the middle, with a yellow arc from the
    start angle to `degrees`. */
void drawRingKnob (juce::Graphics& g, juce::Rectangle<float> cell, float degrees)
{
    const auto centre = cell.getCentre();
    // Sizes are fractions of the cell, so the ring scales with the strip. Its outer edge lies at
    // 0.4425 of the cell width plus 1 from the centre, short of the half width where the next
    // frame begins.
    const float radius = cell.getWidth() * 0.40f, thickness = cell.getWidth() * 0.085f;
    auto arc = [&] (float from, float to)
    {
        juce::Path p;
        // addCentredArc measures clockwise from straight up; the dial measures from straight down.
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (from + 180.0f),
                         juce::degreesToRadians (to + 180.0f), true);
        return p;
    };
    // The track sweeps 300 degrees and leaves a 60 degree gap centred on the bottom.
    const auto track = arc (30.0f, 330.0f);
    juce::Path trackShape;
    // The stroke is turned into a closed shape so that the shadow and the fill share one outline,
    // rounded ends included.
    juce::PathStrokeType (thickness + 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (trackShape, track);
    dropShadow (g, trackShape, 1.5f, 0.35f);
    g.setColour (juce::Colour (0xffc4c4c4));
    g.fillPath (trackShape);
    g.setColour (juce::Colour (0xff9a9a9a));
    // A darker groove, narrower than the track; the yellow arc drawn over it at 0.75 of the
    // thickness hides it completely.
    strokeRound (g, track, thickness * 0.55f);

    // Angles up to 30 lie in the gap or at the very start, so those frames show the bare track.
    if (degrees > 30.0f)
    {
        g.setColour (palette::amber);
        // Past 330 the arc would run into the gap, so a frame at 333 degrees or more looks the
        // same as the one at 330.
        strokeRound (g, arc (30.0f, juce::jmin (degrees, 330.0f)), thickness * 0.75f);
        g.setColour (palette::amber.brighter (0.4f));
        // The bright dot marks the arc's tip, so it has to use the same clamped angle.
        g.fillEllipse (juce::Rectangle<float> (thickness * 1.1f, thickness * 1.1f).withCentre (dial (centre, radius, juce::jmin (degrees, 330.0f))));
    }
}

/** A transport or drum button face: rounded, lit from above, in `colour` (grey when dim). */
void buttonFace (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour colour, bool pressed)
{
    auto face = b.reduced (b.getWidth() * 0.06f);
    juce::Path outline;
    // The corner radius must match the one passed to litRoundedFace, or the shadow would show a
    // different shape from the face.
    outline.addRoundedRectangle (face, face.getWidth() * 0.22f);
    dropShadow (g, outline, 2.0f, 0.45f);
    litRoundedFace (g, face, face.getWidth() * 0.22f, colour, pressed);
}

enum class Sign { record, play, overdub, stop, clear, undo, redo, wait, pause };

void drawSign (juce::Graphics& g, juce::Rectangle<float> b, Sign sign, juce::Colour ink)
{
    const auto c = b.getCentre();
    // Unit of every sign, a fifth of the button's width; the record dot, 2 * s across, covers 0.4
    // of it.
    const float s = b.getWidth() * 0.2f;
    g.setColour (ink);
    switch (sign)
    {
        case Sign::record: g.fillEllipse (juce::Rectangle<float> (2 * s, 2 * s).withCentre (c)); break;
        case Sign::play:
        {
            juce::Path p;
            // Reaches further right (1.1) than left (0.8) because a triangle's weight sits near
            // its upright side.
            p.addTriangle (c.x - 0.8f * s, c.y - s, c.x - 0.8f * s, c.y + s, c.x + 1.1f * s, c.y);
            g.fillPath (p);
            break;
        }
        case Sign::overdub:
            // Two rings 1.6 * s across with centres 0.9 * s apart, so they overlap like links.
            g.drawEllipse (juce::Rectangle<float> (1.6f * s, 1.6f * s).withCentre (c.translated (-0.45f * s, 0)), s * 0.28f);
            g.drawEllipse (juce::Rectangle<float> (1.6f * s, 1.6f * s).withCentre (c.translated (0.45f * s, 0)), s * 0.28f);
            break;
        case Sign::stop: g.fillRoundedRectangle (juce::Rectangle<float> (1.7f * s, 1.7f * s).withCentre (c), s * 0.2f); break;
        case Sign::clear:
        {
            juce::Path p;
            p.startNewSubPath (c.x - s * 0.8f, c.y - s * 0.8f);
            p.lineTo (c.x + s * 0.8f, c.y + s * 0.8f);
            p.startNewSubPath (c.x + s * 0.8f, c.y - s * 0.8f);
            p.lineTo (c.x - s * 0.8f, c.y + s * 0.8f);
            strokeRound (g, p, s * 0.35f);
            break;
        }
        case Sign::undo:
        case Sign::redo:
        {
            // Mirrors one arrow for both signs: with 1 the tip is at the left for undo, with -1 at
            // the right for redo.
            const float dir = sign == Sign::undo ? 1.0f : -1.0f;
            juce::Path p;
            p.startNewSubPath (c.x - dir * s * 0.9f, c.y);
            p.lineTo (c.x + dir * s * 0.9f, c.y);
            p.startNewSubPath (c.x - dir * s * 0.25f, c.y - s * 0.65f);
            p.lineTo (c.x - dir * s * 0.9f, c.y);
            p.lineTo (c.x - dir * s * 0.25f, c.y + s * 0.65f);
            strokeRound (g, p, s * 0.32f);
            break;
        }
        case Sign::wait:
        case Sign::pause:
            // Two bars half a unit wide with a gap of the same width; wait and pause share this
            // sign and differ just in the colours their callers pass.
            g.fillRoundedRectangle (c.x - 0.75f * s, c.y - s, 0.5f * s, 2 * s, s * 0.12f);
            g.fillRoundedRectangle (c.x + 0.25f * s, c.y - s, 0.5f * s, 2 * s, s * 0.12f);
            break;
    }
}

// Kept above the registration, since objects in one source file are initialised in the order they
// are defined.
const juce::Colour dimFace (0xff8d9094), dimInk (0xffd6d6d6);
} // namespace

static const Registration drumLoopPictures ([] (Registry& r)
{
    // 12 columns by 10 rows of square frames: 1272 / 12 and 1060 / 10 both give 106. A change to
    // the frame count must keep this grid in step.
    r.add ("DrumLoop_Knob", 1272, 1060, [] (Canvas& c)
    {
        const float cell = c.bounds.getWidth() / 12.0f;
        // Frames run left to right, then down, 3 degrees apart: frame 60 opens the sixth row at
        // 180 degrees, pointing straight up.
        for (int k = 0; k < 120; ++k)
            drawRingKnob (c.g, { (float) (k % 12) * cell, (float) (k / 12) * cell, cell, cell }, 3.0f * (float) k);
    });

    // The drum machine's start (play sign on grey) and stop (pause sign in cyan) button.
    for (bool pressed : { false, true })
    {
        const char* state = pressed ? "_D" : "_N";
        // The picture name ends in _N for normal or _D for pressed. The flag is captured by value,
        // as the loop variable ends with each pass.
        r.add (juce::String ("DrumLoop_Drum_Play") + state, 60, 60, [pressed] (Canvas& c)
        {
            buttonFace (c.g, c.bounds, juce::Colour (0xff5c6166), pressed);
            drawSign (c.g, c.bounds, Sign::play, juce::Colour (0xff3fd46a).darker (pressed ? 0.3f : 0.0f));
        });
        r.add (juce::String ("DrumLoop_Drum_Pause") + state, 60, 60, [pressed] (Canvas& c)
        {
            buttonFace (c.g, c.bounds, juce::Colour (0xff5c6166), pressed);
            drawSign (c.g, c.bounds, Sign::pause, juce::Colour (0xff35d6e8).darker (pressed ? 0.3f : 0.0f));
        });
    }

    // The name becomes the middle of the picture's name, and lit is the face colour used in the
    // _Lit picture alone.
    struct Transport { const char* name; Sign sign; juce::Colour lit; };
    const Transport transports[] = {
        { "Record", Sign::record, juce::Colour (0xffe5533d) }, { "Play", Sign::play, juce::Colour (0xff3fb86a) },
        { "Overdub", Sign::overdub, juce::Colour (0xfff0902c) }, { "Stop", Sign::stop, juce::Colour (0xfff4cc10) },
        { "Clear", Sign::clear, juce::Colour (0xfff4cc10) }, { "Undo", Sign::undo, juce::Colour (0xff3f86e5) },
        { "Redo", Sign::redo, juce::Colour (0xff9a5be0) },
    };
    for (auto t : transports)
        for (bool lit : { true, false })
            r.add (juce::String ("DrumLoop_") + t.name + (lit ? "_Lit" : "_Dim"), 104, 104, [t, lit] (Canvas& c)
            {
                // Lit and dim differ by colour, never by a sunken face. The lambda holds its own
                // copy of t because the table is local to the registration.
                buttonFace (c.g, c.bounds, lit ? t.lit : dimFace, false);
                drawSign (c.g, c.bounds, t.sign, lit ? juce::Colours::white : dimInk);
            });
    r.add ("DrumLoop_Wait", 104, 104, [] (Canvas& c)
    {
        // Same red as the lit record button, with no dim counterpart.
        buttonFace (c.g, c.bounds, juce::Colour (0xffe5533d), false);
        drawSign (c.g, c.bounds, Sign::wait, juce::Colours::white);
    });
});
} // namespace artgen
