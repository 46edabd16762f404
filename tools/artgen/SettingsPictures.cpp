// Pictures of the device-settings panels: the settings page's toggles and link icons, the boot
// picture switch and crop frame, the custom MIDI map's rows and CC picker, and the pedal panel's
// cells, device drawing, pedal-state pictures and range editor.
#include "ArtRegistry.h"
#include "ArtStyle.h"

namespace
{
using artgen::Canvas;
namespace palette = artgen::palette;

// Draws both states over the same box, so swapping the Off and On pictures moves nothing and only
// the tick comes or goes. Coordinates are shown units, half the registered pixels: a 38 x 38
// picture has 19 x 19 bounds, and the box inside them is 16 x 16, from 1.5 to 17.5.
void drawSquareToggle (Canvas& c, bool on)
{
    auto box = c.bounds.reduced (1.5f);
    c.g.setColour (juce::Colour (0xff999999));
    c.g.fillRoundedRectangle (box, 2.5f);
    c.g.setColour (juce::Colour (0xffdddddd));
    c.g.drawRoundedRectangle (box, 2.5f, 1.0f);
    if (on)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + box.getWidth() * 0.2f, box.getCentreY());
        tick.lineTo (box.getX() + box.getWidth() * 0.42f, box.getBottom() - box.getHeight() * 0.22f);
        tick.lineTo (box.getRight() - box.getWidth() * 0.16f, box.getY() + box.getHeight() * 0.2f);
        c.g.setColour (palette::amber);
        artgen::strokeRound (c.g, tick, 2.6f);
    }
}

// The state picks the track's colour and the end at which the knob rests; sizes stay the same. A
// 110 x 56 picture has a 53 x 26 track and a knob 22 wide, which leaves a gap of 2 all round. The
// knob's centre is at x 14 when off and at x 41 when on.
void drawSlideSwitch (Canvas& c, bool on)
{
    auto track = c.bounds.reduced (1.0f);
    c.g.setColour (on ? palette::accentDeep : juce::Colour (0xffb4b4b4));
    c.g.fillRoundedRectangle (track, track.getHeight() * 0.5f);
    const float d = track.getHeight() - 4.0f;
    auto knob = juce::Rectangle<float> (d, d).withCentre ({ on ? track.getRight() - 2.0f - d * 0.5f : track.getX() + 2.0f + d * 0.5f,
                                                            track.getCentreY() });
    c.g.setColour (juce::Colours::white);
    c.g.fillEllipse (knob);
}

