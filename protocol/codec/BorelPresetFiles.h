#pragma once

#include "protocol/codec/FramingB.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Borel's preset files: settings containers under one key, told apart by their payload length.
    Integers are little-endian.

    Preset record, 8352 bytes: int32 version (1), int32 slot, int32 product (102), the IR flag
    (12), the 103-byte preset (13..115), the numeric fields of a 44-byte WAV header (116..159;
    markers and format fields written as zeros) and the IR, 8192 bytes (160..8351), as the device
    sends it. A record without IR is zero from 116 on. The older record (8351 bytes, read only)
    has a 102-byte preset and everything after it one byte earlier.

    Single preset file: one record. All-preset file: int32 version, int32 product and the 36
    user-slot records in slot order (300680 bytes; 300644 in the older layout).

    Pure: no port, timer, dialog or file.
*/
namespace borelfile
{
constexpr const char* containerKey = "Cvfzg Omivan Evax";
constexpr const char* extension = ".kivpreset";
constexpr const char* allPresetFileName = "BorelAllPreset.kivpreset";

constexpr int32_t recordVersion = 1;
constexpr int32_t product = 102;
constexpr int userSlots = 36;
constexpr size_t recordSize = 8352;
constexpr size_t oldRecordSize = 8351;
constexpr size_t headSize = 8;
constexpr size_t allFileSize = headSize + recordSize * userSlots;         ///< 300680
constexpr size_t oldAllFileSize = headSize + oldRecordSize * userSlots;   ///< 300644

constexpr size_t irFlagOffset = 12;
constexpr size_t presetOffset = 13;
constexpr size_t irOffset = 160;

using Record = std::vector<uint8_t>;

/** A record as the program holds it before any export fills it: slot -1 and the WAV chunk
    markers, zeros elsewhere. */
Record defaultRecord();
/** A record of `slot`: with `ir` (8192 bytes) the IR flag, the header fields and the IR, without
    it zeros from byte 116 on. */
Record buildRecord (int32_t slot, const framingB::Preset& preset, const uint8_t* ir);
/** An older 8351-byte record in the current layout: the rest moved up one byte, preset byte 102
    set to 50, a cabinet of 26 (the older mark of the preset's own IR) becomes 100. */
Record migrateRecord (const uint8_t* oldRecord);

/** The fields of a current-layout record (8352 readable bytes). */
struct Fields
{
    int32_t version = 0, slot = 0, product = 0;
    bool hasIR = false;
    framingB::Preset preset {};
    const uint8_t* ir = nullptr;   ///< 8192 bytes inside the record
};
Fields fields (const uint8_t* record);

/** A single file's payload of either layout as a current record; nothing for other lengths. */
std::optional<Record> readSingle (const uint8_t* payload, size_t length);

struct AllFile
{
    int32_t version = 0, product = 0;
    std::vector<Record> records;   ///< 36, current layout
};
/** An all-preset payload of either layout; nothing for other lengths. */
std::optional<AllFile> readAll (const uint8_t* payload, size_t length);
/** The payload of an all-preset file: head 1, 102 and the records (each 8352 bytes). */
std::vector<uint8_t> allPayload (const std::vector<Record>& records);

/** The file name of a single export: the slot label, a blank, the preset name without its
    padding blanks and the extension (a nameless preset: the label and the extension), made
    safe as one file name (two presets of one name no longer meet). No blank stands before
    the extension. */
std::string singleFileName (const std::string& slotLabel, const std::string& presetName);
} // namespace borelfile
