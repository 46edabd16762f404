#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class StandaloneFilterWindow;

namespace settingspanels
{
/** Walks the connected model's device-settings screens through the window's own
    toolbar buttons and writes one PNG of the window per screen into `folder`, each named
    "<prefix>_<screen>.png": "settings", "bootPicture", "bootPictureCrop", "bootPictureUpload",
    "bootPictureDone", "midiMap", "midiMapPicker", "pedal", "pedalMenu", "pedalRange"; on Cindra, BorelPlus, Elvar
    and Borel "settings", "midiChart", "midiChartEnd" and "pedal" (as far as the model has them). The boot
    picture is a generated 1000 x 600 picture uploaded to the connected (simulated) device.
    `slowUploadMidway`, when given, is called before the upload starts and makes the device hold
    the answer to the picture's middle chunk for a moment, so that "bootPictureUpload" shows the
    upload under way at half its progress. Runs nested message loops: call on the message thread
    where that is allowed. Returns the files written (none when the model has no settings panel
    of this family). */
juce::Array<juce::File> walkSettingsPanels (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                            std::function<void()> slowUploadMidway = {});
} // namespace settingspanels
