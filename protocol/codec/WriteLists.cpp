/*
 * Builds, for the operations that change the device, the ordered list of regions that writecheck
 * later judges against a read-back, and judges a preset reading against such a list. Builders fill
 * regions through one shared helper, then adjust the fields that differ: message counts, own-form
 * ranges, part sizes and what an answer names. List order must match the order the messages go
 * out, since judgeList reasons from that order and counts messages along it. A region that shares
 * another's message counts 0 messages and is marked withPrevious, so the counts add up to what is
 * really sent. Larger lists are joined from smaller ones, as the imports do with the preset
 * builders.
 */
#include "protocol/codec/WriteLists.h"
#include "protocol/codec/IRRecords.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

namespace writelist
{
namespace
{
using Area = writecheck::Written::Area;

// Sets what the callers have in common; the rest keeps its defaults: offset 0, partSize 0, a named
// answer, no shared message, no own-form ranges. A caller for which a default is untrue must
// change it on the returned region. An empty `before` means that what the region held is not
// known.
writecheck::Written region (Area area, int slot, std::string what, int messages, std::vector<uint8_t> before, std::vector<uint8_t> sent)
{
    writecheck::Written w;
    w.area = area;
    w.slot = slot;
    w.what = std::move (what);
    w.messages = messages;
    w.bytes.before = std::move (before);
    w.bytes.sent = std::move (sent);
    return w;
}

/** The device's copy of a save as's source over the target: the parts then go over it. */
writecheck::Written copyOf (int source, int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& copied,
                            const std::vector<writecheck::OwnForm>& ownForm)
{
    auto w = region (Area::preset, target, "copy of " + std::to_string (source), 1, before, copied);
    w.bytes.ownForm = ownForm;
    // The parts that follow replace these same bytes, so once one of them has landed, a reading
    // that no longer matches the copy says nothing against it.
    w.overwrittenLater = true;
    // Its answer (framing A 07 03) names nothing; Borel's has none.
    w.namedAnswer = false;
    return w;
}

/** `data` split into chunks of `chunk` units each: how many messages carry it. */
int chunks (size_t units, size_t chunk) { return (int) ((units + chunk - 1) / chunk); }
} // namespace

// Lists the copy (save as only), the copied IR riding in its message, then the preset's parts. The
// parts are cut from one region spanning the whole preset, so before, sent, interim and own-form
// ranges stay aligned.
List framingAPreset (const FramingATraits& t, int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& group,
                     int source, const std::vector<uint8_t>& copied, const IRMove& copiedIR)
{
    List list;
    writecheck::Region whole;
    whole.before = before;
    whole.sent = group;
    whole.ownForm = traits::ownFormOfGroup (t);
    if (source >= 0)
    {
        list.push_back (copyOf (source, target, before, copied, whole.ownForm));
        // Lets the judgement tell a part that still shows the device's copy of the source from one
        // holding unrelated bytes: with the copy in place, an unwritten part no longer reads as
        // `before`.
        whole.interim = copied;
        // The copy takes the source's IR with it, in the same message.
        if (! copiedIR.sent.record.empty())
            for (auto& w : irInto (target, copiedIR, true))
            {
                // irInto leaves the answer marked as named, but these regions ride in the copy's
                // message, whose answer names nothing, so they must carry the same mark as the
                // copy.
                w.namedAnswer = false;
                list.push_back (std::move (w));
            }
    }
    // Without a part byte the whole group goes as one region; with one, there is a region per
    // scene. With scenes of 100 bytes, the third (p = 2) starts at offset 200 and is labelled
    // "scene 3".
    const int parts = t.presetPartByte ? t.sceneCount.get() : 1;
    const auto partSize = (size_t) (t.presetPartByte ? t.scene.size.get() : t.groupSize());
    for (int p = 0; p < parts; ++p)
    {
        writecheck::Written w;
        w.area = Area::preset;
        w.slot = target;
        w.offset = (size_t) p * partSize;
        w.what = parts > 1 ? "scene " + std::to_string (p + 1) : "preset";
        w.bytes = writecheck::slice (whole, w.offset, partSize);
        // The answer to a part (0B 03 with the slot's status) names the slot but not the part:
        // a repeat of an earlier part's answer looks the same, so a later part that landed
        // shows nothing of this one.
        w.namedAnswer = parts == 1;
        list.push_back (std::move (w));
    }
    return list;
}

List irInto (int slot, const IRMove& move, bool inPrevious)
{
    List list;
    const auto add = [&] (Area area, const char* what, const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent) {
        if (sent.empty())
            return;
        // The message is counted once, on whichever region is listed first. A move with record and
        // samples gives counts 1 and 0; with `inPrevious` both are 0, because the region before
        // this list already counts the message.
        const bool first = list.empty() && ! inPrevious;
        list.push_back (region (area, slot, what, first ? 1 : 0, before, sent));
        list.back().withPrevious = ! first;
        // Taken whole or not at all: where what it held is not known, a reading unlike what
        // was sent is what it held.
        list.back().bytes.partSize = sent.size();
    };
    add (Area::presetIRRecord, "IR record", move.before.record, move.sent.record);
    add (Area::presetIRSamples, "IR samples", move.before.samples, move.sent.samples);
    add (Area::presetIRCurve, "IR curve", move.before.curve, move.sent.curve);
    return list;
}

List irDelete (bool library, int slot, const std::vector<uint8_t>& before, const std::vector<uint8_t>& deleted)
{
    return { region (library ? Area::libraryRecord : Area::presetIRRecord, slot, "IR record", 1, before, deleted) };
}

List framingASwap (const FramingATraits& t, int a, int b, const std::vector<uint8_t>& presetA, const std::vector<uint8_t>& presetB,
                   const IRContent& irA, const IRContent& irB)
{
    List list;
    const auto own = traits::ownFormOfGroup (t);
    // Each slot's `before` is the other slot's `sent`. The tuples hold pointers, so the presets
    // are copied just once, into the regions.
    for (const auto& [slot, before, sent] : { std::tuple (a, &presetA, &presetB), std::tuple (b, &presetB, &presetA) })
    {
        // The argument is worked out before the push, so slot a's preset counts the single message
        // and slot b's counts 0. The next lines look at the list after the push, hence size() > 1
        // there for the same distinction.
        list.push_back (region (Area::preset, slot, "preset", list.empty() ? 1 : 0, *before, *sent));
        list.back().bytes.ownForm = own;
        list.back().withPrevious = list.size() > 1;
    }
    // IRMove is { before, sent }: slot a held irA and takes irB, and the second call mirrors it.
    // `true` keeps these regions inside the swap message already counted by the first preset.
    for (auto& w : irInto (a, { irA, irB }, true))
        list.push_back (std::move (w));
    for (auto& w : irInto (b, { irB, irA }, true))
        list.push_back (std::move (w));
    return list;
}

List borelSwap (int a, int b, const std::vector<uint8_t>& presetA, const std::vector<uint8_t>& presetB,
                const std::vector<writecheck::OwnForm>& ownForm)
{
    List list;
    list.push_back (region (Area::preset, a, "preset", 1, presetA, presetB));
    list.push_back (region (Area::preset, b, "preset", 0, presetB, presetA));
    list.back().withPrevious = true;
    for (auto& w : list)
        w.bytes.ownForm = ownForm;
    return list;
}

// Both regions count 0 messages and are marked withPrevious, so this list has to follow the
// regions of the swap message that carries it; on its own it would point at a region that is not
// there.
List borelSwapIRs (int a, int b, const std::vector<uint8_t>& irA, const std::vector<uint8_t>& irB)
{
    List list;
    for (const auto& [slot, before, sent] : { std::tuple (a, &irA, &irB), std::tuple (b, &irB, &irA) })
    {
        list.push_back (region (Area::presetIRSamples, slot, "IR", 0, *before, *sent));
        list.back().withPrevious = true;
    }
    return list;
}

List borelPreset (int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& preset,
                  const std::vector<writecheck::OwnForm>& ownForm, int source, const std::vector<uint8_t>& copied)
{
    List list;
    if (source >= 0)
        list.push_back (copyOf (source, target, before, copied, ownForm));
    auto w = region (Area::preset, target, "preset", 1, before, preset);
    w.bytes.ownForm = ownForm;
    // As in framingAPreset: if the save as stops after the copy, the target reads as the source
    // did, not as `before`.
    if (source >= 0)
        w.bytes.interim = copied;
    list.push_back (std::move (w));
    return list;
}

List irUpload (bool library, int slot, const IRContent& before, const IRContent& sent)
{
    List list;
    // A partly filled last message still counts: 2048 samples make 64 messages of 32, 2049 make
    // 65.
    list.push_back (region (library ? Area::librarySamples : Area::presetIRSamples, slot, "IR samples",
                            chunks (sent.samples.size() / sizeof (float), 32), before.samples, sent.samples));
    // 32 floats, 128 bytes. When `before` is unknown, the first 128 bytes tell whether the upload
    // ever began.
    list.back().bytes.partSize = 32 * sizeof (float);
    list.push_back (region (library ? Area::libraryRecord : Area::presetIRRecord, slot, "IR record", 1, before.record, sent.record));
    if (! sent.curve.empty())
        list.push_back (region (library ? Area::libraryCurve : Area::presetIRCurve, slot, "IR curve",
                                chunks (sent.curve.size() / sizeof (int16_t), 64), before.curve, sent.curve));
    // Repeats the test above because back() is the curve only when one was pushed; otherwise this
    // would set the part size of the record.
    if (! sent.curve.empty())
        list.back().bytes.partSize = 64 * sizeof (int16_t);
    return list;
}

List borelSaveAsIR (int source, int target)
{
    // The device's save message, unanswered, after the preset: the target takes the IR the
    // current slot holds, a content the program reads from that slot when it judges.
    List list { region (Area::presetIRSamples, target, "IR copy of " + std::to_string (source), 1, {}, {}) };
    list.back().copiedFrom = source;
    // With no answer to wait for, a later region that landed cannot show that this message was
    // taken; only a reading of the target's IR can.
    list.back().namedAnswer = false;
    return list;
}

List borelIRUpload (int slot, const std::vector<uint8_t>& sent, int messages)
{
    List list;
    list.push_back (region (Area::presetIRSamples, slot, "IR", messages, {}, sent));
    // Taken at the last packet or not at all: one part, the whole IR.
    list.back().bytes.partSize = sent.size();
    return list;
}

List framingAImport (const FramingATraits& t, int slot, const IRContent& irBefore, const IRContent& irSent,
                     const std::vector<uint8_t>& before, const std::vector<uint8_t>& group)
{
    List list;
    // The record goes before the samples here, the reverse of irUpload. The lists are not
    // interchangeable, since a count of messages sent would then fall on the wrong region.
    if (! irSent.record.empty())
    {
        list.push_back (region (Area::presetIRRecord, slot, "IR record", 1, irBefore.record, irSent.record));
        list.push_back (region (Area::presetIRSamples, slot, "IR samples", chunks (irSent.samples.size() / sizeof (float), 32),
                                irBefore.samples, irSent.samples));
        list.back().bytes.partSize = 32 * sizeof (float);
        if (! irSent.curve.empty())
            list.push_back (region (Area::presetIRCurve, slot, "IR curve", chunks (irSent.curve.size() / sizeof (int16_t), 64),
                                    irBefore.curve, irSent.curve));
        if (! irSent.curve.empty())
            list.back().bytes.partSize = 64 * sizeof (int16_t);
    }
    // No source is passed, so this adds the preset's parts alone, with no copy and no interim
    // content.
    for (auto& w : framingAPreset (t, slot, before, group))
        list.push_back (std::move (w));
    return list;
}

List borelImport (int slot, const std::vector<uint8_t>& irSent, size_t irPartSize, int irMessages, const std::vector<uint8_t>& before,
                  const std::vector<uint8_t>& preset, const std::vector<writecheck::OwnForm>& ownForm)
{
    List list;
    if (! irSent.empty())
    {
        // The IR before is unknown, so partSize is what lets an untouched region be recognised,
        // from the bytes of its first message.
        list.push_back (region (Area::presetIRSamples, slot, "IR", irMessages, {}, irSent));
        list.back().bytes.partSize = irPartSize;
    }
    for (auto& w : borelPreset (slot, before, preset, ownForm))
        list.push_back (std::move (w));
    return list;
}

List captureUpload (int slot, const std::vector<uint8_t>& infoBefore, const std::vector<uint8_t>& infoSent, int filterMessages)
{
    List list;
    if (! infoSent.empty())
        list.push_back (region (Area::captureInfo, slot, "capture info", 1, infoBefore, infoSent));
    // Nothing can be compared here, so both contents stay empty. The message count still matters:
    // it tells whether the first filter message went out before a lost link.
    list.push_back (region (Area::captureFilters, slot, "capture filters", filterMessages, {}, {}));
    return list;
}

List captureDelete (int slot, const std::vector<uint8_t>& infoBefore)
{
    constexpr size_t infoBytes = 128, nameBytes = 32;
    List list;
    list.push_back (region (Area::captureInfo, slot, "capture info", 1, infoBefore, std::vector<uint8_t> (infoBytes, 0)));
    // Ranges are inclusive: bytes 32 to 127 decide nothing, and the slot counts as emptied when
    // bytes 0 to 31 read as zero.
    list.back().bytes.ownForm.push_back ({ nameBytes, infoBytes - 1, "an emptied slot's record beyond its name is the device's own" });
    list.back().bytes.partSize = infoBytes;
    list.push_back (region (Area::captureFilters, slot, "capture filters", 0, {}, {}));
    list.back().withPrevious = true;
    return list;
}

List settingsBlock (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent)
{
    return { region (Area::settings, 0, "settings", 1, before, sent) };
}

List settingsControllers (const std::vector<int>& bytes, const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent)
{
    List list;
    // Stops at the shorter of `bytes` and `sent`. A `before` that is too short does not drop the
    // controller; its old value is just listed as unknown.
    for (size_t i = 0; i < bytes.size() && i < sent.size(); ++i)
    {
        auto w = region (Area::settings, 0, "settings byte " + std::to_string (bytes[i]), 1,
                         i < before.size() ? std::vector<uint8_t> { before[i] } : std::vector<uint8_t>(), { sent[i] });
        // The position comes from the settings byte, not from the index. For bytes { 12, 5 } the
        // regions lie at offsets 12 and 5, in sending order.
        w.offset = (size_t) bytes[i];
        list.push_back (std::move (w));
    }
    return list;
}

List controllerTable (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent)
{
    return { region (Area::controllerTable, 0, "controller table", 1, before, sent) };
}

// `chunks` is the number of messages here and hides the helper function of the same name.
List bootPicture (const std::vector<uint8_t>& picture, int chunks)
{
    return { region (Area::bootPicture, 0, "boot picture", chunks, {}, picture) };
}

List sceneCopy (const FramingATraits& t, const std::vector<uint8_t>& editBuffer, int current, int target)
{
    const int scenes = t.sceneCount.get();
    const auto size = (size_t) t.scene.size.get();
    // The checks on sign and size come before the pointer arithmetic below, which would otherwise
    // run outside the buffer. A buffer longer than the scenes is accepted, and its tail is not
    // listed.
    if (scenes < 2 || current < 0 || target < 0 || current >= scenes || target >= scenes || editBuffer.size() < size * (size_t) scenes)
        return {};
    auto sent = editBuffer;
    // With scenes of 100 bytes, copying scene 0 to 2 puts bytes 0..99 over 200..299. The source is
    // the untouched edit buffer, so the ranges cannot overlap.
    std::copy_n (editBuffer.begin() + (std::ptrdiff_t) (size * (size_t) current), size, sent.begin() + (std::ptrdiff_t) (size * (size_t) target));
    writecheck::Region whole;
    whole.before = editBuffer;
    whole.sent = std::move (sent);
    whole.ownForm = traits::ownFormOfGroup (t);
    List list;
    // Scenes other than the target have equal `before` and `sent`; they read as unchanged, which
    // counts as held.
    for (int p = 0; p < scenes; ++p)
    {
        writecheck::Written w;
        w.area = Area::currentPreset;
        w.offset = (size_t) p * size;
        w.what = "current scene " + std::to_string (p + 1);
        w.bytes = writecheck::slice (whole, w.offset, size);
        list.push_back (std::move (w));
    }
    return list;
}

List factoryRestore (const std::vector<std::vector<uint8_t>>& presets, const std::vector<writecheck::OwnForm>& ownForm,
                     const std::vector<std::vector<uint8_t>>& irRecords)
{
    // The program sends none of it: no region counts a message.
    List list;
    for (size_t s = 0; s < presets.size(); ++s)
    {
        auto w = region (Area::preset, (int) s, "factory preset", 0, presets[s], {});
        w.bytes.byDevice = true;
        w.bytes.ownForm = ownForm;
        list.push_back (std::move (w));
    }
    // The index is the slot number, so skipping an empty record leaves the numbering of the later
    // ones intact.
    for (size_t s = 0; s < irRecords.size(); ++s)
        if (! irRecords[s].empty())
        {
            list.push_back (region (Area::presetIRRecord, (int) s, "factory IR record", 0, irRecords[s], {}));
            list.back().bytes.byDevice = true;
        }
    return list;
}

bool currentPresetHeld (const List& list, const std::vector<uint8_t>& editBuffer)
{
    std::vector<std::vector<uint8_t>> parts;
    // `reads` keeps pointers to elements of `parts`. Reserving one place per region prevents a
    // reallocation that would leave them dangling.
    parts.reserve (list.size());
    std::vector<const std::vector<uint8_t>*> reads;
    for (const auto& w : list)
    {
        const auto size = w.bytes.sent.size();
        // A region from another area, or one reaching past the end of the buffer, gets a null
        // entry rather than being skipped, so that reads[i] still belongs to list[i].
        if (w.area != Area::currentPreset || w.offset + size > editBuffer.size())
        {
            reads.push_back (nullptr);
            continue;
        }
        parts.emplace_back (editBuffer.begin() + (std::ptrdiff_t) w.offset, editBuffer.begin() + (std::ptrdiff_t) (w.offset + size));
        reads.push_back (&parts.back());
    }
    return writecheck::judgeList (list, reads).holds == writecheck::Finding::Holds::done;
}

// In a save as list the copy and the parts are cut from the same stored bytes, so their readings
// overlap; the copy's overwrittenLater mark keeps it from being held to bytes the parts replaced.
bool presetHeld (const List& list, int slot, const std::vector<uint8_t>& stored)
{
    std::vector<std::vector<uint8_t>> parts;
    // Needed for the same reason as in currentPresetHeld: the pointers in `reads` must survive
    // later insertions.
    parts.reserve (list.size());
    std::vector<const std::vector<uint8_t>*> reads;
    for (const auto& w : list)
    {
        const auto size = w.bytes.sent.size();
        if (w.area != Area::preset || w.slot != slot || w.offset + size > stored.size())
        {
            reads.push_back (nullptr);
            continue;
        }
        parts.emplace_back (stored.begin() + (std::ptrdiff_t) w.offset, stored.begin() + (std::ptrdiff_t) (w.offset + size));
        reads.push_back (&parts.back());
    }
    return writecheck::judgeList (list, reads).holds == writecheck::Finding::Holds::done;
}

std::vector<uint8_t> bytesOf (const float* samples, size_t count)
{
    std::vector<uint8_t> b (count * sizeof (float));
    // Copies the floats as they lie in memory, in the machine's own byte order, 4 bytes each;
    // `samples` must point to at least `count` values.
    std::memcpy (b.data(), samples, b.size());
    return b;
}

std::vector<uint8_t> bytesOf (const int16_t* points, size_t count)
{
    std::vector<uint8_t> b (count * sizeof (int16_t));
    std::memcpy (b.data(), points, b.size());
    return b;
}

std::vector<uint8_t> bytesOf (const _IRCrcAndName& record)
{
    const auto b = record.toBytes();
    return { b.begin(), b.end() };
}
} // namespace writelist
