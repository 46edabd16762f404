#pragma once

#include <juce_core/juce_core.h>

/** The characters the devices store in preset and IR names. Every filter judges each character
    by the low eight bits of its code: when they form a code of the filter's set the character
    becomes that ASCII character (U+0141 becomes 'A'), otherwise it is dropped. So accented
    Latin-1 letters (U+0080..U+00FF) and control characters never pass. */
namespace device::names
{
/** Which characters a filter lets through. */
enum class CharacterSet
{
    printableAscii,   ///< 0x20..0x7E: the framing-A models' preset names and imported IR names
    borel,            ///< letters, digits, blank and ! & ' , - . : ? @: Borel's preset names
    irName            ///< letters, digits, blank and - . : _: the IR names typed on the editing panels
};

/** The text filtered by `set`, as long as it comes out (no cut, no trimming). */
juce::String filter (const juce::String& text, CharacterSet set);

/** A typed preset name as the model stores it: filtered, then cut to `maxLength` characters. */
juce::String printableAscii (const juce::String& typed, int maxLength);
juce::String borelCharacters (const juce::String& typed, int maxLength);
} // namespace device::names
