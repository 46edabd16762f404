#pragma once

#include <array>
#include <juce_core/juce_core.h>

class KivSpectrumComponent;

/** The cabinet block's three tuning settings (Level, Low Cut, High Cut, each 0..100) as value
    label texts and as the response overlay of an IR response view. One module for the cabinet
    panels of every model. Every setting that comes in is clamped to 0..100 first: a device
    control change can carry up to 127, and the tables hold 101 entries.

    The response tables have one column per frequency f(p) = 20 * 1100^(p / 599) Hz,
    p = 0..599: 20 Hz to 22000 Hz, the same span as the response view's axis. An entry is the
    gain in dB at f(p) of a first-order bilinear filter at 48 kHz. */
namespace cabinetfilter
{
constexpr int settingCount = 101;   ///< settings 0..100
constexpr int columnCount = 600;    ///< response table columns
constexpr double lowestHz = 20.0, highestHz = 22000.0;

/** Clamps a setting into 0..100. */
int clampSetting (int v) noexcept;

/** Cut-off in Hz of a setting: low cut 20 * 50^(v/100) (20 .. 1000 Hz), high cut
    5000 * 4^(v/100) (5000 .. 20000 Hz); single precision, nearest to the double rule. */
const std::array<float, settingCount>& lowCutHzTable();
const std::array<float, settingCount>& highCutHzTable();

using ResponseRow = std::array<float, columnCount>;
/** Gain in dB of setting row `v` (clamped) of the low cut (high-pass) and the high cut (low-pass). */
const ResponseRow& lowCutDBRow (int v);
const ResponseRow& highCutDBRow (int v);
/** The frequency of column p. */
double columnHz (int p) noexcept;

/** Value label texts: "-12.00dB" .. "12.00dB" (50 reads "0.00dB"), "20Hz" .. "1000Hz",
    "5000Hz" .. "20000Hz". */
juce::String levelText (int v);
juce::String lowCutText (int v);
juce::String highCutText (int v);

/** Sets the overlay of a response view: the level is stored at once; both cut rows are copied
    into the view's curves when either cut setting differs from the one the view holds, or
    when the view has been laid out since its rows were last copied (layout resets its curves).
    Copies at most 600 values, column k to plot column k. Repaints the view. Message thread. */
void setOverlay (KivSpectrumComponent& view, int level, int lowCut, int highCut);
/** The overlay of a library IR: level 50, no low cut (0), high cut at 100. */
inline void setNeutralOverlay (KivSpectrumComponent& view) { setOverlay (view, 50, 0, 100); }
} // namespace cabinetfilter
