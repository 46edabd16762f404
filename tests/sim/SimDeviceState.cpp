/*
 * Builds the seeded state of a simulated device and applies the changes that preset selection,
 * control changes and looper buttons make to it. seedState fills the state from factoryPreset and
 * factoryIr, which derive their random values from the seed and the slot, so one slot can be
 * rebuilt later with the same content; framing B devices go to borel::seedState instead. A control
 * change finds its fields through the state's own CC table and the model's CC rows, so rewriting
 * the table changes which fields a CC number reaches. The edit buffer is a copy of a stored
 * preset, and control changes alter the copy.
 */
#include "tests/sim/SimDeviceState.h"
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimRng.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumen::sim
{
namespace
{
// Stops at a zero byte or after n bytes, so a name that fills its whole field needs no terminator.
std::string textUpTo (const uint8_t* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n && p[i] != 0; ++i)
        s += (char) p[i];
    return s;
}

// Clears the field first, so no end of a longer old name survives. A text of n bytes or more fills
// the field and leaves no zero byte.
void putText (uint8_t* dest, size_t n, const std::string& text)
{
    std::memset (dest, 0, n);
    std::memcpy (dest, text.data(), std::min (n, text.size()));
}

const char* const adjectives[] = { "Glass", "Warm", "Fat", "Bright", "Dark", "Vintage", "Modern", "Dry" };
const char* const nouns[] = { "Clean", "Crunch", "Lead", "Drive", "Ambient", "Blues", "Metal", "Funk" };

/** A small deterministic checksum standing in for the device's IR crc; never 0. */
uint32_t irChecksum (const std::vector<float>& samples)
{
    uint32_t h = 2166136261u;
    for (float f : samples)
    {
        uint32_t bits;
        // Copies the float's bit pattern, so the checksum sees exact bits: 0.0 and -0.0 count as
        // different.
        std::memcpy (&bits, &f, 4);
        h = (h ^ bits) * 16777619u;
    }
    // A crc of 0 marks an empty slot, so a sum that happens to be 0 becomes 1.
    return h == 0 ? 1 : h;
}

SimIr seededIr (const SimModelTraits& t, Rng& rng, const std::string& name)
{
    SimIr ir;
    ir.samples.assign ((size_t) t.irSampleCount, 0.0f);
    const int n = t.irSampleCount;
    // k counts in playing order while the index runs backwards, because samples are stored last
    // first: k = 0, where the decay factor is 1, lands at n - 1. At k = 180 the factor has fallen
    // to about 0.37.
    for (int k = 0; k < n; ++k)
        ir.samples[(size_t) (n - 1 - k)] = (rng.unit() * 2.0f - 1.0f) * std::exp (-(float) k / 180.0f);
    ir.curve.assign ((size_t) t.irCurvePoints, 0);
    for (int p = 0; p < t.irCurvePoints; ++p)
        ir.curve[(size_t) p] = (int16_t) (-(p * 40) + rng.below (200) - 100);
    ir.record.assign (36, 0);
    // Needs the finished samples, as the crc is taken over them. The name follows at byte 4 and
    // fills the rest of the 36-byte record.
    putU32 (ir.record, 0, irChecksum (ir.samples));
    putText (ir.record.data() + 4, 32, name);
    return ir;
}

// Has the full sizes of a used slot with zero content; the zero record is what gives it crc 0 and
// an empty name.
SimIr emptyIr (const SimModelTraits& t)
{
    SimIr ir;
    ir.record.assign (36, 0);
    ir.samples.assign ((size_t) t.irSampleCount, 0.0f);
    ir.curve.assign ((size_t) t.irCurvePoints, 0);
    return ir;
}

std::string twoDigits (int i) { return (i < 10 ? "0" : "") + std::to_string (i); }
} // namespace

std::string SimIr::name() const { return textUpTo (record.data() + 4, 32); }
std::string SimCapture::name() const { return textUpTo (info.data(), 32); }

