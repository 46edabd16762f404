#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace borelpanel
{
/** Steps a loaded Borel editing panel through the states worth looking at and writes one PNG
    per state into `folder`, each named "<prefix>_<state>.png": "loaded"; "blockNN_TAG" for every
    chain icon with the page of the block before it closed (a bypassed block first gets the first
    model of its list through the chooser, as a user would); "ampChooser" with the model chooser
    open on the amp; "chainDragged" after the modulation icon was dragged before the amp;
    "cabinet" with a speaker cabinet and its microphone; "cabinetChooser" on the cabinet list;
    "cabinetPopup" with the user IR cabinet chosen and its popup open; "micDragged" with the
    microphone moved one place.

    The walk edits the connected device. Runs the message loop between steps (call it where a
    nested loop is allowed). Returns the files written, none when `editingPanel` is not Borel's. */
juce::Array<juce::File> walkBorelPanel (juce::Component* editingPanel, juce::Component& shotRoot, const juce::File& folder,
                                        const juce::String& prefix);
} // namespace borelpanel
