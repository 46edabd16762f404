#pragma once

#include "protocol/codec/RowField.h"
#include "protocol/codec/WriteCheck.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Block numbers of the framing-A presets (`MODULE_*`). Block 10 is the send/return loop on
    Ostra and OstraPlus and the patch level on Cindra, BorelPlus and Elvar. */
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
    MODULE_SR = 10,        ///< Ostra, OstraPlus: the send/return loop
    MODULE_PL = 10,        ///< Cindra, BorelPlus, Elvar: the patch level
    MODULE_SR_OR_PL = 10,  ///< block 10 where code serves both kinds (the model's row says which)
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
    RowField<int> size;             ///< bytes per scene
    RowField<int> blockCount;       ///< block bytes at 0 .. blockCount - 1
    /** The master volume the toolbar's volume bar shows and sets; -1 where the model keeps none
        (the bar is hidden, and the patch level's master is a page control of its own). */
    RowField<int> masterVolume;
    RowField<int> tempoExtra;       ///< -1 when the model has none
    RowField<int> tempoHigh, tempoLow;
    RowField<int> routing;          ///< -1 when the model has none
    RowField<int> chainOrder;       ///< first of `chainLength` bytes
    RowField<int> name;             ///< first of `presetNameLength` bytes
    RowField<int> pedalFirst, pedalLast;
    RowField<int> footswitchFirst;  ///< first footswitch function byte, -1 when the model has none
    RowField<int> sceneMasks;       ///< three u16 block-on masks (one per scene), -1 when the model has none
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
    RowField<const char*> extension;       ///< ".ostrapatch"
    RowField<const char*> allFileName;     ///< "OstraAllPatch.ostrapatch"
    RowField<int> recordsPerAllFile;       ///< records of an all-patch file (unused ones are zero)
    RowField<bool> userSlotsOnly;          ///< the all-patch file carries the user slots only (else every slot)
    RowField<bool> carriesCurve;           ///< the record keeps the cache record's display curve
    RowField<OldPatchLayout> oldLayout;
    RowField<const ByteRange*> flagRanges; ///< scene bytes whose flag nibble every import drops (null: nothing dropped)
    RowField<size_t> flagRangeCount;
};

/** How the value tip of an equaliser control reads: the gain in dB in place of the value. */
struct EqTipRule
{
    /** Which control changes count as the equaliser's: every one while the equaliser block is
        selected (device state byte 1), or those of CC-table entries cc.eqFirstEntry to cc.eqLastEntry. */
    enum class Scope { selectedBlock, ccRange };
    /** The tip of an equaliser control under one equaliser model. */
    enum class Gain
    {
        value,                 ///< the plain value
        plusMinus15,           ///< -15..15 dB over 0..100
        plusMinus12,           ///< -12..12 dB over 0..100
        lowCutThenPlusMinus15  ///< the first parameter a low cut of 50, 80 or 160 Hz, the others -15..15 dB
    };
    RowField<Scope> scope;
    /** The tips of equaliser models 1, 2 and 3 (any other model shows the value). */
    RowField<std::array<Gain, 3>> models;
};

/** CC-table entries with a meaning of their own (-1: the model's table has no such entry). */
struct CCTableLayout
{
    RowField<const ParamArea*> areas;
    RowField<size_t> areaCount;
    RowField<int> masterVolumeEntry;
    RowField<int> selectedBlockEntry;  ///< device state byte 1
    RowField<int> wahPositionEntry;    ///< kept in device state byte wahPositionStateByte
    RowField<int> sceneEntry;          ///< the scene's device state byte
    RowField<int> drumOnEntry, drumStyleEntry, drumLevelEntry;  ///< drum block bytes 0..2
    RowField<int> loopLevelEntry, loopStateEntry;               ///< loop block bytes 0, 1
    RowField<int> footswitchFirstEntry;
    RowField<int> footswitchCount;
    RowField<int> eqFirstEntry, eqLastEntry;   ///< the equaliser's first and last parameter
    /** The cabinet's parameter 0: the microphone of a stock cabinet, the IR library slot under the
        library cabinet. */
    RowField<int> micOrLibrarySlotEntry;
    RowField<int> micPositionEntry;            ///< the cabinet's parameter 1: the microphone's position 0..2
    RowField<int> sendLevelEntry, returnLevelEntry;   ///< the send/return loop's levels
};

/** Everything in which the framing-A models differ, as data. One constant row per model.

    The protocol engine, the data mirror and the tests take every count, offset and table from
    here; a per-model class only names its row. Rows are written with named fields
    (protocol/codec/FramingATraits.cpp), none has a default: a row that leaves a field unset does not
    compile, since the rows are constants made through `checked`.
*/
struct FramingATraits : CheckedRow<FramingATraits>
{
    static constexpr const char* rowKind = "framing-A";

