#include "tests/sim/SimModelTraits.h"

namespace lumen::sim
{
namespace
{
// The factory scene both Ostra models start from (142 bytes, identical in all three scenes).
constexpr uint8_t ostraSceneTemplate[142] = {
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

// Entries of each block's model list, "BYPASS" (0) included: wah, compressor, effect, amp,
// equaliser, gate, modulation, delay, reverb, cabinet (with USER and COLLECTION), send/return,
// volume. The two models differ only in their amplifiers.
constexpr uint8_t ostraBlockModels[12] = { 6, 4, 21, 39, 5, 2, 16, 9, 7, 26, 2, 2 };
constexpr uint8_t ostraPlusBlockModels[12] = { 6, 4, 21, 45, 5, 2, 16, 9, 7, 26, 2, 2 };

// CC-table entries of both Ostra models: block bytes, the twelve parameter areas, master
// volume, the device-wide entries. OstraPlus adds the three footswitch functions.
#define LUMEN_OSTRA_CC_ROWS                                                         \
    { 0, 12, SimCcTarget::sceneByte, 0 },        /* block bytes */                  \
    { 12, 2, SimCcTarget::sceneByte, 13 },       /* wah */                          \
    { 14, 4, SimCcTarget::sceneByte, 16 },       /* compressor */                   \
    { 18, 6, SimCcTarget::sceneByte, 21 },       /* effect */                       \
    { 24, 8, SimCcTarget::sceneByte, 28 },       /* amp */                          \
    { 32, 12, SimCcTarget::sceneByte, 37 },      /* equaliser */                    \
    { 44, 4, SimCcTarget::sceneByte, 50 },       /* noise gate */                   \
    { 48, 6, SimCcTarget::sceneByte, 55 },       /* modulation */                   \
    { 54, 8, SimCcTarget::sceneByte, 62 },       /* delay */                        \
    { 62, 4, SimCcTarget::sceneByte, 71 },       /* reverb */                       \
    { 66, 6, SimCcTarget::sceneByte, 76 },       /* cabinet */                      \
    { 72, 3, SimCcTarget::sceneByte, 83 },       /* send/return */                  \
    { 75, 2, SimCcTarget::sceneByte, 87 },       /* volume */                       \
    { 77, 1, SimCcTarget::sceneByte, 89 },       /* master volume */                \
    { 78, 1, SimCcTarget::deviceStateByte, 1 },  /* selected block */               \
    { 79, 1, SimCcTarget::deviceStateByte, 2 },  /* wah position */                 \
    { 80, 1, SimCcTarget::sceneSelect, 3 },      /* scene */                        \
    { 81, 3, SimCcTarget::drumByte, 0 },         /* drum on/off, style, level */    \
    { 84, 1, SimCcTarget::loopByte, 0 },         /* looper level */                 \
    { 85, 1, SimCcTarget::loopTransport, 1 }     /* looper buttons */

constexpr SimCcRow ostraCcRows[] = { LUMEN_OSTRA_CC_ROWS };
constexpr SimCcRow ostraPlusCcRows[] = { LUMEN_OSTRA_CC_ROWS, { 86, 3, SimCcTarget::sceneByte, 131 } };
#undef LUMEN_OSTRA_CC_ROWS

// Boot picture 0 (the default), recording and playback level, routing "Normal" with loopback,
// dry/wet.
constexpr SimSettingsByte ostraSettings[] = { { 5, 0 }, { 15, 50 }, { 16, 100 }, { 17, 0x11 }, { 18, 30 } };

template <size_t N>
constexpr int countOf (const SimSettingsByte (&)[N]) { return (int) N; }

constexpr SimModelTraits makeOstraFamily (const char* model, const char* port, const char* deviceName,
                                          int presets, int ccEntries, int tempoExtra, int footswitch,
                                          const SimCcRow* rows, int rowCount, const uint8_t* blockModels)
{
    return SimModelTraits {
        model, port, SimFraming::a,
        "V1.3.2 build 0412", deviceName,
        presets, 3, 142, 3, ostraSceneTemplate,
        106, 16, 89, tempoExtra, 91, 93, 94, 12, 122, 9, footswitch, 12, blockModels,
        26, ostraSettings, countOf (ostraSettings), 5, ccEntries, rows, rowCount,
        24, 2048, 600, 10, 8192, 800 * 480 * 2,
        true,
        true,
        true,    // preset curves read back
        34,   // looper state 34 offers undo, 18 redo
    };
}

constexpr SimModelTraits ostra = makeOstraFamily ("Ostra", "KIV OSTRA", "OSTRA", 128, 86, 90, -1,
                                                  ostraCcRows, (int) (sizeof (ostraCcRows) / sizeof (ostraCcRows[0])), ostraBlockModels);
constexpr SimModelTraits ostraPlus = makeOstraFamily ("OstraPlus", "KIV OSTRA PLUS", "OSTRA+", 126, 89, -1, 131,
                                                      ostraPlusCcRows, (int) (sizeof (ostraPlusCcRows) / sizeof (ostraPlusCcRows[0])),
                                                      ostraPlusBlockModels);

// Borel: block bytes 0..10 (1..8 the blocks, 9 the cabinet); its presets are seeded by the
// framing-B side, not from a template.
constexpr uint8_t borelTemplate[103] = {};
constexpr uint8_t borelBlockModels[11] = { 1, 2, 13, 26, 2, 2, 14, 7, 5, 26, 5 };

constexpr SimModelTraits borel {
    "Borel", "KIV DOVAN", SimFraming::b,
    "V1.0.8", "DOVAN",
    72, 1, 103, 1, borelTemplate,
    68, 18, -1, -1, 100, -1, -1, 0, -1, 0, -1, 11, borelBlockModels,
    7, nullptr, 0, 5, 0, nullptr, 0,
    0, 2048, 0, 0, 0, 0,
    false,
    false,   // no IR library
    false,   // no preset curves
    34,
};

//==============================================================================
// Cindra, BorelPlus and Elvar. A scene of Cindra and BorelPlus is 126 bytes: block bytes 0..11,
// twelve parameter groups from 12 (the last the patch level: minimum 86, maximum 87, master 88,
// position 89), tempo 91/92, chain order 93..104, name 105..120, pedal 124/125.
// An Elvar scene is 140 bytes: the same groups up to 88, tempo 89 (third byte), 90/91, chain
// flags 92, chain order 93..104, name 105..120, pedal 121..125, scene block masks 134..139.

/** A factory scene: each parameter group's leading byte holds its parameter count, the knobs
    sit mid-range, the chain runs 0..11 (the seed gives each preset its own chain, see
    chainFirstBlock). The bytes whose range is narrower than a knob's hold values of their
    range: the microphone (model 1, position 0 edge), the patch level (minimum 20, maximum 80,
    master 50; Cindra and BorelPlus: position byte 89 = 1, first, which Cindra's seed varies),
    the pedal functions (Cindra and BorelPlus: control 1 "AMP"; Elvar: control 1 "CMP",
    control 2 "DLY"). */
struct SceneTemplate
{
    uint8_t bytes[140] {};

    constexpr SceneTemplate (bool elvar)
    {
        const int groupStart[] = { 12, 15, 20, 27, 36, 49, 54, 61, 70, 75, 82, 85 };
        const int groupCount[] = { 2, 4, 6, 8, 12, 4, 6, 8, 4, 6, 2, elvar ? 3 : 4 };
        for (int g = 0; g < 12; ++g)
        {
            bytes[groupStart[g]] = (uint8_t) groupCount[g];
            for (int p = 1; p <= groupCount[g]; ++p)
                bytes[groupStart[g] + p] = (uint8_t) (20 + 5 * p);
        }
        for (int i = 0; i < 12; ++i)
            bytes[93 + i] = (uint8_t) i;
        bytes[76] = 1;
        bytes[77] = 0;
        bytes[86] = 20;
        bytes[87] = 80;
        bytes[88] = 50;
        if (! elvar)
            bytes[89] = 1;
        bytes[elvar ? 89 : 90] = 1;
        if (elvar)
        {
            bytes[121] = 2;
            bytes[122] = 7;
        }
        bytes[125] = 3;
    }
};
constexpr SceneTemplate cindraFamilyScene (false), elvarScene (true);

// Entries of each block's model list, BYPASS included (for seeding only): wah type, compressor,
// effect, amp (the models; the capture numbers behind them are not seeded), equaliser, gate,
// modulation, delay, reverb, cabinet (the cabinet models, which carry a microphone; USER and
// COLLECTION, the last two entries of the list, are not seeded), patch level, and block 11,
// which these models do not use. Cindra has no wah; BorelPlus and Elvar keep the wah type 1..4
// of their pedal in block byte 0.
constexpr uint8_t cindraBlockModels[12] = { 0, 3, 15, 26, 3, 2, 15, 8, 6, 28 - 2, 2, 0 };
constexpr uint8_t borelPlusBlockModels[12] = { 5, 3, 15, 31, 3, 2, 15, 8, 6, 39 - 2, 2, 0 };
constexpr uint8_t elvarBlockModels[12] = { 5, 4, 21, 33, 3, 2, 15, 8, 7, 39 - 2, 2, 0 };

// Noise gate threshold and decay, AUX IN, recording and playback level, routing "Normal" with
// loopback, microphone volume; BorelPlus adds its footswitch mode (scene down and up) and the
// S3 switch (on).
#define LUMEN_SETTINGS_BYTES                                                                 \
    { 4, 20 }, { 5, 0 }, { 6, 50 }, { 15, 50 }, { 16, 100 }, { 17, 0x11 }, { 18, 30 }, { 20, 50 }
constexpr SimSettingsByte cindraSettings[] = { LUMEN_SETTINGS_BYTES };
constexpr SimSettingsByte borelPlusSettings[] = { LUMEN_SETTINGS_BYTES, { 22, 1 }, { 23, 1 } };
constexpr SimSettingsByte elvarSettings[] = { LUMEN_SETTINGS_BYTES };
#undef LUMEN_SETTINGS_BYTES

#define LUMEN_PARAMETER_ROWS                                                         \
    { 0, 12, SimCcTarget::sceneByte, 0 },        /* block bytes */                  \
    { 12, 2, SimCcTarget::sceneByte, 13 },  { 14, 4, SimCcTarget::sceneByte, 16 },  \
    { 18, 6, SimCcTarget::sceneByte, 21 },  { 24, 8, SimCcTarget::sceneByte, 28 },  \
    { 32, 12, SimCcTarget::sceneByte, 37 }, { 44, 4, SimCcTarget::sceneByte, 50 },  \
    { 48, 6, SimCcTarget::sceneByte, 55 },  { 54, 8, SimCcTarget::sceneByte, 62 },  \
    { 62, 4, SimCcTarget::sceneByte, 71 },  { 66, 6, SimCcTarget::sceneByte, 76 },  \
    { 72, 2, SimCcTarget::sceneByte, 83 }        /* send/return */

constexpr SimCcRow cindraCcRows[] = {
    LUMEN_PARAMETER_ROWS,
    { 74, 4, SimCcTarget::sceneByte, 86 },       // patch level
    { 78, 1, SimCcTarget::deviceStateByte, 1 },  // selected block
    { 79, 1, SimCcTarget::sceneByte, 125 },      // pedal control-1 assignment
    { 81, 3, SimCcTarget::drumByte, 0 },
    { 84, 1, SimCcTarget::loopByte, 0 },
    { 85, 1, SimCcTarget::loopTransport, 1 },
};
constexpr SimCcRow borelPlusCcRows[] = {
    LUMEN_PARAMETER_ROWS,
    { 74, 4, SimCcTarget::sceneByte, 86 },
    { 78, 1, SimCcTarget::deviceStateByte, 1 },
    { 79, 1, SimCcTarget::sceneByte, 125 },
    { 80, 1, SimCcTarget::sceneSelect, 3 },      // scene; the state reply carries it in byte 9
    { 81, 3, SimCcTarget::drumByte, 0 },
    { 84, 1, SimCcTarget::loopByte, 0 },
    { 85, 1, SimCcTarget::loopTransport, 1 },
};
constexpr SimCcRow elvarCcRows[] = {
    LUMEN_PARAMETER_ROWS,
    { 74, 3, SimCcTarget::sceneByte, 86 },       // patch level minimum, maximum, master
    { 77, 1, SimCcTarget::deviceStateByte, 1 },  // selected chain position
    { 78, 1, SimCcTarget::sceneByte, 125 },
    { 79, 1, SimCcTarget::sceneSelect, 3 },
    { 80, 3, SimCcTarget::drumByte, 0 },
    { 83, 1, SimCcTarget::loopByte, 0 },
    { 84, 1, SimCcTarget::loopTransport, 1 },
};
#undef LUMEN_PARAMETER_ROWS

template <size_t N>
constexpr int rowCount (const SimCcRow (&)[N]) { return (int) N; }

constexpr SimModelTraits cindra {
    "Cindra", "KIV CINDRA", SimFraming::a, "V2.0.7 build 0918", "CINDRA",
    72, 1, 126, 1, cindraFamilyScene.bytes,
    105, 16, 88, -1, 91, -1, 93, 12, 124, 0, -1, 12, cindraBlockModels,
    22, cindraSettings, countOf (cindraSettings), 4, 92, cindraCcRows, rowCount (cindraCcRows),
    12, 2048, 600, 0, 8192, 0,
    false,
    false,   // no library curves
    false,   // preset curves are only written
    18,   // looper state 18 offers undo, 34 redo
    -1, 0,   // a fixed chain
    89,      // the patch level last or first
};
constexpr SimModelTraits borelPlus {
    "BorelPlus", "KIV BOREL PLUS", SimFraming::a, "V1.1.4 build 0603", "BOREL+",
    72, 3, 126, 3, cindraFamilyScene.bytes,
    105, 16, 88, -1, 91, -1, 93, 12, 124, 0, -1, 12, borelPlusBlockModels,
    24, borelPlusSettings, countOf (borelPlusSettings), 4, 92, borelPlusCcRows, rowCount (borelPlusCcRows),
    24, 2048, 600, 10, 8192, 0,
    true,
    false,   // no library curves
    false,   // preset curves are only written
    18,   // looper state 18 offers undo, 34 redo
    1, 10,   // blocks 1 (CMP) to 10 (patch level) in any order, places 10 and 11 empty
    -1,
};
constexpr SimModelTraits elvar {
    "Elvar", "KIV ELVAR", SimFraming::a, "V3.2.0 build 1120", "ELVAR",
    128, 3, 140, 3, elvarScene.bytes,
    105, 16, 88, 89, 90, 92, 93, 12, 121, 5, -1, 12, elvarBlockModels,
    23, elvarSettings, countOf (elvarSettings), 4, 85, elvarCcRows, rowCount (elvarCcRows),
    12, 2048, 600, 10, 8192, 0,
    true,
    true,
    false,   // preset curves are only written
    18,   // looper state 18 offers undo, 34 redo
    1, 10,   // as BorelPlus
    -1,
};
} // namespace

const SimModelTraits& ostraTraits() { return ostra; }
const SimModelTraits& borelTraits() { return borel; }
const SimModelTraits& ostraPlusTraits() { return ostraPlus; }
const SimModelTraits& cindraTraits() { return cindra; }
const SimModelTraits& borelPlusTraits() { return borelPlus; }
const SimModelTraits& elvarTraits() { return elvar; }

const SimModelTraits* findSimModel (const std::string& name)
{
    for (const auto* t : { &ostra, &ostraPlus, &borel, &cindra, &borelPlus, &elvar })
        if (name == t->modelName || name == t->portName)
            return t;
    return nullptr;
}
} // namespace lumen::sim
