#include "protocol/framingA/PresetFiles.h"

#include "protocol/codec/FramingA.h"
#include "protocol/IRImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace presetfile
{
namespace
{
// The older single-scene preset, as far as the migration reads it.
constexpr int oldMasterVolume = 88;     // .. 91: master volume, tempo extra, tempo high, low
constexpr int oldRouting = 92;
constexpr int oldPedalMode = 121;
constexpr int oldSceneMasks = 134;      // u16 per scene: bit i set = block i on

// Scene bytes the migrations touch in the current layout.
constexpr int sendReturnCount = 82;
constexpr int sendReturnSecond = 84;
constexpr int volumeArea = 86;          // the old 85..87 move up by one
constexpr int flaggedFirst = 12, flaggedLast = 88;
constexpr int blockOffBit = 0x40;
} // namespace

namespace
{
/** Bytes of the cache record's IR part a record carries (from the cache record's byte 4). */
size_t irPartSize (const FramingATraits& t)
{
    constexpr size_t withoutCurve = 4 + 32 + 44 + 4 * irSampleCount;   // 8272
    return t.patchFiles.carriesCurve ? LocalIRRecord::byteSize - 4 : withoutCurve;
}
} // namespace

size_t recordSizeOf (const FramingATraits& t) { return groupOffset + (size_t) t.groupSize() + irPartSize (t); }
size_t irOffsetOf (const FramingATraits& t) { return groupOffset + (size_t) t.groupSize(); }

size_t oldRecordSizeOf (const FramingATraits& t)
{
    return t.patchFiles.oldLayout == OldPatchLayout::none ? 0 : groupOffset + oldPresetSize + irPartSize (t);
}

size_t allFileSizeOf (const FramingATraits& t) { return recordSizeOf (t) * (size_t) t.patchFiles.recordsPerAllFile; }

size_t oldAllFileSizeOf (const FramingATraits& t)
{
    // Only the Ostra family ever wrote all-patch files of the older records.
    return t.patchFiles.oldLayout == OldPatchLayout::migratedScene ? oldRecordSizeOf (t) * (size_t) t.patchFiles.recordsPerAllFile : 0;
}

FileKind kindOfSize (const FramingATraits& t, juce::int64 size)
{
    if (size <= 0)
        return FileKind::unknown;
    const auto n = (size_t) size;
    if (n == recordSizeOf (t))      return FileKind::single;
    if (n == oldRecordSizeOf (t))   return FileKind::singleOld;
    if (n == allFileSizeOf (t))     return FileKind::all;
    if (n == oldAllFileSizeOf (t))  return FileKind::allOld;
    return FileKind::unknown;
}

FileKind kindOfSize (juce::int64 size) { return kindOfSize (traits::ostra, size); }

std::vector<uint8_t> recordBytes (const FramingATraits& t, int32_t slot, const std::vector<uint8_t>& group, const LocalIRRecord& ir)
{
    std::vector<uint8_t> r (recordSizeOf (t), 0);
    framingA::writeLE32 (r.data(), (uint32_t) slot);
    std::memcpy (r.data() + groupOffset, group.data(), std::min (group.size(), (size_t) t.groupSize()));
    const auto irBytes = ir.toBytes();
    std::memcpy (r.data() + irOffsetOf (t), irBytes.data() + 4, irPartSize (t));
    return r;
}

writelist::IRContent carriedIR (const FramingATraits& t, const PatchRecord& record)
{
    writelist::IRContent c;
    if (! record.hasIR())
        return c;
    const auto& ir = record.ir;
    c.record = writelist::bytesOf (irimport::namedRecord (irimport::nameFieldText (ir.irName.data(), ir.irName.size())));
    c.samples = writelist::bytesOf (ir.irData.data(), ir.irData.size());
    if (readsCarriedCurve (t))
        c.curve = writelist::bytesOf (ir.irCurve.data(), (size_t) std::min ((int) ir.irCurve.size(), t.irCurvePointCount.get()));
    return c;
}

PatchRecord parseRecord (const FramingATraits& t, const uint8_t* record)
{
    PatchRecord p;
    p.slot = (int32_t) framingA::readLE32 (record);
    p.group.assign (record + groupOffset, record + groupOffset + t.groupSize());
    std::vector<uint8_t> irBytes (LocalIRRecord::byteSize, 0);
    std::memcpy (irBytes.data() + 4, record + irOffsetOf (t), irPartSize (t));
    p.ir = LocalIRRecord::fromBytes (irBytes.data(), irBytes.size());
    return p;
}

void preset_v4_to_v5 (const FramingATraits& t, uint8_t* old, uint8_t* scene, int s)
{
    const uint16_t mask = framingA::readLE16 (old + oldSceneMasks + 2 * s);
    for (int i = 0; i < t.scene.blockCount; ++i)
        scene[i] = (mask >> i) & 1 ? (uint8_t) (old[i] & 0x3F) : (uint8_t) (old[i] | blockOffBit);

    std::memcpy (scene + t.scene.blockCount, old + t.scene.blockCount, (size_t) (sendReturnSecond + 1 - t.scene.blockCount));
    std::memcpy (scene + volumeArea, old + 85, 3);
    scene[sendReturnCount] = 3;       // the send/return block now has three parameters
    scene[sendReturnSecond] = 128;

    // Master volume and tempo; the extra tempo byte only where the model uses it.
    scene[t.scene.masterVolume] = old[oldMasterVolume];
    if (t.tempoReplyHasExtra)
        scene[t.scene.tempoExtra] = old[oldMasterVolume + 1];
    scene[t.scene.tempoHigh] = old[oldMasterVolume + 2];
    scene[t.scene.tempoLow] = old[oldMasterVolume + 3];
    scene[t.scene.routing] = old[oldRouting];

    if (old[oldPedalMode] == 24 || old[oldPedalMode] == 26)
        old[oldPedalMode] = (uint8_t) ((old[oldPedalMode] & 0x0F) + 32);

    // Chain order, name and pedal bytes move up by one; a model with footswitch functions
    // stops before them, the other one also carries the two bytes after the pedal.
    const int last = t.scene.footswitchFirst >= 0 ? t.scene.footswitchFirst - 1 : t.scene.pedalLast + 2;
    std::memcpy (scene + t.scene.chainOrder, old + oldRouting + 1, (size_t) (last + 1 - t.scene.chainOrder));
    if (t.scene.footswitchFirst < 0)
        scene[last + 1] = 0;
}

void dropFlagNibbles (const FramingATraits& t, uint8_t* scene)
{
    for (size_t k = 0; k < t.patchFiles.flagRangeCount; ++k)
        for (int i = t.patchFiles.flagRanges[k].first; i <= t.patchFiles.flagRanges[k].last && i < t.scene.size; ++i)
            if (scene[i] >= 128)
                scene[i] &= 0x0F;
}

void preset_v5_to_v6 (uint8_t* scene)
{
    for (int i = flaggedFirst; i <= flaggedLast; ++i)
        if (scene[i] >= 128)
            scene[i] &= 0x0F;
}

void preset_v2_to_v3 (uint8_t* part) { dropFlagNibbles (traits::elvar, part); }

std::vector<uint8_t> migrateOldRecord (const FramingATraits& t, const uint8_t* oldRecord)
{
    std::vector<uint8_t> r (recordSizeOf (t), 0);
    std::memcpy (r.data(), oldRecord, groupOffset);
    uint8_t oldPreset[oldPresetSize];
    std::memcpy (oldPreset, oldRecord + groupOffset, oldPresetSize);
    for (int s = 0; s < t.sceneCount; ++s)
    {
        auto* scene = r.data() + groupOffset + s * t.scene.size;
        if (t.patchFiles.oldLayout == OldPatchLayout::copiedScene)
            std::memcpy (scene, oldPreset, std::min (oldPresetSize, (size_t) t.scene.size));
        else
            preset_v4_to_v5 (t, oldPreset, scene, s);
    }
    std::memcpy (r.data() + irOffsetOf (t), oldRecord + groupOffset + oldPresetSize, irPartSize (t));
    return r;
}

namespace
{
/** How a file of the given kind is read: the size of its records and what they go through. */
struct RecordReading
{
    bool old = false;
    size_t step = 0;
    bool dropFlags = false;

    RecordReading (const FramingATraits& t, FileKind kind)
        : old (kind == FileKind::singleOld || kind == FileKind::allOld),
          step (old ? oldRecordSizeOf (t) : recordSizeOf (t)),
          // The Ostra family's older presets come out of their migration already in the new form.
          dropFlags (t.patchFiles.flagRangeCount > 0 && (! old || t.patchFiles.oldLayout != OldPatchLayout::migratedScene))
    {
    }

    /** The record at `raw` (step bytes) in the current layout, migrated; `r` is a buffer the
        caller keeps across records. */
    PatchRecord record (const FramingATraits& t, const uint8_t* raw, std::vector<uint8_t>& r) const
    {
        if (old)
            r = migrateOldRecord (t, raw);
        else
            r.assign (raw, raw + step);
        if (dropFlags)
            for (int s = 0; s < t.sceneCount; ++s)
                dropFlagNibbles (t, r.data() + groupOffset + s * t.scene.size);
        return parseRecord (t, r.data());
    }
};
} // namespace

bool forEachRecord (const FramingATraits& t, const uint8_t* data, size_t size, const std::function<bool (const PatchRecord&)>& each)
{
    const auto kind = kindOfSize (t, (juce::int64) size);
    if (kind == FileKind::unknown)
        return false;
    const RecordReading reading (t, kind);
    std::vector<uint8_t> r;
    for (size_t at = 0; at + reading.step <= size; at += reading.step)
        if (! each (reading.record (t, data + at, r)))
            break;
    return true;
}

std::optional<std::vector<PatchRecord>> readRecords (const FramingATraits& t, const uint8_t* data, size_t size)
{
    std::vector<PatchRecord> records;
    records.reserve (size / recordSizeOf (t) + 1);
    const bool read = forEachRecord (t, data, size, [&records] (const PatchRecord& r) {
        records.push_back (r);
        return true;
    });
    if (! read)
        return std::nullopt;
    return records;
}

bool isNameByte (uint8_t c)
{
    // Zero pads a name; the device's characters are the printable ones of its 8-bit set
    // (names are read as Latin-1): no control code, no DEL, no C1 code.
    return c == 0 || (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
}

bool recordFits (const FramingATraits& t, const PatchRecord& record)
{
    if (record.group.size() != (size_t) t.groupSize())
        return false;
    for (int s = 0; s < t.sceneCount; ++s)
    {
        const auto* scene = record.group.data() + s * t.scene.size;
        const int bpm = scene[t.scene.tempoHigh] * 128 + scene[t.scene.tempoLow];
        if (scene[t.scene.tempoHigh] > 0x7F || scene[t.scene.tempoLow] > 0x7F || bpm < t.bpmMin || bpm > t.bpmMax)
            return false;
        for (int i = 0; i < t.presetNameLength; ++i)
            if (! isNameByte (scene[t.scene.name + i]))
                return false;
    }
    if (record.hasIR())
        for (float sample : record.ir.irData)
            if (! std::isfinite (sample))
                return false;
    return true;
}

bool isSentRecord (const FramingATraits& t, size_t index, const PatchRecord& record)
{
    return index < (size_t) t.patchSlots() && (record.slot & 0xFF) < t.presetCount;
}

int firstUnfitRecord (const FramingATraits& t, const std::vector<PatchRecord>& records, bool single)
{
    for (size_t i = 0; i < records.size(); ++i)
        if ((single || isSentRecord (t, i, records[i])) && ! recordFits (t, records[i]))
            return (int) i;
    return -1;
}

namespace
{
/** The file opened for reading when it is a readable file of one of the accepted kinds, with
    the kind its size tells. */
std::unique_ptr<juce::FileInputStream> openFileOfKind (const FramingATraits& t, const juce::File& file,
                                                       std::initializer_list<FileKind> kinds, FileKind& kind)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return nullptr;
    kind = kindOfSize (t, file.getSize());
    if (std::find (kinds.begin(), kinds.end(), kind) == kinds.end())
        return nullptr;
    // A file that changed size meanwhile is not read.
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (! in->openedOk() || in->getTotalLength() <= 0 || kindOfSize (t, in->getTotalLength()) != kind)
        return nullptr;
    return in;
}

/** Reads `n` bytes of `in` into `to`; false when the file ends or fails first. */
bool readFully (juce::FileInputStream& in, uint8_t* to, size_t n)
{
    size_t got = 0;
    while (got < n)
    {
        const int r = in.read (to + got, (int) (n - got));
        if (r <= 0)
            return false;
        got += (size_t) r;
    }
    return true;
}
} // namespace

std::optional<juce::MemoryBlock> readFileOfKind (const FramingATraits& t, const juce::File& file, std::initializer_list<FileKind> kinds)
{
    FileKind kind = FileKind::unknown;
    const auto in = openFileOfKind (t, file, kinds, kind);
    if (in == nullptr)
        return std::nullopt;
    // Read at the size the kind was told from, in one piece.
    juce::MemoryBlock bytes ((size_t) in->getTotalLength());
    if (! readFully (*in, static_cast<uint8_t*> (bytes.getData()), bytes.getSize()) || ! in->isExhausted())
        return std::nullopt;
    return bytes;
}

bool forEachRecordOfFile (const FramingATraits& t, const juce::File& file, std::initializer_list<FileKind> kinds,
                          const std::function<bool (const PatchRecord&)>& each)
{
    FileKind kind = FileKind::unknown;
    const auto in = openFileOfKind (t, file, kinds, kind);
    if (in == nullptr)
        return false;
    // One record at a time, through one buffer: a file of all presets is a megabyte.
    const RecordReading reading (t, kind);
    const auto size = (size_t) in->getTotalLength();
    std::vector<uint8_t> raw (reading.step), r;
    for (size_t at = 0; at + reading.step <= size; at += reading.step)
    {
        if (! readFully (*in, raw.data(), reading.step))
            return false;
        if (! each (reading.record (t, raw.data(), r)))
            return true;
    }
    return in->isExhausted();
}

juce::String extension (const FramingATraits& t) { return t.patchFiles.extension.get(); }

juce::String allPatchFileName (const FramingATraits& t) { return t.patchFiles.allFileName.get(); }

juce::String singlePatchFileName (const FramingATraits& t, const juce::String& bankLabel, const juce::String& presetName)
{
    const auto stem = (bankLabel + " " + presetName).trimEnd();
    const auto name = stem + extension (t);
    return juce::String::fromUTF8 (irfile::safeFileName (name.toStdString()).c_str());
}

bool writeFileReplacing (const juce::File& target, const void* data, size_t n)
{
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk() || ! out.write (data, n))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.getFile().getSize() == (juce::int64) n && temp.overwriteTargetFileWithTemporary();
}
} // namespace presetfile