    RowField<const char*> modelName;      ///< "Ostra", also the cache folder under the application-data root
    RowField<int> deviceId;

    // Counts and limits shown by the panels (the mirror's model constants).
    RowField<int> userPresetCount;
    RowField<int> presetCount;
    RowField<int> presetNameLength;
    RowField<int> irNameLength;
    RowField<int> collectionIRCount;
    RowField<int> captureSlotLimit;
    RowField<int> bpmMin, bpmMax;
    RowField<int> switchOffValue, switchOnValue;
    RowField<int> micCabinetLimit;
    RowField<int> customIRCabinetIndex;
    RowField<int> libraryIRCabinetIndex;
    RowField<int> irCurvePointCount;
    RowField<int> chainLength;

    // Wire and layout sizes.
    RowField<int> sceneCount;             ///< scenes per preset group, each sent as one part
    SceneLayout scene;
    RowField<int> ccTableSize;
    RowField<int> systemSettingsSize;
    RowField<int> deviceStateSize;
    RowField<int> presetsPerBank;         ///< bank label: slot / presetsPerBank + 1, 'A' + slot % presetsPerBank
    RowField<bool> tempoReplyHasExtra;    ///< tempo reply byte 8 goes into the scene's extra tempo byte
    RowField<bool> hasCaptureSlots;
    RowField<bool> followsChainNotice;    ///< reacts to the device notice 0D 00
    RowField<bool> pedalBytesPerScene;    ///< each scene keeps its own pedal bytes (else the pedal reply goes into every scene)
    RowField<bool> pedalWriteAnswered;
    RowField<bool> hasBootPicture;        ///< the device takes a picture of its own to show while it starts    ///< the pedal write is acknowledged (13 03); else nothing says it arrived

    CCTableLayout cc;
    RowField<const FlaggedParam*> flaggedParams;
    RowField<size_t> flaggedParamCount;
    RowField<const uint8_t*> presetTemplate; ///< one scene, or null: presets start all zero
    /** Bytes of each stored scene the device may keep in a form of its own, each with its
        reason: a write's read-back does not judge them (writecheck). */
    RowField<const writecheck::OwnForm*> ownForm;
    RowField<size_t> ownFormCount;

    PatchFileLayout patchFiles;

    // Device state block: where the scene, the USER/FACTORY flag and the wah position sit (-1:
    // the model has none) and which data byte of the 15 02 reply (counted from byte 6) fills
    // each state byte (-1: none does).
    RowField<int> sceneStateByte;
    RowField<int> userFactoryStateByte;
    RowField<int> wahPositionStateByte;   ///< followed through cc.wahPositionEntry
    RowField<std::array<int8_t, 5>> stateFromReply;

    // Smaller differences of behaviour.
    RowField<bool> presetPartByte;        ///< preset messages carry a part byte (false: one message per preset)
    RowField<bool> presetIRReadsCurve;    ///< a preset IR read-back also reads the display curve
    RowField<bool> libraryIRCurve;        ///< the IR library keeps a display curve (6B): a library
                                          ///  read-back reads it and an upload sends it
    RowField<bool> ccStorePostsEdited;    ///< the CC and tempo setters post NOTIFY_PRESET_EDITED
    RowField<bool> presetChangePostsEdited;
    RowField<bool> nameStorePostsEdited;  ///< the preset name setter posts NOTIFY_PRESET_EDITED
    RowField<bool> rereadsChainOnSwitch;  ///< a device switch of CMP/EFX/MOD/RVB re-reads the chain order
    RowField<bool> selectsEveryLoadedSlot; ///< an accepted load selects its slot (else only the last slot and a single import's)
    RowField<bool> nameEditFollowsBankFlag; ///< the toolbar's preset name is editable for a user preset only (bank flag 1)
    RowField<bool> storeNoticeOp02;       ///< the stored-preset notice 0B also comes with op 02
    RowField<bool> settingsNoticeOp03;    ///< the settings notice 14 also comes with op 03
    RowField<bool> followsPedalNotice;    ///< reacts to the device notice 13 00
    RowField<bool> factoryLabelsRepeat;   ///< factory slots are labelled like the user slots ("1A" again)
    RowField<bool> sideListTabs;          ///< the side list shows one bank at a time behind USER and FACTORY
                                          ///  tabs, a row per user slot (else every slot at once)
    // The chain as the editing functions read and select it.
    RowField<bool> hasWahAndVolume;       ///< blocks 0 (wah) and 11 (volume) stand in the chain
    /** The chain is the fixed ten blocks 1..10 with the patch level (10) first or last, as the
        patch-level position byte says; the device names the selected block by chain position. */
    RowField<bool> fixedChainWithPatchLevel;
    /** That fixed chain's blocks by position, with the patch level last and first, and the scene
        byte that chooses (non-zero: first; with bit 7 set only its low nibble counts); empty
        chains and -1 on the other models. */
    RowField<std::array<int, 10>> fixedChainLast, fixedChainFirst;
    RowField<int> patchLevelPositionByte;
    RowField<bool> selectsByChainPosition; ///< the device names the selected block by its place in the stored chain order
    RowField<bool> hasRoutingPairs;       ///< the chain-order message carries the routing byte of the routable pairs
    RowField<int> pedalNoticeEntry;       ///< CC-table entry whose device change posts NOTIFY_PEDAL_SETTINGS (-1: none)
    EqTipRule eqTips;                     ///< the value tips of the equaliser's controls
    RowField<int> tempoWriteExtra;        ///< byte 8 of the tempo write the toolbar sends (0..127); the scene's
                                          ///  extra tempo byte takes it too where the model keeps one
    RowField<const SilentSceneEntry*> silentEntries;
    RowField<size_t> silentEntryCount;
    RowField<const SettingsEntry*> settingsEntries;
    RowField<size_t> settingsEntryCount;

