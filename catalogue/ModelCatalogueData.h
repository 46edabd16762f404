#pragma once

#include "DeviceId.h"
#include <juce_core/juce_core.h>

namespace lumen::catalogue
{
/** Every block-model list of one model, as ModelerConfig holds them. Entry texts are the labels
    the interface shows ("BYPASS", "7. NAME", "USER", "COLLECTION"); the display documents use
    the same texts as keys. */
struct ModelLists
{
    int deviceId = DEVICE_ID_NONE;
    juce::StringArray wah, cmp, efx, efxForCmp, efxForMod, amp, cabinet, mic, eq, gate, mod, modForEfx,
        dly, dlyForRvb, rvb, sr, vol;
    juce::Array<int> cabinetOrder;   // Ostra and OstraPlus only: cabinet number of each cabinet row
};

/** One model of the catalogue: the port-name text that selects it and the picture the
    disconnected window shows once the model is recognised (a resource name; "KIV OSTRA" also
    matches OstraPlus's ports, whose picture is therefore Ostra's). */
struct ModelEntry
{
    const char* portText;
    int deviceId;
    const char* connectPicture;
};

/** Every model of the catalogue, in the order their port texts are tested. Everything the
    program registers per model (devices, panels, display documents) loops over this list. */
struct ModelList
{
    const ModelEntry* first;
    int count;
    const ModelEntry* begin() const noexcept { return first; }
    const ModelEntry* end() const noexcept { return first + count; }
    int size() const noexcept { return count; }
};
ModelList models() noexcept;

/** The names the device link connects to on its own, each used for both ports: the port text
    of every model that holds no other model's text (a port that OstraPlus's text finds holds
    Ostra's), then the texts of the maker's further devices, which this program has no editor
    for (their ports are opened and left alone). Each name once. */
juce::StringArray autoConnectPortNames();

/** The catalogue's entry of a model, or null for an id that names none. */
const ModelEntry* modelEntryFor (int deviceId) noexcept;

/** What the main window's toolbar shows differently per model. */
struct ToolbarFacts
{
    int deviceId = DEVICE_ID_NONE;
    const char* modelName = nullptr;    ///< "Ostra", ...
    const char* expPedalTip = nullptr;  ///< tip key of the EXP & Pedal button; null: left as it was
    bool hidesMasterVolume = false;     ///< the master volume bar is hidden while connected
    bool hasPedalPanel = false;         ///< the EXP & Pedal button opens a panel (else it only closes one)
    bool hasDrumLoopPanel = false;      ///< the same for the Drum & Loop button
};

/** The toolbar facts of a model, or null for another id. */
const ToolbarFacts* toolbarFactsFor (int deviceId) noexcept;

/** The model's amp and cabinet display document carries the microphone keys (showMic, sameAmp,
    smallHead). */
bool ampCabinetDocumentHasMicKeys (int deviceId) noexcept;

/** The model whose panels an id of no model takes, for the panels every id has (the preset
    dialogs): Borel. */
int unknownModelStandIn() noexcept;

/** The model whose text the port name contains first (case-sensitive), or DEVICE_ID_NONE. */
int deviceIdForPortName (const juce::String& portName);

/** The connect picture of the model whose text the port name contains first, or null when
    the name holds no model's text. */
const char* connectPictureForPortName (const juce::String& portName);

/** All lists of a model, or lists left empty with DEVICE_ID_NONE for another id. */
ModelLists listsForDevice (int deviceId);

/** The label form: "7. NAME". */
juce::String modelLabel (int number, const char* name);

/** Names of Borel's two built-in cabinet IRs, shown in place of "USER" for factory slots 36 to 39. */
extern const char* const borelBuiltInIrNames[2];
} // namespace lumen::catalogue
