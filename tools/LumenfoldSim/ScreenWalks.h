#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

/** The harness's walks of the screens that belong to no single panel: the shell's screens before
    the device connects, the hints, the open menus and the walks in other interface languages.
    Each runs nested message loops, so it is called on the message thread from a timer callback,
    and writes "<prefix>_<screen>.png" files into `folder`, returning those written. */
namespace screenwalks
{
/** The disconnected window ("connectNotice") and the MIDI device panel opened from the MIDI
    icon ("midiDevicePanel"); the panel is closed again. Before any device is plugged in. */
juce::Array<juce::File> walkDisconnected (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** The version refusal ("versionRefused") of a device that refuses the editor. */
juce::Array<juce::File> walkRefused (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** Over the editing panel: the four success hints and an IR file error hint, each shot while it
    shows, then waits until the last has gone. */
juce::Array<juce::File> walkHints (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** Menus and editors of the connected program: the settings panel's language list open, the
    drum panel's style menu and tempo editor, the side list's factory tab, the progress panel
    of an all-presets export. */
juce::Array<juce::File> walkMenus (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** The editing panel, settings, save dialog, restore message and drum panel in Korean, Thai and
    Traditional Chinese ("<prefix>_<screen>_ko.png", "_th", "_zh-Hant"); English again after. */
juce::Array<juce::File> walkLanguages (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);
} // namespace screenwalks
