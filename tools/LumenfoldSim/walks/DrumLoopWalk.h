#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

namespace drumlooppanel
{
/** Opens the connected model's drum machine and looper panel with the toolbar button and drives
    it like a user, through the device, writing one PNG of the window per state into `folder`,
    each named "<prefix>_<state>.png": "drumLoop" as opened (looper idle), "drumLoopDrumOn" with
    the drum machine started, then the looper through its states by its own buttons:
    "drumLoopRecording", "drumLoopPlaying", "drumLoopOverdubbing", "drumLoopUndoOffered",
    "drumLoopRedoOffered" and, with automatic recording on, "drumLoopWaitRec". Leaves the drum
    machine stopped, the looper idle and the record mode as it found them, and closes the panel.
    Runs the message loop between steps (message thread, where a nested loop is allowed).
    Returns the files written, none when the model has no such panel. */
juce::Array<juce::File> walkDrumLoopPanel (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix);
} // namespace drumlooppanel
