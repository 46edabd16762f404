#pragma once

// Preset files as another editor writes them, laid out here byte by byte from what that editor
// knows of the layouts (not through the program's own file code): the current record with its
// IR word 0, the older single-scene record, and all-presets files.

#include "protocol/codec/FramingATraits.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumen::test::foreign
{
/** Record sizes of a model, the older single-scene record's where it has one (0: none), and
    records per all-presets file. */
struct Layout
{
    size_t record, oldRecord;
    int perAllFile;
};

inline Layout layoutOf (const std::string& model)
{
    if (model == "Ostra" || model == "OstraPlus")
        return { 9902, 9616, 128 };
    if (model == "Elvar")
        return { 8696, 8416, 128 };
    return { model == "Cindra" ? 8402u : 8654u, 0, 36 };
}

/** The slot field, int32 little-endian. */
inline void putSlot (uint8_t* at, int slot)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t) ((uint32_t) slot >> (8 * i));
}

/** A current record of `group` with every byte after the group (the IR word first) zero. */
inline std::vector<uint8_t> bareRecord (const std::string& model, int slot, const std::vector<uint8_t>& group)
{
    std::vector<uint8_t> r (layoutOf (model).record, 0);
    putSlot (r.data(), slot);
    std::copy (group.begin(), group.end(), r.begin() + 4);
    return r;
}

/** An older record (the model must have one): one 140-byte preset taken from the group's
    first scene, the Ostra family's in its older byte order, the IR word 0. */
inline std::vector<uint8_t> oldBareRecord (const std::string& model, const FramingATraits& t, int slot, const std::vector<uint8_t>& group)
{
    std::vector<uint8_t> r (layoutOf (model).oldRecord, 0);
    putSlot (r.data(), slot);
    auto* old = r.data() + 4;
    if (t.scene.size == 140)
        std::copy (group.begin(), group.begin() + 140, old);
    else
    {
        // Older bytes 0..84 as now, the volume block one lower, then everything from the master
        // volume to the pedal bytes one lower too.
        std::copy (group.begin(), group.begin() + 85, old);
        std::copy (group.begin() + 86, group.begin() + 89, old + 85);
        std::copy (group.begin() + 89, group.begin() + 133, old + 88);
    }
    return r;
}

/** The older record where the model has one, else the current one. */
inline std::vector<uint8_t> oldestBareRecord (const std::string& model, const FramingATraits& t, int slot, const std::vector<uint8_t>& group)
{
    return layoutOf (model).oldRecord != 0 ? oldBareRecord (model, t, slot, group) : bareRecord (model, slot, group);
}

/** An all-presets file holding `records` (current layout) at its first places; every other
    place names slot 200, which no model has. */
inline std::vector<uint8_t> allFile (const std::string& model, const std::vector<std::vector<uint8_t>>& records)
{
    const auto L = layoutOf (model);
    std::vector<uint8_t> all (L.record * (size_t) L.perAllFile, 0);
    for (int i = 0; i < L.perAllFile; ++i)
        putSlot (all.data() + L.record * (size_t) i, 200);
    for (size_t i = 0; i < records.size(); ++i)
        std::copy (records[i].begin(), records[i].end(), all.begin() + (long) (L.record * i));
    return all;
}
} // namespace lumen::test::foreign
