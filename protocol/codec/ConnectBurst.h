#pragma once

#include "protocol/codec/FramingA.h"

#include <string>
#include <vector>

/** The connect burst: the read requests queued when a model has been recognised on the ports,
    in the order the device answers them. The shell's connect sequence composes its burst from
    this list and the protocol object's checks; nothing here touches a port. */
namespace framingA
{
/** The editor's version, sent to the device in the editor-version exchange ("a.b.c.d"). */
constexpr const char* editorVersionText = "2.6.10.9";

/** Which reply check answers a connect request. */
enum class ConnectStep
{
    version,          // F0 43 58 00 F7
    editorVersion,    // 62 01 a b c d
    systemSet,        // 14 00
    deviceState,      // 15 00
    midiPara,         // 0F 00 (CC table)
    loop,             // 18 00
    drum,             // 19 00
    irCrcAndName,     // 09 00 slot
    onePreset,        // 0B 00 slot part
    collectionIr,     // 6C 00 slot
    blackBoxGen,      // F0 43 58 60 F7
    blackBoxInfo,     // capture-slot info read
    currentPreset     // 0C 00 (carries the caller's completion)
};

struct ConnectRequest
{
    SysexBytes bytes;
    ConnectStep step;
    bool carriesCompletion = false;
};

/** What the loops of a burst run over: the counts come from the model's data mirror at the
    moment the burst is built, the forms from the model. */
struct ConnectShape
{
    int presetSlots = 0;
    int irLibrarySlots = 0;
    int captureSlots = 0;          ///< capture-slot info reads after the capture query
    bool hasCaptures = false;      ///< the capture query and the slot reads are asked at all
    int presetParts = 3;           ///< parts of a preset read, one per scene; 1: the one-message forms
};

/** Version, editor version (only for an "a.b.c.d" text), system settings, device state, CC
    table, looper, drum, the IR record of every preset slot, every stored preset, every IR
    library record, the capture query and slots, and last the current preset, each of whose
    messages carries the completion. */
std::vector<ConnectRequest> connectBurst (const ConnectShape& shape, const std::string& versionText);
} // namespace framingA
