#pragma once

#include <cstddef>
#include <cstdint>

/** Block numbers of the Ostra and OstraPlus presets (`MODULE_*`). */
enum iMODULE : int
{
    MODULE_WAH = 0,
    MODULE_CMP = 1,
    MODULE_EFX = 2,
    MODULE_AMP = 3,
    MODULE_EQ = 4,
    MODULE_GATE = 5,
    MODULE_MOD = 6,
    MODULE_DLY = 7,
    MODULE_RVB = 8,
    MODULE_IR = 9,
    MODULE_SR = 10,
    MODULE_VOL = 11,
    MODULE_MIC = 100,    ///< the cabinet microphone in the model chooser; no CC of its own
    MODULE_SWITCH = 101  ///< the group of block switches (block bytes)
};
using iMODULE_OstraPlus = iMODULE;

/** What `syncPresetGroup` copies into all scenes. */
enum SYNC_SCENE_TYPE : int
{
    SYNC_SCENE_PEDAL = 0,
    SYNC_SCENE_NAME = 1,
    SYNC_SCENE_LINK = 2
};
using SYNC_SCENE_TYPE_OstraPlus = SYNC_SCENE_TYPE;

/** One block's parameters in the CC table and in a scene. */
struct ParamArea
{
    uint8_t block;          ///< MODULE_* number
    uint8_t firstEntry;     ///< CC-table entry of parameter 0
    uint8_t count;          ///< parameters the CC table addresses
    uint8_t firstSceneByte; ///< scene byte of parameter 0 (the count byte sits just before)
};

/** A parameter that keeps a flag nibble in bits 4..7 of its stored byte. */
struct FlaggedParam
{
    uint8_t block, model, param, nibble;
};

/** Byte positions inside one scene of a preset group. */
struct SceneLayout
{
    int size;             ///< bytes per scene
    int blockCount;       ///< block bytes at 0 .. blockCount - 1
    int masterVolume;
    int tempoExtra;       ///< -1 when the model has none
    int tempoHigh, tempoLow;
    int routing;
    int chainOrder;       ///< first of `chainLength` bytes
    int name;             ///< first of `presetNameLength` bytes
    int pedalFirst, pedalLast;
    int footswitchFirst;  ///< first footswitch function byte, -1 when the model has none
    int sceneMasks = -1;  ///< three u16 block-on masks (one per scene), -1 when the model has none
};

/** A CC-table entry that stores into one byte of the current scene without announcing it. */
struct SilentSceneEntry
{
    uint8_t entry, sceneByte;
};

/** A CC-table entry whose control change from the device sets a system settings byte. */
struct SettingsEntry
{
    uint8_t entry, settingsByte;
};

/** Bytes of a scene whose stored flag nibble a preset-file migration drops (first..last). */
struct ByteRange
{
    uint8_t first, last;
};

/** The older single-record layout a model's preset files may still hold. */
enum class OldPatchLayout
{
    none,          ///< no older layout
    migratedScene, ///< one 140-byte preset with scene masks, migrated into every scene (Ostra family)
    copiedScene    ///< one scene, copied into every scene as it is (Elvar)
};

/** A model's preset files: names, sizes and migrations. */
struct PatchFileLayout
{
    const char* extension;       ///< ".ostrapatch"
    const char* allFileName;     ///< "OstraAllPatch.ostrapatch"
    int recordsPerAllFile;       ///< records of an all-patch file (unused ones are zero)
    bool userSlotsOnly;          ///< the all-patch file carries the user slots only (else every slot)
    bool carriesCurve;           ///< the record keeps the cache record's display curve
    OldPatchLayout oldLayout;
    const ByteRange* flagRanges; ///< scene bytes whose flag nibble every import drops (none: nothing dropped)
    size_t flagRangeCount;
};

/** CC-table entries with a meaning of their own. */
struct CCTableLayout
{
    const ParamArea* areas;
    size_t areaCount;
    int masterVolumeEntry;  ///< 77
    int selectedBlockEntry; ///< 78: device state byte 1
    int wahPositionEntry;   ///< 79: device state byte 2
    int sceneEntry;         ///< 80: device state byte 3
    int drumOnEntry, drumStyleEntry, drumLevelEntry;  ///< 81..83: drum block bytes 0..2
    int loopLevelEntry, loopStateEntry;               ///< 84, 85: loop block bytes 0, 1
    int footswitchFirstEntry; ///< 86 on OstraPlus, -1 when the model has none
    int footswitchCount;
};

