// Pictures that carry words, drawn once per picture language: the face buttons of the panels,
// the tap button, the looper and patch-level toggles, the routing diagrams and the MIDI chart
// column headings.
#include "ArtStyle.h"

namespace artgen
{
namespace
{
void registerWordButtons (Registry& r)
{
    struct Button { const char* base; const char* word; };
    const Button buttons[] = {
        { "UI_Button_Apply", "Apply" },   { "UI_Button_Cancel", "Cancel" }, { "UI_Button_Default", "Default" },
        { "UI_Button_Delete", "Delete" }, { "UI_Button_Export", "Export" }, { "UI_Button_Import", "Import" },
        { "UI_Button_List", "List" },     { "UI_Button_OK", "OK" },         { "UI_Button_PasteTo", "PasteTo" },
    };
    const std::pair<const char*, State> states[] = { { "_N", State::normal }, { "_O", State::over }, { "_D", State::down } };
    for (auto& b : buttons)
        for (auto& [suffix, state] : states)
            r.addLanguageVariants (juce::String (b.base) + suffix, 248, 66,
                                   [word = juce::String (b.word), state = state] (Canvas& c) { drawWordButton (c, c.word (word), state); });
}

/** A two-position switch with both words; the lit segment is the switch's state. */
void drawSegmentSwitch (Canvas& c, const juce::String& left, const juce::String& right, bool rightLit)
{
    auto& g = c.g;
    auto track = c.bounds.reduced (1.0f, 1.5f);
    const auto corner = track.getHeight() * 0.5f;
    juce::Path outline;
    outline.addRoundedRectangle (track, corner);
    dropShadow (g, outline, 1.5f, 0.45f);
    litRoundedFace (g, track, corner, palette::ink.brighter (0.15f), true);

    auto halves = track.reduced (1.5f);
    auto leftHalf = halves.removeFromLeft (halves.getWidth() * 0.5f);
    auto lit = rightLit ? halves : leftHalf;
    litRoundedFace (g, lit, lit.getHeight() * 0.5f, palette::accent.darker (0.15f));

    const auto fontHeight = track.getHeight() * 0.6f;
    drawFittedWord (g, left, c.font (fontHeight), leftHalf.reduced (corner * 0.6f, 0.0f),
                    rightLit ? palette::silver : palette::ink);
    drawFittedWord (g, right, c.font (fontHeight), halves.reduced (corner * 0.6f, 0.0f),
                    rightLit ? palette::ink : palette::silver);
}

/** A column-heading bar: dark, upper corners rounded, rules at the column borders (in the
    picture's shown units) and the headings centred in their columns. */
void drawColumnHeadings (Canvas& c, const std::vector<float>& borders, const juce::StringArray& words)
{
    auto& g = c.g;
    auto bar = c.bounds;
    juce::Path shape;
    shape.addRoundedRectangle (bar.getX(), bar.getY(), bar.getWidth(), bar.getHeight(), 5.0f, 5.0f, true, true, false, false);
    g.setGradientFill (litGradient (juce::Colour (0xff3a3f44), bar, 0.12f));
    g.fillPath (shape);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawHorizontalLine (1, bar.getX() + 4.0f, bar.getRight() - 4.0f);

    std::vector<float> edges { bar.getX() };
    edges.insert (edges.end(), borders.begin(), borders.end());
    edges.push_back (bar.getRight());
    for (auto x : borders)
    {
        g.setColour (palette::ink.withAlpha (0.8f));
        g.fillRect (x - 0.5f, bar.getY() + 5.0f, 0.5f, bar.getHeight() - 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.fillRect (x, bar.getY() + 5.0f, 0.5f, bar.getHeight() - 10.0f);
    }
    for (int i = 0; i < words.size() && i + 1 < (int) edges.size(); ++i)
    {
        auto cell = juce::Rectangle<float> (edges[(size_t) i], bar.getY(), edges[(size_t) i + 1] - edges[(size_t) i], bar.getHeight());
        drawFittedWord (g, words[i], c.font (bar.getHeight() * 0.5f), cell.reduced (4.0f, 0.0f), juce::Colours::white);
    }
}

/** A little electric guitar, lying at an angle, head to the upper right. */
juce::Path guitarShape (juce::Rectangle<float> r)
{
    // Drawn in a 100 x 40 box, then fitted.
    juce::Path p;
    p.addEllipse (0.0f, 6.0f, 34.0f, 30.0f);      // lower bout
    p.addEllipse (22.0f, 10.0f, 24.0f, 22.0f);    // upper bout
    p.addRoundedRectangle (40.0f, 17.5f, 46.0f, 7.0f, 2.0f);   // neck
    juce::Path head;
    head.addRoundedRectangle (84.0f, 14.0f, 16.0f, 12.0f, 3.0f);
    p.addPath (head);
    p.applyTransform (juce::AffineTransform::rotation (-0.45f, 50.0f, 20.0f));
    p.applyTransform (p.getTransformToScaleToFit (r, true));
    return p;
}

void arrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour, float width = 1.6f)
{
    juce::Path p;
    p.addArrow ({ from, to }, width, width * 4.0f, width * 4.0f);
    g.setColour (colour);
    g.fillPath (p);
}

/** The three USB routing modes, one row each: Normal, Reamp, Dry Out. */
void drawRoutingDiagram (Canvas& c, bool reampLabelsBothPairs)
{
    auto& g = c.g;
    const auto rowHeight = c.bounds.getHeight() / 3.0f;
    const auto smallFont = c.plainFont (9.5f);
    for (int row = 0; row < 3; ++row)
    {
        auto area = c.bounds.withY ((float) row * rowHeight).withHeight (rowHeight).reduced (4.0f, 3.0f);
        // card
        litRoundedFace (g, area, 5.0f, palette::body.withAlpha (0.95f));

        const float midY = area.getY() + area.getHeight() * 0.38f;
        auto guitar = juce::Rectangle<float> (area.getX() + 8.0f, midY - 13.0f, 46.0f, 24.0f);
        auto fx = juce::Rectangle<float> (area.getX() + 90.0f, midY - 10.0f, 92.0f, 20.0f);
        auto out = juce::Rectangle<float> (area.getRight() - 70.0f, midY - 9.0f, 58.0f, 18.0f);
        auto usb = juce::Rectangle<float> (fx.getCentreX() - 32.0f, area.getBottom() - 17.0f, 64.0f, 14.0f);

        const bool reamp = row == 1, dry = row == 2;
        g.setColour (reamp ? palette::silver.withAlpha (0.35f) : palette::silver);
        g.fillPath (guitarShape (guitar));
        drawFittedWord (g, c.word ("Guitar"), smallFont, guitar.withY (guitar.getBottom()).withHeight (11.0f).expanded (10.0f, 0.0f),
                        palette::silver.withAlpha (reamp ? 0.5f : 1.0f));

        litRoundedFace (g, fx, 4.0f, palette::steel);
        drawFittedWord (g, c.word ("Effects"), c.font (10.0f), fx.reduced (4.0f, 0.0f), juce::Colours::white);
        litRoundedFace (g, out, 4.0f, palette::steel);
        drawFittedWord (g, c.word ("Output"), c.font (10.0f), out.reduced (4.0f, 0.0f), juce::Colours::white);
        litRoundedFace (g, usb, 3.0f, palette::accent.darker (0.2f));
        g.setFont (c.font (9.0f));
        g.setColour (palette::ink);
        g.drawText ("USB", usb, juce::Justification::centred, false);

        const auto signal = palette::gold;
        const auto wet = palette::accent;
        if (! reamp)
            arrow (g, { guitar.getRight() + 6.0f, midY }, { fx.getX() - 2.0f, midY }, signal);
        arrow (g, { fx.getRight() + 2.0f, midY }, { out.getX() - 2.0f, midY }, signal);

        if (row == 0)   // the processed signal goes to the computer too
        {
            juce::Point<float> tap (fx.getRight() + 16.0f, midY);
            g.setColour (wet);
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (tap));
            g.fillRect (tap.x - 0.8f, tap.y, 1.6f, usb.getCentreY() - tap.y + 0.8f);
            arrow (g, { tap.x, usb.getCentreY() }, { usb.getRight() + 2.0f, usb.getCentreY() }, wet);
        }
        else if (reamp)   // the computer plays into the effects; the result comes back
        {
            const float turnX = fx.getX() - 16.0f;
            g.setColour (wet);
            g.fillRect (juce::Rectangle<float> (turnX - 0.8f, midY - 0.8f, usb.getX() - turnX + 0.8f, 1.6f).withY (usb.getCentreY() - 0.8f));
            g.fillRect (turnX - 0.8f, midY - 0.8f, 1.6f, usb.getCentreY() - midY + 1.6f);
            arrow (g, { turnX, midY }, { fx.getX() - 2.0f, midY }, wet);
            juce::Point<float> tap (fx.getRight() + 16.0f, midY);
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (tap));
            g.fillRect (tap.x - 0.8f, tap.y, 1.6f, usb.getCentreY() - tap.y + 0.8f);
            arrow (g, { tap.x, usb.getCentreY() }, { usb.getRight() + 2.0f, usb.getCentreY() }, wet);
            g.setFont (smallFont);
            g.setColour (palette::silver);
            g.drawText ("USB 1/2", juce::Rectangle<float> (tap.x + 5.0f, usb.getY() - 3.0f, 46.0f, 12.0f), juce::Justification::centredLeft, false);
            // Below the dim guitar's word, at the foot of the card, left of the line coming back.
            if (reampLabelsBothPairs)
                g.drawText ("USB 3/4", juce::Rectangle<float> (turnX - 52.0f, area.getBottom() - 11.0f, 48.0f, 10.0f),
                            juce::Justification::centredRight, false);
        }
        else if (dry)   // the dry guitar goes to the computer
        {
            juce::Point<float> tap (guitar.getRight() + 20.0f, midY);
            g.setColour (signal);
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (tap));
            g.fillRect (tap.x - 0.8f, tap.y, 1.6f, usb.getCentreY() - tap.y + 0.8f);
            arrow (g, { tap.x, usb.getCentreY() }, { usb.getX() - 2.0f, usb.getCentreY() }, signal);
        }
    }
}

