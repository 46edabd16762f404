// The toolbar window's pictures: the panel buttons, the window buttons, the preset-name frame,
// the MIDI device icon, the pictures of the disconnected look (backdrop, connect picture, the
// five model pictures, the version error sign) and the MIDI device panel's refresh button.
#include "ArtStyle.h"

namespace artgen
{
namespace
{
const std::pair<const char*, State> buttonStates[] = { { "_Normal", State::normal }, { "_Over", State::over }, { "_Down", State::down } };

/** A toolbar button face (36 x 33 shown) with an icon drawn by `icon` into a 20 x 20 box. */
void drawToolbarButton (Canvas& c, State state, const std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>& icon)
{
    auto face = c.bounds.reduced (2.0f, 2.5f);
    if (state != State::normal)
        litRoundedFace (c.g, face, 5.0f, state == State::down ? palette::ink : palette::steel, state == State::down);
    icon (c.g, face.withSizeKeepingCentre (20.0f, 20.0f), iconColour (state));
}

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
    p.addEllipse (r.reduced (outer * 0.62f));
    p.setUsingNonZeroWinding (false);
    return p;
}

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
              g.setColour (c);
              g.drawRoundedRectangle (b.reduced (1.5f, 4.0f), 2.0f, 1.6f);
              for (int i = 0; i < 3; ++i)
                  g.fillEllipse (b.getX() + 4.0f + (float) i * 5.0f, b.getY() + 7.0f, 3.0f, 3.0f);
              g.fillRect (b.getX() + 4.0f, b.getBottom() - 8.0f, b.getWidth() - 8.0f, 1.5f);
          } },
    };

    for (auto& [stem, icon] : icons)
        for (auto& [suffix, state] : buttonStates)
            r.add (juce::String ("Toolbar_") + stem + suffix, 72, 66,
                   [icon = icon, state = state] (Canvas& c) { drawToolbarButton (c, state, icon); });
}