    int groupSize() const { return scene.size * sceneCount; }
    int pedalLength() const { return scene.pedalLast - scene.pedalFirst + 1; }
    /** Preset slots an all-patch file carries (and a bulk import sends). */
    int patchSlots() const { return patchFiles.userSlotsOnly ? userPresetCount : presetCount; }
    int lastPresetSlot() const { return presetCount - 1; }

    /** Calls visit ("name", field) for every field (CheckedRow). */
    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const;
};

/** Every field of a FramingATraits row, for the completeness checks. */
#define LUMEN_FRAMING_A_ROW_FIELDS(X)                                                                      \
    X (modelName) X (deviceId) X (userPresetCount) X (presetCount) X (presetNameLength) X (irNameLength)   \
    X (collectionIRCount) X (captureSlotLimit) X (bpmMin) X (bpmMax) X (switchOffValue) X (switchOnValue)  \
    X (micCabinetLimit) X (customIRCabinetIndex) X (libraryIRCabinetIndex) X (irCurvePointCount)           \
    X (chainLength) X (sceneCount)                                                                         \
    X (scene.size) X (scene.blockCount) X (scene.masterVolume) X (scene.tempoExtra) X (scene.tempoHigh)    \
    X (scene.tempoLow) X (scene.routing) X (scene.chainOrder) X (scene.name) X (scene.pedalFirst)          \
    X (scene.pedalLast) X (scene.footswitchFirst) X (scene.sceneMasks)                                     \
    X (ccTableSize) X (systemSettingsSize) X (deviceStateSize) X (presetsPerBank) X (tempoReplyHasExtra)   \
    X (hasCaptureSlots) X (followsChainNotice) X (pedalBytesPerScene) X (pedalWriteAnswered) X (hasBootPicture) \
    X (cc.areas) X (cc.areaCount) X (cc.masterVolumeEntry) X (cc.selectedBlockEntry)                       \
    X (cc.wahPositionEntry) X (cc.sceneEntry) X (cc.drumOnEntry) X (cc.drumStyleEntry)                     \
    X (cc.drumLevelEntry) X (cc.loopLevelEntry) X (cc.loopStateEntry) X (cc.footswitchFirstEntry)          \
    X (cc.footswitchCount) X (cc.eqFirstEntry) X (cc.eqLastEntry) X (cc.micOrLibrarySlotEntry)              \
    X (cc.micPositionEntry) X (cc.sendLevelEntry) X (cc.returnLevelEntry) X (flaggedParams)                 \
    X (flaggedParamCount) X (presetTemplate) X (ownForm) X (ownFormCount)                                                               \
    X (patchFiles.extension) X (patchFiles.allFileName) X (patchFiles.recordsPerAllFile)                   \
    X (patchFiles.userSlotsOnly) X (patchFiles.carriesCurve) X (patchFiles.oldLayout)                      \
    X (patchFiles.flagRanges) X (patchFiles.flagRangeCount)                                                \
    X (sceneStateByte) X (userFactoryStateByte) X (wahPositionStateByte) X (stateFromReply)                \
    X (presetPartByte)                                                                                     \
    X (nameEditFollowsBankFlag)                                                                            \
    X (presetIRReadsCurve) X (libraryIRCurve) X (ccStorePostsEdited) X (presetChangePostsEdited)           \
    X (nameStorePostsEdited)                                                                               \
    X (rereadsChainOnSwitch) X (selectsEveryLoadedSlot) X (storeNoticeOp02) X (settingsNoticeOp03)         \
    X (followsPedalNotice) X (factoryLabelsRepeat) X (sideListTabs) X (hasWahAndVolume) X (fixedChainWithPatchLevel) X (fixedChainLast) \
    X (fixedChainFirst) X (patchLevelPositionByte) X (selectsByChainPosition) X (hasRoutingPairs) X (pedalNoticeEntry) X (tempoWriteExtra) X (eqTips.scope) X (eqTips.models) \
    X (silentEntries) X (silentEntryCount) X (settingsEntries) X (settingsEntryCount)

