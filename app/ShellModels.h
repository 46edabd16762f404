#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <optional>
#include "catalogue/DeviceId.h"

/** What the application shell needs to know of each model: one constant row per model,
    looked up by device id or recognised from the port names. Pure data and pure functions. */
namespace shell
{
enum class Framing { A, B };

/** How the toolbar reads and writes the tempo of the current preset. */
struct TempoLayout
{
    int highByte, lowByte;   ///< bytes of the current scene (Borel: of the 103-byte preset record)
    int bitsPerHalf;         ///< 7 (framing A) or 4 (Borel)
    int markerByte;          ///< scene byte set to markerValue by a tempo edit, -1 for none
    int markerValue;
    int messageExtra;        ///< byte 8 of the framing-A tempo message
};

/** Which toolbar panels a model has (false: the button only closes the open panel). */
struct PanelSet
{
    bool pedal, drumLoop, capture;
};

/** Accepted preset-file sizes of the Import button. Borel's bounds are ranges. */
struct ImportSizes
{
    std::array<juce::int64, 2> single;   ///< 0 = unused entry
    std::array<juce::int64, 2> all;
    juce::int64 singleMin = 0, singleMax = 0, allMin = 0;  ///< ranges (Borel); 0 = unused
};

struct ModelRow
{
    int deviceId;
    const char* name;            ///< "Ostra", ...
    const char* portText;        ///< recognition text both port names must contain
    Framing framing;
    int presetSlots;             ///< stored presets read at connect
    int userPresets;             ///< rows of the side list
    int irLibrarySlots;          ///< 0 for none
    bool hasCaptures;            ///< connect steps 11 and 12
    bool threePartCurrentPreset; ///< current preset read as parts 0, 1, 2
    int tempoMin, tempoMax;
    TempoLayout tempo;
    int nameLength;
    int nameByte;                ///< first name byte of the current scene (Borel: record byte 68)
    bool asciiNameFilter;        ///< printable ASCII (else letters, digits and a few symbols)
    const char* expPedalTip;     ///< tip key of the EXP & Pedal button; null: unchanged
    bool hideVolume;             ///< master volume bar hidden while connected
    PanelSet panels;
    const char* importPattern;
    ImportSizes importSizes;
};

/** The six rows in the order the port names are tested: BorelPlus, Borel, OstraPlus, Ostra,
    Elvar, Cindra. */
const std::array<ModelRow, 6>& modelRows();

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

//==============================================================================
/** Reads a decimal integer as the toolbar does: leading white space and one sign accepted,
    digits up to the first other character, 0 without leading digits. Saturates at int range. */
int parseLeadingInt (const juce::String& text);

/** What a tempo edit stores and sends. */
struct TempoEdit
{
    int value = 0;               ///< the limited tempo the label shows
    uint8_t high = 0, low = 0;
    std::vector<uint8_t> message;
};

/** The tempo edit of a model for the label's text, or nothing for an unknown model. */
std::optional<TempoEdit> tempoEditFor (int deviceId, const juce::String& labelText);

/** The model's filter and length cut applied to an edited name; an empty result means "take
    the previous name". Unknown models use the Borel filter and length 16. */
juce::String filterPresetName (int deviceId, const juce::String& labelText);

/** The framing-A rename message: F0 43 58 70 12 01 preset, the name zero-padded to
    `nameLength`, F7. */
std::vector<uint8_t> renameMessage (uint8_t presetNumber, const juce::String& name, int nameLength);

//==============================================================================
enum class ImportAction { ignore, singlePreset, allPresets };

/** What the Import button does with a chosen file of this size for this model. */
ImportAction importActionFor (int deviceId, juce::int64 fileSize);
} // namespace shell
