/*
 * Checks the list of requests a framing-A connect queues, without a device or a window. A model's
 * traits are turned into counts, `connectBurst` builds the whole list from those counts and an
 * editor version string, and the tests compare its size, order and exact bytes. The order checked
 * is seven single requests, one per preset slot, the preset contents, the IR library, the captures
 * where the model has them, and the current preset last.
 */
#include <gtest/gtest.h>
#include "ShellModels.h"
#include "protocol/codec/ConnectBurst.h"
#include "protocol/codec/FramingATraits.h"
#include "tests/sim/SimCodec.h"

using namespace shell;
using framingA::ConnectRequest;
using framingA::ConnectStep;

namespace
{
using lumen::sim::fromHex;

int countOf (const std::vector<ConnectRequest>& burst, ConnectStep reply)
{
    return (int) std::count_if (burst.begin(), burst.end(), [reply] (auto& r) { return r.step == reply; });
}

/** The counts the connect reads of a framing-A model, from its row. */
framingA::ConnectShape countsOf (const ModelRow& row, int captureSlots)
{
    framingA::ConnectShape c;
    c.captureSlots = captureSlots;
    // The row supplies only the device ID; the counts come from the traits. The result is
    // dereferenced unchecked, so the ID must have a traits entry.
    const auto& t = *traits::forDeviceId (row.deviceId);
    c.presetSlots = t.presetCount;
    c.irLibrarySlots = t.collectionIRCount;
    c.hasCaptures = t.hasCaptureSlots;
    c.presetParts = t.presetPartByte ? 3 : 1;
    return c;
}
} // namespace

