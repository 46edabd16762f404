// The connect notice's model pictures: a stylised drawing of each modeler seen from above and a
// little in front, lit from the upper left; and the two empty icons of the Borel editing panel.
#include "ArtStyle.h"

namespace artgen
{
namespace
{
/** What sets one model's drawing apart. Sizes are fractions of the picture. */
struct DeviceLook
{
    // The name the picture is registered under; the lettering on the device comes from the name
    // field below.
    const char* picture;
    int width, height;           // pixels
    const char* name;
    // Both colours are written as alpha, red, green, blue, with alpha ff for opaque.
    juce::uint32 chassis;        // top plate colour
    juce::uint32 trim;           // badge and LED-ring colour
    // The count divides the width of the switch deck into equal cells, so it has to be at least 1.
    int footswitches;            // in one row
    int knobs;                   // in one row under the screen
    // A fraction of the top plate's width, which is already smaller than the picture's and, on
    // models with a pedal, excludes the pedal.
    float screenWidth;           // of the top plate
    // Besides the display's content this sets its height: half of the upper deck when true, 0.32
    // of it when false.
    bool colourScreen;           // a large colour display rather than a small LCD
    bool pedal;                  // an expression pedal on the right
};

// The drawing callbacks refer to these rows directly, which works because the array lives as long
// as the program. A new row is registered and drawn without further changes.
const DeviceLook looks[] = {
    { "Connect_Ostra",     1282, 699, "OSTRA",      0xff2b3035, 0xff81ecc0, 6, 6, 0.34f, true,  true },
    { "Connect_OstraPlus", 1282, 699, "OSTRA PLUS", 0xff1f2428, 0xfff4cc10, 6, 6, 0.38f, true,  true },
    { "Connect_Borel",     1164, 792, "BOREL",      0xff4a3b33, 0xfffedd46, 4, 6, 0.26f, false, false },
    { "Connect_BorelPlus", 1164, 792, "BOREL PLUS", 0xff333a44, 0xff81ecc0, 4, 5, 0.34f, true,  false },
    { "Connect_Elvar",     1285, 701, "ELVAR",      0xff3a3f46, 0xffe5533d, 5, 6, 0.40f, true,  true },
    { "Connect_Cindra",    1164, 758, "CINDRA",     0xff5c6168, 0xff81ecc0, 3, 4, 0.36f, true,  false },
};

// valueAngle is in radians, clockwise from straight up: 0 points up, and pi / 2 points right. The
// shadow, body, cap and pointer are scaled from the radius and painted in that order. The
// pointer's end lies at 0.72 of the radius, close to the edge of the cap at 0.78.
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float valueAngle)
{
    auto r = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (r.translated (radius * 0.15f, radius * 0.3f).expanded (radius * 0.08f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6f74), r.getX(), r.getY(), juce::Colour (0xff151719), r.getRight(), r.getBottom(), false));
    g.fillEllipse (r);
    auto cap = r.reduced (radius * 0.22f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a9096), cap.getX(), cap.getY(), juce::Colour (0xff2a2d30), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
    juce::Path pointer;
    pointer.startNewSubPath (centre);
    pointer.lineTo (centre + juce::Point<float> (std::sin (valueAngle), -std::cos (valueAngle)) * radius * 0.72f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    strokeRound (g, pointer, radius * 0.14f);
}

// The radius is that of the dome; the drawing needs more room. The base reaches 1.3 radii, and the
// LED sits 2.1 radii above the centre, its glow ending at 2.65. The caller has to allow for that
// when it places the row.
void drawFootswitch (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour led, bool lit)
{
    auto base = juce::Rectangle<float> (radius * 2.6f, radius * 2.6f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (base.translated (radius * 0.12f, radius * 0.25f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff55595e), base.getX(), base.getY(), juce::Colour (0xff1b1d20), base.getRight(), base.getBottom(), false));
    g.fillEllipse (base);
    auto dome = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // A radial gradient whose bright centre is moved to the upper left of the dome, which makes it
    // look round.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, dome.getX() + dome.getWidth() * 0.25f, dome.getY() + dome.getHeight() * 0.2f,
                                             juce::Colour (0xff5c6166), dome.getRight(), dome.getBottom(), true));
    g.fillEllipse (dome);
    // LED ring above the switch
    auto ledArea = juce::Rectangle<float> (radius * 0.5f, radius * 0.5f).withCentre ({ centre.x, centre.y - radius * 2.1f });
    if (lit)
    {
        g.setColour (led.withAlpha (0.3f));
        g.fillEllipse (ledArea.expanded (radius * 0.3f));
    }
    // An unlit LED keeps a dark tint of its colour, so it still shows as a lamp.
    g.setColour (lit ? led : led.darker (0.8f).withAlpha (0.8f));
    g.fillEllipse (ledArea);
}

