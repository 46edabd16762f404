#pragma once

// Drawing of the block-page artwork (pages, chain icons, amps, cabinets, microphones and the
// page controls). Every picture comes from tools/docgen's artwork list; the functions here draw
// one PictureSpec in shown-size units (see ArtRegistry.h).
#include "ArtStyle.h"
#include "tools/docgen/DocModel.h"

namespace artgen::blocks
{
/** The model's colour, toned per category so each family keeps its look. */
juce::Colour modelColour (const docgen::PictureSpec&);

/** The category's emblem (bolt, wave, echoes, ...) filled into `area`. */
void drawEmblem (juce::Graphics&, docgen::Category, juce::Rectangle<float> area, juce::Colour);

/** A name printed on a plate in the bold face. */
void drawNamePlate (Canvas&, juce::Rectangle<float> plate, const juce::String& name, juce::Colour plateColour, juce::Colour ink);

void drawPedalPage (Canvas&, const docgen::PictureSpec&);
void drawRackPage (Canvas&, const docgen::PictureSpec&);
void drawAmpPage (Canvas&, const docgen::PictureSpec&);
void drawSockets (Canvas&, const docgen::PictureSpec&, juce::Colour face);

void drawChainIcon (Canvas&, const docgen::PictureSpec&);
void drawComboAmp (Canvas&, const docgen::PictureSpec&);
void drawAmpHead (Canvas&, const docgen::PictureSpec&);
void drawCabinet (Canvas&, const docgen::PictureSpec&);
void drawIrCabinet (Canvas&, const docgen::PictureSpec&);
void drawMicrophone (Canvas&, const docgen::PictureSpec&);

void drawKnobStrip (Canvas&, const docgen::PictureSpec&);
void drawFootSwitch (Canvas&, const docgen::PictureSpec&);
void drawMiniToggle (Canvas&, const docgen::PictureSpec&);
void drawTubeFrame (Canvas&, const docgen::PictureSpec&);
void drawLamp (Canvas&, const docgen::PictureSpec&);
} // namespace artgen::blocks
