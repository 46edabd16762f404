#pragma once

#include "protocol/FramingATraits.h"
#include "protocol/IRRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Preset files of the framing-A models with three-scene presets (Ostra, OstraPlus).

    A file has no header, magic or version: its layout is told by its size alone. All integers
    are little-endian.

    Patch record, 9902 bytes: int32 slot (0..3), the preset group (4..429), then bytes 4..9475
    of the slot's local IR cache record (430..9901: IR word, 32-byte name, 44-byte WAV header,
    2048 float32 samples last sample first, 600 int16 curve points). The older record, 9616
    bytes, holds one 140-byte single-scene preset with three scene masks in place of the group.

    Single-patch file: one record. All-patch file: 128 records back to back (a model with fewer
    slots writes zero records after its last slot). Both sizes of both layouts are read.

    Everything here is pure: no port, timer, dialog or file, except writeFileReplacing.
*/
namespace presetfile
{
constexpr size_t recordSize = 9902;
constexpr size_t oldRecordSize = 9616;
constexpr size_t oldPresetSize = 140;
constexpr int recordsPerAllFile = 128;
constexpr size_t allFileSize = recordSize * recordsPerAllFile;        ///< 1267456
constexpr size_t oldAllFileSize = oldRecordSize * recordsPerAllFile;  ///< 1230848

constexpr size_t groupOffset = 4;
constexpr size_t irOffset = 430;          ///< IR word; the cache record's bytes 4.. follow from here
constexpr size_t irNameOffset = 434;
constexpr size_t oldIrOffset = 144;       ///< the same IR part in the older record

enum class FileKind { unknown, single, singleOld, all, allOld };

/** The layout a file of this many bytes holds; unknown for any other size. */
FileKind kindOfSize (juce::int64 size);

/** One patch record in the current layout. */
struct PatchRecord
{
    int32_t slot = 0;              ///< the slot it was taken from (not used on import)
    std::vector<uint8_t> group;    ///< sceneCount * scene size bytes
    LocalIRRecord ir;              ///< irIndex is not part of the record and stays 0

    bool hasIR() const { return ir.irValid != 0; }
};

/** The 9902 bytes of a record; `ir` contributes its bytes 4..9475. */
std::vector<uint8_t> recordBytes (const FramingATraits& t, int32_t slot, const std::vector<uint8_t>& group, const LocalIRRecord& ir);
/** Reads a current-layout record (9902 readable bytes) as it is, without migration. */
PatchRecord parseRecord (const FramingATraits& t, const uint8_t* record);

/** Builds scene `scene` (0..2) of the current layout from an older single-scene preset.
    `oldPreset` (140 bytes) may be changed: a pedal mode byte of 24 or 26 becomes 40 or 42 in
    it on the first call. `newScene` (scene size bytes) must be zero on entry. */
void preset_v4_to_v5 (const FramingATraits& t, uint8_t* oldPreset, uint8_t* newScene, int scene);
/** Keeps only the low four bits of every byte of 128 or more at offsets 12..88 of one scene. */
void preset_v5_to_v6 (uint8_t* scene);
inline void preset_v5_to_v6_OstraPlus (uint8_t* scene) { preset_v5_to_v6 (scene); }

/** An older 9616-byte record in the current layout: three migrated scenes, the IR part moved. */
std::vector<uint8_t> migrateOldRecord (const FramingATraits& t, const uint8_t* oldRecord);

/** The records of a preset file of any accepted size, every one in the current layout and
    migrated (older records with preset_v4_to_v5, current ones with preset_v5_to_v6); nothing
    for any other size. A single-patch file gives one record, an all-patch file 128. */
std::optional<std::vector<PatchRecord>> readRecords (const FramingATraits& t, const uint8_t* data, size_t size);

//==============================================================================
// Names.

/** ".ostrapatch", ".ostrapluspatch": a dot, the model name in lower case and "patch". */
juce::String extension (const FramingATraits& t);
/** "OstraAllPatch" and the model's extension. */
juce::String allPatchFileName (const FramingATraits& t);
/** The bank label, a blank, the preset name and the extension, made safe as one file name:
    no path separator, reserved or control character survives and no leading dot, so the
    name cannot leave the folder it is put in. */
juce::String singlePatchFileName (const FramingATraits& t, const juce::String& bankLabel, const juce::String& presetName);

//==============================================================================
/** Writes `n` bytes to a temporary file beside `target` and renames it over the target, so
    an existing file is replaced only by a complete new one. False (the target untouched)
    when any step fails. Message thread or any thread that owns the target. */
bool writeFileReplacing (const juce::File& target, const void* data, size_t n);
} // namespace presetfile