void registerToggles (Registry& r)
{
    struct Pair { const char* off; const char* on; const char* offWord; const char* onWord; int w, h; };
    for (auto& p : { Pair { "UI_Loop_Toggle_Mono", "UI_Loop_Toggle_Stereo", "Mono", "Stereo", 250, 40 },
                     Pair { "UI_Loop_Toggle_NormalRecord", "UI_Loop_Toggle_AutoRecord", "NormalRecord", "AutoRecord", 460, 40 },
                     Pair { "PatchLevel_Toggle_Pre", "PatchLevel_Toggle_Post", "Pre", "Post", 120, 48 } })
    {
        for (bool on : { false, true })
            r.addLanguageVariants (on ? p.on : p.off, p.w, p.h,
                                   [p, on] (Canvas& c) { drawSegmentSwitch (c, c.word (p.offWord), c.word (p.onWord), on); });
    }

    const std::pair<const char*, State> states[] = { { "_N", State::normal }, { "_O", State::over }, { "_D", State::down } };
    for (auto& [suffix, state] : states)
        r.addLanguageVariants (juce::String ("UI_Drum_Button_Tap") + suffix, 100, 40,
                               [state = state] (Canvas& c) { drawWordButton (c, c.word ("Tap"), state); });
}

void registerPanelPictures (Registry& r)
{
    r.addLanguageVariants ("Setting_Image2", 648, 354, [] (Canvas& c) { drawRoutingDiagram (c, false); });
    r.addLanguageVariants ("Setting_Image2_1", 648, 354, [] (Canvas& c) { drawRoutingDiagram (c, true); });

    // Custom MIDI map of Ostra and OstraPlus: rows of 645 with labels at 13/60, 89/135, 259/60,
    // 356/155 and 538/80 (left/width).
    // Exactly twice the 645 x 24 the panel shows it at: a picture of another shape is fitted
    // inside its box, narrower, and its column borders miss the rows' by a few pixels.
    r.addLanguageVariants ("UI_MIDI_Image_Title", 1290, 48, [] (Canvas& c)
    {
        drawColumnHeadings (c, std::vector<float> (std::begin (midiMapColumnBorders), std::end (midiMapColumnBorders)),
                            { c.word ("ID"), c.word ("Function"), c.word ("DefaultCC"), c.word ("MidiCC"), c.word ("Range") });
    });
    // MIDI chart of Cindra, BorelPlus and Elvar: row picture borders at 156, 400 and 635 pixels.
    for (auto* name : { "UI_MIDI_Image_Title_Cindra_Elvar", "UI_MIDI_Image_Title_BorelPlus_Elvar" })
        r.addLanguageVariants (name, 934, 44, [] (Canvas& c)
        {
            drawColumnHeadings (c, { 78.0f, 200.0f, 317.5f },
                                { c.word ("ID"), c.word ("Name"), c.word ("MidiCC"), c.word ("Range") });
        });
}
} // namespace

static const Registration languagePictures ([] (Registry& r)
{
    registerWordButtons (r);
    registerToggles (r);
    registerPanelPictures (r);
});
} // namespace artgen
