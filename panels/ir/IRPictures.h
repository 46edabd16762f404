#pragma once

#include <juce_core/juce_core.h>

/** Resource names of the IR panels' own artwork (drawn by tools/artgen). */
namespace irart
{
/** A library slot's import, delete or apply button in state 'N' (normal), 'O' (over) or 'D'
    (pressed): 26 x 26, shown at half size. */
inline juce::String slotButton (const char* action, char state)
{
    return juce::String ("IR_Slot_") + action + "_" + juce::String::charToString (state) + "_png";
}
/** The export button of the library panel and of the export dialog: 72 x 66. */
inline juce::String exportButton (char state) { return "IR_Export_" + juce::String::charToString (state) + "_png"; }
/** The Select All check box: 38 x 38. */
inline const char* const selectAllOff = "IR_SelectAll_Off_png";
inline const char* const selectAllOn = "IR_SelectAll_On_png";
/** The paste-to dialog's column divider: 2 x 788. */
inline const char* const divider = "IR_Divider_png";
} // namespace irart
