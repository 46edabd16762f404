#pragma once

#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/IRRecords.h"
#include "protocol/codec/WriteCheck.h"

#include <array>
#include <vector>

/** The regions each device-changing operation writes, in the order its messages go out
    (writecheck::Written): what each held before, what is sent, and how many messages carry it.
    The live read-back of an operation and its check after a lost connection both judge the same
    list. Pure; any thread. */
namespace writelist
{
using List = std::vector<writecheck::Written>;

/** What an IR slot held or is sent: its record (crc and name) and samples, and its display curve
    (empty where none is sent, or unknown). Bytes as the program keeps them. */
struct IRContent
{
    std::vector<uint8_t> record, samples, curve;
};

/** An IR that one message moves into a preset's IR (an Apply, a paste, a save as's copy, each
    side of a swap): what the preset's IR held and what it takes. Samples or a curve left empty
    in `sent` are not known to the program and not listed; the record always is. */
struct IRMove
{
    IRContent before, sent;
};

/** A framing-A preset written into `target`. With `source` >= 0 a save as: the device first
    copies `source` (which held `copied`, and its IR `copiedIR`) into `target`, preset and IR in
    one message, then the preset goes; each part of the preset (a scene, where the model sends
    one message per scene) is a region of its own. */
List framingAPreset (const FramingATraits& t, int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& group,
                     int source = -1, const std::vector<uint8_t>& copied = {}, const IRMove& copiedIR = {});

/** The regions of an IR moved into preset `slot` by one message: its record, samples and curve
    (those known). `inPrevious`: the message is the previous region's (a copy, a swap). */
List irInto (int slot, const IRMove& move, bool inPrevious = false);

/** An IR deleted from preset `slot` or IR library slot `slot` (`library`): its record becomes
    `deleted`. What the device then keeps as samples is its own: only the record is listed. */
List irDelete (bool library, int slot, const std::vector<uint8_t>& before, const std::vector<uint8_t>& deleted);

/** Two framing-A preset slots exchanged by one message: each preset, then each IR (the device
    moves the IR with its preset). */
List framingASwap (const FramingATraits& t, int a, int b, const std::vector<uint8_t>& presetA, const std::vector<uint8_t>& presetB,
                   const IRContent& irA, const IRContent& irB);

/** Two Borel preset slots exchanged by one message (`ownForm`: the row's own-form ranges). The
    program keeps no copy of Borel's IRs: the presets, which carry the IR's name, are listed. */
List borelSwap (int a, int b, const std::vector<uint8_t>& presetA, const std::vector<uint8_t>& presetB,
                const std::vector<writecheck::OwnForm>& ownForm);

/** The IRs a Borel swap exchanges with its presets (same message), as read before it went. */
List borelSwapIRs (int a, int b, const std::vector<uint8_t>& irA, const std::vector<uint8_t>& irB);

/** A Borel preset written into `target`, one message (with `source` >= 0 a save as, whose copy
    of `copied` comes first). `ownForm`: the row's own-form ranges of a stored preset. */
List borelPreset (int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& preset,
                  const std::vector<writecheck::OwnForm>& ownForm, int source = -1, const std::vector<uint8_t>& copied = {});

/** An IR upload into a preset's IR (`library` false) or an IR library slot: the samples, the
    record, then the display curve where one is sent, as the upload sends them. */
List irUpload (bool library, int slot, const IRContent& before, const IRContent& sent);

/** Borel's save as, after its preset: the device's own save message, which carries the IR of the
    current slot `source` into `target` (Written::copiedFrom). */
List borelSaveAsIR (int source, int target);

/** Borel's upload of an IR (`sent`, its bytes as they go out) into preset `slot`: one region
    that `messages` packets carry and that the device takes whole at the last of them, so what it
    held before (which the program keeps no copy of) is any reading that is not what was sent. */
List borelIRUpload (int slot, const std::vector<uint8_t>& sent, int messages);

/** A single preset file into `slot` of a framing-A device, with the IR the file carries (none
    when `irSent.record` is empty): the IR's record, its samples and its curve where the file
    carries one, then the preset. */
List framingAImport (const FramingATraits& t, int slot, const IRContent& irBefore, const IRContent& irSent,
                     const std::vector<uint8_t>& before, const std::vector<uint8_t>& group);

/** A single preset file into `slot` of Borel: the IR it carries (`irSent`, none when empty; the
    device's IR before is not known: the program keeps none of it), sent as `irMessages` messages
    of `irPartSize` bytes each, then the preset. */
List borelImport (int slot, const std::vector<uint8_t>& irSent, size_t irPartSize, int irMessages, const std::vector<uint8_t>& before,
                  const std::vector<uint8_t>& preset, const std::vector<writecheck::OwnForm>& ownForm);

/** A capture into `slot`: its info record (the whole record: its name and the type and
    parameters after it; `infoBefore` as last read, empty when unknown) and its filters,
    `filterMessages` messages the device reads nothing back of. An empty `infoSent`: only the
    filters go. */
List captureUpload (int slot, const std::vector<uint8_t>& infoBefore, const std::vector<uint8_t>& infoSent, int filterMessages);

/** A capture slot emptied: its info record (`infoBefore` as last read) loses its name; what
    the rest of an emptied record holds is the device's own. The filters go with it, unread. */
List captureDelete (int slot, const std::vector<uint8_t>& infoBefore);

/** A framing-A settings block written whole: one message, `before` the block as the program
    last knew the device held it, `sent` the block that goes. */
List settingsBlock (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent);

/** Settings that travel one controller each, in the order they go: `bytes[i]` is the settings
    byte controller i carries, `before[i]` and `sent[i]` its values. One region per controller. */
List settingsControllers (const std::vector<int>& bytes, const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent);

/** The controller table (the MIDI map), written whole in one message. */
List controllerTable (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent);

/** The boot picture `picture`, `chunks` messages: the device reads none of it back. */
List bootPicture (const std::vector<uint8_t>& picture, int chunks);

/** The current scene of the preset the device plays (`editBuffer`, one message per scene of
    `t`) copied over scene `target`: the whole edit buffer goes again, scene by scene, with the
    copy in place. Nothing when the scenes do not fit the buffer. */
List sceneCopy (const FramingATraits& t, const std::vector<uint8_t>& editBuffer, int current, int target);

/** A factory restore, which the device runs on its own: it writes its factory content (which
    the program does not know) over each preset (slot i held `presets[i]`) and each preset's IR
    record (`irRecords[i]`, none where empty). */
List factoryRestore (const std::vector<std::vector<uint8_t>>& presets, const std::vector<writecheck::OwnForm>& ownForm,
                     const std::vector<std::vector<uint8_t>>& irRecords);

/** Whether the device holds every region of `list` (judgeList done), where preset `slot` reads
    `stored` now and every other region cannot be read back. */
bool presetHeld (const List& list, int slot, const std::vector<uint8_t>& stored);

/** Whether the device holds every region of `list` (judgeList done), where the preset it plays
    reads `editBuffer` now and every other region cannot be read back. */
bool currentPresetHeld (const List& list, const std::vector<uint8_t>& editBuffer);

/** Samples (or curve points) as the bytes the program keeps them in. */
std::vector<uint8_t> bytesOf (const float* samples, size_t count);
std::vector<uint8_t> bytesOf (const int16_t* points, size_t count);
/** An IR record (crc and name) as the bytes the program keeps it in. */
std::vector<uint8_t> bytesOf (const _IRCrcAndName& record);
} // namespace writelist
