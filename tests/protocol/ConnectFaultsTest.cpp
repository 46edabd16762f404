#include "SimConnection.h"
#include "link/KivLibUSBManager.h"

using namespace lumen::test;
using K = lumen::sim::SimRequest;
using lumen::sim::SimFault;

namespace
{
/** The first preset IR slot after slot 0 that holds a named IR on the device. */
int firstNamedIrSlot (const lumen::sim::SimDeviceState& s)
{
    for (size_t i = 1; i < s.presetIrs.size(); ++i)
        if (s.presetIrs[i].crc() != 0 && ! s.presetIrs[i].name().empty())
            return (int) i;
    return -1;
}
} // namespace

TEST (ConnectFaults, DeviceUnpluggedMidBurstThenPluggedInAgain)
{
    lumen::sim::SimulatedOstra device;
    Connection c (device, traits::ostra);
    device.setFault (K::presetRead, SimFault::unplugAfter (100));
    c.startConnect();
    ASSERT_TRUE (pumpUntil ([&] { return ! device.isPlugged(); }, 20000)) << device.dumpLog();

    // The USB watcher reports the departure: both ports close and the burst's rest is dropped.
    c.io->hotPlugEvent (juce::KivLibUSBManager::HotPlugLeft);
    ASSERT_TRUE (pumpUntil ([&] { return ! c.io->isInputOpen() && ! c.io->isOutputOpen(); }, 3000));
    EXPECT_EQ (c.io->getNumPendingMessages(), 0);
    KivMidi::GetInstancePtr()->removeAllListeners();   // as the shell does when the ports close
    pumpFor (50);
    EXPECT_FALSE (c.connected());
    EXPECT_EQ (device.requestCount (K::currentPresetRead), 0);

    // Plugged in again, a fresh connection completes a whole burst.
    device.clearFaults();
    device.replug();
    c.mirror.initEffectorParameter (device.getPortName());
    ASSERT_TRUE (c.openPorts());
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    expectMirrorEqualsDevice (c);
    EXPECT_EQ (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
}

// Every send of one IR record read and of the current preset's last part goes unanswered: each
// is dropped after the link's bound of five sends, the rest of the burst completes and the
// connect still ends. Those two requests' data stay as they were.
TEST (ConnectFaults, SilentRequestsAreDroppedAndTheBurstStillEnds)
{
    lumen::sim::SimulatedOstra device;
    Connection c (device, traits::ostra);
    const int silentIr = firstNamedIrSlot (device.getState());
    ASSERT_GT (silentIr, 0);
    device.setFault (K::irRecordRead, SimFault::silence (5, silentIr));
    device.setFault (K::currentPresetRead, SimFault::silence (5, 2));
    const auto editBufferBefore = c.mirror.getEditBuffer();

    ASSERT_TRUE (c.connect (30000)) << device.dumpLog();
    EXPECT_EQ (device.requestCount (K::irRecordRead), 128 + 4);
    EXPECT_EQ (device.requestCount (K::currentPresetRead), 3 + 4);
    pumpUntil ([&] { return c.posts (NOTIFY_DEVICE_NOT_ANSWERING) == 2; }, 500);
    EXPECT_EQ (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 2);

    auto expected = device.getState();
    expected.presetIrs[(size_t) silentIr].record.assign (36, 0);
    expected.editBuffer = editBufferBefore;
    expectMirrorEquals (c, expected);
    EXPECT_FALSE (c.mirror.loadLocalIRData ((uint8_t) silentIr).irValid) << "no read-back for a record never read";
}

// Duplicated answers (each one arriving while the next request of its series is at the head),
// a reply naming the next slot, a truncated reply and one with a wrong command are all left
// alone; the requests they failed to answer are sent again and the mirror ends up complete.
TEST (ConnectFaults, CorruptedAndDuplicatedRepliesAreIgnored)
{
    lumen::sim::SimulatedOstraPlus device;
    Connection c (device, traits::ostraPlus);
    device.setFault (K::presetRead, SimFault::duplicate (3, 30));
    device.setFault (K::currentPresetRead, SimFault::duplicate (1, 0));
    device.setFault (K::irRecordRead, SimFault::corrupt (6, 1, 20));
    device.setFault (K::libraryRecordRead, SimFault::truncate (-1, 1, 5));
    device.setFault (K::deviceStateRead, SimFault::corrupt (4, 1));
    device.setFault (K::irSamplesRead, SimFault::duplicate (2, 10));

    ASSERT_TRUE (c.connect (30000)) << device.dumpLog();
    expectMirrorEqualsDevice (c);
    EXPECT_EQ (device.requestCount (K::presetRead), 378);
    EXPECT_EQ (device.requestCount (K::irRecordRead), 126 + 1);
    EXPECT_EQ (device.requestCount (K::libraryRecordRead), 24 + 1);
    EXPECT_EQ (device.requestCount (K::deviceStateRead), 1 + 1);
    EXPECT_EQ (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
}
