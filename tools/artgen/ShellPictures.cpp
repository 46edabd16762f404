// The toolbar window's pictures: the panel buttons, the window buttons, the preset-name frame,
// the MIDI device icon, the pictures of the disconnected look (backdrop, generic connect
// picture, version error sign; the model pictures are in DevicePictures.cpp), the side preset
// list's separator and tabs, and the MIDI device panel's refresh button.
#include "ArtStyle.h"

namespace artgen
{
namespace
{
// These pairs turn a button's base name into its picture names, for the toolbar, window and
// refresh buttons alike. Changing a suffix renames pictures in all three sets.
const std::pair<const char*, State> buttonStates[] = { { "_N", State::normal }, { "_O", State::over }, { "_D", State::down } };

/** A toolbar button face (36 x 33 shown) with an icon drawn by `icon` into a 20 x 20 box. */
void drawToolbarButton (Canvas& c, State state, const std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>& icon)
{
    // At 72 x 66 pixels the face is 32 x 28 and the icon's box covers x 8 to 28 and y 6.5 to 26.5.
    // The normal state paints no face, so the icon stands straight on whatever lies behind it.
    auto face = c.bounds.reduced (2.0f, 2.5f);
    if (state != State::normal)
        litRoundedFace (c.g, face, 5.0f, state == State::down ? palette::ink : palette::steel, state == State::down);
    icon (c.g, face.withSizeKeepingCentre (20.0f, 20.0f), iconColour (state));
}

// Alternates 16 points between the outer radius and 72 percent of it, which gives eight teeth. `r`
// should be square, since the radius comes from the width alone. For a box 18 wide the radii are 9
// and about 6.5.
juce::Path gearPath (juce::Rectangle<float> r)
{
    juce::Path p;
    const auto centre = r.getCentre();
    const float outer = r.getWidth() * 0.5f, inner = outer * 0.72f;
    for (int i = 0; i < 16; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / 16.0f;
        const float radius = (i % 2 == 0) ? outer : inner;
        auto pt = centre.getPointOnCircumference (radius, a);
        i == 0 ? p.startNewSubPath (pt) : p.lineTo (pt);
    }
    p.closeSubPath();
    // The ellipse lies inside the toothed outline, at 38 percent of the outer radius. Even-odd
    // winding makes the twice enclosed area count as outside, so filling leaves a hole there.
    p.addEllipse (r.reduced (outer * 0.62f));
    p.setUsingNonZeroWinding (false);
    return p;
}

// Keeps the icons as a table of name and drawing function, then adds each one in the button
// states. Eight icons in three states, less the two skipped below, make 22 pictures. An icon sets
// the colour it is given and mostly uses fixed offsets that fit a 20 x 20 box, so a change of that
// box in drawToolbarButton affects the whole table.
void registerToolbarButtons (Registry& r)
{
    using Icon = std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>;
    const std::pair<const char*, Icon> icons[] = {
        { "Settings", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c) { g.setColour (c); g.fillPath (gearPath (b.reduced (1.0f))); } },
        { "Save", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              g.setColour (c);
              g.drawRoundedRectangle (b.reduced (2.0f), 2.0f, 1.6f);
              g.fillRect (b.reduced (6.0f, 2.0f).removeFromTop (6.0f));
              g.fillRect (b.reduced (5.0f, 3.0f).removeFromBottom (6.0f));
          } },
        { "Import", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              g.setColour (c);
              juce::Path a;
              // addArrow puts the head at the line's end, so running from top to bottom points
              // this arrow down, with its tip 3 above the bar; Export swaps the two ends to point
              // up.
              a.addArrow ({ b.getCentreX(), b.getY() + 1.0f, b.getCentreX(), b.getBottom() - 6.0f }, 2.0f, 8.0f, 6.0f);
              g.fillPath (a);
              g.fillRect (b.getX() + 3.0f, b.getBottom() - 3.0f, b.getWidth() - 6.0f, 1.8f);
          } },
        { "Export", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              g.setColour (c);
              juce::Path a;
              a.addArrow ({ b.getCentreX(), b.getBottom() - 5.0f, b.getCentreX(), b.getY() + 1.0f }, 2.0f, 8.0f, 6.0f);
              g.fillPath (a);
              g.fillRect (b.getX() + 3.0f, b.getBottom() - 3.0f, b.getWidth() - 6.0f, 1.8f);
          } },
        { "Pedal", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              g.setColour (c);
              juce::Path p;
              p.startNewSubPath (b.getX() + 2.0f, b.getBottom() - 3.0f);
              p.lineTo (b.getRight() - 2.0f, b.getBottom() - 3.0f);
              p.lineTo (b.getRight() - 4.0f, b.getY() + 4.0f);
              p.lineTo (b.getX() + 4.0f, b.getBottom() - 8.0f);
              p.closeSubPath();
              g.fillPath (p);
          } },
        { "DrumLoop", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              g.setColour (c);
              g.drawEllipse (b.reduced (2.0f, 5.0f).withTrimmedBottom (2.0f), 1.6f);
              g.drawLine (b.getX() + 3.0f, b.getCentreY(), b.getX() + 3.0f, b.getBottom() - 3.0f, 1.6f);
              g.drawLine (b.getRight() - 3.0f, b.getCentreY(), b.getRight() - 3.0f, b.getBottom() - 3.0f, 1.6f);
              g.drawLine (b.getX() + 5.0f, b.getBottom() - 2.0f, b.getRight() - 5.0f, b.getBottom() - 2.0f, 1.6f);
          } },
        { "Preset", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              g.setColour (c);
              for (int i = 0; i < 4; ++i)
                  g.fillRoundedRectangle (b.getX() + 2.0f, b.getY() + 2.0f + (float) i * 4.5f, b.getWidth() - 4.0f, 2.2f, 1.0f);
          } },
        { "Capture", [] (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour c)
          {
              // An amp head with a carrying handle, a waveform on its front and a capture dot.
              g.setColour (c);
              const float x = b.getX(), y = b.getY();
              juce::Path handle;
              handle.startNewSubPath (x + 7.0f, y + 5.5f);
              handle.lineTo (x + 7.0f, y + 2.5f);
              handle.lineTo (x + 13.0f, y + 2.5f);
              handle.lineTo (x + 13.0f, y + 5.5f);
              g.strokePath (handle, juce::PathStrokeType (1.6f));
              g.drawRoundedRectangle ({ x + 1.5f, y + 5.5f, 17.0f, 12.0f }, 2.0f, 1.6f);
              juce::Path wave;
              // 17 points, both ends included, trace one full sine over 8 units. The sine is
              // subtracted because y grows downwards, so the wave rises first. Its middle at y
              // 11.5 is also the middle of the capture dot.
              for (int i = 0; i <= 16; ++i)
              {
                  const float t = (float) i / 16.0f;
                  const juce::Point<float> pt (x + 4.0f + t * 8.0f,
                                               y + 11.5f - 2.5f * std::sin (t * juce::MathConstants<float>::twoPi));
                  i == 0 ? wave.startNewSubPath (pt) : wave.lineTo (pt);
              }
              g.strokePath (wave, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
              g.fillEllipse (x + 13.2f, y + 9.7f, 3.6f, 3.6f);
          } },
    };

    // The Preset button shows one picture for normal and hover (no _O), the capture button one
    // for normal and pressed (no _D).
    for (auto& [stem, icon] : icons)
        for (auto& [suffix, state] : buttonStates)
        {
            const juce::String name (stem);
            if ((name == "Preset" && state == State::over) || (name == "Capture" && state == State::down))
                continue;
            // Copies both values into the callback: `icon` and `state` are structured bindings,
            // which C++17 doesn't let a lambda capture directly, and the table `icons` is gone
            // when this function returns.
            r.add ("Toolbar_" + name + suffix, 72, 66,
                   [icon = icon, state = state] (Canvas& c) { drawToolbarButton (c, state, icon); });
        }
}