std::string SimDeviceState::presetName (int slot, const SimModelTraits& t) const
{
    if (slot < 0 || slot >= (int) presets.size())
        return {};
    return textUpTo (presets[(size_t) slot].data() + t.nameOffset, (size_t) t.nameLength);
}

int SimDeviceState::tempo (const SimModelTraits& t) const
{
    const auto* sc = editBuffer.data() + (size_t) currentSceneIndex() * (size_t) t.sceneSize;
    // The tempo is split into two 7-bit bytes: 1 and 12 give 1 * 128 + 12 = 140.
    return sc[t.tempoOffset] * 128 + sc[t.tempoOffset + 1];
}

Bytes factoryPreset (const SimModelTraits& t, uint32_t seed, int slot)
{
    // Depends on seed and slot alone, so slots can be built in any order. A draw added or removed
    // further down shifts every value drawn after it for that slot.
    Rng rng (seed * 7919u + (uint32_t) slot * 104729u + 17u);
    Bytes scene (t.presetTemplate, t.presetTemplate + t.sceneSize);

    // A model of the block's list other than BYPASS (where it has one); about a third are off.
    // A block the model does not have keeps the byte 0.
    const auto hasBlock = [&t] (int b) { return t.blockModelCounts[b] > 1; };
    for (int b = 0; b < t.blockCount; ++b)
    {
        const int models = t.blockModelCounts[b];
        const int model = models > 1 ? 1 + rng.below (models - 1) : 0;
        const bool off = rng.below (3) == 0;
        // Bit 6 is the off flag beside the model number: model 5 switched off is stored as 45 hex.
        scene[(size_t) b] = hasBlock (b) ? (uint8_t) (model | (off ? 0x40 : 0)) : 0;
    }

    const int bpm = 60 + rng.below (140);
    scene[(size_t) t.tempoOffset] = (uint8_t) (bpm >> 7);
    scene[(size_t) t.tempoOffset + 1] = (uint8_t) (bpm & 0x7F);
    scene[(size_t) t.volumeOffset] = (uint8_t) (40 + rng.below (60));

    // Slot 7 carries a name that fills all 16 bytes (no terminator on the wire).
    std::string name = slot == 7 ? std::string ("Sixteen Char Nam")
                                 : std::string (adjectives[rng.below (8)]) + " " + nouns[rng.below (8)] + " " + twoDigits (slot % 100);
    putText (scene.data() + t.nameOffset, (size_t) t.nameLength, name);

    // A negative offset means the model's scene has no such bytes.
    if (t.footswitchOffset >= 0)
        for (int f = 0; f < 3; ++f)
            scene[(size_t) (t.footswitchOffset + f)] = (uint8_t) rng.below (10);

    Bytes group;
    for (int s = 0; s < t.scenesPerPreset; ++s)
    {
        // Starts again from the first scene, not from the previous one, so a later scene differs
        // from scene 0 in at most one block's on/off bit. Where the drawn block does not exist,
        // the scene stays equal to scene 0.
        Bytes sc = scene;
        if (s > 0) // scenes differ in which blocks are on
        {
            const int b = rng.below (t.blockCount);
            if (hasBlock (b))
                sc[(size_t) b] ^= 0x40;
        }
        group.insert (group.end(), sc.begin(), sc.end());
    }

    // The chain's shapes, the same in every scene of the preset: every fourth preset keeps the
    // plain order (the patch level last), the next one puts the patch level first, the others
    // are shuffled. Drawn last, so the values above stay what they were.
    if (t.chainFirstBlock >= 0 && t.chainOffset >= 0)
    {
        std::vector<uint8_t> order;
        for (int k = 0; k < t.chainBlockCount; ++k)
            order.push_back ((uint8_t) (t.chainFirstBlock + k));
        // Moves the last block to the front: 1 2 3 4 becomes 4 1 2 3.
        if (slot % 4 == 1)
            std::rotate (order.begin(), order.end() - 1, order.end());
        else if (slot % 4 > 1)
            for (size_t k = order.size() - 1; k > 0; --k)
                std::swap (order[k], order[(size_t) rng.below ((int) k + 1)]);
        // Fits the list to the chain field: places beyond the blocks become 0.
        order.resize ((size_t) t.chainLength, 0);
        for (int s = 0; s < t.scenesPerPreset; ++s)
            std::copy (order.begin(), order.end(), group.begin() + s * t.sceneSize + t.chainOffset);
    }
    if (t.patchLevelPositionOffset >= 0)
    {
        const auto first = (uint8_t) (slot % 2);
        for (int s = 0; s < t.scenesPerPreset; ++s)
            group[(size_t) (s * t.sceneSize + t.patchLevelPositionOffset)] = first;
    }
    return group;
}

