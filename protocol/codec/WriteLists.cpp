#include "protocol/codec/WriteLists.h"
#include "protocol/codec/IRRecords.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace writelist
{
namespace
{
using Area = writecheck::Written::Area;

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
    w.overwrittenLater = true;
    return w;
}

/** `data` split into chunks of `chunk` units each: how many messages carry it. */
int chunks (size_t units, size_t chunk) { return (int) ((units + chunk - 1) / chunk); }
} // namespace

List framingAPreset (const FramingATraits& t, int target, const std::vector<uint8_t>& before, const std::vector<uint8_t>& group,
                     int source, const std::vector<uint8_t>& copied)
{
    List list;
    writecheck::Region whole;
    whole.before = before;
    whole.sent = group;
    whole.ownForm = traits::ownFormOfGroup (t);
    if (source >= 0)
    {
        list.push_back (copyOf (source, target, before, copied, whole.ownForm));
        whole.interim = copied;
    }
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
        list.push_back (std::move (w));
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
    if (source >= 0)
        w.bytes.interim = copied;
    list.push_back (std::move (w));
    return list;
}

List irUpload (bool library, int slot, const IRContent& before, const IRContent& sent)
{
    List list;
    list.push_back (region (library ? Area::librarySamples : Area::presetIRSamples, slot, "IR samples",
                            chunks (sent.samples.size() / sizeof (float), 32), before.samples, sent.samples));
    list.back().bytes.partSize = 32 * sizeof (float);
    list.push_back (region (library ? Area::libraryRecord : Area::presetIRRecord, slot, "IR record", 1, before.record, sent.record));
    if (! sent.curve.empty())
        list.push_back (region (library ? Area::libraryCurve : Area::presetIRCurve, slot, "IR curve",
                                chunks (sent.curve.size() / sizeof (int16_t), 64), before.curve, sent.curve));
    if (! sent.curve.empty())
        list.back().bytes.partSize = 64 * sizeof (int16_t);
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
        list.push_back (region (Area::presetIRSamples, slot, "IR", irMessages, {}, irSent));
        list.back().bytes.partSize = irPartSize;
    }
    for (auto& w : borelPreset (slot, before, preset, ownForm))
        list.push_back (std::move (w));
    return list;
}

List captureUpload (int slot, const std::vector<uint8_t>& nameBefore, const std::vector<uint8_t>& nameSent, int filterMessages)
{
    List list;
    if (! nameSent.empty())
        list.push_back (region (Area::captureInfo, slot, "capture info", 1, nameBefore, nameSent));
    list.push_back (region (Area::captureFilters, slot, "capture filters", filterMessages, {}, {}));
    return list;
}

List settingsBlock (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent)
{
    return { region (Area::settings, 0, "settings", 1, before, sent) };
}

List settingsControllers (const std::vector<int>& bytes, const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent)
{
    List list;
    for (size_t i = 0; i < bytes.size() && i < sent.size(); ++i)
    {
        auto w = region (Area::settings, 0, "settings byte " + std::to_string (bytes[i]), 1,
                         i < before.size() ? std::vector<uint8_t> { before[i] } : std::vector<uint8_t>(), { sent[i] });
        w.offset = (size_t) bytes[i];
        list.push_back (std::move (w));
    }
    return list;
}

List controllerTable (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent)
{
    return { region (Area::controllerTable, 0, "controller table", 1, before, sent) };
}

List bootPicture (const std::vector<uint8_t>& picture, int chunks)
{
    return { region (Area::bootPicture, 0, "boot picture", chunks, {}, picture) };
}

List sceneCopy (const FramingATraits& t, const std::vector<uint8_t>& editBuffer, int current, int target)
{
    const int scenes = t.sceneCount.get();
    const auto size = (size_t) t.scene.size.get();
    if (scenes < 2 || current < 0 || target < 0 || current >= scenes || target >= scenes || editBuffer.size() < size * (size_t) scenes)
        return {};
    auto sent = editBuffer;
    std::copy_n (editBuffer.begin() + (std::ptrdiff_t) (size * (size_t) current), size, sent.begin() + (std::ptrdiff_t) (size * (size_t) target));
    writecheck::Region whole;
    whole.before = editBuffer;
    whole.sent = std::move (sent);
    whole.ownForm = traits::ownFormOfGroup (t);
    List list;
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

List captureDelete (int slot, const std::vector<uint8_t>& nameBefore)
{
    return { region (Area::captureInfo, slot, "capture deleted", 1, nameBefore, std::vector<uint8_t> (nameBefore.empty() ? 32 : nameBefore.size(), 0)) };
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
    parts.reserve (list.size());
    std::vector<const std::vector<uint8_t>*> reads;
    for (const auto& w : list)
    {
        const auto size = w.bytes.sent.size();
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

bool presetHeld (const List& list, int slot, const std::vector<uint8_t>& stored)
{
    std::vector<std::vector<uint8_t>> parts;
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
    std::memcpy (b.data(), samples, b.size());
    return b;
}

std::vector<uint8_t> bytesOf (const int16_t* points, size_t count)
{
    std::vector<uint8_t> b (count * sizeof (int16_t));
    std::memcpy (b.data(), points, b.size());
    return b;
}
} // namespace writelist
