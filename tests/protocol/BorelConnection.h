/*
 * Joins the protocol object to a simulated device through a real port, so a test can drive one end
 * and check the other. Requests leave through the port's queue, and answers update the mirror and
 * post ids that the bus recorder keeps. Waits pump until a condition holds, so a test connects
 * first, then acts, waits and compares.
 */
#pragma once

#include "SimConnection.h"
#include "protocol/BusPost.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/ProtocolHost.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumen::test
{
/** Records what the Borel protocol object asks of the shell; a save dialog answers `saveTo`. */
struct BorelHost : ProtocolHost
{
    std::vector<Failure> failures;
    int progress = 0, closes = 0, loadHints = 0;
    juce::File saveTo;
    void showFailure (Failure f) override { failures.push_back (f); }
    void addPresetProgress() override { ++progress; }
    void closePopupPanel() override { ++closes; }
    void showLoadPresetHint() override { ++loadHints; }
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
    {
        // Answers before the call returns, with an empty File if the test has set no `saveTo`.
        done (saveTo);
    }
};

/** The real port object and dispatcher, the Borel protocol object, the simulated Borel. */
struct BorelLink
{
    explicit BorelLink (lumen::sim::SimulatedDevice& d) : device (d)
    {
        ProtocolHost::set (host);
        io = plugAndOpen (device);
        proto.registerListener();
    }

    ~BorelLink()
    {
        // Runs before the members are destroyed, so the port closes while `proto` and `host` still
        // exist.
        closeAndUnplug (device, io);
        ProtocolHost::set (nullptr);
    }

    /** Sets the mirror up for a new connection and queues the burst; its end posts
        NOTIFY_CONNECTION_STATE. */
    void startConnect()
    {
        proto.prepareConnect();
        proto.queueConnectRequests ([] (int type, void*, unsigned long) {
            if (type == 2)
                buspost::laterIds ({ NOTIFY_CONNECTION_STATE });
        });
    }

    bool connect()
    {
        startConnect();
        // The final post alone is not enough: requests may still be queued, and a test's own
        // traffic would mix with them.
        return pumpUntil ([this] { return connected() && io->getNumPendingMessages() == 0; }, 20000);
    }

    // Counts recorded posts, so it holds only until a test clears `bus`.
    bool connected() const { return posts (NOTIFY_CONNECTION_STATE) > 0; }

    // An empty queue does not show that the answers were applied; wait for their effect too.
    bool drained (int timeoutMs = 20000)
    {
        return pumpUntil ([this] { return io->getNumPendingMessages() == 0; }, timeoutMs);
    }

    int posts (int id) const
    {
        const auto ids = bus.ids();
        return (int) std::count (ids.begin(), ids.end(), id);
    }

    void expectMirrorEqualsDevice()
    {
        const auto s = device.getState();
        auto& m = proto.mirror;
        EXPECT_EQ (m.getName().toStdString(), s.deviceName);
        EXPECT_EQ (m.getVersion().toStdString(), s.firmwareVersion);
        const auto globals = m.getGlobalParameters();
        EXPECT_EQ (lumen::sim::Bytes (globals.begin(), globals.end()), s.systemSettings);
        const auto table = m.getPresetTable();
        // Guards the indexing below; on a mismatch it leaves only this function, skipping the edit
        // buffer check, and the calling test runs on.
        ASSERT_EQ (table.size(), s.presets.size());
        for (size_t i = 0; i < s.presets.size(); ++i)
            EXPECT_EQ (lumen::sim::Bytes (table[i].begin(), table[i].end()), s.presets[i]) << "slot " << i;
        const auto edit = m.getEditBuffer();
        EXPECT_EQ (lumen::sim::Bytes (edit.begin(), edit.end()), s.editBuffer);
    }

    // Held by reference, so the device must be declared before the link and outlive it.
    lumen::sim::SimulatedDevice& device;
    TempAppData appData;
    BusRecorder bus;
    std::shared_ptr<BorelHost> host = std::make_shared<BorelHost>();
    KivMidiTransmissionBorel proto;
    juce::KIV_MIDI_IO* io = nullptr;
};
} // namespace lumen::test