void registerWindowButtons (Registry& r)
{
    for (auto& [suffix, state] : buttonStates)
    {
        for (bool close : { true, false })
            r.add (juce::String (close ? "Toolbar_Close" : "Toolbar_Minimise") + suffix, 26, 26, [close, state = state] (Canvas& c)
            {
                auto dot = c.bounds.reduced (0.5f);
                const auto colour = close ? palette::alert : palette::amber;
                c.g.setGradientFill (litGradient (state == State::down ? colour.darker (0.3f) : colour, dot, 0.25f));
                c.g.fillEllipse (dot);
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
                const float a = juce::MathConstants<float>::pi * (0.75f + 0.25f * (float) i) + juce::MathConstants<float>::halfPi;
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
        // A USB cable reaching a socket.
        auto& g = c.g;
        auto area = c.bounds;
        const float y = area.getCentreY();
        g.setColour (palette::silver.withAlpha (0.7f));
        g.fillRoundedRectangle (area.getX() + 90.0f, y - 3.0f, 250.0f, 6.0f, 3.0f);
        auto plug = juce::Rectangle<float> (area.getX() + 330.0f, y - 18.0f, 70.0f, 36.0f);
        litRoundedFace (g, plug, 6.0f, palette::steel);
        g.setColour (palette::silver);
        g.fillRect (plug.getRight(), y - 9.0f, 30.0f, 18.0f);
        auto socket = juce::Rectangle<float> (area.getRight() - 400.0f, y - 24.0f, 60.0f, 48.0f);
        litRoundedFace (g, socket, 6.0f, palette::ink.brighter (0.2f), true);
        g.setColour (palette::accent);
        for (int i = 0; i < 3; ++i)
            g.fillEllipse (area.getCentreX() - 30.0f + (float) i * 26.0f, y - 4.0f, 8.0f, 8.0f);
        auto device = juce::Rectangle<float> (area.getRight() - 330.0f, y - 60.0f, 240.0f, 120.0f);
        litRoundedFace (g, device, 10.0f, palette::body);
        g.setColour (palette::accent.withAlpha (0.8f));
        g.fillRoundedRectangle (device.reduced (30.0f, 38.0f), 4.0f);
    });

    struct ModelPicture { const char* name; int w, h; int knobs; };
    for (auto& m : { ModelPicture { "Connect_BorelPlus", 1164, 792, 6 }, ModelPicture { "Connect_Borel", 1164, 792, 5 },
                     ModelPicture { "Connect_Ostra", 1282, 699, 8 }, ModelPicture { "Connect_Elvar", 1285, 701, 7 },
                     ModelPicture { "Connect_Cindra", 1164, 758, 4 } })
        r.add (m.name, m.w, m.h, [m] (Canvas& c)
        {
            // The modeler seen from above: a lit metal body, a screen, knobs and footswitches.
            auto& g = c.g;
            auto body = c.bounds.reduced (c.bounds.getWidth() * 0.05f, c.bounds.getHeight() * 0.12f);
            juce::Path outline;
            outline.addRoundedRectangle (body, 18.0f);
            dropShadow (g, outline, 8.0f, 0.6f);
            litRoundedFace (g, body, 18.0f, palette::body);
            auto top = body.reduced (24.0f).removeFromTop (body.getHeight() * 0.4f);
            auto screen = top.removeFromLeft (top.getWidth() * 0.35f).reduced (6.0f);
            litRoundedFace (g, screen, 6.0f, palette::ink, true);
            g.setColour (palette::accent.withAlpha (0.85f));
            g.fillRoundedRectangle (screen.reduced (10.0f), 3.0f);
            const float knobSize = juce::jmin (top.getHeight() * 0.5f, top.getWidth() / (float) m.knobs - 8.0f);
            for (int i = 0; i < m.knobs; ++i)
            {
                auto knob = juce::Rectangle<float> (knobSize, knobSize)
                                .withCentre ({ top.getX() + top.getWidth() * ((float) i + 0.5f) / (float) m.knobs, top.getCentreY() });
                litRoundedFace (g, knob, knobSize * 0.5f, palette::steel);
            }
            auto bottom = body.reduced (24.0f).removeFromBottom (body.getHeight() * 0.35f);
            for (int i = 0; i < 4; ++i)
            {
                auto fs = juce::Rectangle<float> (bottom.getHeight() * 0.6f, bottom.getHeight() * 0.6f)
                              .withCentre ({ bottom.getX() + bottom.getWidth() * ((float) i + 0.5f) / 4.0f, bottom.getCentreY() });
                litRoundedFace (g, fs, fs.getWidth() * 0.5f, palette::silver);
                g.setColour (i == 0 ? palette::accent : palette::ink.withAlpha (0.5f));
                g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ fs.getCentreX(), fs.getY() - 10.0f }));
            }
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
        g.fillRoundedRectangle (r2.getCentreX() - 2.5f, r2.getY() + 16.0f, 5.0f, 20.0f, 2.0f);
        g.fillEllipse (r2.getCentreX() - 3.0f, r2.getBottom() - 11.0f, 6.0f, 6.0f);
    });

    for (auto& [suffix, state] : buttonStates)
        r.add (juce::String ("MidiDevice_Refresh") + suffix, 248, 66, [state = state] (Canvas& c)
        {
            auto face = c.bounds.reduced (2.0f);
            litRoundedFace (c.g, face, face.getHeight() * 0.5f,
                            state == State::over ? palette::accentDeep.brighter (0.2f) : palette::accentDeep, state == State::down);
            // Two arrows chasing each other round a circle.
            auto circle = face.withSizeKeepingCentre (20.0f, 20.0f);
            c.g.setColour (juce::Colours::white);
            for (float start : { 0.2f, juce::MathConstants<float>::pi + 0.2f })
            {
                juce::Path arc;
                arc.addCentredArc (circle.getCentreX(), circle.getCentreY(), 8.0f, 8.0f, 0.0f, start, start + 2.4f, true);
                c.g.strokePath (arc, juce::PathStrokeType (2.0f));
                auto tip = circle.getCentre().getPointOnCircumference (8.0f, start + 2.4f);
                c.g.fillEllipse (juce::Rectangle<float> (4.5f, 4.5f).withCentre (tip));
            }
        });
}
} // namespace

static const Registration shellPictures ([] (Registry& r)
{
    registerToolbarButtons (r);
    registerWindowButtons (r);
    registerToolbarPictures (r);
});
} // namespace artgen
