/*
 * Drives the simulated device through its user actions, its plug and its log, and checks both
 * ends: the bytes that reach the program and the state the device holds afterwards. The suite runs
 * once per entry of LUMEN_SIM_MODELS. Messages arrive on the backend's input thread, so a test
 * lets the backend go idle before it looks at what was received. Steps inside a test build on each
 * other, as each action starts from the state the last one left.
 */
#include "SimFixture.h"
#include "support/TestSupport.h"
#include "tests/sim/SimMidiLogFile.h"

namespace lumen::sim::test
{
namespace
{
using Actions = SimFixture;

TEST_P (Actions, UserActionsChangeTheStateAndSendWhatTheDeviceSends)
{
    const auto s = state();
    // The scene control's number comes from the device's own CC table, which the seeded state
    // fills, so it cannot be written as a constant here.
    const std::string sceneCc = toHex ({ s.ccTable[80] });
    // The notices are 15 bytes: F0 43 58 70 7E 02, subject, op, six data bytes, F7. Storing into
    // slot 12 gives subject 0B, op 00 and first data byte 0C. The tempo notice has only zeros as
    // data, so it tells that the tempo changed but not that it is now 200.
    const struct { const char* what; std::function<void()> act; std::string sent; } cases[] = {
        { "choose preset", [&] { device.choosePreset (5); }, "C0 05" },
        { "choose scene", [&] { device.chooseScene (2); }, "B0 " + sceneCc + " 02" },
        { "store preset", [&] { device.storePreset (12); }, "F0 43 58 70 7E 02 0B 00 0C 00 00 00 00 00 F7" },
        { "reset preset with IR", [&] { device.resetPreset (12, true); }, "F0 43 58 70 7E 02 0C 00 0C 01 01 00 00 00 F7" },
        { "change tempo", [&] { device.changeTempo (200); }, "F0 43 58 70 7E 02 03 00 00 00 00 00 00 00 F7" },
        { "factory restore starts", [&] { device.startFactoryRestore(); }, "F0 43 58 70 7E 02 7B 03 00 00 00 00 00 00 F7" },
        { "factory restore ends", [&] { device.finishFactoryRestore(); }, "F0 43 58 70 7E 02 7B 03 00 01 00 00 00 00 F7" },
        { "looper state", [&] { device.sendLooperState(); }, "F0 43 58 70 7E 02 18 03 64 00 00 00 00 00 F7" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.act();
        backend->waitUntilInputIdle();
        const auto sent = program->take();
        // Exactly one message per action; the assert also protects the index below. take() empties
        // the list, so nothing is left over for the next case.
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (toHex (sent[0]), c.sent);
    }
}

TEST_P (Actions, TheStateFollowsTheActions)
{
    device.choosePreset (5);
    auto s = state();
    EXPECT_EQ (s.currentPreset(), 5);
    // Choosing a preset loads the slot's content into the edit buffer, which the later edits
    // change without touching the slot.
    EXPECT_EQ (s.editBuffer, s.presets[5]);

    device.chooseScene (2);
    EXPECT_EQ (state().deviceState[3], 2);

    device.turnControl (77, 33); // master volume
    EXPECT_EQ (state().currentScene (t)[t.volumeOffset], 33);

    device.storePreset (12);
    s = state();
    // The slot receives the edited preset, with volume 33 in scene 2, and not the stored preset 5
    // it started from.
    EXPECT_EQ (s.presets[12], s.editBuffer);
    EXPECT_EQ (s.currentPreset(), 12);

    // The expected content is generated anew, because the store above has already overwritten slot
    // 12.
    const auto factory = factoryPreset (t, 7, 12);
    device.resetPreset (12, false);
    s = state();
    EXPECT_EQ (s.presets[12], factory);
    // Slot 12 is still current from the store, so the reset has to replace the edit buffer too,
    // and the volume edit is lost.
    EXPECT_EQ (s.editBuffer, factory) << "resetting the current preset reloads it";

    device.changeTempo (200);
    EXPECT_EQ (state().tempo (t), 200);
}

TEST_P (Actions, TheLogRecordsBothDirectionsInOrder)
{
    ask (shortGet (0x14));
    device.choosePreset (3);
    backend->waitUntilInputIdle();

    const auto log = device.getLog();
    ASSERT_EQ (log.size(), 3u);
    EXPECT_FALSE (log[0].fromDevice);
    EXPECT_EQ (log[0].kind, SimRequest::systemSettingsRead);
    EXPECT_TRUE (log[1].fromDevice);
    // Six header bytes, 26 settings bytes packed into 39, and the closing F7 make 46.
    EXPECT_EQ (log[1].bytes.size(), 46u);
    EXPECT_EQ (toHex (log[2].bytes), "C0 03");
    // Two entries may carry the same time stamp, so the order is checked with less-or-equal.
    EXPECT_LE (log[0].timeMs, log[1].timeMs);
    EXPECT_LE (log[1].timeMs, log[2].timeMs);

    // Of the three entries the last two are the answer and the program change; the request, whose
    // kind would be printed, falls outside the dump.
    const auto dump = device.dumpLog (2);
    EXPECT_TRUE (dump.contains ("last 2")) << dump;
    EXPECT_FALSE (dump.contains ("systemSettingsRead")) << dump;
    EXPECT_TRUE (dump.contains ("device -> C0 03")) << dump;

    device.unplug();
    // A message sent without a cable goes nowhere but is still logged, with the reason in its
    // note.
    device.send ({ 0xC0, 1 });
    EXPECT_EQ (device.getLog().back().note, "dropped: unplugged");
}

TEST_P (Actions, TheLogFileGrowsLineByLineAsMessagesCross)
{
    lumen::test::TempFolder temp;
    const auto file = temp.dir.getChildFile ("midi.log");
    {
        // The writer lives in an inner scope so that it is gone before the last preset choice.
        SimMidiLogFile writer (device, file);
        ASSERT_TRUE (writer.isOpen());
        ask (shortGet (0x14));
        device.choosePreset (3);
        backend->waitUntilInputIdle();
        // Read while the session still runs.
        const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
        ASSERT_EQ (lines.size(), 3);
        EXPECT_TRUE (lines[0].startsWith ("> F0 ")) << lines[0];
        EXPECT_TRUE (lines[1].startsWith ("< F0 ")) << lines[1];
        EXPECT_EQ (lines[2], "< C0 03");
    }
    device.choosePreset (4);   // the writer has left
    backend->waitUntilInputIdle();
    // The fourth message crosses the port, yet the file keeps its three lines.
    EXPECT_EQ (juce::StringArray::fromLines (file.loadFileAsString().trimEnd()).size(), 3);
}

TEST_P (Actions, PortsComeAndGoWithThePlug)
{
    // Both names must lead to the very same traits object, hence the comparison of addresses.
    EXPECT_EQ (findSimModel (t.portName), &t);
    EXPECT_EQ (findSimModel (t.modelName), &t);
    EXPECT_TRUE (backend->getInputNames().contains (t.portName));
    EXPECT_TRUE (backend->getOutputNames().contains (t.portName));
    device.unplug();
    EXPECT_FALSE (backend->getInputNames().contains (t.portName));
    // The program still holds the ports it opened before the pull; its request simply gets no
    // answer.
    EXPECT_TRUE (program->exchange (shortGet (0x14)).empty());
    device.replug();
    EXPECT_TRUE (backend->getOutputNames().contains (t.portName));

    // A new plug replaces the earlier one, so the old port name has to vanish as the new one
    // appears.
    device.plugInto (backend, juce::String (t.portName) + " MIDI 1");
    EXPECT_FALSE (backend->getInputNames().contains (t.portName));
    EXPECT_TRUE (backend->getInputNames().contains (juce::String (t.portName) + " MIDI 1"));
}

TEST_P (Actions, SeededStateIsDeterministicAndExercisesTheReadBackPath)
{
    const auto a = seedState (t, 7), b = seedState (t, 7), c = seedState (t, 8);
    EXPECT_EQ (a.presets, b.presets);
    EXPECT_EQ (a.systemSettings, b.systemSettings);
    EXPECT_NE (a.presets, c.presets);

    ASSERT_EQ ((int) a.presets.size(), t.presetCount);
    ASSERT_EQ ((int) a.libraryIrs.size(), t.libraryIrSlots);
    EXPECT_EQ (a.presetName (7, t).size(), 16u) << "one name fills all 16 bytes";
    EXPECT_FALSE (a.presetName (0, t).empty());

    // Counts the IR records that have both a nonzero checksum and a name.
    const auto withIr = [] (const std::vector<SimIr>& irs) {
        return std::count_if (irs.begin(), irs.end(), [] (const SimIr& ir) { return ir.crc() != 0 && ! ir.name().empty(); });
    };
    EXPECT_GT (withIr (a.presetIrs), 0);
    EXPECT_GT (withIr (a.libraryIrs), 0);
    // Values from 0x80 up do not fit a MIDI data byte, so reading them back depends on the packing
    // carrying their top bit.
    EXPECT_TRUE (std::any_of (a.systemSettings.begin(), a.systemSettings.end(), [] (uint8_t v) { return v >= 0x80; }));
    EXPECT_NE (a.ccTable[0], 0) << "the CC table is not the identity";
}

INSTANTIATE_TEST_SUITE_P (Models, Actions, LUMEN_SIM_MODELS);
} // namespace
} // namespace lumen::sim::test