void drawCell (Canvas& c)
{
    auto r = c.bounds.reduced (0.5f);
    c.g.setColour (juce::Colour (0xffcfcfcf));
    c.g.fillRoundedRectangle (r, 5.0f);
    c.g.setColour (juce::Colour (0xffa9a9a9));
    c.g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

void drawHandle (Canvas& c, juce::Colour centre)
{
    auto r = c.bounds.reduced (1.0f);
    c.g.setColour (juce::Colour (0xff8a8a8a));
    c.g.fillEllipse (r);
    c.g.setColour (centre);
    c.g.fillEllipse (r.reduced (r.getWidth() * 0.28f));
}

// Splits the picture into a caption strip above and the pedal's body below, then joins each of the
// three buttons to its jack caption with a thin line. The pitch of 45 stands both in the buttons'
// loop and in the captions' loop, and has to change in both together.
void drawPedalDevice (Canvas& c)
{
    auto r = c.bounds.reduced (4.0f);
    // removeFromBottom also shortens `r`, so from here on `r` is just the strip above the body.
    // The lines and captions below rely on that. In a 364 x 149 picture the body is about 41 high
    // and the strip about 25.
    auto body = r.removeFromBottom (r.getHeight() * 0.62f).withTrimmedLeft (30.0f);
    c.g.setColour (palette::body);
    c.g.fillRoundedRectangle (body, 6.0f);
    c.g.setColour (palette::accent);
    for (int i = 0; i < 3; ++i)
        c.g.fillEllipse (body.getX() + 20.0f + 45.0f * (float) i, body.getCentreY() + 4.0f, 12.0f, 12.0f);
    c.g.setColour (palette::textDark);
    const char* jacks[] = { "EXP1", "EXP2", "SW" };
    for (int i = 0; i < 3; ++i)
    {
        const float x = body.getX() + 26.0f + 45.0f * (float) i;
        c.g.drawLine (x, body.getY(), x, r.getY() + 14.0f, 1.0f);
        c.g.setFont (juce::Font (10.0f, juce::Font::bold));
        c.g.drawText (jacks[i], juce::Rectangle<float> (x - 20.0f, r.getY(), 40.0f, 12.0f), juce::Justification::centred);
    }
}

/** A multi-effects unit seen from above in `body`: its name, a lit display, a row of knobs and
    `switches` footswitches with their LEDs. Returns the footswitches' centres, left to right. */
std::vector<juce::Point<float>> drawDeviceTop (Canvas& c, juce::Rectangle<float> body, int switches, const char* name, juce::Colour face)
{
    auto& g = c.g;
    const float corner = juce::jmin (8.0f, body.getHeight() * 0.12f);
    juce::Path outline;
    outline.addRoundedRectangle (body, corner);
    artgen::dropShadow (g, outline, 2.5f, 0.5f);
    artgen::litRoundedFace (g, body, corner, face);

    // The control strip: a darker top plate with the display and the knobs.
    auto inner = body.reduced (body.getWidth() * 0.04f, body.getHeight() * 0.07f);
    // Each removeFrom call takes its piece out of the rectangle it is called on. After this line
    // `inner` is the lower 54 percent, where the footswitches go, so the strip has to be taken
    // before they are laid out.
    auto strip = inner.removeFromTop (inner.getHeight() * 0.46f);
    g.setColour (palette::ink.withAlpha (0.55f));
    g.fillRoundedRectangle (strip, corner * 0.6f);
    // The strip is used up from the left: 24 percent for the name, then 42 percent of the
    // remainder for the display, about 32 percent of the whole, which leaves about 44 percent for
    // the knobs. Swapping these steps would swap the places and change the widths.
    auto nameArea = strip.removeFromLeft (strip.getWidth() * 0.24f).reduced (strip.getHeight() * 0.08f);
    artgen::drawFittedWord (g, name, juce::Font (nameArea.getHeight() * 0.42f, juce::Font::bold), nameArea, palette::silver);
    auto display = strip.removeFromLeft (strip.getWidth() * 0.42f).reduced (strip.getHeight() * 0.16f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0f2a2a), display.getX(), display.getY(), juce::Colour (0xff061414),
                                             display.getRight(), display.getBottom(), false));
    g.fillRoundedRectangle (display, 2.0f);
    g.setColour (palette::accent.withAlpha (0.85f));
    auto lines = display.reduced (display.getWidth() * 0.1f, display.getHeight() * 0.2f);
    g.fillRoundedRectangle (lines.removeFromTop (lines.getHeight() * 0.42f).withTrimmedRight (lines.getWidth() * 0.25f), 1.0f);
    g.setColour (palette::accent.withAlpha (0.4f));
    g.fillRoundedRectangle (lines.removeFromBottom (lines.getHeight() * 0.4f), 1.0f);
    const int knobs = 4;
    auto knobRow = strip.reduced (strip.getWidth() * 0.04f, strip.getHeight() * 0.18f);
    const float pitch = knobRow.getWidth() / (float) knobs, d = juce::jmin (pitch * 0.7f, knobRow.getHeight());
    for (int k = 0; k < knobs; ++k)
    {
        auto knob = juce::Rectangle<float> (d, d).withCentre ({ knobRow.getX() + pitch * ((float) k + 0.5f), knobRow.getCentreY() });
        g.setGradientFill (juce::ColourGradient (palette::steel.brighter (0.5f), knob.getX(), knob.getY(), palette::ink, knob.getRight(),
                                                 knob.getBottom(), false));
        g.fillEllipse (knob);
        // Turns each pointer further clockwise: -2.2, -0.9, 0.4 and 1.7 radians from twelve
        // o'clock. Sine goes to x and minus cosine to y because y grows downwards; an angle of 0
        // would stand straight up.
        const float a = -2.2f + 1.3f * (float) k;
        g.setColour (palette::paper);
        g.drawLine (knob.getCentreX(), knob.getCentreY(), knob.getCentreX() + std::sin (a) * d * 0.4f,
                    knob.getCentreY() - std::cos (a) * d * 0.4f, juce::jmax (1.0f, d * 0.1f));
    }

    // The footswitches, each with its LED above it.
    std::vector<juce::Point<float>> centres;
    // Divides the lower area into equal slots with one footswitch in the middle of each. On a wide
    // device the height sets the switch's size: with four switches on a body of 234 x 70 a slot is
    // about 54 wide, but a switch only about 18.
    const float step = inner.getWidth() / (float) switches;
    const float sw = juce::jmin (step * 0.46f, inner.getHeight() * 0.56f);
    for (int i = 0; i < switches; ++i)
    {
        // The switch reaches 0.5 of its size below its centre and the dark surround 0.08 more, so
        // 0.58 puts the surround exactly on the lower edge of `inner`.
        const juce::Point<float> centre (inner.getX() + step * ((float) i + 0.5f), inner.getBottom() - sw * 0.58f);
        centres.push_back (centre);
        auto ring = juce::Rectangle<float> (sw, sw).withCentre (centre);
        g.setColour (palette::ink);
        g.fillEllipse (ring.expanded (sw * 0.08f));
        g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.5f), ring.getX(), ring.getY(), palette::steel.darker (0.4f),
                                                 ring.getRight(), ring.getBottom(), false));
        g.fillEllipse (ring);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.drawEllipse (ring.reduced (sw * 0.2f), 1.0f);
        const float led = juce::jmax (2.5f, sw * 0.16f);
        g.setColour (i == 0 ? palette::alert : palette::accent.withAlpha (0.8f));
        g.fillEllipse (juce::Rectangle<float> (led, led).withCentre ({ centre.x, ring.getY() - led * 1.1f }));
    }
    return centres;
}

