#pragma once

#include "DocModel.h"

namespace docgen
{
/** One control of a block model's page: the parameter it edits (index within the block), its
    kind and its knob range. */
struct ControlSpec
{
    const char* languageKey;
    int parameter;
    int kind = kindKnob;
    double minimum = 0.0, maximum = 100.0, defaultValue = 50.0;
};

/** Pages that carry one of the program's own editors instead of knobs. */
enum class Editor { none, paraEq, studioCompressor };

/** What a block model's page holds and how its pictures look. */
struct PageStyle
{
    std::vector<ControlSpec> controls;
    int enclosure = 0;              // picture style within the category
    Editor editor = Editor::none;   // used where the model's panel builds it (see editorAllowed)
};

/** The page of a block model, chosen from its category and its display name (without number). */
PageStyle pageStyleFor (Category, const juce::String& displayName);

/** Amp families drive the amp pictures: clean and crunch amps are combos, the others heads. */
enum class AmpFamily { clean, crunch, highGain, bass, acoustic };
AmpFamily ampFamilyFor (const juce::String& displayName);

/** Cabinet speaker layouts (PictureSpec::style of cabinet pictures). */
enum class SpeakerLayout { s1x6, s1x8, s1x10, s1x12, s2x10, s2x12, s4x10, s4x12, s8x10, s1x15, s2x15, s1x18, acoustic, radio };
SpeakerLayout speakerLayoutFor (const juce::String& displayName);

/** Microphone families (PictureSpec::style of microphone pictures). */
int microphoneStyleFor (const juce::String& displayName);
} // namespace docgen
