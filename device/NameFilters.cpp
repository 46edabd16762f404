/*
 * Reduces typed text to the characters a chosen set allows. The two name functions run filter
 * first and then cut its result, so dropped characters use up none of the length.
 */
#include "device/NameFilters.h"

namespace device::names
{
namespace
{
bool isAlphanumeric (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool passes (juce::juce_wchar c, CharacterSet set)
{
    switch (set)
    {
        case CharacterSet::printableAscii: return c >= 0x20 && c <= 0x7e;
        case CharacterSet::borel:          return isAlphanumeric (c) || juce::String (" !&',-.:?@").containsChar (c);
        case CharacterSet::irName:         return isAlphanumeric (c) || juce::String (" -.:_").containsChar (c);
    }
    return false;
}
} // namespace

juce::String filter (const juce::String& text, CharacterSet set)
{
    juce::String kept;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // Masking comes before the test, so the set judges the low byte: U+2019, a curly
        // apostrophe, becomes 0x19 and is dropped.
        const auto low = (juce::juce_wchar) (*p & 0xff);
        if (passes (low, set))
            kept << juce::String::charToString (low);
    }
    return kept;
}

juce::String printableAscii (const juce::String& typed, int maxLength)
{
    // With a maximum of 4, "é12345" gives "1234"; a negative maximum counts as 0.
    return filter (typed, CharacterSet::printableAscii).substring (0, juce::jmax (0, maxLength));
}

juce::String borelCharacters (const juce::String& typed, int maxLength)
{
    return filter (typed, CharacterSet::borel).substring (0, juce::jmax (0, maxLength));
}
} // namespace device::names
