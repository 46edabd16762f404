#include "SimConnection.h"
#include "protocol/ProtocolHost.h"
#include "support/LinkSettle.h"
#include "link/DeviceTime.h"

#include <atomic>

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

// On a first connection the IR read-back runs for seconds after the preset is shown. A preset
// chosen then, and a knob turned, leave within one round trip; the read-back resumes after
// them and every IR still reaches the cache.
TEST (ConnectIntegration, WhatTheUserAsksGoesAheadOfTheBackgroundReadBack)
{
    using K = lumen::sim::SimRequest;
    lumen::sim::SimulatedCindra device;
    // The device takes its time over each read, as it does: answered at once, the read-back
    // would be over within a few milliseconds, before a busy machine lets this thread look.
    for (auto kind : { K::irSamplesRead, K::librarySamplesRead, K::irCurveRead })
        device.setFault (kind, lumen::sim::SimFault::slow (4));
    Connection c (device, traits::cindra);
    c.startConnect();
    ASSERT_TRUE (pumpUntil ([&] { return c.connected(); }, 30000)) << device.dumpLog();
    // The read-back is queued by a step of the connect's end that may run a little later than
    // the window shows the device connected.
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() > 200; }, 10000))
        << "the read-back is queued: " << c.io->getNumPendingMessages() << " pending";

    // Counts the reads that reach the device once the selection and the knob are both queued and
    // before both have arrived (the simulated device answers at once, so the queue's lock is busy
    // and queuing may wait for it; on a loaded machine reads may also go out between the two
    // calls that queue them, which says nothing about the order the link keeps).
    std::atomic<bool> queued { false }, selected { false }, turned { false };
    std::atomic<int> readsAhead { 0 };
    device.setLogObserver ([&] (const lumen::sim::SimulatedDevice::LogEntry& e) {
        if (e.fromDevice)
            return;
        if (e.kind == K::programChange)
            selected = true;
        else if (e.kind == K::controlChange)
            turned = true;
        else if (queued && ! (selected && turned)
                 && (e.kind == K::irSamplesRead || e.kind == K::librarySamplesRead || e.kind == K::irCurveRead))
            ++readsAhead;
    });
    const int target = (device.getState().currentPreset() + 3) % traits::cindra.presetCount;
    const uint8_t cc = c.mirror.getCurrentPresetMidiCC (MODULE_DLY, 1);
    c.io->addProgramChange (target);
    c.io->addControllerEvent (cc, 44, 5);
    queued = true;
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (K::controlChange) > 0; }, 5000)) << device.dumpLog();
    device.setLogObserver (nullptr);
    EXPECT_TRUE (selected);
    EXPECT_LE (readsAhead.load(), 1) << "at most the read in flight went out before them";
    EXPECT_EQ (device.getState().currentPreset(), target);

    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 60000)) << device.dumpLog();
    const auto s = device.getState();
    for (size_t i = 0; i < s.presetIrs.size(); ++i)
        if (s.presetIrs[i].crc() != 0 && ! s.presetIrs[i].name().empty())
        {
            const auto cached = c.mirror.loadLocalIRData ((uint8_t) i);
            EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), s.presetIrs[i].samples) << "IR " << i;
        }
    for (size_t i = 0; i < s.libraryIrs.size(); ++i)
        if (s.libraryIrs[i].crc() != 0 && ! s.libraryIrs[i].name().empty())
        {
            const auto cached = c.mirror.loadCollectionLocalIRData ((uint8_t) i);
            EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), s.libraryIrs[i].samples) << "library IR " << i;
        }
}

