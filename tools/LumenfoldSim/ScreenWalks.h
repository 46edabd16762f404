#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StandaloneFilterWindow;

/** The harness's walks of the screens that belong to no single panel: the shell's screens before
    the device connects, the hints, the open menus and the screens of a program started in
    another interface language.
    Each runs nested message loops, so it is called on the message thread from a timer callback,
    and writes "<prefix>_<screen>.png" files into `folder`, returning those written. */
namespace screenwalks
{
/** The language type (1..10) of a language tag of the harness's --language option ("en",
    "zh-Hans", "zh-Hant", "fr", "de", "it", "ko", "es", "th", "ru"); 0 for any other text. */
int languageForTag (const juce::String& tag);

/** The accepted tags, "en|zh-Hans|...", for the harness's usage message. */
juce::String languageTagList();

/** The disconnected window ("connectNotice") and the MIDI device panel opened from the MIDI
    icon ("midiDevicePanel"); the panel is closed again. Before any device is plugged in. Each
    file name ends in `suffix` before its extension ("_ko" in a walk in Korean). */
juce::Array<juce::File> walkDisconnected (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix,
                                          const juce::String& suffix = {});

/** The version refusal ("versionRefused") of a device that refuses the editor. */
juce::Array<juce::File> walkRefused (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** Over the editing panel: the four success hints and an IR file error hint, each shot while it
    shows, then waits until the last has gone. */
juce::Array<juce::File> walkHints (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** Menus and editors of the connected program: the settings panel's language list open, the
    drum panel's style menu and tempo editor, the side list's factory tab, the progress panel
    of an all-presets export. */
juce::Array<juce::File> walkMenus (StandaloneFilterWindow&, const juce::File& folder, const juce::String& prefix);

/** Makes sure the program speaks the language of `tag` before a walk in it: when the model's
    stored language choice replaced it on connect, it is switched back the settings panel's way. */
void keepLanguage (const juce::String& tag);

/** Renames each shot "<name>.png" to "<name>_<tag>.png" ("Cindra_settings.png" becomes
    "Cindra_settings_ko.png"), replacing an older file of that name; returns the new files. */
juce::Array<juce::File> tagShots (const juce::Array<juce::File>& shots, const juce::String& tag);
} // namespace screenwalks
