#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

namespace capturepanel
{
/** A small WaveNet ".nam" model outside the lite family (it goes through the conversion). */
juce::String smallWaveNetModelText();

/** Opens the connected model's capture panel with the toolbar button and writes one PNG per
    state into `folder`, each named "<prefix>_<state>.png": "capture" as opened; "captureSelected"
    after a click on slot 2; "captureError" after a file of another kind was chosen;
    "captureConverting" right after a small model was chosen (the notice over the slots); and
    "captureImported" once its filters were uploaded to slot 2 and the names read again. Then
    closes the panel. Edits the connected device like a user would. Runs the message loop
    between steps (message thread, where a nested loop is allowed). Returns the files written,
    none when the model has no capture panel. */
juce::Array<juce::File> walkCapturePanel (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix);
} // namespace capturepanel
