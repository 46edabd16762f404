#pragma once

#include <cstdint>
#include <string>

/** Per-model tables of the simulated devices. One device implementation serves every model;
    what differs between models is data here. Borel (framing B) is added as a further table and
    a further responder, without touching the device core. */
namespace lumen::sim
{
enum class SimFraming
{
    a, ///< F0 43 58 70 cmd op ... F7, pair packing, seven-bit long messages
    b  ///< the older F0 00 11 22 66 00 70 cmd ... F7 framing of Borel
};

/** Where a CC-table entry lands on the device when a control change arrives. */
enum class SimCcTarget : uint8_t
{
    sceneByte,       ///< byte `offset` (+ index within the row) of the current scene
    deviceStateByte, ///< byte `offset` of the device state block
    sceneSelect,     ///< switches the current scene (value 0..2) and sets device state byte 3
    drumByte,        ///< byte `offset` of the drum block
    loopByte,        ///< byte `offset` of the loop block
    loopTransport    ///< the looper's buttons (1 main, 2 stop, 4 clear, 8 undo): they move the
                     ///  looper state in loop block byte `offset`, which the device then reports
};

/** One byte of the device-wide system settings as the device leaves the factory. */
struct SimSettingsByte
{
    uint8_t index;
    uint8_t value;
};

/** One run of consecutive CC-table entries that address consecutive bytes of one target. */
struct SimCcRow
{
    uint8_t firstEntry;
    uint8_t count;
    SimCcTarget target;
    uint8_t offset;
};

struct SimModelTraits
{
    const char* modelName;   ///< "Ostra"
    const char* portName;    ///< the device's port name on the MIDI service, input and output alike
    SimFraming framing;

    // Version reply texts (ASCII; firmware up to 32 bytes, device name up to 8).
    const char* firmwareVersion;
    const char* deviceName;

    // Presets.
    int presetCount;          ///< preset slots 0 .. presetCount - 1
    int scenesPerPreset;      ///< 3 on models with scenes
    int sceneSize;            ///< bytes of one scene on the wire and in store
    int currentPresetParts;   ///< messages of one current-preset read (3: one per scene)
    const uint8_t* presetTemplate; ///< one scene (sceneSize bytes) every seeded preset starts from
    int nameOffset;           ///< preset name, 16 bytes, in each scene
    int nameLength;
    int volumeOffset;         ///< master volume byte
    int tempoExtraOffset;     ///< the byte the tempo write's byte 8 goes to; -1 when the model ignores it
    int tempoOffset;          ///< tempo high 7 bits; low 7 bits follow
    int routingOffset;        ///< routing flags byte (current scene only)
    int chainOffset;          ///< chain order, `chainLength` bytes, the same in all scenes
    int chainLength;
    int pedalOffset;          ///< pedal mode byte; the pedal block is `pedalBytes` bytes from here
    int pedalBytes;           ///< 9 (Ostra models), 5 (Elvar), 0: the device has no pedal messages
    int footswitchOffset;     ///< first of three footswitch function bytes, -1 when absent
    int blockCount;           ///< block bytes 0 .. blockCount - 1 of a scene
    /** Model numbers each block byte can hold, for seeding: 1 .. count - 1 (count is the length of
        the block's list in the model catalogue, BYPASS included); 0 or 1: the block byte stays 0. */
    const uint8_t* blockModelCounts;

    // Device-wide blocks.
    int systemSettingsSize;
    /** The settings bytes the editor shows, each within its range; the other bytes are seeded
        with values that have bit 7 set (the editor carries them unread). */
    const SimSettingsByte* settingsSeed;
    int settingsSeedCount;
    int deviceStateSize;
    int ccTableSize;
    const SimCcRow* ccRows;
    int ccRowCount;

    // IRs and captures.
    int libraryIrSlots;
    int irSampleCount;        ///< samples of one IR (float32)
    int irCurvePoints;        ///< points of one display curve (int16)
    int captureSlots;         ///< 0: the model has no capture slots
    int captureDataBytes;     ///< bytes of one capture's filter pair
    int bootPictureBytes;     ///< 0: the model has no boot picture
    bool presetPartByte;      ///< preset messages carry a part byte (false: one message per preset)
    bool libraryCurves;       ///< the IR library keeps display curves (6B); false: 6B is not a command of this device
    bool presetCurveReads;    ///< a preset IR's display curve can be read (11 00); false: only written
    int looperUndoState = 34; ///< the looper state (18 or 34) that offers undo; the other offers redo

    // Shapes the seeded presets take, so that every one of them is seen.
    /** The chain order holds blocks chainFirstBlock .. chainFirstBlock + chainBlockCount - 1 in
        some order, then empty places (0); -1: the template's order stays in every preset. */
    int chainFirstBlock = -1;
    int chainBlockCount = 0;
    int patchLevelPositionOffset = -1; ///< byte putting the patch level last (0) or first (1); -1: none
};

/** The tables of the built models. */
const SimModelTraits& ostraTraits();
const SimModelTraits& ostraPlusTraits();
/** Borel: 72 presets of 103 bytes in one "scene", the 7-byte global parameter block as its
    system settings, no CC table (its control changes are fixed), one IR per preset. */
const SimModelTraits& borelTraits();
const SimModelTraits& cindraTraits();
const SimModelTraits& borelPlusTraits();
const SimModelTraits& elvarTraits();

/** The table of a built model by its name ("Ostra", "OstraPlus") or port name ("KIV OSTRA");
    null when no simulated edition of that model exists. For harnesses that pick the model at
    run time. */
const SimModelTraits* findSimModel (const std::string& name);
} // namespace lumen::sim
