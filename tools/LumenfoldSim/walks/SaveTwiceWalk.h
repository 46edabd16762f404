#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

namespace savetwicewalk
{
/** Two plain Saves as a user makes them: a click on side-list row `row` (which makes it
    current), then twice an amp knob turned and the toolbar's save drop-down with its "Save".
    One picture after each step, named `<prefix>_saveTwice_...`: where a Save opens the save-as
    grid instead, its picture shows the grid, which is then closed. Message thread; runs nested
    message loops. */
juce::Array<juce::File> walkSaveTwice (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix, int row);
} // namespace savetwicewalk