// A flood of program changes, stored-preset or reset notices: each one made stale by a later one
// of its kind costs nothing, so the flood costs one refill of the panels and one read of each
// kind, and the mirror ends on the device's newest state.
TEST (ConnectIntegration, AFloodOfProgramChangesStoredOrResetNoticesCostsOneRefillAndOneReadOfEachKind)
{
    using K = lumen::sim::SimRequest;
    lumen::sim::SimulatedOstra device;
    Connection c (device, traits::ostra);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    const int presets = traits::ostra.presetCount;
    const int start = device.getState().currentPreset();
    // What the connect handed to the message thread has run, and a change of ours it sent is
    // older than the time in which a device message would count as crossing it.
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 10000));
    c.bus.settle();
    const auto quietSince = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (pumpUntil ([&] {
        return juce::Time::getMillisecondCounterHiRes() - quietSince > (double) juce::KivDeviceTime::scaled (juce::KIV_MIDI_IO::controlCrossingMs) + 20.0;
    }, 5000));

    // Program changes, all delivered before the message thread applies any.
    c.bus.clear();
    int last = start;
    for (int i = 1; i <= 2000; ++i)
        device.choosePreset (last = (start + i) % presets);
    ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (10000));
    c.bus.settle();
    EXPECT_EQ (c.posts (NOTIFY_CURRENT_PRESET_LOADED), 1);
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), last);

    // Stored-preset notices into two slots in turn, all arriving before the device answers the
    // read of the edit buffer that the first one asked for: the device holds that answer until
    // the program has taken the last notice. The link's wait runs at full length for the rest,
    // so that a flood slowed by a loaded machine still ends within it and nothing goes twice.
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 20000));
    const ScopedFullDeviceTime fullWait;
    const auto floodThenAnswer = [&] (const std::function<void (int)>& notice) {
        device.setFault (K::currentPresetRead, lumen::sim::SimFault::held (1));
        for (int i = 0; i < 400; ++i)
            notice (i);
        ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (10000));
        ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() > 0; }, 5000)) << device.dumpLog (20);
        device.releaseHeldAnswers();
    };
    c.bus.clear();
    const int a = (last + 10) % presets, b = (last + 20) % presets;
    const int editReads = device.requestCount (K::currentPresetRead), recordReads = device.requestCount (K::irRecordRead),
              presetReads = device.requestCount (K::presetRead);
    ASSERT_NO_FATAL_FAILURE (floodThenAnswer ([&] (int i) { device.storePreset (i % 2 == 0 ? a : b); }));
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0 && c.posts (NOTIFY_CURRENT_PRESET_LOADED) > 0; }, 20000))
        << device.dumpLog();
    c.bus.settle();
    EXPECT_EQ (c.posts (NOTIFY_CURRENT_PRESET_LOADED), 1);
    EXPECT_EQ (device.requestCount (K::currentPresetRead) - editReads, traits::ostra.sceneCount) << "one read of the edit buffer";
    EXPECT_EQ (device.requestCount (K::irRecordRead) - recordReads, 2) << "one read of each stored slot's IR record";
    EXPECT_EQ (device.requestCount (K::presetRead) - presetReads, traits::ostra.sceneCount) << "the slot stored first is read once";
    {
        const auto s = device.getState();
        EXPECT_EQ (c.mirror.getCurrentPresetSlot(), b);
        EXPECT_EQ (c.mirror.getStoredPreset (a), s.presets[(size_t) a]);
        EXPECT_EQ (c.mirror.getStoredPreset (b), s.presets[(size_t) b]);
        EXPECT_EQ (c.mirror.getEditBuffer(), s.editBuffer);
    }

    // Reset notices of the current slot (with its IR) and of another slot in turn, all arriving
    // before the device answers the read of the edit buffer that the first one asked for: one
    // read of the edit buffer, one of each reset slot's stored copy, one of the current
    // preset's IR record.
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 20000));
    c.bus.clear();
    const int editReadsBefore = device.requestCount (K::currentPresetRead), recordReadsBefore = device.requestCount (K::irRecordRead),
              presetReadsBefore = device.requestCount (K::presetRead);
    ASSERT_NO_FATAL_FAILURE (floodThenAnswer ([&] (int i) { device.resetPreset (i % 2 == 0 ? b : a, i % 2 == 0); }));
    ASSERT_TRUE (pumpUntil ([&] { return c.io->getNumPendingMessages() == 0 && c.posts (NOTIFY_CURRENT_PRESET_LOADED) > 0; }, 20000))
        << device.dumpLog();
    c.bus.settle();
    EXPECT_EQ (c.posts (NOTIFY_CURRENT_PRESET_LOADED), 2) << "one refill for the edit buffer, one for the reset IR's record";
    EXPECT_EQ (device.requestCount (K::currentPresetRead) - editReadsBefore, traits::ostra.sceneCount) << "one read of the edit buffer";
    EXPECT_EQ (device.requestCount (K::presetRead) - presetReadsBefore, 2 * traits::ostra.sceneCount) << "one read of each reset slot";
    EXPECT_EQ (device.requestCount (K::irRecordRead) - recordReadsBefore, 1) << "one read of the reset IR's record";
    const auto s = device.getState();
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), b);
    EXPECT_EQ (c.mirror.getIRName ((uint8_t) b), juce::String (s.presetIrs[(size_t) b].name()));
    EXPECT_EQ (c.mirror.getStoredPreset (a), s.presets[(size_t) a]);
    EXPECT_EQ (c.mirror.getStoredPreset (b), s.presets[(size_t) b]);
    EXPECT_EQ (c.mirror.getEditBuffer(), s.editBuffer);
}
