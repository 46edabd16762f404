#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

namespace swapwalk
{
/** The side list's drag of the current preset as a user makes it, with the mouse: a press on
    row `from` (which makes it current), a drag onto row `to` and the release, then the toolbar's
    save drop-down and its "Save". One picture after each step, named `<prefix>_swapCurrent_...`.
    `duringDrag`, when set, runs halfway through the drag (the device's user choosing a preset,
    say), with a picture once the program has followed it. Message thread; runs nested message
    loops. */
juce::Array<juce::File> walkSwapCurrent (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                         int from, int to, const std::function<void()>& duringDrag = {});
} // namespace swapwalk
