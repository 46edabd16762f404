#include "protocol/codec/FramingATraits.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace traits
{
namespace
{
/** The named entries of the parameter groups that every framing-A CC table places alike: the
    equaliser's twelve parameters from entry 32, the cabinet's microphone (or library slot) and
    its position at 66 and 67, the send/return levels at 72 and 73. */
constexpr void sharedGroupEntries (FramingATraits& t)
{
    t.cc.eqFirstEntry = 32;
    t.cc.eqLastEntry = 43;
    t.cc.micOrLibrarySlotEntry = 66;
    t.cc.micPositionEntry = 67;
    t.cc.sendLevelEntry = 72;
    t.cc.returnLevelEntry = 73;
}

// Blocks, CC-table entries and scene bytes of the Ostra family's parameters.
constexpr ParamArea ostraAreas[] = {
    { MODULE_WAH, 12, 2, 13 },  { MODULE_CMP, 14, 4, 16 }, { MODULE_EFX, 18, 6, 21 },
    { MODULE_AMP, 24, 8, 28 },  { MODULE_EQ, 32, 12, 37 }, { MODULE_GATE, 44, 4, 50 },
    { MODULE_MOD, 48, 6, 55 },  { MODULE_DLY, 54, 8, 62 }, { MODULE_RVB, 62, 4, 71 },
    { MODULE_IR, 66, 6, 76 },   { MODULE_SR, 72, 3, 83 },  { MODULE_VOL, 75, 2, 87 },
};

#define CAB(m) { MODULE_IR, m, 0, 0xA0 }, { MODULE_IR, m, 1, 0x90 }

// The parameters whose stored byte keeps a flag nibble. The device's model parameter table
// marks them with bit 7; its other bits and the count bytes are never used.
constexpr FlaggedParam ostraFlags[] = {
    { MODULE_WAH, 4, 1, 0xE0 }, { MODULE_WAH, 5, 0, 0x80 },
    { MODULE_CMP, 15, 0, 0x80 },
    { MODULE_EQ, 2, 0, 0x90 },
    { MODULE_EFX, 12, 0, 0x80 }, { MODULE_EFX, 15, 0, 0xF0 }, { MODULE_EFX, 21, 3, 0xD0 },
    { MODULE_EFX, 22, 2, 0xD0 }, { MODULE_EFX, 23, 3, 0xD0 }, { MODULE_EFX, 24, 2, 0xD0 },
    { MODULE_EFX, 26, 4, 0xD0 }, { MODULE_EFX, 27, 1, 0xD0 }, { MODULE_EFX, 28, 2, 0xD0 },
    { MODULE_EFX, 29, 2, 0x90 }, { MODULE_EFX, 29, 4, 0xD0 }, { MODULE_EFX, 30, 3, 0x80 },
    { MODULE_EFX, 30, 4, 0xD0 }, { MODULE_EFX, 31, 2, 0xD0 }, { MODULE_EFX, 32, 2, 0xD0 },
    { MODULE_EFX, 33, 0, 0xC0 }, { MODULE_EFX, 33, 1, 0x80 }, { MODULE_EFX, 33, 2, 0xB0 },
    { MODULE_EFX, 34, 3, 0xD0 },
    // Modulation models 1..15 are effect models 21..35, 16..30 are effect models 1..15.
    { MODULE_MOD, 1, 3, 0xD0 }, { MODULE_MOD, 2, 2, 0xD0 }, { MODULE_MOD, 3, 3, 0xD0 },
    { MODULE_MOD, 4, 2, 0xD0 }, { MODULE_MOD, 6, 4, 0xD0 }, { MODULE_MOD, 7, 1, 0xD0 },
    { MODULE_MOD, 8, 2, 0xD0 }, { MODULE_MOD, 9, 2, 0x90 }, { MODULE_MOD, 9, 4, 0xD0 },
    { MODULE_MOD, 10, 3, 0x80 }, { MODULE_MOD, 10, 4, 0xD0 }, { MODULE_MOD, 11, 2, 0xD0 },
    { MODULE_MOD, 12, 2, 0xD0 }, { MODULE_MOD, 13, 0, 0xC0 }, { MODULE_MOD, 13, 1, 0x80 },
    { MODULE_MOD, 13, 2, 0xB0 }, { MODULE_MOD, 14, 3, 0xD0 }, { MODULE_MOD, 27, 0, 0x80 },
    { MODULE_MOD, 30, 0, 0xF0 },
    { MODULE_DLY, 1, 3, 0xD0 }, { MODULE_DLY, 2, 3, 0xD0 }, { MODULE_DLY, 3, 4, 0xD0 },
    { MODULE_DLY, 4, 3, 0xD0 }, { MODULE_DLY, 5, 3, 0xD0 }, { MODULE_DLY, 6, 3, 0xD0 },
    { MODULE_DLY, 7, 2, 0xD0 }, { MODULE_DLY, 7, 5, 0xD0 }, { MODULE_DLY, 8, 3, 0xD0 },
    { MODULE_RVB, 7, 3, 0xD0 }, { MODULE_RVB, 8, 3, 0xD0 }, { MODULE_RVB, 10, 3, 0xD0 },
    { MODULE_RVB, 11, 3, 0xD0 }, { MODULE_RVB, 12, 3, 0xD0 }, { MODULE_RVB, 13, 3, 0xD0 },
    // Amp models 46 and above are never flagged.
    { MODULE_AMP, 0, 5, 0x80 }, { MODULE_AMP, 1, 5, 0x80 }, { MODULE_AMP, 5, 5, 0x80 },
    { MODULE_AMP, 21, 5, 0x80 }, { MODULE_AMP, 31, 2, 0x90 }, { MODULE_AMP, 31, 5, 0x90 },
    { MODULE_AMP, 32, 4, 0x90 },
    // Every cabinet model but 20 (the preset's own IR) and 25 (an IR library slot).
    CAB (0), CAB (1), CAB (2), CAB (3), CAB (4), CAB (5), CAB (6), CAB (7), CAB (8), CAB (9),
    CAB (10), CAB (11), CAB (12), CAB (13), CAB (14), CAB (15), CAB (16), CAB (17), CAB (18),
    CAB (19), CAB (21), CAB (22), CAB (23), CAB (24),
};
#undef CAB

// The scene an Ostra starts with before the device has been read (identical in all scenes).
constexpr uint8_t ostraTemplate[142] = {
    0x41, 0x41, 0x05, 0x10, 0x01, 0x01, 0x41, 0x42, 0x42, 0x14, 0x41, 0x41, 0x00, 0x32, 0x80, 0x02,
    0x51, 0x14, 0x00, 0x00, 0x03, 0x00, 0x52, 0x55, 0x00, 0x00, 0x00, 0x08, 0x0F, 0x38, 0x3E, 0x3B,
    0x3D, 0x33, 0x34, 0x32, 0x07, 0x3F, 0x32, 0x20, 0x32, 0x31, 0x2F, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x02, 0x14, 0x32, 0x00, 0x00, 0x04, 0x3B, 0x3F, 0x24, 0xD6, 0x00, 0x00, 0x04, 0x14, 0x28,
    0x27, 0xD5, 0x00, 0x00, 0x00, 0x00, 0x04, 0x38, 0x16, 0x40, 0x15, 0x06, 0x00, 0x00, 0x32, 0x00,
    0x0D, 0x00, 0x03, 0x32, 0x32, 0x00, 0x02, 0x00, 0x64, 0x32, 0x00, 0x00, 0x62, 0x00, 0x05, 0x00,
    0x01, 0x02, 0x03, 0x09, 0x04, 0x0A, 0x06, 0x07, 0x08, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x09, 0x01, 0x05, 0x00,
    0x64, 0x00, 0x64, 0x00, 0x00, 0x00, 0x50, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x00,
};

/** What Ostra and OstraPlus share: 142-byte scenes in three parts, the volume block's CC entries,
    the flagged parameters, 600-point IR curves, the IR library with its curve. */
constexpr void ostraFamily (FramingATraits& t)
{
    t.presetNameLength = 16;
    t.irNameLength = 20;
    t.collectionIRCount = 24;
    t.captureSlotLimit = 10;
    t.bpmMin = 40;
    t.bpmMax = 480;
    t.switchOffValue = 0;
    t.switchOnValue = 1;
    t.micCabinetLimit = 9;
    t.customIRCabinetIndex = 20;
    t.libraryIRCabinetIndex = 25;
    t.irCurvePointCount = 600;
    t.chainLength = 12;
    t.sceneCount = 3;

    t.scene.size = 142;
    t.scene.blockCount = 12;
    t.scene.masterVolume = 89;
    t.scene.tempoExtra = 90;
    t.scene.tempoHigh = 91;
    t.scene.tempoLow = 92;
    t.scene.routing = 93;
    t.scene.chainOrder = 94;       // 12 bytes
    t.scene.name = 106;            // 16 bytes
    t.scene.pedalFirst = 122;
    t.scene.pedalLast = 130;
    t.pedalWriteAnswered = true;
    t.hasBootPicture = true;
    t.scene.sceneMasks = -1;

    t.systemSettingsSize = 26;
    t.deviceStateSize = 5;
    t.hasCaptureSlots = true;
    t.followsChainNotice = true;
    t.pedalBytesPerScene = false;

    t.cc.areas = ostraAreas;
    t.cc.areaCount = std::size (ostraAreas);
    sharedGroupEntries (t);
    t.cc.masterVolumeEntry = 77;
    t.cc.selectedBlockEntry = 78;
    t.cc.wahPositionEntry = 79;
    t.cc.sceneEntry = 80;
    t.cc.drumOnEntry = 81;
    t.cc.drumStyleEntry = 82;
    t.cc.drumLevelEntry = 83;
    t.cc.loopLevelEntry = 84;
    t.cc.loopStateEntry = 85;
    t.flaggedParams = ostraFlags;
    t.flaggedParamCount = std::size (ostraFlags);

    // Current-layout records carry the flag nibbles as the device stores them; older ones
    // come out of their migration in the new form: no import drops a nibble.
    t.patchFiles.recordsPerAllFile = 128;
    t.patchFiles.userSlotsOnly = false;
    t.patchFiles.carriesCurve = true;
    t.patchFiles.oldLayout = OldPatchLayout::migratedScene;
    t.patchFiles.flagRanges = nullptr;
    t.patchFiles.flagRangeCount = 0;

    t.sceneStateByte = 3;
    t.userFactoryStateByte = 4;
    t.wahPositionStateByte = 2;
    t.stateFromReply = std::array<int8_t, 5> { 0, 1, 2, 3, 4 };
    t.presetPartByte = true;
    t.presetIRReadsCurve = true;
    t.libraryIRCurve = true;
    t.ccStorePostsEdited = true;
    t.nameStorePostsEdited = true;
    t.presetChangePostsEdited = true;
    t.rereadsChainOnSwitch = true;
    t.selectsEveryLoadedSlot = false;
    t.storeNoticeOp02 = true;
    t.settingsNoticeOp03 = false;
    t.followsPedalNotice = true;
    t.factoryLabelsRepeat = false;
    t.sideListTabs = false;
    t.hasWahAndVolume = true;
    t.fixedChainWithPatchLevel = false;
    t.fixedChainLast = std::array<int, 10> {};
    t.fixedChainFirst = std::array<int, 10> {};
    t.patchLevelPositionByte = -1;
    t.selectsByChainPosition = false;
    t.hasRoutingPairs = true;
    t.nameEditFollowsBankFlag = false;   // every preset's name can be edited
    t.eqTips.scope = EqTipRule::Scope::selectedBlock;
    t.eqTips.models = std::array<EqTipRule::Gain, 3> { EqTipRule::Gain::plusMinus15, EqTipRule::Gain::lowCutThenPlusMinus15,
                                                       EqTipRule::Gain::plusMinus12 };
    t.pedalNoticeEntry = -1;
    t.silentEntries = nullptr;
    t.silentEntryCount = 0;
    t.settingsEntries = nullptr;
    t.settingsEntryCount = 0;
}

/** The scene's last byte: no control, table or message of the model names it, and the device
    may keep a flag of its own there in what it stores. */
constexpr writecheck::OwnForm ostraOwnForm[] = { { 141, 141, "the scene's last byte, which nothing of the model names" } };

constexpr FramingATraits ostraRow()
{
    FramingATraits t {};
    t.modelName = "Ostra";
    t.deviceId = 1;
    ostraFamily (t);
    t.userPresetCount = 64;
    t.presetCount = 128;
    t.scene.footswitchFirst = -1;
    t.ccTableSize = 86;
    t.presetsPerBank = 4;
    t.tempoReplyHasExtra = true;
    t.tempoWriteExtra = 3;         // the device marks an edited tempo with scene byte 90 = 3
    t.cc.footswitchFirstEntry = -1;
    t.cc.footswitchCount = 0;
    t.presetTemplate = ostraTemplate;
    t.ownForm = ostraOwnForm;
    t.ownFormCount = std::size (ostraOwnForm);
    t.patchFiles.extension = ".ostrapatch";
    t.patchFiles.allFileName = "OstraAllPatch.ostrapatch";
    return FramingATraits::checked (t);
}

constexpr FramingATraits ostraPlusRow()
{
    FramingATraits t {};
    t.modelName = "OstraPlus";
    t.deviceId = 7;
    ostraFamily (t);
    t.userPresetCount = 63;
    t.presetCount = 126;
    t.scene.footswitchFirst = 131;
    t.ccTableSize = 89;
    t.presetsPerBank = 3;
    t.tempoReplyHasExtra = false;
    t.tempoWriteExtra = 0;
    t.cc.footswitchFirstEntry = 86;
    t.cc.footswitchCount = 3;
    t.presetTemplate = nullptr;
    t.ownForm = ostraOwnForm;
    t.ownFormCount = std::size (ostraOwnForm);
    t.patchFiles.extension = ".ostrapluspatch";
    t.patchFiles.allFileName = "OstraAllPatch.ostrapluspatch";
    return FramingATraits::checked (t);
}
} // namespace

constexpr FramingATraits ostra = ostraRow();
constexpr FramingATraits ostraPlus = ostraPlusRow();

//==============================================================================
// Cindra, BorelPlus and Elvar.

namespace
{
// Cindra and BorelPlus: one 126-byte scene layout. The parameter group of entries 72, 73
// (send/return) has no block number of its own; block 10 is the patch level.
constexpr uint8_t noBlock = 0xFF;
// The parameter groups up to the cabinet are the Ostra family's.
#define LUMEN_CINDRA_FAMILY_AREAS                                                      \
    { MODULE_WAH, 12, 2, 13 },  { MODULE_CMP, 14, 4, 16 }, { MODULE_EFX, 18, 6, 21 },  \
    { MODULE_AMP, 24, 8, 28 },  { MODULE_EQ, 32, 12, 37 }, { MODULE_GATE, 44, 4, 50 }, \
    { MODULE_MOD, 48, 6, 55 },  { MODULE_DLY, 54, 8, 62 }, { MODULE_RVB, 62, 4, 71 },  \
    { MODULE_IR, 66, 6, 76 },   { noBlock, 72, 2, 83 }
constexpr ParamArea cindraAreas[] = { LUMEN_CINDRA_FAMILY_AREAS, { MODULE_PL, 74, 4, 86 } };
// Elvar: the patch level (block 10) is reached through entries 74 and 75, its master (entry
// 76) only by CC number.
constexpr ParamArea elvarAreas[] = { LUMEN_CINDRA_FAMILY_AREAS, { MODULE_PL, 74, 2, 86 } };
#undef LUMEN_CINDRA_FAMILY_AREAS

constexpr SilentSceneEntry cindraSilent[] = { { 79, 125 } };              // pedal control-1 assignment
constexpr SilentSceneEntry elvarSilent[] = { { 76, 88 }, { 78, 125 } };   // patch master, pedal byte 125
// Device control changes of entries 86..89 set system settings bytes.
constexpr SettingsEntry cindraSettings[] = { { 86, 20 }, { 87, 4 }, { 88, 5 }, { 89, 6 } };

constexpr ByteRange elvarFlagRanges[] = { { 12, 36 }, { 49, 87 } };

/** Block byte 11, the volume block's, which these models do not have: no control changes it, and
    the device may keep a flag of its own there in what it stores. */
constexpr writecheck::OwnForm volumeBlockOwnForm[] = { { 11, 11, "the block byte of the volume block, which the model lacks" } };

/** What Cindra, BorelPlus and Elvar share: 16-character names, 240 BPM at most,
    cabinets 1 to 25 with a microphone, the patch level as block 10, no flagged parameters, no
    display curve on a preset's IR, the factory bank labelled like the user bank, factory names
    not editable. */
constexpr void blocksOneToTen (FramingATraits& t)
{
    sharedGroupEntries (t);
    t.presetNameLength = 16;
    t.irNameLength = 20;
    t.bpmMin = 40;
    t.bpmMax = 240;
    t.switchOffValue = 0;
    t.switchOnValue = 1;
    t.micCabinetLimit = 26;
    t.irCurvePointCount = 600;
    t.chainLength = 12;
    t.scene.blockCount = 12;
    t.ownForm = volumeBlockOwnForm;
    t.ownFormCount = std::size (volumeBlockOwnForm);
    t.scene.chainOrder = 93;       // 12 bytes
    t.scene.name = 105;            // 16 bytes
    t.scene.footswitchFirst = -1;
    t.deviceStateSize = 3;
    t.presetsPerBank = 4;
    t.cc.masterVolumeEntry = -1;
    t.cc.wahPositionEntry = -1;
    t.cc.footswitchFirstEntry = -1;
    t.cc.footswitchCount = 0;
    t.flaggedParams = nullptr;
    t.flaggedParamCount = 0;
    t.presetTemplate = nullptr;
    t.userFactoryStateByte = -1;
    t.wahPositionStateByte = -1;
    t.presetIRReadsCurve = false;
    t.rereadsChainOnSwitch = false;
    t.selectsEveryLoadedSlot = true;
    t.factoryLabelsRepeat = true;
    t.sideListTabs = true;
    t.hasWahAndVolume = false;
    t.hasRoutingPairs = false;
    t.nameEditFollowsBankFlag = true;    // a factory preset's name cannot be edited
    t.eqTips.models = std::array<EqTipRule::Gain, 3> { EqTipRule::Gain::plusMinus15, EqTipRule::Gain::plusMinus12,
                                                       EqTipRule::Gain::value };
}

/** What Cindra and BorelPlus share: 36 user and 72 slots of one 126-byte scene layout, the
    CC table of 92 entries with the send/return group but no block of its own, the pedal
    assignment's silent entry, the settings entries, all-patch files of the user slots. */
constexpr void cindraFamily (FramingATraits& t)
{
    blocksOneToTen (t);
    t.userPresetCount = 36;
    t.presetCount = 72;
    t.scene.size = 126;
    t.scene.masterVolume = -1;     // bytes 86..89 are the patch level's group (Cindra: 88 master, 89 its place in the chain)
    t.scene.tempoExtra = -1;
    t.scene.tempoHigh = 91;
    t.scene.tempoLow = 92;
    t.scene.routing = -1;
    t.scene.pedalFirst = 124;
    t.scene.pedalLast = 125;
    t.pedalWriteAnswered = false;  // no pedal write: two bytes, carried by the CC table
    t.hasBootPicture = false;
    t.scene.sceneMasks = -1;
    t.ccTableSize = 92;
    t.tempoReplyHasExtra = false;
    t.tempoWriteExtra = 1;
    t.pedalBytesPerScene = false;
    t.cc.areas = cindraAreas;
    t.cc.areaCount = std::size (cindraAreas);
    t.cc.selectedBlockEntry = 78;
    t.cc.drumOnEntry = 81;
    t.cc.drumStyleEntry = 82;
    t.cc.drumLevelEntry = 83;
    t.cc.loopLevelEntry = 84;
    t.cc.loopStateEntry = 85;
    t.patchFiles.recordsPerAllFile = 36;
    t.patchFiles.userSlotsOnly = true;
    t.patchFiles.carriesCurve = false;
    t.patchFiles.oldLayout = OldPatchLayout::none;
    t.patchFiles.flagRanges = nullptr;
    t.patchFiles.flagRangeCount = 0;
    t.libraryIRCurve = false;
    t.storeNoticeOp02 = true;
    t.settingsNoticeOp03 = true;
    t.followsPedalNotice = false;
    t.pedalNoticeEntry = 79;
    t.silentEntries = cindraSilent;
    t.silentEntryCount = std::size (cindraSilent);
    t.settingsEntries = cindraSettings;
    t.settingsEntryCount = std::size (cindraSettings);
}

/** BorelPlus and Elvar: ten blocks in the order the user drags them to; the device names the
    selected block by its place in that order. */
constexpr void freeChainByPosition (FramingATraits& t)
{
    t.fixedChainWithPatchLevel = false;
    t.fixedChainLast = std::array<int, 10> {};
    t.fixedChainFirst = std::array<int, 10> {};
    t.patchLevelPositionByte = -1;
    t.selectsByChainPosition = true;
}

/** Cindra: one scene per preset, sent without a part byte; no captures, no scene state. */
constexpr FramingATraits cindraRow()
{
    FramingATraits t {};
    t.modelName = "Cindra";
    t.deviceId = 5;
    cindraFamily (t);
    t.fixedChainWithPatchLevel = true;
    t.fixedChainLast = std::array<int, 10> { 5, 1, 2, 3, 9, 4, 6, 7, 8, 10 };
    t.fixedChainFirst = std::array<int, 10> { 10, 5, 1, 2, 3, 9, 4, 6, 7, 8 };
    t.patchLevelPositionByte = 89;
    t.selectsByChainPosition = false;   // by the fixed chain's positions
    t.eqTips.scope = EqTipRule::Scope::selectedBlock;   // the tips follow the equaliser page
    t.collectionIRCount = 12;
    t.captureSlotLimit = 0;
    t.customIRCabinetIndex = 26;
    t.libraryIRCabinetIndex = 27;
    t.sceneCount = 1;
    t.systemSettingsSize = 22;
    t.hasCaptureSlots = false;
    t.followsChainNotice = false;
    t.cc.sceneEntry = -1;
    t.patchFiles.extension = ".cindrapatch";
    t.patchFiles.allFileName = "CindraAllPatch.cindrapatch";
    t.sceneStateByte = -1;
    t.stateFromReply = std::array<int8_t, 5> { 0, 1, -1, -1, -1 };
    t.presetPartByte = false;
    t.ccStorePostsEdited = false;
    t.nameStorePostsEdited = false;
    t.presetChangePostsEdited = false;
    return FramingATraits::checked (t);
}

/** BorelPlus: three scenes sent as parts, ten capture slots, the scene in state byte 2. */
constexpr FramingATraits borelPlusRow()
{
    FramingATraits t {};
    t.modelName = "BorelPlus";
    t.deviceId = 6;
    cindraFamily (t);
    freeChainByPosition (t);
    t.eqTips.scope = EqTipRule::Scope::ccRange;   // the equaliser's own controls, on any page
    t.collectionIRCount = 24;
    t.captureSlotLimit = 10;
    t.customIRCabinetIndex = 37;
    t.libraryIRCabinetIndex = 38;
    t.sceneCount = 3;
    t.systemSettingsSize = 24;
    t.hasCaptureSlots = true;
    t.followsChainNotice = true;
    t.cc.sceneEntry = 80;
    t.patchFiles.extension = ".borelPluspatch";
    t.patchFiles.allFileName = "BorelPlusAllPatch.borelPluspatch";
    t.sceneStateByte = 2;
    t.stateFromReply = std::array<int8_t, 5> { 0, 1, 3, -1, -1 };
    t.presetPartByte = true;
    t.ccStorePostsEdited = true;
    t.nameStorePostsEdited = true;
    t.presetChangePostsEdited = true;
    return FramingATraits::checked (t);
}

/** Elvar: 64 user and 128 slots of 140-byte scenes with their block masks, three scenes, each
    with its own pedal bytes; older files hold one scene. */
constexpr FramingATraits elvarRow()
{
    FramingATraits t {};
    t.modelName = "Elvar";
    t.deviceId = 3;
    blocksOneToTen (t);
    freeChainByPosition (t);
    t.eqTips.scope = EqTipRule::Scope::ccRange;   // the equaliser's own controls, on any page
    t.userPresetCount = 64;
    t.presetCount = 128;
    t.collectionIRCount = 12;
    t.captureSlotLimit = 10;
    t.customIRCabinetIndex = 37;
    t.libraryIRCabinetIndex = 38;
    t.sceneCount = 3;
    t.scene.size = 140;
    t.scene.masterVolume = -1;     // byte 88 is the patch level's master
    t.scene.tempoExtra = 89;
    t.scene.tempoHigh = 90;
    t.scene.tempoLow = 91;
    t.scene.routing = 92;          // chain flags
    t.scene.pedalFirst = 121;
    t.scene.pedalLast = 125;
    t.pedalWriteAnswered = false;  // the pedal write has no answer of its own
    t.hasBootPicture = false;
    t.scene.sceneMasks = 134;      // three u16 block masks
    t.ccTableSize = 85;
    t.systemSettingsSize = 23;
    t.tempoReplyHasExtra = true;
    t.tempoWriteExtra = 1;         // the device marks an edited tempo with scene byte 89 = 1
    t.hasCaptureSlots = true;
    t.followsChainNotice = true;
    t.pedalBytesPerScene = true;
    t.cc.areas = elvarAreas;
    t.cc.areaCount = std::size (elvarAreas);
    t.cc.selectedBlockEntry = 77;
    t.cc.sceneEntry = 79;
    t.cc.drumOnEntry = 80;
    t.cc.drumStyleEntry = 81;
    t.cc.drumLevelEntry = 82;
    t.cc.loopLevelEntry = 83;
    t.cc.loopStateEntry = 84;
    t.patchFiles.extension = ".elvarpatch";
    t.patchFiles.allFileName = "ElvarAllPatch.elvarpatch";
    t.patchFiles.recordsPerAllFile = 128;
    t.patchFiles.userSlotsOnly = true;
    t.patchFiles.carriesCurve = false;
    t.patchFiles.oldLayout = OldPatchLayout::copiedScene;
    t.patchFiles.flagRanges = elvarFlagRanges;
    t.patchFiles.flagRangeCount = std::size (elvarFlagRanges);
    t.sceneStateByte = 2;
    t.stateFromReply = std::array<int8_t, 5> { 0, 1, 3, -1, -1 };
    t.presetPartByte = true;
    t.libraryIRCurve = true;
    t.ccStorePostsEdited = false;
    t.nameStorePostsEdited = true;
    t.presetChangePostsEdited = true;
    t.storeNoticeOp02 = false;
    t.settingsNoticeOp03 = false;
    t.followsPedalNotice = true;
    t.pedalNoticeEntry = -1;
    t.silentEntries = elvarSilent;
    t.silentEntryCount = std::size (elvarSilent);
    t.settingsEntries = nullptr;
    t.settingsEntryCount = 0;
    return FramingATraits::checked (t);
}
} // namespace

constexpr FramingATraits cindra = cindraRow();
constexpr FramingATraits borelPlus = borelPlusRow();
constexpr FramingATraits elvar = elvarRow();

namespace
{
const FramingATraits* const everyRow[] = { &ostra, &ostraPlus, &cindra, &borelPlus, &elvar };
}

RowList all() noexcept
{
    return { everyRow, (int) std::size (everyRow) };
}

const FramingATraits* forDeviceId (int deviceId)
{
    for (const auto* t : all())
        if (t->deviceId == deviceId)
            return t;
    return nullptr;
}

std::vector<writecheck::OwnForm> ownFormOfGroup (const FramingATraits& t)
{
    const std::vector<writecheck::OwnForm> scene (t.ownForm.get(), t.ownForm.get() + t.ownFormCount.get());
    return writecheck::repeated (scene, (size_t) t.scene.size.get(), t.sceneCount.get());
}

uint8_t flagNibble (const FramingATraits& t, int block, int model, int param)
{
    for (size_t i = 0; i < t.flaggedParamCount; ++i)
    {
        const auto& f = t.flaggedParams[i];
        if (f.block == block && f.model == model && f.param == param)
            return f.nibble;
    }
    return 0;
}

int ccEntryFor (const FramingATraits& t, int module, int param)
{
    if (param < 0)
        return -1;
    if (module == MODULE_SWITCH)
        return param < t.scene.blockCount ? param : -1;
    for (size_t i = 0; i < t.cc.areaCount; ++i)
        if (t.cc.areas[i].block == module)
            return param < t.cc.areas[i].count ? t.cc.areas[i].firstEntry + param : -1;
    return -1;
}

const ParamArea* areaOfEntry (const FramingATraits& t, int entry)
{
    for (size_t i = 0; i < t.cc.areaCount; ++i)
    {
        const auto& a = t.cc.areas[i];
        if (entry >= a.firstEntry && entry < a.firstEntry + a.count)
            return &a;
    }
    return nullptr;
}
} // namespace traits
