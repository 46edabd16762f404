// The IR panels' own pictures: the library slots' import, delete and apply buttons, the export
// button, the Select All check box and the paste-to dialog's column divider.
#include "ArtRegistry.h"
#include "ArtStyle.h"

namespace
{
using namespace artgen;

/** Grey of an icon drawn on the white card: mid grey, darker when hovered, near black pressed. */
juce::Colour cardIcon (State s, bool light)
{
    // The light set starts paler at rest yet ends fully black when pressed. Any state other than
    // over and down takes the resting grey.
    switch (s)
    {
        case State::over: return juce::Colour (light ? 0xff5c5c5c : 0xff505050);
        case State::down: return juce::Colour (light ? 0xff000000 : 0xff1a1a1a);
        default:          return juce::Colour (light ? 0xffb8b8b8 : 0xff8c8c8c);
    }
}

void drawImport (Canvas& c, State s)
{
    // The inset keeps the round stroke, 0.8 either side of its line, inside the picture.
    auto r = c.bounds.reduced (1.5f);
    juce::Path p;
    // Tray.
    p.startNewSubPath (r.getX(), r.getY() + r.getHeight() * 0.6f);
    p.lineTo (r.getX(), r.getBottom());
    p.lineTo (r.getRight(), r.getBottom());
    p.lineTo (r.getRight(), r.getY() + r.getHeight() * 0.6f);
    // Arrow down into it.
    p.startNewSubPath (r.getCentreX(), r.getY());
    // The tip stops at 72% of the height, below the tray's rim at 60% and clear of its floor, so
    // the arrow reads as going in.
    p.lineTo (r.getCentreX(), r.getY() + r.getHeight() * 0.72f);
    p.startNewSubPath (r.getCentreX() - r.getWidth() * 0.25f, r.getY() + r.getHeight() * 0.47f);
    p.lineTo (r.getCentreX(), r.getY() + r.getHeight() * 0.72f);
    p.lineTo (r.getCentreX() + r.getWidth() * 0.25f, r.getY() + r.getHeight() * 0.47f);
    c.g.setColour (cardIcon (s, false));
    strokeRound (c.g, p, 1.6f);
}

void drawDelete (Canvas& c, State s)
{
    auto r = c.bounds.reduced (2.0f, 1.0f);
    juce::Path p;
    // Lid line with a small handle above it. These offsets are fixed lengths rather than
    // fractions, so a new picture size means choosing them again.
    p.startNewSubPath (r.getX(), r.getY() + 2.0f);
    p.lineTo (r.getRight(), r.getY() + 2.0f);
    p.startNewSubPath (r.getCentreX() - 2.0f, r.getY() + 2.0f);
    p.lineTo (r.getCentreX() - 2.0f, r.getY());
    p.lineTo (r.getCentreX() + 2.0f, r.getY());
    p.lineTo (r.getCentreX() + 2.0f, r.getY() + 2.0f);
    // A separate path because the bin is stroked thinner than the lid. It starts 2 below the lid
    // line and narrows by 1 on each side towards the foot.
    juce::Path bin;
    bin.startNewSubPath (r.getX() + 1.5f, r.getY() + 4.0f);
    bin.lineTo (r.getX() + 2.5f, r.getBottom());
    bin.lineTo (r.getRight() - 2.5f, r.getBottom());
    bin.lineTo (r.getRight() - 1.5f, r.getY() + 4.0f);
    // Three ribs, 2 apart, stopping short of the bin's rim and floor.
    for (float dx : { -2.0f, 0.0f, 2.0f })
    {
        bin.startNewSubPath (r.getCentreX() + dx, r.getY() + 6.0f);
        bin.lineTo (r.getCentreX() + dx, r.getBottom() - 2.0f);
    }
    c.g.setColour (cardIcon (s, false));
    strokeRound (c.g, p, 1.4f);
    strokeRound (c.g, bin, 1.2f);
}

void drawApply (Canvas& c, State s)
{
    auto r = c.bounds.reduced (1.0f);
    c.g.setColour (cardIcon (s, false));
    c.g.drawEllipse (r, 1.3f);
    // Leaves 46% of the circle's width for the tick, which keeps its ends clear of the ring.
    auto t = r.reduced (r.getWidth() * 0.27f);
    juce::Path p;
    p.startNewSubPath (t.getX(), t.getCentreY());
    p.lineTo (t.getX() + t.getWidth() * 0.38f, t.getBottom() - t.getHeight() * 0.1f);
    p.lineTo (t.getRight(), t.getY() + t.getHeight() * 0.1f);
    strokeRound (c.g, p, 1.5f);
}

void drawExport (Canvas& c, State s)
{
    auto r = c.bounds.reduced (3.0f);
    juce::Path bracket;
    // The bracket is open to the right; its arms end at 45% of the width.
    bracket.startNewSubPath (r.getX() + r.getWidth() * 0.45f, r.getY());
    bracket.lineTo (r.getX(), r.getY());
    bracket.lineTo (r.getX(), r.getBottom());
    bracket.lineTo (r.getX() + r.getWidth() * 0.45f, r.getBottom());
    juce::Path arrow;
    const float y = r.getCentreY();
    // The shaft starts inside the bracket at 25% and leaves through the open side to the right
    // edge.
    arrow.startNewSubPath (r.getX() + r.getWidth() * 0.25f, y);
    arrow.lineTo (r.getRight(), y);
    arrow.startNewSubPath (r.getRight() - r.getWidth() * 0.25f, y - r.getHeight() * 0.25f);
    arrow.lineTo (r.getRight(), y);
    arrow.lineTo (r.getRight() - r.getWidth() * 0.25f, y + r.getHeight() * 0.25f);
    // The one icon here that takes the light set of greys.
    c.g.setColour (cardIcon (s, true));
    strokeRound (c.g, bracket, 3.0f);
    strokeRound (c.g, arrow, 3.0f);
}

void drawCheckBox (Canvas& c, bool on)
{
    auto r = c.bounds.reduced (2.0f);
    c.g.setColour (juce::Colour (0xff9a9a9a));
    c.g.drawRoundedRectangle (r, 2.5f, 1.5f);
    // The empty box is complete at this point, so the on and off pictures share exactly the same
    // frame.
    if (! on)
        return;
    auto t = r.reduced (r.getWidth() * 0.2f);
    juce::Path p;
    // Down to the low point at 38% of the width, then up to the top right corner.
    p.startNewSubPath (t.getX(), t.getCentreY());
    p.lineTo (t.getX() + t.getWidth() * 0.38f, t.getBottom());
    p.lineTo (t.getRight(), t.getY());
    c.g.setColour (palette::amber);
    strokeRound (c.g, p, 2.4f);
}

const Registration irPanelPictures ([] (Registry& r)
{
    // The letter ends the picture's name: N at rest, O hovered, D pressed.
    const std::pair<char, State> states[] = { { 'N', State::normal }, { 'O', State::over }, { 'D', State::down } };
    for (auto [letter, state] : states)
    {
        const auto suffix = juce::String ("_") + letter;
        // The init capture copies the state: a structured binding can't be captured by plain name
        // before C++20, and a reference would dangle once the loop moves on.
        r.add ("IR_Slot_Import" + suffix, 26, 26, [state = state] (Canvas& c) { drawImport (c, state); });
        r.add ("IR_Slot_Delete" + suffix, 26, 26, [state = state] (Canvas& c) { drawDelete (c, state); });
        r.add ("IR_Slot_Apply" + suffix, 26, 26, [state = state] (Canvas& c) { drawApply (c, state); });
        r.add ("IR_Export" + suffix, 72, 66, [state = state] (Canvas& c) { drawExport (c, state); });
    }
    // The check box has one picture for each value and none for hover or press.
    r.add ("IR_SelectAll_Off", 38, 38, [] (Canvas& c) { drawCheckBox (c, false); });
    r.add ("IR_SelectAll_On", 38, 38, [] (Canvas& c) { drawCheckBox (c, true); });
    // A grey hairline, a little lighter at both ends.
    r.add ("IR_Divider", 2, 788, [] (Canvas& c)
    {
        c.g.setColour (juce::Colour (0xffdddddd));
        c.g.fillRect (c.bounds);
        // White at about 7% opacity, laid over the grey, lifts it by some two levels, from 221 to
        // 223.
        c.g.setColour (juce::Colour (0x11ffffff));
        c.g.fillRect (c.bounds.withHeight (0.5f));
        // withTop moves the top edge and keeps the bottom one, leaving a strip half a unit high at
        // the foot to match the one at the head.
        c.g.fillRect (c.bounds.withTop (c.bounds.getBottom() - 0.5f));
    });
});
} // namespace