// Adds 12 pictures: close and minimise, each small and large, each in three states. One callback
// serves them all, with `close` and `state` copied in; the size needs no capture, because the
// drawing takes its place from the bounds.
void registerWindowButtons (Registry& r)
{
    for (auto& [suffix, state] : buttonStates)
    {
        // The final 26 x 26 sets and the first 72 x 66 sets ("_Large") the window starts with.
        for (bool close : { true, false })
            for (bool large : { false, true })
            r.add (juce::String (close ? "Window_Close" : "Window_Minimise") + (large ? "_Large" : "") + suffix,
                   large ? 72 : 26, large ? 66 : 26, [close, state = state] (Canvas& c)
            {
                // The dot is 11 wide in either set, centred in 13 x 13 or in 36 x 33 shown units,
                // so changing from the large set to the small one doesn't change its size.
                auto dot = c.bounds.withSizeKeepingCentre (12.0f, 12.0f).reduced (0.5f);
                const auto colour = close ? palette::alert : palette::amber;
                c.g.setGradientFill (litGradient (state == State::down ? colour.darker (0.3f) : colour, dot, 0.25f));
                c.g.fillEllipse (dot);
                // The resting dot is plain; over and down add the glyph, a cross or a bar, drawn
                // in the 4 x 4 square that an inset of 3.5 leaves.
                if (state != State::normal)
                {
                    c.g.setColour (palette::ink.withAlpha (0.8f));
                    auto m = dot.reduced (3.5f);
                    if (close)
                    {
                        c.g.drawLine ({ m.getTopLeft(), m.getBottomRight() }, 1.2f);
                        c.g.drawLine ({ m.getBottomLeft(), m.getTopRight() }, 1.2f);
                    }
                    else
                    {
                        c.g.drawLine (m.getX(), m.getCentreY(), m.getRight(), m.getCentreY(), 1.2f);
                    }
                }
            });
    }
}

