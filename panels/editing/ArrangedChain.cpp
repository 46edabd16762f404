/*
 * Converts between a layout number from 1 to 4, the two after-amp routing flags and the
 * left-to-right order and pixel positions of ten chain blocks, and prepares list entries and IR
 * names. The functions are pure and share no state. layoutFromRouting and routingFlags are
 * inverses for valid values, so a change to the numbering must reach both, as well as chainOrder
 * and layoutFromCentres.
 */
#include "ArrangedChain.h"

namespace editing::arranged
{
namespace
{
int nearest (float v) { return juce::roundToInt (v); }
}

std::array<int, 10> chainOrder (int layoutType)
{
    switch (layoutType)
    {
        case 2:  return { wah, cmp, efx, mod, amp, eq, nr, dly, rvb, patchLevel };
        case 3:  return { wah, cmp, efx, dly, amp, eq, nr, mod, rvb, patchLevel };
        case 4:  return { wah, cmp, efx, mod, dly, amp, eq, nr, rvb, patchLevel };
        default: return { wah, cmp, efx, amp, eq, nr, mod, dly, rvb, patchLevel };
    }
}

int layoutFromRouting (int modulationAfterAmp, int delayAfterAmp, int current)
{
    // A flag other than 0 or 1 keeps the current layout.
    if ((modulationAfterAmp != 0 && modulationAfterAmp != 1) || (delayAfterAmp != 0 && delayAfterAmp != 1))
        return current;
    // Modulation before the amp adds 1 and delay before it adds 2: flags 1 and 0 give layout 3.
    return 1 + (modulationAfterAmp == 0 ? 1 : 0) + (delayAfterAmp == 0 ? 2 : 0);
}

int layoutFromCentres (int modCentre, int dlyCentre, int ampCentre)
{
    return 1 + (modCentre < ampCentre ? 1 : 0) + (dlyCentre < ampCentre ? 2 : 0);
}

std::array<int, 10> chainXs (const std::array<int, 10>& widths, int W)
{
    const int left = nearest (0.04f * (float) W), right = nearest (0.96f * (float) W);
    int sum = 0;
    for (int w : widths)
        sum += w;
    // Integer division drops up to 8 pixels: with W 1000 and widths totalling 600, 320 / 9 gives
    // 35. Widths exceeding the span make the gap negative, so blocks overlap.
    const int gap = (right - left - sum) / 9;

    std::array<int, 10> xs {};
    int x = left;
    for (size_t i = 0; i < 9; ++i)
    {
        xs[i] = x;
        x += widths[i] + gap;
    }
    // Anchoring the last block to the right margin puts the remainder in the final gap, 40 in that
    // example.
    xs[9] = right - widths[9];
    return xs;
}

std::optional<std::pair<int, int>> routingFlags (int layoutType)
{
    switch (layoutType)
    {
        case 1: return std::pair { 1, 1 };
        case 2: return std::pair { 0, 1 };
        case 3: return std::pair { 1, 0 };
        case 4: return std::pair { 0, 0 };
        default: return std::nullopt;
    }
}

juce::Array<int> chooserEntries (const juce::StringArray& list, bool cabinetList, int presetIndex)
{
    juce::Array<int> shown;
    // Stores list indices, not row numbers, because skipped blanks make the two differ.
    for (int k = 0; k <= 100 && k < list.size(); ++k)
        if (list[k].isNotEmpty())
            shown.add (k);
    if (cabinetList && presetIndex >= 40 && ! shown.isEmpty())
        shown.removeLast();
    return shown;
}

juce::String filterIRName (const juce::String& typed, const juce::String& previous, int length)
{
    juce::String out;
    for (auto ch : typed)
    {
        const auto c = (char) (ch & 0xFF);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.' || c == ':')
            out << juce::String::charToString ((juce::juce_wchar) c);
        else if (c >= 'a' && c <= 'z')
            out << juce::String::charToString ((juce::juce_wchar) (c - 'a' + 'A'));
    }
    // Cutting after filtering means rejected characters don't use up the length.
    out = out.substring (0, length);
    return out.isEmpty() ? previous : out;
}

juce::String importedIRName (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    // Only the last extension goes, so "a.b.wav" gives "a.b"; no dot, or only a leading one, gives
    // an empty name.
    return dot <= 0 ? juce::String() : fileName.substring (0, dot);
}
} // namespace editing::arranged
