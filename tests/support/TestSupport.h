#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace juce { class Image; }

namespace lumen::test
{
/** Pumps the message loop in small steps until `done` returns true or `timeoutMs` passes.
    Returns the final value of `done`. Call on the message thread. */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 2000);

/** Pumps the message loop for about `ms` milliseconds. */
void pumpFor (int ms);

/** A fresh temporary folder, removed when the object goes. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File dir;
};

/** The shared fixtures folder (../shared/fixtures next to the checkout). */
juce::File fixturesDir();

/** Writes a rendered picture as `name` (PNG) into $LUMEN_SNAPSHOT_DIR when that is set, so a
    test's rendering can be looked at; does nothing otherwise. */
void keepSnapshot (const juce::Image& image, const char* name);
} // namespace lumen::test