template <typename Visit>
constexpr void FramingATraits::visitFields (Visit&& visit) const
{
    LUMEN_FRAMING_A_ROW_FIELDS (LUMEN_VISIT_ROW_FIELD)
}

namespace traits
{
extern const FramingATraits ostra;
extern const FramingATraits ostraPlus;
extern const FramingATraits cindra;
extern const FramingATraits borelPlus;
extern const FramingATraits elvar;

/** Every framing-A row: what loops over the models of the framing takes this list, so that a
    row added here is met everywhere. */
struct RowList
{
    const FramingATraits* const* first;
    int count;
    const FramingATraits* const* begin() const noexcept { return first; }
    const FramingATraits* const* end() const noexcept { return first + count; }
    int size() const noexcept { return count; }
    const FramingATraits* operator[] (size_t i) const noexcept { return first[i]; }
};
RowList all() noexcept;

/** The row of a framing-A device id, or null. */
const FramingATraits* forDeviceId (int deviceId);

/** Whether reading back an IR of the library (`library`) or of a preset reads its display curve
    too, after the samples. */
inline bool irReadIncludesCurve (const FramingATraits& t, bool library)
{
    return library ? (bool) t.libraryIRCurve : (bool) t.presetIRReadsCurve;
}

/** The own-form ranges of a whole preset group (every scene's). */
std::vector<writecheck::OwnForm> ownFormOfGroup (const FramingATraits& t);

/** The flag nibble a parameter keeps (0 when it has none). */
uint8_t flagNibble (const FramingATraits& t, int block, int model, int param);
/** The value a stored parameter byte carries: a byte at or above 0x80 keeps a flag nibble
    (flagNibble) beside its value, which is its low nibble. */
inline uint8_t withoutFlagNibble (uint8_t stored) { return stored >= 0x80 ? (uint8_t) (stored & 0x0F) : stored; }
/** The CC-table entry of a block parameter, or -1 (`MODULE_SWITCH` gives the block-byte entry). */
int ccEntryFor (const FramingATraits& t, int module, int param);
/** The parameter area of a CC-table entry, or null when the entry is no block parameter. */
const ParamArea* areaOfEntry (const FramingATraits& t, int entry);

/** A CC-table entry that stands for one byte of the scene. */
struct SceneEntry
{
    enum class Kind { blockByte, parameter, footswitch, silent, masterVolume };
    Kind kind;
    int entry;                         ///< the CC-table entry
    int sceneByte;                     ///< the scene byte it stands for
    const ParamArea* area = nullptr;   ///< a parameter's area (so its block), else null
    int param = -1;                    ///< a parameter's place in its area, else -1
};

/** Hands `each` every CC-table entry of `t` that stands for a scene byte, in the order the device
    takes their control changes: the block bytes (entry b is block byte b), the block parameters
    area by area, the footswitch functions, the entries stored without notice, the master volume.
    The one walk from entries to scene bytes: what reads, stores or re-sends a scene byte by its
    controller takes it from here. (The wah position, kept in the device state, is no scene byte.) */
template <typename Each>
void forEachSceneEntry (const FramingATraits& t, Each&& each)
{
    using Kind = SceneEntry::Kind;
    for (int b = 0; b < t.scene.blockCount; ++b)
        each (SceneEntry { Kind::blockByte, b, b });
    for (size_t i = 0; i < t.cc.areaCount; ++i)
    {
        const auto& a = t.cc.areas[i];
        for (int p = 0; p < a.count; ++p)
            each (SceneEntry { Kind::parameter, a.firstEntry + p, a.firstSceneByte + p, &a, p });
    }
    for (int k = 0; k < t.cc.footswitchCount && t.scene.footswitchFirst >= 0; ++k)
        each (SceneEntry { Kind::footswitch, t.cc.footswitchFirstEntry + k, t.scene.footswitchFirst + k });
    for (size_t i = 0; i < t.silentEntryCount; ++i)
        each (SceneEntry { Kind::silent, t.silentEntries[i].entry, t.silentEntries[i].sceneByte });
    if (t.scene.masterVolume >= 0)
        each (SceneEntry { Kind::masterVolume, t.cc.masterVolumeEntry, t.scene.masterVolume });
}
} // namespace traits
