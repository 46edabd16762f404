#pragma once

#include <juce_core/juce_core.h>

/** The characters each protocol family stores in a preset name. A typed name keeps only those
    (the others are dropped whole) and is cut to the model's name length. */
namespace device::names
{
/** Framing A: printable ASCII (0x20..0x7E). */
juce::String printableAscii (const juce::String& typed, int maxLength);
/** Borel: letters, digits, blank and ! & ' , - . : ? @ (the characters of its own code table). */
juce::String borelCharacters (const juce::String& typed, int maxLength);
} // namespace device::names
