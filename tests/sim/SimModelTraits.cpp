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
    { 84, 2, SimCcTarget::loopByte, 0 }          /* looper level, looper buttons */

constexpr SimCcRow ostraCcRows[] = { LUMEN_OSTRA_CC_ROWS };
constexpr SimCcRow ostraPlusCcRows[] = { LUMEN_OSTRA_CC_ROWS, { 86, 3, SimCcTarget::sceneByte, 131 } };
#undef LUMEN_OSTRA_CC_ROWS

constexpr SimModelTraits makeOstraFamily (const char* model, const char* port, const char* deviceName,
                                          int presets, int ccEntries, int tempoExtra, int footswitch,
                                          const SimCcRow* rows, int rowCount, const uint8_t* blockModels)
{
    return SimModelTraits {
        model, port, SimFraming::a,
        "V1.3.2 build 0412", deviceName,
        presets, 3, 142, 3, ostraSceneTemplate,
        106, 16, 89, tempoExtra, 91, 93, 94, 12, 122, footswitch, 12, blockModels,
        26, 5, ccEntries, rows, rowCount,
        24, 2048, 600, 10, 8192, 800 * 480 * 2,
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
constexpr uint8_t borelBlockModels[11] = { 1, 10, 10, 10, 10, 10, 10, 10, 10, 26, 3 };

constexpr SimModelTraits borel {
    "Borel", "KIV DOVAN", SimFraming::b,
    "V1.0.8", "DOVAN",
    72, 1, 103, 1, borelTemplate,
    68, 18, -1, -1, 100, -1, -1, 0, -1, -1, 11, borelBlockModels,
    7, 5, 0, nullptr, 0,
    0, 2048, 0, 0, 0, 0,
};
} // namespace

const SimModelTraits& ostraTraits() { return ostra; }
const SimModelTraits& borelTraits() { return borel; }
const SimModelTraits& ostraPlusTraits() { return ostraPlus; }

const SimModelTraits* findSimModel (const std::string& name)
{
    for (const auto* t : { &ostra, &ostraPlus, &borel })
        if (name == t->modelName || name == t->portName)
            return t;
    return nullptr;
}
} // namespace lumen::sim
