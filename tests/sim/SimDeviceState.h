#pragma once

#include "tests/sim/SimCodec.h"
#include "tests/sim/SimModelTraits.h"

#include <array>
#include <string>

namespace lumen::sim
{
/** One IR slot of the device (a preset's own IR or an IR library slot). */
struct SimIr
{
    Bytes record;                ///< 36 bytes: u32 crc (little-endian; 0 = empty), 32-byte name
    std::vector<float> samples;  ///< irSampleCount samples, last sample first, as on the wire
    std::vector<int16_t> curve;  ///< irCurvePoints display points

    uint32_t crc() const { return getU32 (record.data()); }
    std::string name() const;    ///< up to the first zero byte
};

/** One capture slot. */
struct SimCapture
{
    Bytes info;          ///< 128-byte info record; its first 32 bytes are the name
    Bytes data;          ///< captureDataBytes: the two filters as uploaded
    uint8_t type = 0;    ///< capture type of the last upload
    std::string name() const;
};

/** Everything the device holds. Plain data: copy it, compare it, change it in tests through
    SimulatedDevice::withState. Byte layouts are the device's own (those of the wire). */
struct SimDeviceState
{
    std::string firmwareVersion, deviceName;

    std::vector<Bytes> presets;   ///< stored presets, presetCount groups of scenesPerPreset * sceneSize
    Bytes editBuffer;             ///< the current preset as edited, one group
    Bytes deviceState;            ///< [0] current preset, [1] selected block, [2] wah position, [3] scene, [4] USER/FACTORY
    Bytes systemSettings;
    Bytes ccTable;                ///< entry -> CC number
    std::array<uint8_t, 8> drum {};  ///< on/off, style, level, bass, middle, treble, tempo hi7, tempo lo7
    std::array<uint8_t, 4> loop {};  ///< level, state, record mode, mono/stereo
    uint8_t pedalState = 0;          ///< 0, 1 or 2, sent with the pedal reply

    std::vector<SimIr> presetIrs;    ///< one per preset slot
    std::vector<SimIr> libraryIrs;   ///< one per IR library slot

    std::vector<SimCapture> captures;
    uint8_t captureExtra = 0;        ///< byte 29 of the capture-count reply

    Bytes bootPicture;               ///< bootPictureBytes, as uploaded
    int bootPictureChunks = 0;       ///< picture chunks accepted since start

    Bytes lastEditorVersion;         ///< the four bytes of the last editor-version message
    uint8_t bulkMode = 0;
    std::array<uint8_t, 2> cpuLoad { 37, 5 };  ///< the two processor loads in percent (CPU read)

    //==========================================================================
    int currentPreset() const { return deviceState[0]; }
    int currentSceneIndex() const { return deviceState[3] <= 2 ? deviceState[3] : 0; }
    uint8_t* scene (Bytes& group, int index, const SimModelTraits& t) { return group.data() + (size_t) index * (size_t) t.sceneSize; }
    uint8_t* currentScene (const SimModelTraits& t) { return scene (editBuffer, currentSceneIndex(), t); }
    std::string presetName (int slot, const SimModelTraits& t) const;  ///< scene 0's name, up to the first zero
    int tempo (const SimModelTraits& t) const;                          ///< of the current scene
};

/** A deterministic device: named presets, some preset IRs and library IRs with a non-zero crc
    (so the program's read-back path runs), named capture slots, a non-identity CC table and
    settings bytes with bit 7 set (so packing faults show). The same seed gives the same state. */
SimDeviceState seedState (const SimModelTraits& traits, uint32_t seed);

/** The factory content of one preset slot (what a reset on the device restores). */
Bytes factoryPreset (const SimModelTraits& traits, uint32_t seed, int slot);

/** The factory IR of a preset slot or an IR library slot (crc 0 for the empty ones). */
SimIr factoryIr (const SimModelTraits& traits, uint32_t seed, int slot, bool library);

/** Makes `slot` current as the device does on a program change or device-state write: the stored
    preset becomes the edit buffer, scene 0, USER/FACTORY flag 0. False for a slot out of range. */
bool selectPreset (SimDeviceState& state, const SimModelTraits& traits, int slot);

/** Applies a control change (any CC number) to every field whose CC-table entry holds it, as the
    device does for a CC from the editor or from its own knobs. A stored byte with bit 7 set keeps
    its high flag nibble and takes the low four bits of the value. Returns the entries matched. */
int applyControlChange (SimDeviceState& state, const SimModelTraits& traits, uint8_t cc, uint8_t value);
/** The looper state after one of its buttons (1 main, 2 stop, 4 clear, 8 undo): the main
    button goes idle -> recording (waiting to record in automatic record mode) -> playing ->
    overdubbing -> playing with undo offered, and from there to overdubbing again; stop and
    clear go idle; undo and redo swap the two offering states (18, 34). */
uint8_t nextLooperState (uint8_t state, uint8_t button, bool autoRecord, int undoState);
/** True when `cc` is the CC number of the looper's button control. */
bool isLoopTransport (const SimDeviceState& state, const SimModelTraits& traits, uint8_t cc);

/** The CC number of a CC-table entry. */
inline uint8_t ccOfEntry (const SimDeviceState& s, int entry) { return s.ccTable[(size_t) entry]; }
} // namespace lumen::sim