TEST (ConnectSequence, FramingAModelsQueueTheirRequestsInOrder)
{
    // The expected numbers are written out rather than taken from the traits, so a changed trait
    // fails here. `presetMessages` is presets times parts: 128 * 3 = 384 for Ostra, 72 * 1 = 72
    // for Cindra.
    struct Case { int device; int presets; int library; int presetMessages; int captureRequests; int currentParts; };
    const Case cases[] = {
        { DEVICE_ID_OSTRA, 128, 24, 384, 1 + 4, 3 },
        { DEVICE_ID_OSTRAPLUS, 126, 24, 378, 1 + 4, 3 },
        { DEVICE_ID_BORELPLUS, 72, 24, 216, 1 + 4, 3 },
        { DEVICE_ID_ELVAR, 128, 12, 384, 1 + 4, 3 },
        { DEVICE_ID_CINDRA, 72, 12, 72, 0, 1 },
    };
    for (auto& c : cases)
    {
        auto& row = *modelForDeviceId (c.device);
        // Four capture slots are passed for each model, Cindra included, whose row still expects
        // no capture request: `hasCaptures` decides, not the slot count.
        const auto burst = framingA::connectBurst (countsOf (row, 4), "2.6.10.9");
        SCOPED_TRACE (row.name);

        // For Ostra this is 7 + 128 + 384 + 24 + 5 + 3 = 551. It is an ASSERT because the fixed
        // indexes below rely on the size.
        ASSERT_EQ ((int) burst.size(), 7 + c.presets + c.presetMessages + c.library + c.captureRequests + c.currentParts);
        const char* singles[] = { "F0 43 58 00 F7", "F0 43 58 70 62 01 02 06 0A 09 00 00 00 00 F7", "F0 43 58 70 14 00 F7",
                                  "F0 43 58 70 15 00 F7", "F0 43 58 70 0F 00 F7", "F0 43 58 70 18 00 F7", "F0 43 58 70 19 00 F7" };
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (burst[(size_t) i].bytes, fromHex (singles[i])) << i;

        EXPECT_EQ (burst[7].bytes, fromHex ("F0 43 58 70 09 00 00 00 00 00 00 00 00 00 F7"));
        // Byte 6 carries the slot, counted from zero, so the last of 128 presets is 127.
        EXPECT_EQ (burst[(size_t) (7 + c.presets - 1)].bytes[6], c.presets - 1);
        EXPECT_EQ (countOf (burst, ConnectStep::onePreset), c.presetMessages);
        EXPECT_EQ (countOf (burst, ConnectStep::collectionIr), c.library);
        EXPECT_EQ (countOf (burst, ConnectStep::blackBoxGen), c.captureRequests > 0 ? 1 : 0);
        EXPECT_EQ (countOf (burst, ConnectStep::blackBoxInfo), c.captureRequests > 0 ? 4 : 0);

        // The current preset comes last, every part with the main window's completion.
        for (int p = 0; p < c.currentParts; ++p)
        {
            auto& r = burst[burst.size() - (size_t) c.currentParts + (size_t) p];
            EXPECT_EQ (r.step, ConnectStep::currentPreset);
            EXPECT_TRUE (r.carriesCompletion);
        }
        EXPECT_EQ (countOf (burst, ConnectStep::currentPreset), c.currentParts);
        // Equal to the number of current-preset parts, so no earlier request carries the
        // completion.
        EXPECT_EQ (std::count_if (burst.begin(), burst.end(), [] (auto& r) { return r.carriesCompletion; }), c.currentParts);
    }

    auto& ostra = *modelForDeviceId (DEVICE_ID_OSTRA);
    const auto burst = framingA::connectBurst (countsOf (ostra, 0), "2.6.10.9");
    EXPECT_EQ (burst[7 + 128].bytes, fromHex ("F0 43 58 70 0B 00 00 00 00 00 00 00 00 00 F7"));
    // The parts of one preset are adjacent: two entries on is still slot 0, now with part 2 in
    // byte 7.
    EXPECT_EQ (burst[7 + 128 + 2].bytes, fromHex ("F0 43 58 70 0B 00 00 02 00 00 00 00 00 00 F7"));
    EXPECT_EQ (burst[7 + 128 + 384].bytes, fromHex ("F0 43 58 70 6C 00 00 00 00 00 00 00 00 00 F7"));
    // With no capture slots, this single request stands just before the three current-preset
    // parts.
    EXPECT_EQ (burst[burst.size() - 4].bytes, fromHex ("F0 43 58 60 F7"));
    EXPECT_EQ (burst.back().bytes, fromHex ("F0 43 58 70 0C 00 00 02 00 00 00 00 00 00 F7"));

    auto& cindra = *modelForDeviceId (DEVICE_ID_CINDRA);
    const auto cindraBurst = framingA::connectBurst (countsOf (cindra, 4), "2.6.10.9");
    // With one part per preset, five entries on is slot 5.
    EXPECT_EQ (cindraBurst[7 + 72 + 5].bytes, fromHex ("F0 43 58 70 0B 00 05 00 00 00 00 00 00 00 F7"));
    EXPECT_EQ (cindraBurst.back().bytes, fromHex ("F0 43 58 70 0C 00 F7"));
}

TEST (ConnectSequence, EditorVersionOnlyForAFourPartVersion)
{
    auto& ostra = *modelForDeviceId (DEVICE_ID_OSTRA);
    for (auto* version : { "2.6.10", "2.6.10.9.1", "" })
    {
        const auto burst = framingA::connectBurst (countsOf (ostra, 0), version);
        EXPECT_EQ (countOf (burst, ConnectStep::editorVersion), 0) << version;
        // The version request is left out, not sent empty, so what follows moves up one place.
        EXPECT_EQ (burst[1].step, ConnectStep::systemSet) << version;
    }
    const auto burst = framingA::connectBurst (countsOf (ostra, 0), "1.x.300.7");
    // Four parts are enough, even odd ones: "x" becomes 00, and 300 (0x12C) keeps only 2C.
    EXPECT_EQ (burst[1].bytes, fromHex ("F0 43 58 70 62 01 01 00 2C 07 00 00 00 00 F7"));
}