// The bezel is painted 4 pixels beyond the given rectangle, so the caller must leave that margin.
// The reflection comes last because it lies over the display's content.
void drawScreen (juce::Graphics& g, juce::Rectangle<float> screen, const DeviceLook& look, const juce::Font& font)
{
    juce::Path bezel;
    bezel.addRoundedRectangle (screen.expanded (4.0f), 5.0f);
    g.setColour (juce::Colour (0xff0c0d0f));
    g.fillPath (bezel);
    const auto trim = juce::Colour (look.trim);
    if (look.colourScreen)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c2a33), screen.getX(), screen.getY(), juce::Colour (0xff0b1216), screen.getRight(), screen.getBottom(), false));
        g.fillRoundedRectangle (screen, 3.0f);
        // a signal chain of block icons on the display
        const int blocks = 7;
        // Dividing by one more than the number of blocks leaves equal margins at both ends. On a
        // screen 400 wide, w is 50, the centres run from 50 to 350, blocks are 31 wide and the
        // links 19, which closes the gaps exactly.
        const float w = screen.getWidth() / (float) (blocks + 1);
        for (int i = 0; i < blocks; ++i)
        {
            // The chain sits 8 % of the height below the middle to make room for the title line
            // above it.
            auto b = juce::Rectangle<float> (w * 0.62f, w * 0.62f).withCentre ({ screen.getX() + w * (float) (i + 1), screen.getCentreY() + screen.getHeight() * 0.08f });
            // The third block takes the model's trim colour, as if it were the selected one.
            g.setColour (i == 2 ? trim : juce::Colour (0xff3a4a55));
            g.fillRoundedRectangle (b, 2.0f);
            if (i < blocks - 1)
            {
                g.setColour (juce::Colour (0xff5d7282));
                g.fillRect (b.getRight(), b.getCentreY() - 0.5f, w * 0.38f, 1.0f);
            }
        }
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.setFont (font.withHeight (screen.getHeight() * 0.16f));
        g.drawText ("01-A  " + juce::String (look.name), screen.reduced (6.0f, 4.0f).removeFromTop (screen.getHeight() * 0.25f),
                    juce::Justification::centredLeft, false);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9fc57a), screen.getX(), screen.getY(), juce::Colour (0xff6e9650), screen.getRight(), screen.getBottom(), false));
        g.fillRoundedRectangle (screen, 2.0f);
        g.setColour (juce::Colour (0xff1f2e14));
        g.setFont (font.withHeight (screen.getHeight() * 0.55f));
        g.drawText ("01", screen, juce::Justification::centred, false);
    }
    // glass reflection from the upper left
    juce::Path shine;
    // The band is 45 % of the width at the top and 25 % at the bottom, which gives the slanted
    // edge of a reflection.
    shine.startNewSubPath (screen.getX(), screen.getY());
    shine.lineTo (screen.getX() + screen.getWidth() * 0.45f, screen.getY());
    shine.lineTo (screen.getX() + screen.getWidth() * 0.25f, screen.getBottom());
    shine.lineTo (screen.getX(), screen.getBottom());
    shine.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillPath (shine);
}

