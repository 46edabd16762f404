#pragma once

// One look for every picture: the palette (taken from the interface's own colours), the light
// direction (from the upper left: lit top edges, shadows falling down and to the right) and the
// helpers that apply them. Coordinates are shown-size units (see ArtRegistry.h).
#include "ArtRegistry.h"

namespace artgen
{
namespace palette
{
    const juce::Colour ink (0xff15171a);          // deepest shade, separators, shadows
    const juce::Colour body (0xff2f393f);         // panels and button faces
    const juce::Colour steel (0xff565656);        // raised metal, highlighted menu rows
    const juce::Colour silver (0xffb3adab);       // quiet text and idle icons
    const juce::Colour paper (0xfff5f5f5);        // light cards and rows
    const juce::Colour accent (0xff81ecc0);       // the interface's mint highlight
    const juce::Colour accentDeep (0xff3fb88a);
    const juce::Colour amber (0xfff4cc10);        // chosen items
    const juce::Colour gold (0xfffedd46);         // curves and lit LEDs
    const juce::Colour alert (0xffe5533d);        // errors and the close button
    const juce::Colour textDark (0xff4a4a4a);
} // namespace palette

/** Column borders of the Ostra models' custom MIDI map, in shown units of its 645-wide rows: the
    middles of the gaps between the row's ID, function, default CC, MIDI CC and range labels. The
    heading picture and the row picture both draw them, so their lines meet. */
inline constexpr float midiMapColumnBorders[4] = { 81.0f, 242.0f, 338.0f, 524.0f };

/** The three looks of a button or icon. */
enum class State { normal, over, down };

/** A vertical gradient lit from above: `c` brightened at the top, darkened at the bottom. */
juce::ColourGradient litGradient (juce::Colour c, juce::Rectangle<float> r, float amount = 0.18f);

/** A soft drop shadow under a shape, offset down and right (the light comes from the upper left). */
void dropShadow (juce::Graphics&, const juce::Path&, float radius = 3.0f, float alpha = 0.55f);

/** A rounded face lit from above with a bright top rim and a dark lower rim. Pressed faces are
    lit from below (sunk). */
void litRoundedFace (juce::Graphics&, juce::Rectangle<float>, float corner, juce::Colour, bool sunk = false);

/** Text fitted into `area`: the font shrinks (to a quarter at most) until the text fits on one line. */
void drawFittedWord (juce::Graphics&, const juce::String&, juce::Font, juce::Rectangle<float> area,
                     juce::Colour, juce::Justification = juce::Justification::centred);

/** A toolbar or panel icon stroke colour for a state. */
juce::Colour iconColour (State);

/** Strokes a path with round joints and caps. */
void strokeRound (juce::Graphics&, const juce::Path&, float width);

/** A face button of the interface (OK, Cancel, Import, ...) with its word. */
void drawWordButton (Canvas&, const juce::String& word, State);
} // namespace artgen