/** Everything in which the framing-A models differ, as data. One constant row per model.

    The protocol engine, the data mirror and the tests take every count, offset and table from
    here; a per-model class only names its row.
*/
struct FramingATraits
{
    const char* modelName;      ///< "Ostra", also the cache folder under the application-data root
    int deviceId;

    // Counts and limits shown by the panels (the mirror's model constants).
    int userPresetCount;
    int presetCount;
    int presetNameLength;
    int irNameLength;
    int collectionIRCount;
    int captureSlotLimit;
    int bpmMin, bpmMax;
    int switchOffValue, switchOnValue;
    int micCabinetLimit;
    int customIRCabinetIndex;
    int libraryIRCabinetIndex;
    int irCurvePointCount;
    int chainLength;

    // Wire and layout sizes.
    int sceneCount;             ///< scenes per preset group, each sent as one part
    SceneLayout scene;
    int ccTableSize;
    int systemSettingsSize;
    int deviceStateSize;
    int presetsPerBank;         ///< bank label: slot / presetsPerBank + 1, 'A' + slot % presetsPerBank
    bool tempoReplyHasExtra;    ///< tempo reply byte 8 goes into the scene's extra tempo byte
    bool hasCaptureSlots;
    bool followsChainNotice;    ///< reacts to the device notice 0D 00
    bool pedalBytesPerScene;    ///< each scene keeps its own pedal bytes (else the pedal reply goes into every scene)

    CCTableLayout cc;
    const FlaggedParam* flaggedParams;
    size_t flaggedParamCount;
    const uint8_t* presetTemplate; ///< one scene, or null: presets start all zero

    PatchFileLayout patchFiles;

    // Device state block: where the scene and the USER/FACTORY flag sit (-1: the model has
    // none) and which data byte of the 15 02 reply (counted from byte 6) fills each state byte.
    int sceneStateByte = 3;
    int userFactoryStateByte = 4;
    int8_t stateFromReply[5] = { 0, 1, 2, 3, 4 };

    // Smaller differences of behaviour.
    bool presetPartByte = true;        ///< preset messages carry a part byte (false: one message per preset)
    bool presetIRReadsCurve = true;    ///< a preset IR read-back also reads the display curve
    bool libraryIRCurve = true;        ///< the IR library keeps a display curve (6B): a library
                                       ///  read-back reads it and an upload sends it
    bool ccStorePostsEdited = true;    ///< the CC and tempo setters post NOTIFY_PRESET_EDITED
    bool presetChangePostsEdited = true;
    bool rereadsChainOnSwitch = true;  ///< a device switch of CMP/EFX/MOD/RVB re-reads the chain order
    bool selectsEveryLoadedSlot = false; ///< an accepted load selects its slot (else only the last slot)
    bool storeNoticeOp02 = true;       ///< the stored-preset notice 0B also comes with op 02
    bool settingsNoticeOp03 = false;   ///< the settings notice 14 also comes with op 03
    bool followsPedalNotice = true;    ///< reacts to the device notice 13 00
    bool factoryLabelsRepeat = false;  ///< factory slots are labelled like the user slots ("1A" again)
    int pedalNoticeEntry = -1;         ///< CC-table entry whose device change posts NOTIFY_PEDAL_SETTINGS
    const SilentSceneEntry* silentEntries = nullptr;
    size_t silentEntryCount = 0;
    const SettingsEntry* settingsEntries = nullptr;
    size_t settingsEntryCount = 0;

    int groupSize() const { return scene.size * sceneCount; }
    int pedalLength() const { return scene.pedalLast - scene.pedalFirst + 1; }
    /** Preset slots an all-patch file carries (and a bulk import sends). */
    int patchSlots() const { return patchFiles.userSlotsOnly ? userPresetCount : presetCount; }
    int lastPresetSlot() const { return presetCount - 1; }
};

namespace traits
{
extern const FramingATraits ostra;
extern const FramingATraits ostraPlus;
extern const FramingATraits cindra;
extern const FramingATraits borelPlus;
extern const FramingATraits elvar;

/** The row of a framing-A device id, or null. */
const FramingATraits* forDeviceId (int deviceId);

/** The flag nibble a parameter keeps (0 when it has none). */
uint8_t flagNibble (const FramingATraits& t, int block, int model, int param);
/** The CC-table entry of a block parameter, or -1 (`MODULE_SWITCH` gives the block-byte entry). */
int ccEntryFor (const FramingATraits& t, int module, int param);
/** The parameter area of a CC-table entry, or null when the entry is no block parameter. */
const ParamArea* areaOfEntry (const FramingATraits& t, int entry);
} // namespace traits
