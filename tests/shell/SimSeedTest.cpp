#include <gtest/gtest.h>
#include "catalogue/ModelCatalogueData.h"
#include "tests/sim/SimDeviceState.h"
#include "tests/sim/SimModelTraits.h"

// The simulated device keeps its own table of list lengths; every block byte it seeds must name
// an entry of the program's model list for that block, or the panels show empty pages.
TEST (SimulatedDeviceSeed, EveryBlockByteNamesAModelOfItsList)
{
    using lumen::sim::SimModelTraits;
    struct Case { const SimModelTraits& traits; int deviceId; };
    for (auto c : { Case { lumen::sim::ostraTraits(), DEVICE_ID_OSTRA }, Case { lumen::sim::ostraPlusTraits(), DEVICE_ID_OSTRAPLUS } })
    {
        const auto l = lumen::catalogue::listsForDevice (c.deviceId);
        // Block byte order: wah, compressor, effect, amp, equaliser, gate, modulation, delay,
        // reverb, cabinet, send/return, volume.
        const juce::StringArray* lists[] = { &l.wah, &l.cmp, &l.efx, &l.amp, &l.eq, &l.gate, &l.mod, &l.dly, &l.rvb, &l.cabinet, &l.sr, &l.vol };
        ASSERT_EQ (c.traits.blockCount, 12);
        for (uint32_t seed : { 1u, 2u, 77u })
        {
            const auto state = lumen::sim::seedState (c.traits, seed);
            for (size_t slot = 0; slot < state.presets.size(); ++slot)
                for (int scene = 0; scene < c.traits.scenesPerPreset; ++scene)
                    for (int b = 0; b < 12; ++b)
                    {
                        const int model = state.presets[slot][(size_t) (scene * c.traits.sceneSize + b)] & 0x3F;
                        ASSERT_LT (model, lists[b]->size()) << c.traits.modelName << " seed " << seed << " slot " << slot << " block " << b;
                    }
        }
    }
}