SimIr factoryIr (const SimModelTraits& t, uint32_t seed, int slot, bool library)
{
    // Every fifth preset slot from slot 1 and the first six library slots hold an IR.
    const bool present = library ? slot < 6 : slot % 5 == 1;
    if (! present)
        return emptyIr (t);
    // The added 5 or 3 gives a library slot and the preset slot of the same number different
    // generators.
    Rng rng (seed * 31u + (uint32_t) slot * 7717u + (library ? 5u : 3u));
    return seededIr (t, rng, (library ? "Library " : "Cab IR ") + twoDigits (slot % 100));
}

SimDeviceState seedState (const SimModelTraits& t, uint32_t seed)
{
    if (t.framing == SimFraming::b)
        return borel::seedState (t, seed);
    SimDeviceState s;
    Rng rng (seed);
    s.firmwareVersion = t.firmwareVersion;
    s.deviceName = t.deviceName;

    for (int slot = 0; slot < t.presetCount; ++slot)
        s.presets.push_back (factoryPreset (t, seed, slot));

    s.deviceState.assign ((size_t) t.deviceStateSize, 0);
    s.deviceState[1] = 3; // amp page selected
    // Matches deviceState[0], which is still 0, so the edit buffer and the current slot agree from
    // the start.
    s.editBuffer = s.presets[0];

    // Settings bytes the editor does not interpret get values with bit 7 set.
    s.systemSettings.assign ((size_t) t.systemSettingsSize, 0);
    for (auto& b : s.systemSettings)
        b = (uint8_t) (rng.next() & 0xFF);
    // Runs after the random fill so that the model's fixed values win. Entries beyond this model's
    // settings block are skipped.
    for (int i = 0; i < t.settingsSeedCount; ++i)
        if (t.settingsSeed[i].index < t.systemSettingsSize)
            s.systemSettings[t.settingsSeed[i].index] = t.settingsSeed[i].value;

    // A non-identity table: an entry index used as a CC number shows up as a wrong field.
    s.ccTable.assign ((size_t) t.ccTableSize, 0);
    // Entry 0 gets CC 10; entry 120 wraps to CC 2, as CC numbers have seven bits.
    for (int e = 0; e < t.ccTableSize; ++e)
        s.ccTable[(size_t) e] = (uint8_t) ((e + 10) & 0x7F);

    s.drum = { 0, 3, 80, 50, 50, 50, 0, 120 };
    s.loop = { 100, 0, 0, 0 };
    s.pedalState = 1;

    for (int slot = 0; slot < t.presetCount; ++slot)
        s.presetIrs.push_back (factoryIr (t, seed, slot, false));
    for (int slot = 0; slot < t.libraryIrSlots; ++slot)
        s.libraryIrs.push_back (factoryIr (t, seed, slot, true));

    const char* const captureNames[] = { "Plexi Capture", "Tweed Capture", "Recto Capture" };
    for (int slot = 0; slot < t.captureSlots; ++slot)
    {
        SimCapture c;
        c.info.assign (128, 0);
        c.data.assign ((size_t) t.captureDataBytes, 0);
        // Later slots keep a zero info record, so their name reads as empty.
        if (slot < 3)
            putText (c.info.data(), 32, captureNames[slot]);
        s.captures.push_back (std::move (c));
    }
    s.captureExtra = 1;
    s.bootPicture.assign ((size_t) t.bootPictureBytes, 0);
    s.lastEditorVersion.assign (4, 0);
    return s;
}

