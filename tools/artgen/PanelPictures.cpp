// The Ostra-family editing panels' own pictures: background, signal line, placeholders,
// header toggles, microphone stages, routing marks and diagrams, footswitch functions.

#include "ArtRegistry.h"
#include "ArtStyle.h"

using namespace artgen;

namespace
{
const juce::Colour panelBase (0xff1a2630);
const juce::Colour line (0xff6fd6e8);
const juce::Colour routeGreen (0xff3fd06a);

void drawIcon (Canvas& c, const juce::String& word, juce::Colour tint)
{
    auto r = c.bounds.reduced (1.0f);
    juce::Path p;
    p.addRoundedRectangle (r, 4.0f);
    dropShadow (c.g, p, 2.0f, 0.4f);
    litRoundedFace (c.g, r, 4.0f, tint);
    drawFittedWord (c.g, word, c.plainFont (r.getHeight() * 0.28f), r.reduced (2.0f), palette::paper);
}

void drawToggleWord (Canvas& c, const juce::String& word, bool on)
{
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
    // A floor strip in front of the cabinet with the three microphone places; the microphone
    // picture itself stands on it. Transparent elsewhere, so the cabinet shows through.
    auto r = c.bounds;
    const float floorY = r.getBottom() - 14.0f;
    c.g.setGradientFill (juce::ColourGradient (palette::ink.withAlpha (0.0f), r.getX(), floorY,
                                               palette::ink.withAlpha (0.5f), r.getX(), r.getBottom(), false));
    c.g.fillRect (r.withTop (floorY));
    const float base = r.getX() + (float) (cabinet2 ? 153 : 93) + 28.0f;
    for (int k = 0; k < 3; ++k)
    {
        c.g.setColour (k == position ? palette::amber : palette::silver.withAlpha (0.45f));
        c.g.fillRoundedRectangle (base + 29.0f * (float) k - 6.0f, floorY + 4.0f, 12.0f, 4.0f, 2.0f);
    }
}

void drawRouting (Canvas& c, int bits)
{
    c.g.fillAll (juce::Colour (153, 153, 153));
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
        for (float y = body.getY() + 70.0f; y < body.getBottom() - 20.0f; y += 8.0f)
            c.g.fillRect (body.getX() + 20.0f, y, body.getWidth() - 40.0f, 1.0f);
    });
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
        c.g.drawRoundedRectangle (a.withTrimmedRight (6.0f).withTrimmedBottom (4.0f), 2.0f, 1.2f);
        c.g.fillRoundedRectangle (a.withTrimmedLeft (6.0f).withTrimmedTop (4.0f), 2.0f);
    });
    r.add ("Panel_EditedMark", 36, 34, [] (Canvas& c)
    {
        c.g.setColour (juce::Colour (0xfffba800));
        c.g.fillEllipse (c.bounds.reduced (3.0f));
    });
    r.add ("Panel_SideScrollTrack", 30, 1470, [] (Canvas& c) { c.g.fillAll (juce::Colour (0xff15171a)); });

    struct IconRow { const char* name; int w, h; juce::Colour tint; };
    const IconRow iconRows[] = { { "WAH", 99, 228, juce::Colour (0xff7a5c9e) }, { "CMP", 85, 129, juce::Colour (0xff3d7fb8) },
                                 { "EFX", 85, 129, juce::Colour (0xffb8803d) }, { "AMP", 253, 243, juce::Colour (0xff8e3b32) },
                                 { "EQ", 85, 129, juce::Colour (0xff3d9e8c) }, { "GATE", 85, 129, juce::Colour (0xff5d6b75) },
                                 { "MOD", 192, 129, juce::Colour (0xff3da35a) }, { "DLY", 85, 129, juce::Colour (0xff3d5fb8) },
                                 { "RVB", 109, 129, juce::Colour (0xff6a48a8) }, { "IR", 161, 159, juce::Colour (0xff5a5045) },
                                 { "SR", 118, 85, juce::Colour (0xff4f6470) }, { "VOL", 128, 129, juce::Colour (0xff707a3d) },
                                 { "PL", 85, 129, juce::Colour (0xff8a7a3d) } };
    for (auto& row : iconRows)
        r.add (juce::String ("Panel_Icon_") + row.name, row.w, row.h, [row] (Canvas& c) { drawIcon (c, row.name, row.tint); });

    for (int position = 0; position < 3; ++position)
    {
        r.add ("Panel_MicStage_" + juce::String (position), 528, 364, [position] (Canvas& c) { drawMicStage (c, position, false); });
        r.add ("Panel_MicStage_Cab2_" + juce::String (position), 528, 364, [position] (Canvas& c) { drawMicStage (c, position, true); });
    }

    for (char letter : { 'A', 'B', 'C' })
        r.add (juce::String ("Panel_Footswitch_") + letter, 80, 44, [letter] (Canvas& c)
        {
            c.g.setColour (palette::silver);
            c.g.drawEllipse (2.0f, 6.0f, 10.0f, 10.0f, 1.5f);
            drawFittedWord (c.g, juce::String::charToString (letter) + ":", c.plainFont (14.0f), c.bounds.withTrimmedLeft (14.0f),
                            palette::paper);
        });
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
    const char* const diagrams[4] = { "Straight", "FirstPair", "SecondPair", "AllParallel" };
    for (int bits = 0; bits < 4; ++bits)
        r.add (juce::String ("Panel_Routing_") + diagrams[bits], 486, 348, [bits] (Canvas& c) { drawRouting (c, bits); });
});
