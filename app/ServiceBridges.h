#pragma once

// What the interface services take from their neighbours below them: the Singleton template of
// the device link, the catalogue's device id, the embedded resources and the shared fonts.

#include <juce_gui_basics/juce_gui_basics.h>
#include "link/Singleton.h"

namespace services
{
/** The connected model's DEVICE_ID_* value from the catalogue, -1 before a model is recognised. */
int currentDeviceId();

/** Looks up an embedded resource by name; null and size 0 when none matches. */
const char* getNamedResource (const char* nameUTF8, int& size);

/** The shared label fonts (height 14) that the language code chooses among. */
struct SharedFonts
{
    juce::Font plain, bold, plainSY, boldSY, plainSYKorean, plainSYKoreanBold, plainSYThai, plainSYThaiBold;
};
const SharedFonts& sharedFonts();
}