// Replaces the edit buffer, so edits not stored before are lost. A slot out of range changes
// nothing.
bool selectPreset (SimDeviceState& s, const SimModelTraits& t, int slot)
{
    if (slot < 0 || slot >= t.presetCount)
        return false;
    s.deviceState[0] = (uint8_t) slot;
    s.editBuffer = s.presets[(size_t) slot];
    s.deviceState[3] = 0;
    // The state block may be shorter than five bytes, so byte 4 is written where it exists.
    if (s.deviceState.size() > 4)
        s.deviceState[4] = 0;
    return true;
}

uint8_t nextLooperState (uint8_t state, uint8_t button, bool autoRecord, int undoState)
{
    // The two offering states trade places: with undoState 34, redo is 18; with 18, redo is 34.
    // Overdubbing ends in the undo state, and the undo button then toggles between the two.
    const uint8_t undo = (uint8_t) undoState, redo = (uint8_t) (undoState == 34 ? 18 : 34);
    switch (button)
    {
        case 1:   // record, play, overdub
            switch (state)
            {
                case 0:  return autoRecord ? 9 : 1;
                case 9:  return 1;
                case 1:  return 2;
                case 2:  return 3;
                case 3:  return undo;
                case 18:
                case 34: return 3;
                default: return state;
            }
        case 2:   // stop
        case 4:   // clear
            return 0;
        case 8:   // undo and redo
            return state == undo ? redo : state == redo ? undo : state;
        default:
            return state;
    }
}

// Looks in the current CC table, so the answer changes when the table is rewritten.
bool isLoopTransport (const SimDeviceState& s, const SimModelTraits& t, uint8_t cc)
{
    for (int r = 0; r < t.ccRowCount; ++r)
        if (t.ccRows[r].target == SimCcTarget::loopTransport)
            for (int i = 0; i < t.ccRows[r].count; ++i)
            {
                const int entry = t.ccRows[r].firstEntry + i;
                if (entry < (int) s.ccTable.size() && s.ccTable[(size_t) entry] == cc)
                    return true;
            }
    return false;
}

int applyControlChange (SimDeviceState& s, const SimModelTraits& t, uint8_t cc, uint8_t value)
{
    int matched = 0;
    for (int r = 0; r < t.ccRowCount; ++r)
    {
        const auto& row = t.ccRows[r];
        for (int i = 0; i < row.count; ++i)
        {
            const int entry = row.firstEntry + i;
            // The search goes on after a match, because several entries may hold the same CC
            // number and each of their fields takes the value.
            if (entry >= (int) s.ccTable.size() || s.ccTable[(size_t) entry] != cc)
                continue;
            ++matched;
            const size_t at = (size_t) (row.offset + i);
            switch (row.target)
            {
                case SimCcTarget::sceneByte:
                {
                    auto& b = s.currentScene (t)[at];
                    // Block bytes take the value whole. Past them, a stored 93 hex given 25 hex
                    // becomes 95: the high nibble stays and the low one is replaced.
                    b = (b & 0x80) != 0 && at >= (size_t) t.blockCount ? (uint8_t) ((b & 0xF0) | (value & 0x0F)) : value;
                    break;
                }
                case SimCcTarget::deviceStateByte: s.deviceState[at] = value; break;
                // A scene above 2 is ignored, though the entry still counts as matched.
                case SimCcTarget::sceneSelect:     if (value <= 2) s.deviceState[at] = value; break;
                case SimCcTarget::drumByte:        s.drum[at] = value; break;
                case SimCcTarget::loopByte:        s.loop[at] = value; break;
                // Here the value is a button code, not the new state; loop[2] is the record mode,
                // where non-zero means automatic recording.
                case SimCcTarget::loopTransport:   s.loop[at] = nextLooperState (s.loop[at], value, s.loop[2] != 0, t.looperUndoState); break;
            }
        }
    }
    return matched;
}
} // namespace lumen::sim
