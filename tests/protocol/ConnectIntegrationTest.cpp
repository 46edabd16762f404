#include "ProtocolTestSupport.h"
#include "protocol/BusPost.h"
#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/ProtocolHost.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>

using namespace lumen::test;

namespace
{
/** The program's side over the virtual MIDI service: the real port object and dispatcher, a
    mirror and protocol object of the model, connected to the simulated device's ports. */
struct Connection
{
    explicit Connection (lumen::sim::SimulatedDevice& d, const FramingATraits& t)
        : device (d), mirror (t), proto (t, mirror)
    {
        static auto backend = [] {
            auto b = std::make_shared<juce::VirtualMidiPortBackend>();
            juce::MidiPortBackend::setDefault (b);
            return b;
        }();
        device.plugInto (backend);
        auto* midi = KivMidi::GetInstancePtr();
        midi->removeAllListeners();
        io = midi->midiIO;
        const auto name = device.getPortName();
        EXPECT_TRUE (io->setMidiInput (name, midi));
        EXPECT_TRUE (io->setMidiOutput (name));
        proto.registerListener();
    }

    ~Connection()
    {
        KivMidi::GetInstancePtr()->removeAllListeners();
        io->removeAllMsgInList();
        device.unplug();
        pumpFor (20);
    }

    /** Queues the burst as the shell does and waits until it and every follow-up are done. */
    bool connect (int timeoutMs = 60000)
    {
        proto.queueConnectRequests ([this] (int type, void*, unsigned long) {
            if (type == 2)
                buspost::laterIds ({ NOTIFY_CONNECTION_STATE });
        });
        return pumpUntil ([this] { return connected() && io->getNumPendingMessages() == 0; }, timeoutMs);
    }

    bool connected() const
    {
        for (auto id : bus.ids())
            if (id == NOTIFY_CONNECTION_STATE)
                return true;
        return false;
    }

    lumen::sim::SimulatedDevice& device;
    TempAppData appData;
    BusRecorder bus;
    UserDataFramingA mirror;
    KivMidiTransmissionFramingA proto;
    juce::KIV_MIDI_IO* io = nullptr;
};

void expectMirrorEqualsDevice (Connection& c)
{
    const auto s = c.device.getState();
    const auto& m = c.mirror;
    const juce::ScopedLock sl (m.getLock());
    EXPECT_EQ (m.getName().toStdString(), s.deviceName);
    EXPECT_EQ (m.getVersion().toStdString(), s.firmwareVersion);
    EXPECT_EQ (m.systemSettings, s.systemSettings);
    EXPECT_EQ (m.deviceState, s.deviceState);
    EXPECT_EQ (m.ccTable, s.ccTable);
    EXPECT_EQ (m.drumBlock, std::vector<uint8_t> (s.drum.begin(), s.drum.end()));
    EXPECT_EQ (m.loopBlock, std::vector<uint8_t> (s.loop.begin(), s.loop.end()));
    ASSERT_EQ (m.presetGroups.size(), s.presets.size());
    for (size_t i = 0; i < s.presets.size(); ++i)
        EXPECT_EQ (m.presetGroups[i], s.presets[i]) << "slot " << i;
    EXPECT_EQ (m.editBuffer, s.editBuffer);
    for (size_t i = 0; i < s.presetIrs.size(); ++i)
    {
        EXPECT_EQ (m.irInfoTable[i].toBytes(), _IRCrcAndName::fromBytes (s.presetIrs[i].record.data()).toBytes()) << "IR " << i;
        if (s.presetIrs[i].crc() != 0 && ! s.presetIrs[i].name().empty())
        {
            const auto cached = m.loadLocalIRData ((uint8_t) i);
            EXPECT_EQ (cached.nameText(), s.presetIrs[i].name());
            EXPECT_EQ (std::vector<float> (cached.irData.begin(), cached.irData.end()), s.presetIrs[i].samples) << "IR " << i;
        }
    }
    for (size_t i = 0; i < s.libraryIrs.size(); ++i)
        EXPECT_EQ (m.irLibraryTable[i].nameText(), s.libraryIrs[i].name()) << "library IR " << i;
    ASSERT_EQ (m.captureNames.size(), (int) s.captures.size());
    for (size_t i = 0; i < s.captures.size(); ++i)
        EXPECT_EQ (m.captureNames[(int) i].toStdString(), s.captures[i].name());
}
} // namespace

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
