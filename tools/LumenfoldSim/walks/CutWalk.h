#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class StandaloneFilterWindow;

namespace cutwalk
{
/** A pulled cable during an IR operation as a user meets it: the operation started from its
    panel, the window as the connection goes, the device plugged back in by `replug`, and the
    news card the reconnect shows. One picture per step, named `<prefix>_cut<What>_<step>.png`;
    the card's text and, for every preset slot, whether the program's cached IR holds the
    device's samples go to `report` (`deviceSamples`: the device's samples of a preset slot, empty
    where it names no IR). The cable itself is pulled by the device's fault (--unplug-on).
    Message thread; runs nested message loops.

    "apply": the IR library's first slot applied to the current preset; "importAll": an
    all-presets file of the program's own presets, each IR under its name with other samples,
    imported through the toolbar's import button. */
juce::Array<juce::File> walkCut (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                 const juce::String& what, const std::function<void()>& replug,
                                 const std::function<std::vector<float> (int slot)>& deviceSamples,
                                 const std::function<void (const juce::String&)>& report);
} // namespace cutwalk
