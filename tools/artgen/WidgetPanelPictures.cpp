// Panel pictures of the device-aware widgets: patch-level backgrounds, the send/return panels,
// handles and routing switch, and the harmony display with its arrows and key characters.
#include "ArtStyle.h"
#include "widgets/WidgetArtwork.h"

namespace artgen
{
namespace
{
// Drops the last "_png" and anything after it to get the registered name. Being in an unnamed
// namespace, it does not clash with the function of the same name in the other picture source.
juce::String base (const char* resourceName)
{
    return juce::String (resourceName).upToLastOccurrenceOf ("_png", false, false);
}

void panelBackground (juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::Path p;
    // The outline is inset by 2 so that its corners and the faint stroke along it stay within the
    // canvas.
    p.addRoundedRectangle (r.reduced (2.0f), 8.0f);
    g.setGradientFill (litGradient (palette::body, r, 0.12f));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

// Shared by the track end figures and the dB scale, so that both keep one font size and colour.
void tickLabel (Canvas& c, const juce::String& text, juce::Rectangle<float> area, juce::Justification j = juce::Justification::centred)
{
    drawFittedWord (c.g, text, c.plainFont (13.0f), area, palette::silver, j);
}

/** A horizontal track from x0 to x1 at y with tick marks and end labels. */
void drawTrack (Canvas& c, float x0, float x1, float y, int ticks, const juce::String& left, const juce::String& right)
{
    auto& g = c.g;
    g.setColour (palette::ink);
    // The groove reaches 4 past each end, which equals its corner radius. The centres of its round
    // ends therefore fall exactly on x0 and x1, the two ends of the travel.
    g.fillRoundedRectangle (x0 - 4.0f, y - 4.0f, x1 - x0 + 8.0f, 8.0f, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (x0 - 3.5f, y - 3.5f, x1 - x0 + 7.0f, 7.0f, 3.5f, 1.0f);
    for (int t = 0; t < ticks; ++t)
    {
        // The first and last ticks stand on the ends, so there are ticks - 1 gaps and ticks must
        // be at least 2. For 11 ticks from 78 to 410 the spacing is 33.2, and tick 5 stands at
        // 244.
        const float x = x0 + (x1 - x0) * (float) t / (float) (ticks - 1);
        g.setColour (palette::silver.withAlpha (0.6f));
        // The tick spans 15 to 9 above the line, clear of the groove, whose upper edge is 4 above
        // it.
        g.fillRect (x - 0.5f, y - 15.0f, 1.0f, 6.0f);
    }
    // The end figures stand on the track's line, beyond the thumb's reach (15 each side of an
    // end): above the track they would meet the captions the widget lays over the panel.
    if (left.isNotEmpty())
    {
        // The left figure ends 18 before x0, leaving 3 beyond the thumb's reach. Its box begins 72
        // before x0, so x0 must be at least 72 to keep it on the canvas. An empty left text drops
        // the right figure too.
        tickLabel (c, left, { x0 - 72.0f, y - 8.0f, 54.0f, 16.0f }, juce::Justification::centredRight);
        tickLabel (c, right, { x1 + 18.0f, y - 8.0f, 54.0f, 16.0f }, juce::Justification::centredLeft);
    }
}

// Draws one labelled track for each height given. The position in trackYs picks the row of labels,
// so the order of the heights matters.
void patchBackground (Canvas& c, const std::vector<float>& trackYs, float x0, float x1)
{
    panelBackground (c.g, c.bounds);
    // There are three rows of labels, so trackYs may hold at most three heights; the index is not
    // checked. Two tracks use the first two rows, and the dB row appears with the third.
    const char* labels[3][2] = { { "0", "50" }, { "51", "100" }, { "-12dB", "+12dB" } };
    for (size_t i = 0; i < trackYs.size(); ++i)
        drawTrack (c, x0, x1, trackYs[i], 11, labels[i][0], labels[i][1]);
}

/** The send/return panel: fader slots at the handles' centres and the dB scale between them. */
void sendReturnPanel (Canvas& c, float sendX, float returnX)
{
    auto& g = c.g;
    panelBackground (g, c.bounds);
    // These are the handle centres at the two ends of the travel, 212 apart. The slots run 4
    // further at both ends.
    const float top = 63.0f, bottom = 275.0f;
    for (float x : { sendX, returnX })
    {
        g.setColour (palette::ink);
        g.fillRoundedRectangle (x - 3.0f, top - 4.0f, 6.0f, bottom - top + 8.0f, 3.0f);
    }
    const float mid = (sendX + returnX) * 0.5f;
    // The seven marks divide 30 dB into steps of 5. Empty entries get their tick lines without a
    // figure.
    const char* marks[7] = { "+15dB", "", "", "0", "", "", "-15dB" };
    for (int t = 0; t < 7; ++t)
    {
        // Mark 3 falls at 169, midway between 63 and 275, which is where the 0 belongs.
        const float y = top + (bottom - top) * (float) t / 6.0f;
        g.setColour (palette::silver.withAlpha (0.6f));
        // The ticks sit on the inner sides of the slots. With slots at 122 and 235 they end at 142
        // and resume at 215, leaving 11.5 free on either side of the 50-wide label.
        g.fillRect (sendX + 10.0f, y - 0.5f, 10.0f, 1.0f);
        g.fillRect (returnX - 20.0f, y - 0.5f, 10.0f, 1.0f);
        if (marks[t][0] != 0)
            tickLabel (c, marks[t], { mid - 25.0f, y - 8.0f, 50.0f, 16.0f });
    }
}

// The three handle states differ in the colour of the grip lines alone, so the shape stays put
// when the pictures are swapped.
void handle (Canvas& c, juce::Colour lines)
{
    auto& g = c.g;
    const auto r = c.bounds.reduced (4.0f, 3.0f);
    juce::Path p;
    p.addRoundedRectangle (r, 5.0f);
    dropShadow (g, p, 2.5f, 0.6f);
    litRoundedFace (g, r, 5.0f, palette::ink.brighter (0.15f));
    for (int i = -1; i <= 1; ++i)
    {
        g.setColour (lines);
        g.fillRoundedRectangle (r.getX() + 8.0f, r.getCentreY() + (float) i * 9.0f - 1.0f, r.getWidth() - 16.0f, 2.0f, 1.0f);
    }
}

void lever (Canvas& c, bool up)
{
    auto& g = c.g;
    const auto centre = c.bounds.getCentre();
    const auto plate = juce::Rectangle<float> (30.0f, 30.0f).withCentre (centre);
    juce::Path ring;
    ring.addEllipse (plate);
    dropShadow (g, ring, 2.0f, 0.5f);
    g.setGradientFill (litGradient (palette::steel, plate, 0.3f));
    g.fillPath (ring);
    // The tip stays 8 from the canvas edge, and the knob on it has a radius of 6.5, so the knob
    // ends 1.5 inside.
    const float tipY = up ? c.bounds.getY() + 8.0f : c.bounds.getBottom() - 8.0f;
    juce::Path stick;
    stick.startNewSubPath (centre);
    stick.lineTo (centre.x, tipY);
    g.setColour (palette::silver);
    strokeRound (g, stick, 5.0f);
    // The knob is painted after the stick to cover its rounded end.
    const auto knob = juce::Rectangle<float> (13.0f, 13.0f).withCentre ({ centre.x, tipY });
    g.setGradientFill (litGradient (palette::paper, knob, 0.3f));
    g.fillEllipse (knob);
}

// Seven-segment characters: segments a (top) b c d e f g (middle) as bits 0..6.
int segmentsFor (juce::juce_wchar ch)
{
    // Case matters here: b is matched in lower case and the other letters in upper case. Anything
    // else returns 0, which leaves all segments unlit. As an example, C is 0b0111001, bits 0, 3, 4
    // and 5, lighting a, d, e and f.
    switch (ch)
    {
        case 'A': return 0b1110111;
        case 'b': return 0b1111100;
        case 'C': return 0b0111001;
        case 'D': return 0b1011110;   // drawn as d
        case 'E': return 0b1111001;
        case 'F': return 0b1110001;
        case 'G': return 0b0111101;
        default: return 0;
    }
}

void sevenSegment (juce::Graphics& g, juce::Rectangle<float> r, int segments, juce::Colour on)
{
    const float t = r.getWidth() * 0.18f;
    const float w = r.getWidth(), h = r.getHeight();
    // The order of the bars must match the bit order of segmentsFor, since the loop below uses one
    // index for both. The upright bars start or end half a thickness inside the cell and meet at
    // its middle.
    const juce::Rectangle<float> bars[7] = {
        { r.getX() + t, r.getY(), w - 2 * t, t },                       // a
        { r.getRight() - t, r.getY() + t * 0.5f, t, h / 2 - t * 0.5f }, // b
        { r.getRight() - t, r.getCentreY(), t, h / 2 - t * 0.5f },      // c
        { r.getX() + t, r.getBottom() - t, w - 2 * t, t },              // d
        { r.getX(), r.getCentreY(), t, h / 2 - t * 0.5f },              // e
        { r.getX(), r.getY() + t * 0.5f, t, h / 2 - t * 0.5f },         // f
        { r.getX() + t, r.getCentreY() - t * 0.5f, w - 2 * t, t },      // g
    };
    for (int s = 0; s < 7; ++s)
    {
        // Unlit segments are still drawn at 8 percent opacity, like the dark bars of a real
        // display.
        g.setColour ((segments >> s) & 1 ? on : on.withAlpha (0.08f));
        // Trimming 0.4 off every side leaves thin gaps between neighbouring segments.
        g.fillRoundedRectangle (bars[s].reduced (0.4f), t * 0.4f);
    }
}

// Draws a key as a letter digit with an optional accidental beside it. The key counts semitones up
// from C and must be 0 to 11, since it indexes both tables unchecked. The flag affects flat keys
// alone.
void keyPicture (Canvas& c, int key, bool flatSign)
{
    const char* letters[12] = { "C", "C", "D", "E", "E", "F", "F", "G", "A", "A", "b", "b" };
    // Read together with the letters: key 1 is C sharp, key 3 is E flat and key 8 is A flat. Keys
    // 10 and 11 both show b and are told apart by the flat sign on 10.
    const int accidental[12] = { 0, 1, 0, -1, 0, 0, 1, 0, -1, 0, -1, 0 };   // 1 sharp, -1 flat
    const juce::String letter = key == 10 ? "b" : (key == 11 ? "b" : letters[key]);
    const auto red = juce::Colour (0xffff3b30);
    auto& g = c.g;
    const auto digit = juce::Rectangle<float> (c.bounds.getX() + 7.0f, c.bounds.getY() + 4.0f, 17.0f, 24.5f);
    sevenSegment (g, digit, segmentsFor (letter[0] == 'b' ? 'b' : letter[0]), red);
    if (accidental[key] != 0)
    {
        // The accidental sits 4 to the right of the digit, level with its top. A sharp is set as
        // text; a flat is either the drawn sign or a small seven-segment b, as the flag says.
        const auto small = juce::Rectangle<float> (digit.getRight() + 4.0f, digit.getY(), 9.0f, 13.0f);
        if (accidental[key] > 0)
            drawFittedWord (g, juce::String (juce::CharPointer_UTF8 ("#")), c.plainFont (15.0f), small.expanded (2.0f), red);
        else if (flatSign)
        {
            // A drawn flat sign: a stem with a closed bowl at its foot.
            juce::Path flat;
            flat.startNewSubPath (small.getX() + 2.0f, small.getY());
            flat.lineTo (small.getX() + 2.0f, small.getBottom());
            // The bowl swings out from the foot of the stem to the right, then the second curve
            // brings it back to the stem just below mid-height.
            flat.quadraticTo (small.getRight() + 1.0f, small.getBottom() - 3.0f, small.getRight() - 1.0f, small.getCentreY() + 1.0f);
            flat.quadraticTo (small.getCentreX(), small.getCentreY() - 1.0f, small.getX() + 2.0f, small.getCentreY() + 2.5f);
            g.setColour (red);
            strokeRound (g, flat, 1.8f);
        }
        else
            sevenSegment (g, small, segmentsFor ('b'), red);
    }
}

void arrow (Canvas& c, bool right, bool down)
{
    auto& g = c.g;
    const auto tab = c.bounds.reduced (1.0f);
    litRoundedFace (g, tab, 3.0f, palette::ink.brighter (0.2f), down);
    // The pressed arrow drops by half a unit along with the pressed look of its tab.
    const auto m = tab.getCentre().translated (0.0f, down ? 0.5f : 0.0f);
    juce::Path p;
    const float s = right ? 1.0f : -1.0f;
    // The sign s mirrors the triangle about m: the tip lies 4 ahead in the arrow's direction and
    // the base 3 behind, 9 tall.
    p.addTriangle (m.x + s * 4.0f, m.y, m.x - s * 3.0f, m.y - 4.5f, m.x - s * 3.0f, m.y + 4.5f);
    g.setColour (down ? palette::accent : juce::Colours::white);
    g.fillPath (p);
}
} // namespace

static const Registration widgetPanelPictures ([] (Registry& r)
{
    r.add (base (WidgetArtwork::patchSingleBackground), 968, 560, [] (Canvas& c)
    {
        panelBackground (c.g, c.bounds);
        // The single panel has 7 ticks, and its empty texts switch off the end figures.
        drawTrack (c, 63.0f, 404.0f, 149.0f, 7, {}, {});
    });
    r.add (base (WidgetArtwork::patchTwoBackground), 1000, 495, [] (Canvas& c) { patchBackground (c, { 78.0f, 170.0f }, 78.0f, 410.0f); });
    // The tall and the normal panel carry the same tracks at the same coordinates and differ in
    // height, so a change to one list needs the same change in the other.
    r.add (base (WidgetArtwork::patchThreeTallBackground), 1138, 788, [] (Canvas& c) { patchBackground (c, { 73.0f, 160.0f, 249.0f }, 108.0f, 450.0f); });
    r.add (base (WidgetArtwork::patchThreeBackground), 1138, 610, [] (Canvas& c) { patchBackground (c, { 73.0f, 160.0f, 249.0f }, 108.0f, 450.0f); });

    r.add (base (WidgetArtwork::sendReturnPanel), 755, 710, [] (Canvas& c) { sendReturnPanel (c, 132.0f, 273.0f); });
    // On the wide panel the slots stand closer together, 113 apart instead of 141, and the scale
    // centres itself between them.
    r.add (base (WidgetArtwork::sendReturnPanelWide), 852, 710, [] (Canvas& c) { sendReturnPanel (c, 122.0f, 235.0f); });
    r.add (base (WidgetArtwork::sendReturnHandle), 86, 172, [] (Canvas& c) { handle (c, palette::silver); });
    r.add (base (WidgetArtwork::sendReturnHandleOver), 86, 172, [] (Canvas& c) { handle (c, juce::Colours::white); });
    r.add (base (WidgetArtwork::sendReturnHandleDown), 86, 172, [] (Canvas& c) { handle (c, palette::accent); });
    // Off draws the lever pointing down and on draws it pointing up.
    r.add (base (WidgetArtwork::sendReturnSwitchOff), 130, 130, [] (Canvas& c) { lever (c, false); });
    r.add (base (WidgetArtwork::sendReturnSwitchOn), 130, 130, [] (Canvas& c) { lever (c, true); });

    r.add (base (WidgetArtwork::harmonyPanel), 103, 123, [] (Canvas& c)
    {
        auto& g = c.g;
        const auto r2 = c.bounds.reduced (1.0f);
        g.setColour (palette::ink);
        g.fillRoundedRectangle (r2, 4.0f);
        const auto glass = juce::Rectangle<float> (5.0f, 15.0f, 42.0f, 32.0f);
        // A radial gradient from dull red in the middle to near black at the corner gives the
        // display its glow. The key characters are separate pictures.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a0c0c), glass.getCentreX(), glass.getCentreY(),
                                                 juce::Colour (0xff1c0505), glass.getX(), glass.getY(), true));
        g.fillRoundedRectangle (glass, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (glass.reduced (0.5f), 3.0f, 1.0f);
    });
    r.add (base (WidgetArtwork::harmonyLeft), 56, 36, [] (Canvas& c) { arrow (c, false, false); });
    r.add (base (WidgetArtwork::harmonyLeftDown), 56, 36, [] (Canvas& c) { arrow (c, false, true); });
    r.add (base (WidgetArtwork::harmonyRight), 56, 36, [] (Canvas& c) { arrow (c, true, false); });
    r.add (base (WidgetArtwork::harmonyRightDown), 56, 36, [] (Canvas& c) { arrow (c, true, true); });
    for (int k = 0; k < 12; ++k)
    {
        // The resource name itself serves as the printf format, so it must contain exactly one
        // integer conversion, filled with k from 0 to 11. The temporary string lives until the
        // call ends, which keeps the raw pointer valid.
        r.add (juce::String::formatted (base (WidgetArtwork::harmonyKeySetA).toRawUTF8(), k), 85, 65, [k] (Canvas& c) { keyPicture (c, k, true); });
        // This set differs from the first in the flat keys 3, 8 and 10, which use the small
        // segment b; the other nine pictures are drawn alike.
        r.add (juce::String::formatted (base (WidgetArtwork::harmonyKeySetB).toRawUTF8(), k), 85, 65, [k] (Canvas& c) { keyPicture (c, k, false); });
    }
});
} // namespace artgen