/** A wah pedal seen from above: a dark base, the treadle in its own colour with a rubber grip,
    the toe switch showing at its front. `style` varies the treadle's shape. */
void drawWahPedal (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour treadle, int style)
{
    juce::Path base;
    base.addRoundedRectangle (r, 5.0f);
    artgen::dropShadow (g, base, 2.0f, 0.45f);
    artgen::litRoundedFace (g, r, 5.0f, palette::ink.brighter (0.25f));
    auto top = r.reduced (4.0f, 6.0f);
    // Styles 2 and 3 get sharper and rounder corners; styles 0 and 1 share the middle value and
    // differ just in the colour passed in.
    const float corner = style == 3 ? 9.0f : (style == 2 ? 2.5f : 5.0f);
    g.setGradientFill (artgen::litGradient (treadle, top, 0.25f));
    g.fillRoundedRectangle (top, corner);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawRoundedRectangle (top.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // Grip ribs stand every 5 units from 8 below the treadle's top. The end test leaves room for a
    // rib 1.8 thick: with a pedal at y 28 to 86 the treadle runs from 34 to 80, and seven ribs
    // start at 42 to 72.
    for (float y = top.getY() + 8.0f; y < top.getBottom() - 5.0f; y += 5.0f)
        g.fillRoundedRectangle (top.getX() + 4.0f, y, top.getWidth() - 8.0f, 1.8f, 0.9f);
    auto toe = juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ top.getCentreX(), top.getY() + 3.5f });
    g.setGradientFill (juce::ColourGradient (palette::silver.brighter (0.4f), toe.getX(), toe.getY(), palette::steel.darker (0.3f),
                                             toe.getRight(), toe.getBottom(), false));
    g.fillEllipse (toe);
}

