#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class StandaloneFilterWindow;

namespace savetwicewalk
{
/** Two plain Saves as a user makes them: a click on side-list row `row` (which makes it
    current), then twice an amp knob turned and the toolbar's save drop-down with its "Save".
    One picture after each step, named `<prefix>_saveTwice_...`: where a Save opens the save-as
    grid instead, its picture shows the grid, which is then closed. Message thread; runs nested
    message loops.

    With `pull` and `plugBack` the cable goes after the click (`pull`), and `plugBack` (what the
    device's user does with the device while it is away, then the plug) brings it back before
    the Saves (pictures `pulled`, `back`). */
juce::Array<juce::File> walkSaveTwice (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix, int row,
                                       const std::function<void()>& pull = {}, const std::function<void()>& plugBack = {});
} // namespace savetwicewalk