void registerToolbarPictures (Registry& r)
{
    r.add ("Toolbar_NameBox", 480, 66, [] (Canvas& c)
    {
        auto box = c.bounds.reduced (2.0f, 4.0f);
        litRoundedFace (c.g, box, box.getHeight() * 0.5f, palette::ink.brighter (0.1f), true);
    });

    for (bool on : { false, true })
        r.add (on ? "Toolbar_Midi_On" : "Toolbar_Midi_Off", 40, 38, [on] (Canvas& c)
        {
            // A five-pin DIN socket.
            auto socket = c.bounds.reduced (1.5f);
            c.g.setColour (on ? palette::accent : palette::silver);
            c.g.drawEllipse (socket, 1.4f);
            const auto centre = socket.getCentre();
            const float radius = socket.getWidth() * 0.3f;
            for (int i = 0; i < 5; ++i)
            {
                // The five pins fan over the upper half, from nine to three o'clock.
                const float a = juce::MathConstants<float>::pi * (-0.5f + 0.25f * (float) i);
                c.g.fillEllipse (juce::Rectangle<float> (2.2f, 2.2f).withCentre (centre.getPointOnCircumference (radius, a)));
            }
            c.g.fillRect (juce::Rectangle<float> (3.0f, 1.6f).withCentre ({ centre.x, socket.getBottom() - 1.5f }));
        });

    r.add ("Connect_Backdrop", 30, 30, [] (Canvas& c)
    {
        c.g.setGradientFill (litGradient (palette::body.darker (0.35f), c.bounds, 0.08f));
        c.g.fillRect (c.bounds);
    });

    r.add ("Connect_Generic", 1164, 180, [] (Canvas& c)
    {
        // A USB cable on its way into the side socket of a modeler. Shown at 582 x 90: every
        // shape stays inside the frame and the group is centred, as the picture is centred on
        // the content area.
        auto& g = c.g;
        // Socket, plug, tip and dots are placed around this line, so they stay in a row. At 180
        // pixels it is 45, which is also the middle of the chassis at y 14 to 76.
        const float midY = c.bounds.getCentreY();

        // The modeler, seen from the front: lit chassis, screen, a row of knobs, three footswitches.
        const juce::Rectangle<float> chassis (352.0f, 14.0f, 150.0f, 62.0f);
        juce::Path chassisShape;
        chassisShape.addRoundedRectangle (chassis, 6.0f);
        dropShadow (g, chassisShape, 4.0f, 0.6f);
        litRoundedFace (g, chassis, 6.0f, palette::body);
        const auto screen = juce::Rectangle<float> (chassis.getX() + 14.0f, chassis.getY() + 8.0f, 52.0f, 16.0f);
        g.setColour (palette::ink);
        g.fillRoundedRectangle (screen.expanded (1.5f), 3.0f);
        g.setColour (palette::accent.withAlpha (0.85f));
        g.fillRoundedRectangle (screen.reduced (3.0f, 4.0f), 1.5f);
        for (int i = 0; i < 4; ++i)
        {
            auto knob = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ chassis.getX() + 84.0f + (float) i * 15.0f, screen.getCentreY() });
            g.setGradientFill (litGradient (palette::steel, knob, 0.3f));
            g.fillEllipse (knob);
            g.setColour (palette::paper.withAlpha (0.8f));
            g.drawLine (knob.getCentreX(), knob.getCentreY(), knob.getCentreX(), knob.getY() + 1.0f, 1.0f);
        }
        for (int i = 0; i < 3; ++i)
        {
            auto dome = juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ chassis.getX() + 35.0f + (float) i * 40.0f, chassis.getBottom() - 15.0f });
            g.setGradientFill (litGradient (palette::silver, dome, 0.3f));
            g.fillEllipse (dome);
            g.setColour (palette::ink.withAlpha (0.6f));
            g.drawEllipse (dome, 0.8f);
        }

        // The socket on the chassis' left side, with its glowing mouth.
        const auto socket = juce::Rectangle<float> (chassis.getX() - 8.0f, midY - 7.0f, 10.0f, 14.0f);
        litRoundedFace (g, socket, 2.0f, palette::ink.brighter (0.15f), true);
        g.setColour (palette::accent.withAlpha (0.7f));
        g.fillRect (socket.reduced (3.0f, 4.5f));

        // The cable from the left, sagging a little, and its plug.
        const auto plug = juce::Rectangle<float> (226.0f, midY - 10.0f, 36.0f, 20.0f);
        juce::Path cable;
        cable.startNewSubPath (80.0f, midY - 14.0f);
        // The end lies 2 inside the plug, which is painted later and hides the joint. Both control
        // points lie lower than the straight line between the ends, which gives the sag.
        cable.cubicTo (130.0f, midY + 18.0f, 170.0f, midY + 6.0f, plug.getX() + 2.0f, midY);
        g.setColour (palette::ink);
        // A dark stroke of 6 under a light one of 4 leaves a dark edge of 1 on either side; in the
        // reverse order the light one would be covered.
        strokeRound (g, cable, 6.0f);
        g.setColour (palette::silver.withAlpha (0.85f));
        strokeRound (g, cable, 4.0f);
        juce::Path plugShape;
        plugShape.addRoundedRectangle (plug, 4.0f);
        dropShadow (g, plugShape, 3.0f, 0.5f);
        litRoundedFace (g, plug, 4.0f, palette::steel);
        const auto tip = juce::Rectangle<float> (plug.getRight(), midY - 5.0f, 14.0f, 10.0f);
        g.setGradientFill (litGradient (palette::paper.darker (0.2f), tip, 0.3f));
        g.fillRect (tip);
        g.setColour (palette::ink.withAlpha (0.5f));
        g.fillRect (tip.reduced (3.0f, 3.5f));

        // Three dots between plug and socket: the link being made.
        g.setColour (palette::accent);
        // The tip ends at x 276, so the dots stand at 296, 314 and 332, and the last reaches 335,
        // short of the socket at 344.
        for (int i = 0; i < 3; ++i)
            g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ tip.getRight() + 20.0f + (float) i * 18.0f, midY }));
    });

    r.add ("Connect_VersionError", 118, 108, [] (Canvas& c)
    {
        auto& g = c.g;
        auto r2 = c.bounds.reduced (3.0f);
        juce::Path tri;
        tri.addTriangle (r2.getCentreX(), r2.getY(), r2.getRight(), r2.getBottom(), r2.getX(), r2.getBottom());
        dropShadow (g, tri, 2.0f, 0.5f);
        g.setColour (palette::amber);
        g.fillPath (tri);
        g.setColour (palette::ink);
        // The bar is measured from the top, y 19 to 39, and the dot from the bottom, 40 to 46, so
        // another picture height would change the gap of 1 between them.
        g.fillRoundedRectangle (r2.getCentreX() - 2.5f, r2.getY() + 16.0f, 5.0f, 20.0f, 2.0f);
        g.fillEllipse (r2.getCentreX() - 3.0f, r2.getBottom() - 11.0f, 6.0f, 6.0f);
    });

    for (auto& [suffix, state] : buttonStates)
        r.add (juce::String ("MidiPanel_Refresh") + suffix, 248, 66, [state = state] (Canvas& c)
        {
            auto face = c.bounds.reduced (2.0f);
            litRoundedFace (c.g, face, face.getHeight() * 0.5f,
                            state == State::over ? palette::accentDeep.brighter (0.2f) : palette::accentDeep, state == State::down);
            // Two arrows chasing each other round a circle, each arc ending in an arrowhead.
            auto circle = face.withSizeKeepingCentre (20.0f, 20.0f);
            const auto centre = circle.getCentre();
            c.g.setColour (juce::Colours::white);
            // The second arc starts half a turn after the first. Each sweeps 2.3 of the 3.14
            // radians available, which leaves about 0.84 for the arrowhead.
            for (float start : { 0.2f, juce::MathConstants<float>::pi + 0.2f })
            {
                const float end = start + 2.3f;
                juce::Path arc;
                arc.addCentredArc (centre.x, centre.y, 8.0f, 8.0f, 0.0f, start, end, true);
                c.g.strokePath (arc, juce::PathStrokeType (2.0f));
                // The head points along the clockwise tangent at the arc's end.
                const auto tip = centre.getPointOnCircumference (8.0f, end + 0.45f);
                const auto back = centre.getPointOnCircumference (8.0f, end - 0.1f);
                // This is the direction from `back` to `tip` turned by a right angle and scaled by
                // 0.6. Added and subtracted at `back`, it gives a base 1.2 times the head's
                // length. The tip, 0.45 past the arc's end, still stops about 0.39 short of the
                // next arc.
                const auto across = juce::Point<float> (back.y - tip.y, tip.x - back.x) * 0.6f;
                juce::Path head;
                head.addTriangle (tip, back + across, back - across);
                c.g.fillPath (head);
            }
        });
}
void registerSidePanelPictures (Registry& r)
{
    r.add ("SidePanel_Separator", 30, 1470, [] (Canvas& c)
    {
        auto strip = c.bounds;
        // Both ends of the gradient have y 0, so it runs across the strip from left to right and
        // stays the same along its whole height.
        c.g.setGradientFill (juce::ColourGradient (palette::ink, strip.getX(), 0.0f, palette::body, strip.getRight(), 0.0f, false));
        c.g.fillRect (strip);
        c.g.setColour (juce::Colours::white.withAlpha (0.12f));
        c.g.fillRect (strip.getX() + 1.0f, strip.getY(), 0.5f, strip.getHeight());
    });

    // Tabs: _N unselected, _O unselected under the mouse, _S selected.
    const std::pair<const char*, int> tabStates[] = { { "_N", 0 }, { "_O", 1 }, { "_S", 2 } };
    // Combines two base names with three suffixes into six pictures. The word is copied into a
    // String, so the callback owns its text.
    for (auto [base, word] : { std::pair<const char*, const char*> { "SidePanel_Tab_User", "USER" },
                               std::pair<const char*, const char*> { "SidePanel_Tab_Factory", "FACTORY" } })
        for (auto& [suffix, look] : tabStates)
            r.add (juce::String (base) + suffix, 160, 44, [word = juce::String (word), look = look] (Canvas& c)
            {
                auto tab = c.bounds.reduced (1.0f);
                const bool selected = look == 2;
                litRoundedFace (c.g, tab, tab.getHeight() * 0.5f, selected ? palette::accent.darker (0.1f)
                                                                           : (look == 1 ? palette::steel : palette::body));
                drawFittedWord (c.g, word, c.font (12.0f), tab.reduced (8.0f, 2.0f), selected ? palette::ink : palette::silver);
            });
}
} // namespace

// The four register functions have no caller but this lambda. They share no changing state and add
// different names, so none relies on another having run first; a new group of pictures has to be
// called from here to be registered with them.
static const Registration shellPictures ([] (Registry& r)
{
    registerToolbarButtons (r);
    registerWindowButtons (r);
    registerToolbarPictures (r);
    registerSidePanelPictures (r);
});
} // namespace artgen