// The lambda adds each picture under its name, with a size in pixels and a callback that draws it.
// The helpers defined inside are captured by value, so a callback holds its own copy and stays
// usable after this lambda has returned.
const artgen::Registration settingsPictures ([] (artgen::Registry& r)
{
    r.add ("Setting_Toggle_Off", 38, 38, [] (Canvas& c) { drawSquareToggle (c, false); });
    r.add ("Setting_Toggle_On", 38, 38, [] (Canvas& c) { drawSquareToggle (c, true); });

    r.add ("Setting_Icon_Midi", 36, 36, [] (Canvas& c)
    {
        auto b = c.bounds.reduced (1.5f);
        c.g.setColour (juce::Colour (0xff8a8a8a));
        c.g.drawEllipse (b, 1.4f);
        for (int i = 0; i < 5; ++i)
        {
            // The dots start at 135 degrees and advance by 67.5 up to 405. With y growing
            // downwards this runs from lower left over the top to lower right and leaves the gap
            // at the bottom. The 1.2 subtracted is half a dot, which centres it on its point.
            const float a = juce::MathConstants<float>::pi * (0.75f + 0.375f * (float) i);
            c.g.fillEllipse (b.getCentreX() + std::cos (a) * 5.0f - 1.2f, b.getCentreY() + std::sin (a) * 5.0f - 1.2f, 2.4f, 2.4f);
        }
    });
    r.add ("Setting_Icon_Boot", 36, 36, [] (Canvas& c)
    {
        auto b = c.bounds.reduced (1.5f, 3.5f);
        c.g.setColour (juce::Colour (0xff8a8a8a));
        c.g.drawRoundedRectangle (b, 1.5f, 1.4f);
        juce::Path play;
        play.addTriangle (b.getCentreX() - 2.5f, b.getCentreY() - 3.5f, b.getCentreX() - 2.5f, b.getCentreY() + 3.5f,
                          b.getCentreX() + 3.5f, b.getCentreY());
        c.g.fillPath (play);
    });
    r.add ("Setting_Icon_Reset", 36, 36, [] (Canvas& c)
    {
        auto b = c.bounds.reduced (3.0f);
        juce::Path arc;
        // Angles run clockwise from twelve o'clock in radians, so 0.6 to 5.6 leaves about 1.3 open
        // around the top. The arrowhead below is placed in that opening and points right, the way
        // the arc turns. The last argument starts a new sub-path, so no line leads in from
        // elsewhere.
        arc.addCentredArc (b.getCentreX(), b.getCentreY(), b.getWidth() * 0.5f, b.getHeight() * 0.5f, 0.0f, 0.6f, 5.6f, true);
        c.g.setColour (juce::Colour (0xff8a8a8a));
        artgen::strokeRound (c.g, arc, 1.4f);
        juce::Path head;
        head.addTriangle (b.getCentreX() + 1.0f, b.getY() - 2.5f, b.getCentreX() + 1.0f, b.getY() + 3.0f, b.getCentreX() + 5.0f, b.getY() + 0.2f);
        c.g.fillPath (head);
    });

    r.add ("Boot_Toggle_Off", 110, 56, [] (Canvas& c) { drawSlideSwitch (c, false); });
    r.add ("Boot_Toggle_On", 110, 56, [] (Canvas& c) { drawSlideSwitch (c, true); });
    r.add ("Boot_Crop_Frame", 800, 480, [] (Canvas& c)
    {
        c.g.setColour (juce::Colour (0xff4a4a4a));
        c.g.drawRect (c.bounds, 2.5f);
    });

    r.add ("Midi_Row", 1290, 47, [] (Canvas& c)
    {
        c.g.fillAll (juce::Colours::white);
        const float w = c.bounds.getWidth();
        // The editable MIDI CC column is shaded between its borders.
        const auto& borders = artgen::midiMapColumnBorders;
        // Entries 2 and 3 of the shared table bound the shading, so the table needs at least four
        // borders in rising order. The shading goes down before the border lines, which it would
        // otherwise half cover at both its edges.
        c.g.setColour (juce::Colour (0xfff0f0f0));
        c.g.fillRect (juce::Rectangle<float> (borders[2], 0.0f, borders[3] - borders[2], c.bounds.getHeight()));
        c.g.setColour (juce::Colour (0xffdddddd));
        for (float x : borders)
            c.g.fillRect (juce::Rectangle<float> (x - 0.5f, 0.0f, 1.0f, c.bounds.getHeight()));
        c.g.drawHorizontalLine ((int) c.bounds.getBottom() - 1, 0.0f, w);
        juce::Path pencil;
        const float px = w * 0.5519f + 146.0f, py = c.bounds.getCentreY();
        pencil.startNewSubPath (px - 4.0f, py + 4.0f);
        pencil.lineTo (px + 3.0f, py - 3.0f);
        c.g.setColour (juce::Colour (0xff999999));
        artgen::strokeRound (c.g, pencil, 1.5f);
    });
    // MIDI chart of Cindra, BorelPlus and Elvar: four columns with borders at pixels 156, 400
    // and 635 (half that in shown units), the last column darker.
    r.add ("Midi_Chart_Row", 934, 42, [] (Canvas& c)
    {
        const float w = c.bounds.getWidth(), h = c.bounds.getHeight();
        c.g.fillAll (juce::Colour (0xfff5f5f5));
        c.g.setColour (juce::Colour (0xffdddddd));
        // 318 is the right edge of the border at 317.5, which is half a unit wide, so the darker
        // column begins where that line ends.
        c.g.fillRect (juce::Rectangle<float> (318.0f, 0.0f, w - 318.0f, h));
        c.g.setColour (juce::Colour (0xffbbbbbb));
        c.g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 0.5f));
        c.g.fillRect (juce::Rectangle<float> (0.0f, h - 0.5f, w, 0.5f));
        for (float x : { 78.0f, 200.0f, 317.5f })
            c.g.fillRect (juce::Rectangle<float> (x, 0.0f, 0.5f, h));
    });
    r.add ("Midi_Chart_Scroll_Track", 18, 1160, [] (Canvas& c) { c.g.fillAll (juce::Colour (0xffededed)); });
    r.add ("Midi_Scroll_Track", 18, 1160, [] (Canvas& c) { c.g.fillAll (juce::Colour (0xffe4e4e4)); });
    // The CC picker's grid and numbers are shown stretched over 623 x 481 at (179, 144); its
    // free-CC tiles stand at (185 + 122 column, 151 + 18 row), 122 x 18: the cells are drawn
    // where the tiles fall, inside a margin of the card's colour.
    const auto pickerCell = [] (int n)
    {
        return juce::Rectangle<float> (6.0f + 122.0f * (float) (n / 26), 7.0f + 18.0f * (float) (n % 26), 122.0f, 18.0f);
    };
    r.add ("Midi_Grid", 1247, 962, [pickerCell] (Canvas& c)
    {
        // Draws 5 full columns of 26, two cells more than there are CC numbers, so the grid ends
        // as a full rectangle. 26 is even, so each column starts on an even `n` and the stripes
        // line up across the columns.
        for (int n = 0; n < 130; ++n)
        {
            const auto cell = pickerCell (n);
            c.g.setColour (n % 2 == 0 ? juce::Colours::white : juce::Colour (0xfff2f2f2));
            c.g.fillRect (cell);
            c.g.setColour (juce::Colour (0xffd0d0d0));
            c.g.drawRect (cell, 0.5f);
        }
    });
    r.add ("Midi_Numbers", 1247, 962, [pickerCell] (Canvas& c)
    {
        c.g.setColour (palette::textDark);
        c.g.setFont (c.plainFont (11.0f));
        // Stops at 127, the highest MIDI controller number, and leaves the last two grid cells
        // empty. The format writes upper-case hex without padding, then decimal: 10 becomes
        // 0XA=10. Sharing `pickerCell` with the grid keeps text and cells aligned.
        for (int n = 0; n < 128; ++n)
            c.g.drawText (juce::String::formatted ("0X%X=%d", n, n), pickerCell (n), juce::Justification::centred);
    });
    r.add ("Midi_Item", 244, 37, [] (Canvas& c)
    {
        c.g.setColour (juce::Colour (0xffeffdeb));
        c.g.fillRect (c.bounds);
        c.g.setColour (juce::Colour (0xffdddddd));
        c.g.drawRect (c.bounds, 0.5f);
    });

    // Pedal panels of Cindra, BorelPlus and Elvar: the devices seen from above, the EXP box, the
    // FS box with the three footswitch modes, the WAH box with its four types, the S3 switch.
    r.add ("Pedal_Device_Cindra", 220, 144, [] (Canvas& c) { drawDeviceTop (c, c.bounds.reduced (3.0f), 3, "CINDRA", juce::Colour (0xff3a3f47)); });
    r.add ("Pedal_Device_BorelPlus", 180, 118, [] (Canvas& c) { drawDeviceTop (c, c.bounds.reduced (2.0f), 3, "BOREL PLUS", juce::Colour (0xff333a44)); });
    r.add ("Pedal_Device_Elvar", 480, 276, [] (Canvas& c)
    {
        // The device above, and below it the two boxes that hold the CTRL 1 and CTRL 2 function
        // names: the panel's labels stand at x -8..92 and 149..249 of this picture (rows
        // 110..130), so each box is centred on its label and kept inside the picture.
        const auto switches = drawDeviceTop (c, juce::Rectangle<float> (3.0f, 2.0f, c.bounds.getWidth() - 6.0f, 70.0f), 4, "ELVAR",
                                             juce::Colour (0xff2e3a40));
        const float boxCentres[2] = { 42.0f, 199.0f };
        // Half the width is the smaller of 40 and the room to the right of the second box. The
        // picture is 240 wide, so 240 - 199 - 2 = 39 applies and both boxes become 78 wide: 3 to
        // 81 and 160 to 238.
        const float boxWidth = 2.0f * juce::jmin (40.0f, c.bounds.getWidth() - boxCentres[1] - 2.0f);
        // front() and back() need a list that isn't empty, which the four switches passed above
        // guarantee. The centres come from left to right, so these are the two outer footswitches.
        const juce::Point<float> from[2] = { switches.front(), switches.back() };
        for (int i = 0; i < 2; ++i)
        {
            const float x = boxCentres[i];
            auto box = juce::Rectangle<float> (boxWidth, 26.0f).withCentre ({ x, 120.0f });
            // A lead from the footswitch down to its box, the caption beside the lead.
            juce::Path lead;
            // Starts 8 below the switch's centre, still on the switch, whose radius is about 9.
            // The jog at y 84, below the body's edge at 72, brings the lead over to the box, for
            // the first one from about x 39 to 42.
            lead.startNewSubPath (from[i].x, from[i].y + 8.0f);
            lead.lineTo (from[i].x, 84.0f);
            lead.lineTo (x, 84.0f);
            lead.lineTo (x, box.getY());
            c.g.setColour (palette::textDark);
            artgen::strokeRound (c.g, lead, 1.4f);
            c.g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ x, box.getY() }));
            // The caption beside the lead, on the side away from the picture's edge.
            artgen::drawFittedWord (c.g, i == 0 ? "CTRL 1" : "CTRL 2", juce::Font (10.0f, juce::Font::bold),
                                    juce::Rectangle<float> (i == 0 ? x + 5.0f : x - 55.0f, 88.0f, 50.0f, 14.0f), palette::textDark,
                                    i == 0 ? juce::Justification::centredLeft : juce::Justification::centredRight);
            juce::Path outline;
            outline.addRoundedRectangle (box, 4.0f);
            artgen::dropShadow (c.g, outline, 2.0f, 0.35f);
            artgen::litRoundedFace (c.g, box, 4.0f, juce::Colour (0xff555555), true);
        }
    });
    // The whole box is filled before removeFromTop cuts the heading off `b`; the other way round
    // the white would miss the top. The bar is 20 high at most: 36 percent gives about 17.3 for
    // the EXP box, while the two taller boxes are held at 20.
    const auto headedBox = [] (Canvas& c, const char* heading)
    {
        auto b = c.bounds.reduced (1.0f);
        c.g.setColour (juce::Colours::white);
        c.g.fillRoundedRectangle (b, 5.0f);
        c.g.setColour (juce::Colour (0xff4a4a4a));
        auto bar = b.removeFromTop (juce::jmin (20.0f, b.getHeight() * 0.36f));
        c.g.fillRoundedRectangle (bar, 5.0f);
        c.g.setColour (juce::Colours::white);
        c.g.setFont (juce::Font (bar.getHeight() * 0.7f, juce::Font::bold));
        c.g.drawText (heading, bar, juce::Justification::centred);
    };
    r.add ("Pedal_Exp_Box", 172, 100, [headedBox] (Canvas& c) { headedBox (c, "EXP"); });
    r.add ("Pedal_FS_Box", 360, 293, [headedBox] (Canvas& c)
    {
        // Rows level with the panel's radio buttons (centres 37.5, 69.5, 100.5) and the S3 switch (124).
        headedBox (c, "FS");
        // Sets the colour again because headedBox leaves white behind, and the rows would be white
        // on white.
        c.g.setColour (palette::textDark);
        c.g.setFont (juce::Font (11.0f));
        const char* rows[] = { "PRESET DN / UP", "SCENE DN / UP", "SCENE DN / PRESET UP" };
        const float centres[] = { 37.5f, 69.5f, 100.5f };
        for (int i = 0; i < 3; ++i)
            c.g.drawText (rows[i], juce::Rectangle<float> (36.0f, centres[i] - 8.0f, 140.0f, 16.0f), juce::Justification::centredLeft);
        c.g.setFont (juce::Font (11.0f, juce::Font::bold));
        c.g.drawText ("S3:", juce::Rectangle<float> (30.0f, 116.0f, 24.0f, 16.0f), juce::Justification::centredLeft);
    });
    r.add ("Pedal_Wah_Box", 569, 293, [headedBox] (Canvas& c)
    {
        // Four types above the radio buttons (centres 48.5, 112.5, 176.5, 241.5; row 120..139).
        headedBox (c, "WAH");
        // The three tables run in parallel, and the index doubles as the `style` of drawWahPedal.
        // Reordering one means reordering the others, and also moves which type gets the sharp
        // corners (2) or the round ones (3).
        const char* types[] = { "CRY", "VOCAL", "CLASSIC", "FAT" };
        const juce::Colour treadles[] = { juce::Colour (0xff2b2b2b), juce::Colour (0xff6d2b8a), juce::Colour (0xffa8a39a), juce::Colour (0xff9a3a2a) };
        const float centres[] = { 48.5f, 112.5f, 176.5f, 241.5f };
        for (int i = 0; i < 4; ++i)
        {
            drawWahPedal (c.g, juce::Rectangle<float> (36.0f, 58.0f).withCentre ({ centres[i], 57.0f }), treadles[i], i);
            c.g.setColour (palette::textDark);
            c.g.setFont (juce::Font (10.0f, juce::Font::bold));
            c.g.drawText (types[i], juce::Rectangle<float> (centres[i] - 30.0f, 88.0f, 60.0f, 20.0f), juce::Justification::centred);
        }
    });
    const auto s3Switch = [] (Canvas& c, bool on)
    {
        auto b = c.bounds.reduced (1.0f);
        c.g.setColour (on ? juce::Colour (0xff3a3a3a) : juce::Colour (0xffd6d6d6));
        c.g.fillRoundedRectangle (b, b.getHeight() * 0.5f);
        c.g.setColour (on ? palette::amber : palette::textDark);
        c.g.setFont (juce::Font (b.getHeight() * 0.6f, juce::Font::bold));
        c.g.drawText (on ? "ON" : "OFF", b, juce::Justification::centred);
    };
    r.add ("Pedal_S3_Off", 100, 40, [s3Switch] (Canvas& c) { s3Switch (c, false); });
    r.add ("Pedal_S3_On", 100, 40, [s3Switch] (Canvas& c) { s3Switch (c, true); });

    r.add ("Pedal_Cell", 172, 52, [] (Canvas& c) { drawCell (c); });
    r.add ("Pedal_Cell_Wide", 240, 52, [] (Canvas& c) { drawCell (c); });
    for (int d = 1; d <= 4; ++d)
        r.add ("Pedal_Digit_" + juce::String (d), 49, 52, [d] (Canvas& c)
        {
            c.g.setColour (palette::body);
            c.g.fillEllipse (c.bounds.reduced (1.0f));
            c.g.setColour (juce::Colours::white);
            c.g.setFont (juce::Font (15.0f, juce::Font::bold));
            c.g.drawText (juce::String (d), c.bounds, juce::Justification::centred);
        });
    r.add ("Pedal_Device", 364, 149, [] (Canvas& c) { drawPedalDevice (c); });
    r.add ("Pedal_State_Exp", 186, 130, [] (Canvas& c)
    {
        auto b = c.bounds.reduced (8.0f, 12.0f);
        juce::Path treadle;
        treadle.addQuadrilateral (b.getX(), b.getBottom(), b.getRight(), b.getBottom(), b.getRight() - 8.0f, b.getY() + 14.0f, b.getX() + 8.0f, b.getY());
        c.g.setColour (palette::body);
        c.g.fillPath (treadle);
        c.g.setColour (palette::accent);
        c.g.drawText ("EXP", b, juce::Justification::centred);
    });
    r.add ("Pedal_State_Dual", 186, 130, [] (Canvas& c)
    {
        auto b = c.bounds.reduced (6.0f, 16.0f);
        c.g.setColour (palette::body);
        c.g.fillRoundedRectangle (b, 5.0f);
        c.g.setColour (juce::Colours::white);
        c.g.setFont (juce::Font (11.0f, juce::Font::bold));
        for (int i = 0; i < 2; ++i)
        {
            // Takes the left half and shifts it by its own width for B. The circle has to be drawn
            // before removeFromBottom, which shortens `half` and would move its centre. The circle
            // ends at y 33.5 and the letter's area starts at 35.
            auto half = b.withWidth (b.getWidth() * 0.5f).translated (b.getWidth() * 0.5f * (float) i, 0.0f);
            c.g.fillEllipse (half.withSizeKeepingCentre (14.0f, 14.0f).translated (0.0f, -6.0f));
            c.g.drawText (i == 0 ? "A" : "B", half.removeFromBottom (14.0f), juce::Justification::centred);
        }
    });
    r.add ("Pedal_Range_Card", 500, 248, [] (Canvas& c)
    {
        c.g.setColour (juce::Colours::white);
        c.g.fillRoundedRectangle (c.bounds.reduced (0.5f), 6.0f);
        c.g.setFont (juce::Font (11.0f, juce::Font::bold));
        const char* captions[] = { "MIN:", "MAX:" };
        const char* ends[][2] = { { "0", "50" }, { "51", "100" } };
        for (int i = 0; i < 2; ++i)
        {
            // Offsets the rows by 46: the first begins at 10, the second at 56. The groove, 20 to
            // 26 below `y`, and the end numbers, 16 to 30 below it, share the middle at 23, so the
            // numbers stand level with the groove.
            const float y = 10.0f + 46.0f * (float) i;
            c.g.setColour (palette::textDark);
            c.g.drawText (captions[i], juce::Rectangle<float> (12.0f, y, 60.0f, 14.0f), juce::Justification::centredLeft);
            c.g.setColour (juce::Colour (0xffd2d2d2));
            c.g.fillRoundedRectangle (juce::Rectangle<float> (30.0f, y + 20.0f, 184.0f, 6.0f), 3.0f);
            c.g.setColour (palette::textDark);
            c.g.drawText (ends[i][0], juce::Rectangle<float> (10.0f, y + 16.0f, 18.0f, 14.0f), juce::Justification::centred);
            c.g.drawText (ends[i][1], juce::Rectangle<float> (216.0f, y + 16.0f, 26.0f, 14.0f), juce::Justification::centred);
        }
    });
    // The three handles differ in the centre's colour alone, so the grip keeps its size and place
    // when one picture replaces another.
    r.add ("Pedal_Handle", 60, 60, [] (Canvas& c) { drawHandle (c, palette::gold); });
    r.add ("Pedal_Handle_Over", 60, 60, [] (Canvas& c) { drawHandle (c, juce::Colour (0xfffff3a8)); });
    r.add ("Pedal_Handle_Down", 60, 60, [] (Canvas& c) { drawHandle (c, juce::Colour (0xff6b6420)); });
});
} // namespace
