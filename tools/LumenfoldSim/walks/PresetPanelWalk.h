#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

namespace presetpanels
{
/** Opens the connected model's preset overlays one after another in `window` and writes one
    PNG of the window per state into `folder`, each named "<prefix>_<state>.png": "presetList",
    "saveDropDown", "saveAs", "saveDialog", "exportPresets" (three presets selected),
    "importPreset" (a slot chosen), "restore" and "restoreFinished" (on the models that show a
    factory restore; Borel announces none). Nothing is saved, exported
    or imported. Runs the message loop between steps (message thread, where a nested loop is
    allowed). Returns the files written. */
juce::Array<juce::File> walkPresetPanels (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix);
} // namespace presetpanels