// The look supplies the chassis colour alone; the caller decides whether there is a pedal and
// where.
void drawPedal (juce::Graphics& g, juce::Rectangle<float> area, const DeviceLook& look)
{
    // Treadle in perspective: narrower at the far (top) end, rubber ridges across it.
    juce::Path treadle;
    treadle.startNewSubPath (area.getX() + area.getWidth() * 0.12f, area.getY());
    treadle.lineTo (area.getRight() - area.getWidth() * 0.12f, area.getY());
    treadle.lineTo (area.getRight(), area.getBottom());
    treadle.lineTo (area.getX(), area.getBottom());
    treadle.closeSubPath();
    treadle = treadle.createPathWithRoundedCorners (6.0f);
    dropShadow (g, treadle, 5.0f, 0.5f);
    g.setGradientFill (litGradient (juce::Colour (look.chassis).darker (0.3f), area, 0.3f));
    g.fillPath (treadle);
    auto rubber = area.reduced (area.getWidth() * 0.2f, area.getHeight() * 0.08f);
    for (int i = 0; i < 12; ++i)
    {
        // Dividing by 11, not 12, puts the last of the twelve ridges at the very bottom of the
        // rubber area.
        const float t = (float) i / 11.0f;
        const float y = rubber.getY() + rubber.getHeight() * t;
        // The inset shrinks from 8 % of the width at the far end to nothing at the near end, so
        // the ridges widen with the treadle, whose own sides move in by 12 % at the top.
        const float inset = area.getWidth() * 0.08f * (1.0f - t);
        g.setColour (juce::Colour (0xff0d0e10));
        g.fillRoundedRectangle (rubber.getX() + inset, y, rubber.getWidth() - inset * 2.0f, rubber.getHeight() * 0.04f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (rubber.getX() + inset, y - 0.8f, rubber.getWidth() - inset * 2.0f, 0.8f);
    }
}

// Sizes are mostly derived from the bounds by cutting rectangles up, and some of those cuts change
// the rectangle they are made from, so the order of the steps matters. Painting goes from floor
// shadow to body, screen, lettering, knobs and switches, with the pedal last.
void drawDevice (Canvas& c, const DeviceLook& look)
{
    auto& g = c.g;
    auto b = c.bounds;
    const auto chassisColour = juce::Colour (look.chassis);
    const auto trim = juce::Colour (look.trim);

    // Floor shadow, then the body: top plate and the darker front face below it.
    auto body = b.reduced (b.getWidth() * 0.04f, b.getHeight() * 0.08f).withTrimmedBottom (b.getHeight() * 0.04f);
    auto pedalArea = juce::Rectangle<float>();
    // removeFromRight also shrinks body, so the plate, screen and shadow below are laid out on the
    // remaining 80 %. This has to happen before anything is measured from body.
    if (look.pedal)
        pedalArea = body.removeFromRight (body.getWidth() * 0.2f).withTrimmedLeft (body.getWidth() * 0.015f);
    const float frontDepth = body.getHeight() * 0.1f;
    auto top = body.withTrimmedBottom (frontDepth);
    // The front face starts 8 pixels above the plate's lower edge and is painted first, so the
    // plate overlaps it and the two look joined.
    auto front = body.withTop (top.getBottom() - 8.0f);

    juce::Path whole;
    whole.addRoundedRectangle (body, 14.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (body.withTop (body.getBottom() - frontDepth).expanded (body.getWidth() * 0.03f, frontDepth * 0.4f).translated (6.0f, 8.0f));
    dropShadow (g, whole, 10.0f, 0.6f);

    g.setGradientFill (juce::ColourGradient (chassisColour.darker (0.6f), front.getX(), front.getY(), chassisColour.darker (0.9f), front.getX(), front.getBottom(), false));
    g.fillRoundedRectangle (front, 14.0f);
    juce::Path plate;
    plate.addRoundedRectangle (top, 14.0f);
    g.setGradientFill (juce::ColourGradient (chassisColour.brighter (0.25f), top.getX(), top.getY(), chassisColour.darker (0.15f), top.getRight(), top.getBottom(), false));
    g.fillPath (plate);
    // The white fades out 30 pixels below the top, so stroking the whole outline brightens just
    // its upper part.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), top.getX(), top.getY(), juce::Colours::white.withAlpha (0.0f), top.getX(), top.getY() + 30.0f, false));
    g.strokePath (plate, juce::PathStrokeType (1.5f));
    // brushed-metal lines
    for (float y = top.getY() + 6.0f; y < top.getBottom() - 6.0f; y += 3.0f)
    {
        // The alpha varies between 0.015 and 0.025 with y. A step of 3 moves the fraction on by
        // 0.11, so the shade climbs over about nine lines and then drops back, which avoids an
        // even pattern.
        g.setColour (juce::Colours::white.withAlpha (0.015f + 0.01f * std::fmod (y * 0.37f, 1.0f)));
        g.fillRect (top.getX() + 10.0f, y, top.getWidth() - 20.0f, 0.6f);
    }

    // Upper half: brand, screen and knobs; lower half: footswitches.
    auto controls = top.reduced (top.getWidth() * 0.05f, top.getHeight() * 0.07f);
    // This takes the upper 52 % away from controls; from here on that name means the switch deck
    // alone, and its top edge is the border between the two decks.
    auto upper = controls.removeFromTop (controls.getHeight() * 0.52f);

    // The width is taken from the top plate but the height from the upper deck. Centring sets both
    // axes, then withY moves the screen up to leave room for the knobs.
    auto screen = upper.withSizeKeepingCentre (top.getWidth() * look.screenWidth, upper.getHeight() * (look.colourScreen ? 0.5f : 0.32f))
                       .withY (upper.getY() + upper.getHeight() * 0.04f);
    drawScreen (g, screen, look, c.font (20.0f));

    // brand plate, top left
    auto brand = upper.withWidth (upper.getWidth() * 0.2f).withHeight (upper.getHeight() * 0.22f);
    g.setFont (c.font (brand.getHeight() * 0.95f));
    // The brand is written twice, first in black and slightly offset, so the white copy seems to
    // cast a shadow.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawText ("KIV", brand.translated (0.8f, 1.5f), juce::Justification::topLeft, false);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.drawText ("KIV", brand, juce::Justification::topLeft, false);
    // model badge, top right
    auto badge = upper.withLeft (upper.getRight() - upper.getWidth() * 0.26f).withHeight (upper.getHeight() * 0.2f);
    g.setColour (trim);
    g.setFont (c.font (badge.getHeight() * 0.8f));
    g.drawText (look.name, badge, juce::Justification::topRight, false);
    g.fillRect (badge.getRight() - badge.getWidth() * 0.6f, badge.getBottom() + 2.0f, badge.getWidth() * 0.6f, 2.0f);

    // The width limit keeps neighbours apart: with 6 knobs the radius is at most 1/18 of the
    // width, so a knob spans 0.111 against a spacing of 1 / 7.5 = 0.133.
    const float knobRadius = juce::jmin (upper.getHeight() * 0.12f, upper.getWidth() / (float) (look.knobs * 3));
    const float knobY = upper.getBottom() - knobRadius * 1.6f;
    for (int i = 0; i < look.knobs; ++i)
    {
        // The row is centred on the deck. Six knobs have their centres between 0.167 and 0.833 of
        // the width.
        const float x = upper.getX() + upper.getWidth() * (0.5f + ((float) i - (float) (look.knobs - 1) * 0.5f) / (float) (look.knobs + 1.5f));
        // Multiplying by 5 modulo 7 scatters the settings but gives the same picture on each run:
        // for six knobs the steps are 0, 5, 3, 1, 6, 4, which means angles from -2.2 to 2.3.
        drawKnob (g, { x, knobY }, knobRadius, -2.2f + 0.75f * (float) ((i * 5) % 7));
    }

    // separating groove between the control deck and the switch deck
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    // A dark line directly above a faint light one reads as an engraved groove.
    g.fillRect (top.getX() + 12.0f, controls.getY() - 1.0f, top.getWidth() - 24.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (top.getX() + 12.0f, controls.getY(), top.getWidth() - 24.0f, 1.0f);

    // Each switch has a cell at least four radii wide, so bases of 2.6 radii cannot touch.
    const float switchRadius = juce::jmin (controls.getHeight() * 0.2f, controls.getWidth() / (float) (look.footswitches * 4));
    for (int i = 0; i < look.footswitches; ++i)
    {
        const float x = controls.getX() + controls.getWidth() * ((float) i + 0.5f) / (float) look.footswitches;
        // The centre is lowered by 0.7 of the radius to balance the LED above it. The second
        // switch is the one shown lit.
        drawFootswitch (g, { x, controls.getCentreY() + switchRadius * 0.7f }, switchRadius, trim, i == 1);
    }

    if (look.pedal)
        drawPedal (g, pedalArea.withTrimmedBottom (frontDepth * 0.5f).reduced (0.0f, pedalArea.getHeight() * 0.03f), look);
}

} // namespace

static const Registration devicePictures ([] (Registry& r)
{
    // The callback captures a reference to the row in looks, not to a local copy; taking the loop
    // variable by value would leave it dangling.
    for (auto& look : looks)
        r.add (look.picture, look.width, look.height, [&look] (Canvas& c) { drawDevice (c, look); });

    // Empty stand-ins the Borel editing panel shows when a block has no icon.
    r.add ("_Icon_Null_1", 82, 128, [] (Canvas&) {});
    // The empty callback paints nothing, but the name and size are still registered, so the
    // picture can be found.
    r.add ("_Icon_Null_2", 256, 216, [] (Canvas&) {});
});
} // namespace artgen
