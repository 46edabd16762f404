#pragma once

#include <juce_core/juce_core.h>

#include "protocol/codec/ConnectBurst.h"

namespace shell
{
constexpr const char* applicationName = "Lumenfold";
/** The editor version sent to the device in the editor-version exchange and shown by the
    settings panels. */
constexpr const char* applicationVersion = framingA::editorVersionText;

/** The running application's version, or applicationVersion when no application object
    exists (tests). */
juce::String currentApplicationVersion();
} // namespace shell
