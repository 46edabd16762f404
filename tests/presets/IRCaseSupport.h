#pragma once

#include "device/IRDevice.h"
#include "device/PresetLibrary.h"
#include "protocol/codec/IRRecords.h"
#include "tests/sim/SimDeviceState.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>

/** What the cases that judge the program's IR copies against the simulated device's own state
    share: the slots a single import moves an IR between, its file, and the cache check. */
namespace ircases
{
/** The program's cache of IR slot `slot` is the device's: its samples where the device's record
    (`held`) names an IR, none where it names none. */
inline void expectCacheIsTheDevices (const LocalIRRecord& cache, const lumen::sim::SimIr& held, int slot)
{
    if (held.crc() == 0)
        EXPECT_EQ (cache.irValid, 0u) << "slot " << slot << " names no IR";
    else
        EXPECT_TRUE (cache.irValid != 0 && held.samples.size() == cache.irData.size()
                     && std::equal (held.samples.begin(), held.samples.end(), cache.irData.begin()))
            << "the cache of slot " << slot << " holds the device's samples";
}

/** The slots of a single import that carries an IR over another: `from`, the first user slot
    whose IR the device holds and the program has cached; `into`, the first other user slot
    whose IR samples and stored preset both differ from `from`'s. -1 where there is none. */
struct ImportSlots { int from = -1, into = -1; };

inline ImportSlots importSlots (const lumen::sim::SimDeviceState& state, const device::IRDevice& irs, int userPresetCount)
{
    ImportSlots slots;
    for (int s = 0; s < userPresetCount && slots.from < 0; ++s)
        if (state.presetIrs[(size_t) s].crc() != 0 && irs.presetIRCache (s).irValid != 0)
            slots.from = s;
    if (slots.from < 0)
        return slots;
    const auto from = (size_t) slots.from;
    for (int s = 0; s < userPresetCount && slots.into < 0; ++s)
        if (s != slots.from && state.presetIrs[(size_t) s].samples != state.presetIrs[from].samples
            && state.presets[(size_t) s] != state.presets[from])
            slots.into = s;
    return slots;
}

/** A file of one preset in `dir`: slot `from`'s as the export writes it, with its IR. */
inline juce::File singlePresetFile (const device::PresetLibrary& presets, int from, const juce::File& dir)
{
    const auto bytes = presets.presetFileBytes (from);
    const auto file = dir.getChildFile ("one" + presets.filePattern().fromFirstOccurrenceOf ("*", false, false));
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}
} // namespace ircases
