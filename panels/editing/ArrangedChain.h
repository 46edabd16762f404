#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <optional>
#include <utility>

/** The rules of the framing-B editing panel that need no component: its chain of ten entries in
    one of four fixed arrangements and their layout, the routing flags a drop writes, the model
    chooser's rows and the value of a choice, and the IR name filters. Pure functions, any thread. */
namespace editing::arranged
{
/** Block numbers of the chain as the panel counts them: 0 the wah pedal, 1..8 the blocks, 10 the
    patch level; 9 is the cabinet byte and 10 the microphone byte of the preset. */
constexpr int wah = 0, cmp = 1, efx = 2, amp = 3, eq = 4, nr = 5, mod = 6, dly = 7, rvb = 8, cabinet = 9, micByte = 10,
              patchLevel = 10;

/** The ten chain entries, left to right, of arrangement 1..4 (any other value: arrangement 1). */
std::array<int, 10> chainOrder (int layoutType);

/** The arrangement of the two routing parameters (1 after the amp, 0 before); `current` for any
    other pair. */
int layoutFromRouting (int modulationAfterAmp, int delayAfterAmp, int current);

/** The arrangement of icon centres: a centre left of the amp's puts that block before it; a tie
    counts as after. */
int layoutFromCentres (int modCentre, int dlyCentre, int ampCentre);

/** The left edges of the ten icons of widths `widths` (chain order) in a row of width `W`: from
    nearest(0.04 W), equal gaps (integer division, possibly negative), the last icon ending at
    nearest(0.96 W). */
std::array<int, 10> chainXs (const std::array<int, 10>& widths, int W);

/** The routing flag values (modulation, delay) a drop writes for an arrangement; none outside 1..4. */
std::optional<std::pair<int, int>> routingFlags (int layoutType);

//==============================================================================
// Model chooser.

/** Which list entries a chooser opening shows: the list indices (0..100) of the non-empty
    entries, in order; for the cabinet list of a preset at index 40 or above the last of them
    (the user IR cabinet) is left out. */
juce::Array<int> chooserEntries (const juce::StringArray& list, bool cabinetList, int presetIndex);

/** The value a chosen row k sends: k, or k + 1 for the microphone. */
inline int chooserValue (bool microphone, int k) { return microphone ? k + 1 : k; }

/** The current entry the chooser marks bold, from the block's preset byte. */
inline int chooserCurrent (bool microphone, int byteValue) { return microphone ? byteValue - 1 : byteValue; }

/** The left edge of a 125-pixel list anchored at `ax` so that it ends inside `parentWidth`. */
inline int chooserLeft (int ax, int parentWidth) { return ax - juce::jmax (0, 125 + ax - parentWidth); }

//==============================================================================
// Names.

/** The IR name filter of the name label: digits, upper-case letters, space, "-", "." and ":"
    stay, lower-case letters become upper case, everything else goes (tested on each
    character's low byte); cut to `length` characters; `previous` when nothing is left. */
juce::String filterIRName (const juce::String& typed, const juce::String& previous, int length);

/** The IR name an imported file gives: its name up to the last "."; empty when there is no "."
    or the name starts with its last ".". */
juce::String importedIRName (const juce::String& fileName);
} // namespace editing::arranged
