#pragma once

#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/IRRecords.h"
#include "protocol/codec/WriteLists.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/** Preset files of the framing-A models.

    A file has no header, magic or version: its layout is told by its size alone. All integers
    are little-endian.

    Patch record: int32 slot, the preset group (the model's scenes back to back), then the IR
    part of the slot's local IR cache record from its byte 4: IR word, 32-byte name, 44-byte
    WAV header, 2048 float32 samples last sample first and, on the Ostra family only, the 600
    int16 curve points. Ostra family 9902 bytes, Cindra 8402, BorelPlus 8654, Elvar 8696.
    The older records hold one 140-byte preset in place of the group: the Ostra family's
    (9616 bytes) is migrated into every scene, Elvar's (8416 bytes) copied into every scene.

    Single-patch file: one record. All-patch file: the model's records back to back (128 on
    the Ostra family and Elvar, 36 on Cindra and BorelPlus; records of slots the file does not
    carry are zero).

    Everything here is pure: no port, timer, dialog or file, except writeFileReplacing.
*/
namespace presetfile
{
// The Ostra family's sizes.
constexpr size_t recordSize = 9902;
constexpr size_t oldRecordSize = 9616;
constexpr size_t oldPresetSize = 140;
constexpr int recordsPerAllFile = 128;
constexpr size_t allFileSize = recordSize * recordsPerAllFile;        ///< 1267456
constexpr size_t oldAllFileSize = oldRecordSize * recordsPerAllFile;  ///< 1230848

constexpr size_t groupOffset = 4;
constexpr size_t irOffset = 430;          ///< IR word; the cache record's bytes 4.. follow from here
constexpr size_t oldIrOffset = 144;       ///< the same IR part in the older record

enum class FileKind { unknown, single, singleOld, all, allOld };

/** The sizes of a model's records and files (0: the model has no such layout). */
size_t recordSizeOf (const FramingATraits& t);
size_t oldRecordSizeOf (const FramingATraits& t);
size_t allFileSizeOf (const FramingATraits& t);
size_t oldAllFileSizeOf (const FramingATraits& t);
/** Offset of the IR word in a record of the model. */
size_t irOffsetOf (const FramingATraits& t);

/** The layout a file of this many bytes holds for the model; unknown for any other size. */
FileKind kindOfSize (const FramingATraits& t, juce::int64 size);
/** The same for the Ostra family. */
FileKind kindOfSize (juce::int64 size);

/** One patch record in the current layout. */
struct PatchRecord
{
    int32_t slot = 0;              ///< the slot it was taken from (not used on import)
    std::vector<uint8_t> group;    ///< sceneCount * scene size bytes
    LocalIRRecord ir;              ///< irIndex is not part of the record and stays 0 (so does the
                                   ///< curve of a model whose records carry none)

