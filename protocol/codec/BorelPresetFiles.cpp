/*
 * Builds and reads the byte payloads of Borel preset files, for one record or for all user slots.
 * The payload's length picks the layout: a current record is copied and an older one goes through
 * migrateRecord, so both readers return records of recordSize bytes. Exports start from
 * buildRecord or defaultRecord, and allPayload joins the records behind a short head. Version and
 * product are handed on as read, without being judged.
 */
#include "protocol/codec/BorelPresetFiles.h"

#include "protocol/codec/IRRecords.h"

#include <algorithm>
#include <cstring>

namespace borelfile
{
namespace
{
void put32 (uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (v >> (8 * i));
}

void put16 (uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t) v;
    p[1] = (uint8_t) (v >> 8);
}

int32_t get32 (const uint8_t* p)
{
    // Each byte is widened before its shift, since 0x80 or more moved up 24 bits would not fit an
    // int. FF FF FF FF reads back as -1.
    return (int32_t) ((uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24);
}

Record head (int32_t slot)
{
    Record r (recordSize, 0);
    put32 (r.data(), (uint32_t) recordVersion);
    put32 (r.data() + 4, (uint32_t) slot);
    put32 (r.data() + 8, (uint32_t) product);
    return r;
}
} // namespace

Record defaultRecord()
{
    Record r (recordSize, 0);
    put32 (r.data() + 4, (uint32_t) -1);
    std::memcpy (r.data() + 116, "RIFF", 4);
    std::memcpy (r.data() + 124, "WAVEfmt ", 8);
    put32 (r.data() + 132, 16);
    put16 (r.data() + 136, 1);
    std::memcpy (r.data() + 152, "data", 4);
    return r;
}

Record buildRecord (int32_t slot, const framingB::Preset& preset, const uint8_t* ir)
{
    auto r = head (slot);
    std::copy (preset.begin(), preset.end(), r.begin() + presetOffset);
    if (ir == nullptr)
        return r;
    r[irFlagOffset] = 1;
    // The header numbers depend on each other: 144000 is 48000 * 3 bytes, and 6180 is the 6144
    // data bytes plus the 36 header bytes after this size field.
    put32 (r.data() + 120, 6180);
    put16 (r.data() + 138, 1);
    put32 (r.data() + 140, 48000);
    put32 (r.data() + 144, 144000);
    put16 (r.data() + 148, 3);
    put16 (r.data() + 150, 24);
    put32 (r.data() + 156, 6144);
    std::memcpy (r.data() + irOffset, ir, (size_t) framingB::irBytes);
    return r;
}

Record migrateRecord (const uint8_t* old)
{
    Record r (recordSize, 0);
    // The 13 head bytes and the 102 old preset bytes keep their place. Old byte 115 goes to 116,
    // which frees 115 for the added preset byte.
    std::memcpy (r.data(), old, 115);
    std::memcpy (r.data() + 116, old + 115, oldRecordSize - 115);
    r[presetOffset + framingB::preset::cc74] = 50;
    if (r[presetOffset + framingB::preset::cabinet] == 26)
        r[presetOffset + framingB::preset::cabinet] = 100;
    return r;
}

Fields fields (const uint8_t* record)
{
    Fields f;
    f.version = get32 (record);
    f.slot = get32 (record + 4);
    f.product = get32 (record + 8);
    f.hasIR = record[irFlagOffset] == 1;
    std::copy (record + presetOffset, record + presetOffset + framingB::presetSize, f.preset.begin());
    // Points into the caller's record, so it is valid only as long as that record, and it is set
    // even when hasIR is false.
    f.ir = record + irOffset;
    return f;
}

std::optional<Record> readSingle (const uint8_t* payload, size_t length)
{
    if (payload == nullptr)
        return std::nullopt;
    if (length == recordSize)
        return Record (payload, payload + recordSize);
    if (length == oldRecordSize)
        return migrateRecord (payload);
    return std::nullopt;
}

std::optional<AllFile> readAll (const uint8_t* payload, size_t length)
{
    if (payload == nullptr || (length != allFileSize && length != oldAllFileSize))
        return std::nullopt;
    AllFile f;
    f.version = get32 (payload);
    f.product = get32 (payload + 4);
    const bool old = length == oldAllFileSize;
    const size_t size = old ? oldRecordSize : recordSize;
    for (int i = 0; i < userSlots; ++i)
    {
        // The step is the record size in the file: record 2 starts at 8 + 2 * 8352 = 16712, or at
        // 16710 in the older layout.
        const auto* p = payload + headSize + size * (size_t) i;
        f.records.push_back (old ? migrateRecord (p) : Record (p, p + recordSize));
    }
    return f;
}

std::vector<uint8_t> allPayload (const std::vector<Record>& records)
{
    std::vector<uint8_t> out (headSize, 0);
    put32 (out.data(), (uint32_t) recordVersion);
    put32 (out.data() + 4, (uint32_t) product);
    for (int i = 0; i < userSlots; ++i)
    {
        // A missing or wrongly sized record becomes a default one, so later records keep their
        // slot's place; records past the 36th are dropped.
        if ((size_t) i < records.size() && records[(size_t) i].size() == recordSize)
            out.insert (out.end(), records[(size_t) i].begin(), records[(size_t) i].end());
        else
        {
            const auto blank = defaultRecord();
            out.insert (out.end(), blank.begin(), blank.end());
        }
    }
    return out;
}

std::string singleFileName (const std::string& slotLabel, const std::string& presetName)
{
    // The device pads its names with blanks; they do not belong in the file name.
    auto name = presetName;
    // A name of blanks alone ends up empty here and counts as nameless below.
    while (! name.empty() && (name.back() == ' ' || name.back() == '\0'))
        name.pop_back();
    return irfile::safeFileName ((name.empty() ? slotLabel : slotLabel + " " + name) + extension);
}
} // namespace borelfile
