#pragma once

#include "device/Operations.h"
#include <juce_core/juce_core.h>

/** Connects the neighbours that reach the shell through a seam: the widgets' services (device
    id, images, tips, language, fonts, controller sends, the bus) and the protocol objects'
    host (editor lock, block-change time, panel closing). Called once at start-up. */
namespace shell
{
void installServices();
/** Restores the defaults of the seams installServices wired (teardown, before the language
    manager goes); the data-mirror hook of the program parts stays. */
void uninstallServices();
/** The news of an operation that a lost connection cut, in the user's language: what was
    under way, and what the device holds now. */
juce::String cutNewsText (const device::Operations::CutNews& news);
/** What the device holds now, the second part of that news (its finding); empty for a value
    of Holds that has no text. */
juce::String cutNewsFinding (const device::Operations::CutNews& news);
}