    bool hasIR() const { return ir.irValid != 0; }
};

/** The bytes of a record; `ir` contributes its bytes from 4 (up to the samples or the curve). */
std::vector<uint8_t> recordBytes (const FramingATraits& t, int32_t slot, const std::vector<uint8_t>& group, const LocalIRRecord& ir);
/** The display curve a record carries goes to the device where the model's records carry one,
    and is read back (and so decides whether the import holds) only where the model also reads a
    preset IR's curve back: elsewhere it decides nothing. */
inline bool sendsCarriedCurve (const FramingATraits& t) { return t.patchFiles.carriesCurve; }
inline bool readsCarriedCurve (const FramingATraits& t) { return t.patchFiles.carriesCurve && t.presetIRReadsCurve; }
/** What an import of `record` writes of the IR it carries, as it is judged: the IR record under
    the name the file gives, the samples, and the curve where readsCarriedCurve. Empty where the
    record carries no IR. */
writelist::IRContent carriedIR (const FramingATraits& t, const PatchRecord& record);
/** Reads a current-layout record (recordSizeOf readable bytes) as it is, without migration. */
PatchRecord parseRecord (const FramingATraits& t, const uint8_t* record);

/** Builds scene `scene` (0..2) of the current layout from an older single-scene preset.
    `oldPreset` (140 bytes) may be changed: a pedal mode byte of 24 or 26 becomes 40 or 42 in
    it on the first call. `newScene` (scene size bytes) must be zero on entry. */
void preset_v4_to_v5 (const FramingATraits& t, uint8_t* oldPreset, uint8_t* newScene, int scene);
/** Keeps only the low four bits of every byte of 128 or more in the model's flag ranges of
    one scene (Ostra family 12..88, Elvar 12..36 and 49..87; nothing elsewhere). */
void dropFlagNibbles (const FramingATraits& t, uint8_t* scene);
/** The Ostra family's migration: dropFlagNibbles over bytes 12..88. */
void preset_v5_to_v6 (uint8_t* scene);
inline void preset_v5_to_v6_OstraPlus (uint8_t* scene) { preset_v5_to_v6 (scene); }
/** Elvar's migration of one 140-byte scene part: dropFlagNibbles over 12..36 and 49..87. */
void preset_v2_to_v3 (uint8_t* part);

/** An older record in the current layout: every scene built from its one preset (migrated
    or copied by the model's layout), the IR part moved. */
std::vector<uint8_t> migrateOldRecord (const FramingATraits& t, const uint8_t* oldRecord);

/** The records of a preset file of any size the model accepts, every one in the current
    layout and migrated (older records by the model's old layout, every record's scenes by
    its flag ranges); nothing for any other size. A single-patch file gives one record, an
    all-patch file recordsPerAllFile. */
std::optional<std::vector<PatchRecord>> readRecords (const FramingATraits& t, const uint8_t* data, size_t size);
/** The records readRecords gives, handed to `each` one at a time, in order, while it returns
    true (a file of all presets is a megabyte of records); false for a size readRecords refuses. */
bool forEachRecord (const FramingATraits& t, const uint8_t* data, size_t size, const std::function<bool (const PatchRecord&)>& each);

/** Whether a name byte is one of the device's own character codes: zero (padding) or a
    printable character of its 8-bit set (0x20..0x7E, 0xA0..0xFF). */
bool isNameByte (uint8_t c);
/** Whether a record holds only what the model can store: in every scene a tempo within the
    model's range and a name of the device's characters (isNameByte), and, when it carries an
    IR, finite samples. Every record the device or this program writes fits; a file of the
    right size but other content (random bytes, another program's data) fails here before
    anything is sent. */
bool recordFits (const FramingATraits& t, const PatchRecord& record);
/** The records an import sends: of a single-patch file its one record, of an all-patch file
    those at the first patchSlots() places that name a slot of the model. */
bool isSentRecord (const FramingATraits& t, size_t index, const PatchRecord& record);
/** The first record an import would send (all of a single file's, `single`) that holds what
    the model cannot store, or -1. */
int firstUnfitRecord (const FramingATraits& t, const std::vector<PatchRecord>& records, bool single);
/** The bytes of `file` when it is a readable file of one of the accepted kinds. */
std::optional<juce::MemoryBlock> readFileOfKind (const FramingATraits& t, const juce::File& file, std::initializer_list<FileKind> kinds);
/** forEachRecord over `file` when it is a readable file of one of the accepted kinds, read one
    record at a time; false when it is not, or when it ends or fails before its size was read
    (the records before that have been handed to `each`). */
bool forEachRecordOfFile (const FramingATraits& t, const juce::File& file, std::initializer_list<FileKind> kinds,
                          const std::function<bool (const PatchRecord&)>& each);

//==============================================================================
// Names.

/** ".ostrapatch", ".ostrapluspatch", ".cindrapatch", ".borelPluspatch", ".elvarpatch". */
juce::String extension (const FramingATraits& t);
/** "OstraAllPatch.ostrapatch", "CindraAllPatch.cindrapatch", ... */
juce::String allPatchFileName (const FramingATraits& t);
/** The bank label, a blank, the preset name without its trailing blanks and the extension
    (a nameless preset: the label and the extension), made safe as one file name: no path
    separator, reserved or control character survives and no leading dot, so the name cannot
    leave the folder it is put in. No blank stands before the extension. */
juce::String singlePatchFileName (const FramingATraits& t, const juce::String& bankLabel, const juce::String& presetName);

//==============================================================================
/** Writes `n` bytes to a temporary file beside `target` and renames it over the target, so
    an existing file is replaced only by a complete new one. False (the target untouched)
    when any step fails. Message thread or any thread that owns the target. */
bool writeFileReplacing (const juce::File& target, const void* data, size_t n);
} // namespace presetfile
