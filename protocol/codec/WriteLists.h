#pragma once

#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/WriteCheck.h"

#include <array>
#include <vector>

/** The regions each device-changing operation writes, in the order its messages go out
    (writecheck::Written): what each held before, what is sent, and how many messages carry it.
    The live read-back of an operation and its check after a lost connection both judge the same
    list; tests take an operation's cut points from it. Pure; any thread. */
namespace writelist
{
using List = std::vector<writecheck::Written>;

/** A framing-A preset written into `target`. With `source` >= 0 a save as: the device first
    copies `source` (which held `copied`) into `target`, then the preset goes; each part of the
    preset (a scene, where the model sends one message per scene) is a region of its own. */
List framingAPreset (const FramingATraits& t, int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& group,
                     int source = -1, const std::vector<uint8_t>& copied = {});

/** A Borel preset written into `target`, one message (with `source` >= 0 a save as, whose copy
    of `copied` comes first). `ownForm`: the row's own-form ranges of a stored preset. */
List borelPreset (int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& preset,
                  const std::vector<writecheck::OwnForm>& ownForm, int source = -1, const std::vector<uint8_t>& copied = {});

/** What an IR slot held or is sent: its record (crc and name) and samples, and its display curve
    (empty where none is sent, or unknown). Bytes as the program keeps them. */
struct IRContent
{
    std::vector<uint8_t> record, samples, curve;
};

/** An IR upload into a preset's IR (`library` false) or an IR library slot: the samples, the
    record, then the display curve where one is sent, as the upload sends them. */
List irUpload (bool library, int slot, const IRContent& before, const IRContent& sent);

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

/** A capture into `slot`: its info record (of which the device reads back the name, the
    record's first 32 bytes) and its filters, `filterMessages` messages the device reads nothing
    back of. An empty `nameSent`: only the filters go. */
List captureUpload (int slot, const std::vector<uint8_t>& nameBefore, const std::vector<uint8_t>& nameSent, int filterMessages);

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

/** Capture slot `slot` emptied: one message that empties its info record (the device reads
    back its name, `nameBefore`, which then reads empty) and its filters with it. */
List captureDelete (int slot, const std::vector<uint8_t>& nameBefore);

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
} // namespace writelist
