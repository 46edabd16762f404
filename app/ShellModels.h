#pragma once

#include <juce_core/juce_core.h>
#include <vector>
#include <cstdint>
#include <optional>
#include "catalogue/DeviceId.h"

/** What the application shell needs to know of each model, looked up by device id or
    recognised from the port names. The shell holds no model facts of its own: each row is read
    from the protocol's rows (capture slots) and the catalogue's (port text, toolbar facts) when
    it is first needed; what a model's preset files look like its device's presets facet tells.
    Pure data and pure functions. */
namespace shell
{
/** Which toolbar panels a model has (false: the button only closes the open panel). */
struct PanelSet
{
    bool pedal, drumLoop, capture;
};

struct ModelRow
{
    int deviceId = DEVICE_ID_NONE;
    const char* name = nullptr;          ///< "Ostra", ...
    const char* portText = nullptr;      ///< recognition text both port names must contain
    const char* expPedalTip = nullptr;   ///< tip key of the EXP & Pedal button; null: unchanged
    bool hideVolume = false;             ///< master volume bar hidden while connected
    PanelSet panels {};
};

/** One row per model of the catalogue, in the order the port names are tested. */
const std::vector<ModelRow>& modelRows();

/** The row of a device id, or null. */
const ModelRow* modelForDeviceId (int deviceId);

/** The first row whose text both names contain (case-sensitive; the input name is tested
    first, a row that only one name matches is passed over), or null. */
const ModelRow* recogniseModel (const juce::String& inputName, const juce::String& outputName);

//==============================================================================
/** The interface language at start-up from the system's preferred language tag: script tags
    "-Hant-" and "-Hans-" as the platform's list gives them, and on Linux the locale forms
    zh_TW, zh_HK, zh_MO (Traditional Chinese, 3) and zh_CN, zh_SG (Simplified Chinese, 2), also
    as the framework's English names of them ("Chinese_Taiwan", "Chinese_Hong Kong", ...).
    Anything else, or an empty tag, gives English (1). */
int startupLanguageForTag (const juce::String& tag);

/** The locale that decides the language of messages on a POSIX system: the first of LC_ALL,
    LC_MESSAGES and LANG that is set and not empty ("zh_TW.UTF-8"); empty when none is. */
juce::String posixMessagesLocale (const char* lcAll, const char* lcMessages, const char* lang);
} // namespace shell
