#include "protocol/FramingATraits.h"

#include <algorithm>

namespace traits
{
namespace
{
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

constexpr SceneLayout ostraScene {
    142, 12,
    89,             // master volume
    90, 91, 92,     // tempo: extra byte, high 7 bits, low 7 bits
    93,             // routing flags
    94,             // chain order, 12 bytes
    106,            // name, 16 bytes
    122, 130,       // pedal settings
    -1,             // footswitch functions
};


constexpr CCTableLayout ostraCC {
    ostraAreas, sizeof (ostraAreas) / sizeof (ostraAreas[0]),
    77, 78, 79, 80, 81, 82, 83, 84, 85,
    -1, 0,
};
} // namespace

const FramingATraits ostra {
    "Ostra", 1,
    64, 128, 16, 20, 24, 10, 40, 480, 0, 1, 9, 20, 25, 600, 12,
    3, ostraScene,
    86, 26, 5,
    4, true, true, true, false,
    ostraCC,
    ostraFlags, sizeof (ostraFlags) / sizeof (ostraFlags[0]),
    ostraTemplate,
    // Current-layout records carry the flag nibbles as the device stores them; older ones
    // come out of their migration in the new form: no import drops a nibble.
    { ".ostrapatch", "OstraAllPatch.ostrapatch", 128, false, true, OldPatchLayout::migratedScene, nullptr, 0 },
};

const FramingATraits ostraPlus {
    "OstraPlus", 7,
    63, 126, 16, 20, 24, 10, 40, 480, 0, 1, 9, 20, 25, 600, 12,
    3, { 142, 12, 89, 90, 91, 92, 93, 94, 106, 122, 130, 131 },
    89, 26, 5,
    3, false, true, true, false,
    { ostraAreas, sizeof (ostraAreas) / sizeof (ostraAreas[0]), 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 3 },
    ostraFlags, sizeof (ostraFlags) / sizeof (ostraFlags[0]),
    nullptr,
    // Current-layout records carry the flag nibbles as the device stores them; older ones
    // come out of their migration in the new form: no import drops a nibble.
    { ".ostrapluspatch", "OstraAllPatch.ostrapluspatch", 128, false, true, OldPatchLayout::migratedScene, nullptr, 0 },
};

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
constexpr ParamArea cindraAreas[] = { LUMEN_CINDRA_FAMILY_AREAS, { MODULE_SR, 74, 4, 86 } };
// Elvar: the patch level (block 10) is reached through entries 74 and 75, its master (entry
// 76) only by CC number.
constexpr ParamArea elvarAreas[] = { LUMEN_CINDRA_FAMILY_AREAS, { MODULE_SR, 74, 2, 86 } };
#undef LUMEN_CINDRA_FAMILY_AREAS

constexpr SilentSceneEntry cindraSilent[] = { { 79, 125 } };              // pedal control-1 assignment
constexpr SilentSceneEntry elvarSilent[] = { { 76, 88 }, { 78, 125 } };   // patch master, pedal byte 125
// Device control changes of entries 86..89 set system settings bytes.
constexpr SettingsEntry cindraSettings[] = { { 86, 20 }, { 87, 4 }, { 88, 5 }, { 89, 6 } };

constexpr ByteRange elvarFlagRanges[] = { { 12, 36 }, { 49, 87 } };

constexpr SceneLayout cindraScene {
    126, 12,
    89,             // patch master
    -1, 91, 92,     // tempo: high 7 bits, low 7 bits
    -1,             // no routing flags
    93,             // chain order, 12 bytes (carried unchanged on Cindra)
    105,            // name, 16 bytes
    124, 125,       // pedal settings
    -1,
};

constexpr SceneLayout elvarScene {
    140, 12,
    88,             // patch master
    89, 90, 91,     // tempo: third byte, high 7 bits, low 7 bits
    92,             // chain flags
    93,             // chain order, 12 bytes
    105,            // name, 16 bytes
    121, 125,       // pedal settings
    -1,
    134,            // scene block masks
};

FramingATraits cindraFamilyRow (const char* model, int deviceId, int libraryIRs, int customIR, int scenes,
                                int systemSettings, bool captures, const char* extension, const char* allName)
{
    FramingATraits t {
        model, deviceId,
        // Cabinets 1 to 25 carry a microphone on both models.
        36, 72, 16, 20, libraryIRs, captures ? 10 : 0, 40, 240, 0, 1, 26, customIR, customIR + 1, 600, 12,
        scenes, cindraScene,
        92, systemSettings, 3,
        4, false, captures, scenes > 1, false,
        { cindraAreas, sizeof (cindraAreas) / sizeof (cindraAreas[0]), -1, 78, -1, scenes > 1 ? 80 : -1, 81, 82, 83, 84, 85, -1, 0 },
        nullptr, 0,
        nullptr,
        { extension, allName, 36, true, false, OldPatchLayout::none, nullptr, 0 },
    };
    t.sceneStateByte = scenes > 1 ? 2 : -1;
    t.userFactoryStateByte = -1;
    const int8_t fromReply[5] = { 0, 1, (int8_t) (scenes > 1 ? 3 : -1), -1, -1 };
    std::copy (fromReply, fromReply + 5, t.stateFromReply);
    t.presetPartByte = scenes > 1;
    t.presetIRReadsCurve = false;
    t.libraryIRCurve = false;
    t.ccStorePostsEdited = scenes > 1;
    t.presetChangePostsEdited = scenes > 1;
    t.rereadsChainOnSwitch = false;
    t.selectsEveryLoadedSlot = true;
    t.settingsNoticeOp03 = true;
    t.followsPedalNotice = false;
    t.factoryLabelsRepeat = true;
    t.pedalNoticeEntry = 79;
    t.silentEntries = cindraSilent;
    t.silentEntryCount = 1;
    t.settingsEntries = cindraSettings;
    t.settingsEntryCount = 4;
    return t;
}

FramingATraits elvarRow()
{
    FramingATraits t {
        "Elvar", 3,
        64, 128, 16, 20, 12, 10, 40, 240, 0, 1, 26, 37, 38, 600, 12,
        3, elvarScene,
        85, 23, 3,
        4, true, true, true, true,
        { elvarAreas, sizeof (elvarAreas) / sizeof (elvarAreas[0]), -1, 77, -1, 79, 80, 81, 82, 83, 84, -1, 0 },
        nullptr, 0,
        nullptr,
        { ".elvarpatch", "ElvarAllPatch.elvarpatch", 128, true, false, OldPatchLayout::copiedScene, elvarFlagRanges, 2 },
    };
    t.sceneStateByte = 2;
    t.userFactoryStateByte = -1;
    const int8_t fromReply[5] = { 0, 1, 3, -1, -1 };
    std::copy (fromReply, fromReply + 5, t.stateFromReply);
    t.presetIRReadsCurve = false;
    t.ccStorePostsEdited = false;
    t.rereadsChainOnSwitch = false;
    t.selectsEveryLoadedSlot = true;
    t.storeNoticeOp02 = false;
    t.factoryLabelsRepeat = true;
    t.silentEntries = elvarSilent;
    t.silentEntryCount = 2;
    return t;
}
} // namespace

const FramingATraits cindra = cindraFamilyRow ("Cindra", 5, 12, 26, 1, 22, false, ".cindrapatch", "CindraAllPatch.cindrapatch");
const FramingATraits borelPlus = cindraFamilyRow ("BorelPlus", 6, 24, 37, 3, 24, true, ".borelPluspatch", "BorelPlusAllPatch.borelPluspatch");
const FramingATraits elvar = elvarRow();

const FramingATraits* forDeviceId (int deviceId)
{
    for (const auto* t : { &ostra, &ostraPlus, &cindra, &borelPlus, &elvar })
        if (t->deviceId == deviceId)
            return t;
    return nullptr;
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
