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

/** What else the drag meets. */
struct Extras
{
    /** Runs halfway through the drag (as walkSwapCurrent's `duringDrag`). */
    std::function<void()> duringDrag;
    /** An amp control of the current preset is turned, as its knob turns it, before the drag
        (<prefix>_swapCurrent_edited.png). */
    bool editFirst = false;
    /** When set, the cable goes under the swap (the device's fault pulls it): the window as the
        connection goes, then `replug` plugs the device back in, the news card the reconnect
        shows, and its OK pressed, each with a picture (pulled, news, newsClosed), before the
        Save. */
    std::function<void()> replug;
    /** Hears the card's text and what the Save did. */
    std::function<void (const juce::String&)> report;
};

/** walkSwapCurrent with `extras`. */
juce::Array<juce::File> walkSwapCurrent (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                         int from, int to, const Extras& extras);
} // namespace swapwalk
