#include "protocol/FramingATraits.h"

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
    4, true, true, true,
    ostraCC,
    ostraFlags, sizeof (ostraFlags) / sizeof (ostraFlags[0]),
    ostraTemplate,
};

const FramingATraits ostraPlus {
    "OstraPlus", 7,
    63, 126, 16, 20, 24, 10, 40, 480, 0, 1, 9, 20, 25, 600, 12,
    3, { 142, 12, 89, 90, 91, 92, 93, 94, 106, 122, 130, 131 },
    89, 26, 5,
    3, false, true, true,
    { ostraAreas, sizeof (ostraAreas) / sizeof (ostraAreas[0]), 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 3 },
    ostraFlags, sizeof (ostraFlags) / sizeof (ostraFlags[0]),
    nullptr,
};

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
