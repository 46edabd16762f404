#include "device/NameFilters.h"

namespace device::names
{
namespace
{
template <typename Keep>
juce::String keepOnly (const juce::String& typed, int maxLength, Keep keep)
{
    juce::String kept;
    for (auto p = typed.getCharPointer(); ! p.isEmpty(); ++p)
        if (keep (*p))
            kept << juce::String::charToString (*p);
    return kept.substring (0, juce::jmax (0, maxLength));
}
} // namespace

juce::String printableAscii (const juce::String& typed, int maxLength)
{
    return keepOnly (typed, maxLength, [] (juce::juce_wchar c) { return c >= 0x20 && c <= 0x7e; });
}

juce::String borelCharacters (const juce::String& typed, int maxLength)
{
    return keepOnly (typed, maxLength, [] (juce::juce_wchar c)
    {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
               || juce::String (" !&',-.:?@").containsChar (c);
    });
}
} // namespace device::names
