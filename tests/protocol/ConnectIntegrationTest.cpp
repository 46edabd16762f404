#include "SimConnection.h"
#include "protocol/ProtocolHost.h"

using namespace lumen::test;

TEST (ConnectIntegration, OstraIsMirroredCompletely)
{
    lumen::sim::SimulatedOstra device;
    Connection c (device, traits::ostra);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    expectMirrorEqualsDevice (c);
    using K = lumen::sim::SimRequest;
    EXPECT_EQ (device.requestCount (K::presetRead), 384);
    EXPECT_EQ (device.requestCount (K::irRecordRead), 128);
    EXPECT_EQ (device.requestCount (K::currentPresetRead), 3);
    EXPECT_GT (device.requestCount (K::irSamplesRead), 0);   // the cache was empty: read-backs ran

    // A second connection with the cache in place reads back nothing.
    device.clearLog();
    const int samplesBefore = device.requestCount (K::irSamplesRead);
    c.bus.clear();
    c.mirror.initEffectorParameter ({});
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    EXPECT_EQ (device.requestCount (K::irSamplesRead), samplesBefore);
    expectMirrorEqualsDevice (c);
}

TEST (ConnectIntegration, OstraPlusIsMirroredCompletely)
{
    lumen::sim::SimulatedOstraPlus device;
    Connection c (device, traits::ostraPlus);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    expectMirrorEqualsDevice (c);
}

TEST (ConnectIntegration, FollowsTheDeviceAndSendsEdits)
{
    lumen::sim::SimulatedOstra device;
    Connection c (device, traits::ostra);
    ASSERT_TRUE (c.connect()) << device.dumpLog();

    // A preset chosen on the device reaches the mirror.
    const int target = (device.getState().currentPreset() + 5) % 128;
    device.choosePreset (target);
    ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentPresetSlot() == target; }));
    EXPECT_EQ (c.mirror.getEditBuffer(), device.getState().editBuffer);

    // A knob changed here reaches the device.
    const uint8_t cc = c.mirror.getCurrentPresetMidiCC (MODULE_DLY, 1);
    c.mirror.setCurrentPresetMidiCCValue (cc, 33);
    c.io->addControllerEvent (cc, 33, 5);
    ASSERT_TRUE (pumpUntil ([&] { return device.getState().editBuffer[62 + 1] == 33; })) << device.dumpLog();

    // A tempo changed on the device comes back through its notice.
    device.changeTempo (133);
    ASSERT_TRUE (pumpUntil ([&] { auto s = c.mirror.getCurrentSceneBytes(); return s[91] * 128 + s[92] == 133; }));
}

TEST (ConnectIntegration, RefusedEditorVersionLocksTheEditor)
{
    lumen::sim::SimulatedOstra device;
    device.refuseEditorVersion();
    Connection c (device, traits::ostra);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    EXPECT_TRUE (ProtocolHost::get().getLockApp());
    const auto ids = c.bus.ids();
    EXPECT_NE (std::find (ids.begin(), ids.end(), (int) NOTIFY_VERSION_REFUSED), ids.end());
    ProtocolHost::get().setLockApp (false);
}

namespace
{
/** Tears the port object and the dispatcher down while the message manager still runs, in the
    shell's order (port object first), instead of at static destruction. */
struct LinkTeardown : ::testing::Environment
{
    void TearDown() override
    {
        juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();
        KivMidi::DestroyInstance();
    }
};
const auto* const linkTeardown = ::testing::AddGlobalTestEnvironment (new LinkTeardown);
} // namespace
