#pragma once

#include "ShellModels.h"
#include <functional>
#include <vector>

/** The connect burst: the read requests the main window queues when it has recognised a model,
    in queue order. Pure: building the list touches no port. */
namespace shell
{
/** Which reply check of the model's protocol object answers a request. */
enum class ConnectReply
{
    version,          // F0 43 58 00 F7 / framing B version query
    editorVersion,    // 62 01 a b c d
    systemSet,        // 14 00
    deviceState,      // 15 00
    midiPara,         // 0F 00 (CC table)
    loop,             // 18 00
    drum,             // 19 00
    irCrcAndName,     // 09 00 slot
    onePreset,        // 0B 00 slot part (framing B: 70 07 slot)
    collectionIr,     // 6C 00 slot
    blackBoxGen,      // F0 43 58 60 F7
    blackBoxInfo,     // capture-slot info read
    currentPreset,    // 0C 00 (carries the main window's completion)
    globalParameter   // framing B 70 19
};

struct ConnectRequest
{
    std::vector<uint8_t> bytes;
    ConnectReply reply;
    bool carriesCompletion = false;
};

/** The counts the loops read from the model's data mirror, and the capture-slot reads the
    protocol object makes for the slots its mirror knows at that moment. */
struct ConnectCounts
{
    int presetSlots = 0;
    int irLibrarySlots = 0;
    std::vector<std::vector<uint8_t>> captureInfoReads;
};

/** The burst of a model: framing A as steps 1 to 13 (version, editor version, system settings,
    device state, CC table, looper, drum, IR records, stored presets, IR library, capture count
    and slots, current preset; the editor-version request only for an "a.b.c.d" version text);
    framing B as version, global parameters, one read per stored
    preset and the current preset. */
std::vector<ConnectRequest> buildConnectBurst (const ModelRow& model, const ConnectCounts& counts,
                                               const juce::String& versionText);
} // namespace shell
