#include "ShellFixture.h"
#include "device/ModelDevice.h"
#include "device/PresetLibrary.h"
#include "device/SideListSource.h"
#include "tests/sim/SimulatedDevice.h"
#include "support/CatalogueModels.h"

using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::sim::SimulatedDevice;

// A connect ends connected with everything read from the device, or as not answering; a device
// that does not answer is tried again at the polling period while its ports stay, with one hint
// for the whole silence, and what it sends on its own while silent restarts nothing.

namespace
{
/** How the device fails its connect. */
struct Silence
{
    const char* name;
    std::function<void (SimulatedDevice&)> apply;
};
} // namespace

class ConnectOutcome : public ShellFixture, public ::testing::WithParamInterface<lumen::test::CatalogueModel>
{
protected:
    std::unique_ptr<SimulatedDevice> device { GetParam().makeDevice() };

    void TearDown() override
    {
        device->setChatter ({}, 0);
        device->unplug();
        ShellFixture::TearDown();
    }

    /** Waits until the connect was tried `retries` more times after the first (each try starts
        with the version query). */
    bool waitForRetries (int retries, int timeoutMs = 60000)
    {
        const int target = device->requestCount (SimRequest::versionQuery) + retries;
        return lumen::test::pumpUntil ([&] { return device->requestCount (SimRequest::versionQuery) >= target; }, timeoutMs);
    }

    /** The window after a connect that did not read what it needs: not connected, says so once,
        and offers nothing that writes to the device. */
    void expectNotAnswering (const BusRecorder& bus)
    {
        EXPECT_FALSE (window->isConnected());
        EXPECT_EQ (bus.count (NOTIFY_CONNECT_UNANSWERED), 1);
        EXPECT_EQ (bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 1) << "one hint for the whole silence";
        EXPECT_EQ (bus.count (NOTIFY_DEVICE_MODEL_READY), 1) << "a retry does not rebuild the window";
        EXPECT_TRUE (toolbar().connectNotice->isVisible());
        EXPECT_EQ (toolbar().connectNotice->getText(), juce::translate ("The device is not answering."));
        EXPECT_FALSE (toolbar().save->isVisible());
        EXPECT_FALSE (toolbar().settings->isVisible());
    }
};

TEST_P (ConnectOutcome, AConnectThatCannotReadWhatItNeedsEndsNotAnsweringAndIsRetriedUntilTheDeviceAnswers)
{
    const int parts = device->traits().currentPresetParts;
    std::vector<Silence> silences = {
        { "silent from the start", [] (SimulatedDevice& d) { d.setGlobalFault (SimFault::silence()); } },
        { "stops after two answers", [] (SimulatedDevice& d) { d.setGlobalFault (SimFault::silence (-1, 2)); } },
        { "the current preset's last part is lost",
          [parts] (SimulatedDevice& d) { d.setFault (SimRequest::currentPresetRead, SimFault::silence (-1, parts - 1)); } },
    };
    if (parts > 1)
        silences.push_back ({ "the current preset's first part is lost",
                              [] (SimulatedDevice& d) { d.setFault (SimRequest::currentPresetRead, SimFault::silence()); } });

    for (const auto& silence : silences)
    {
        SCOPED_TRACE (silence.name);
        BusRecorder bus;
        silence.apply (*device);
        device->plugInto (backend);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return bus.count (NOTIFY_CONNECT_UNANSWERED) == 1; }, 60000)) << device->dumpLog();
        ASSERT_TRUE (waitForRetries (2)) << device->dumpLog();
        expectNotAnswering (bus);
        EXPECT_EQ (bus.count (NOTIFY_CURRENT_PRESET_LOADED), 0) << "no partial read is shown as the device's";

        // The device answers again (a modeler that was still starting up): the next try connects
        // it, with no port event and nothing sent by the device on its own.
        device->clearFaults();
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return window->isConnected(); }, 60000)) << device->dumpLog();
        EXPECT_EQ (toolbar().connectNotice->getText(), juce::translate ("USB Connect"));
        EXPECT_EQ (bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 1);

        device->unplug();
        ASSERT_TRUE (lumen::test::pumpUntil ([] { return ! KivMidi::GetInstancePtr()->getMidiIO()->isInputOpen(); }, 5000));
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return ! window->isConnected(); }, 5000));
    }
}

TEST_P (ConnectOutcome, ADeviceThatChattersWhileItAnswersNothingRestartsNothing)
{
    const std::pair<const char*, lumen::sim::Bytes> chatters[] = {
        { "active sensing", { 0xFE } },
        { "a controller", { 0xB0, 0x07, 0x64 } },
        { "a program change", { 0xC0, 0x05 } },
    };
    for (const auto& [name, message] : chatters)
    {
        SCOPED_TRACE (name);
        BusRecorder bus;
        device->setGlobalFault (SimFault::silence());
        device->setChatter (message, 3);
        device->plugInto (backend);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return bus.count (NOTIFY_CONNECT_UNANSWERED) == 1; }, 60000)) << device->dumpLog();
        ASSERT_TRUE (waitForRetries (3)) << device->dumpLog();
        expectNotAnswering (bus);
        // Each try is one version query: what the device sends on its own starts none of its own.
        const int versions = device->requestCount (SimRequest::versionQuery);
        lumen::test::pumpFor (lumen::test::deviceMs (1000));
        EXPECT_LE (device->requestCount (SimRequest::versionQuery) - versions, 2);

        device->clearFaults();
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return window->isConnected(); }, 60000)) << device->dumpLog();
        device->setChatter ({}, 0);
        device->unplug();
        ASSERT_TRUE (lumen::test::pumpUntil ([] { return ! KivMidi::GetInstancePtr()->getMidiIO()->isInputOpen(); }, 5000));
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return ! window->isConnected(); }, 5000));
    }
}

// A preset the device reset together with its IR: whichever list recalls it, the toolbar's or
// the side list, its IR record is read again from the device, as after the device's own choice.
TEST_P (ConnectOutcome, EveryRecallOfAResetPresetReadsItsIRAgain)
{
    if (device->traits().framing != lumen::sim::SimFraming::a)
        GTEST_SKIP() << "the model keeps no IR per preset";
    device->plugInto (backend);
    ASSERT_TRUE (lumen::test::pumpUntil ([this] { return window->isConnected(); }, 60000)) << device->dumpLog();
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return midiIO->getNumPendingMessages() == 0; }, 60000));
    auto* modelDevice = device::connected();
    ASSERT_NE (modelDevice, nullptr);

    struct Recall { const char* name; std::function<bool (int)> recall; };
    const Recall recalls[] = {
        { "the toolbar's list", [&] (int slot) { return modelDevice->presets().recall (slot, PresetRecallOrigin::toolbarList); } },
        { "the side list", [&] (int slot) { return modelDevice->sideList().select (slot); } },
    };
    int slot = (device->withState ([] (auto& s) { return s.currentPreset(); }) + 3) % 10;
    for (const auto& r : recalls)
    {
        SCOPED_TRACE (r.name);
        slot = (slot + 1) % 10;
        device->resetPreset (slot, true);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return midiIO->getNumPendingMessages() == 0; }, 20000));
        const int reads = device->requestCountOnce (SimRequest::irRecordRead);
        ASSERT_TRUE (r.recall (slot));
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return device->withState ([] (auto& s) { return s.currentPreset(); }) == slot
                                                          && midiIO->getNumPendingMessages() == 0; }, 20000)) << device->dumpLog();
        // The record read is queued once the device's choice has been followed, which may come
        // after the queue first runs empty: wait for it (bounded), then for the queue to settle.
        // A read the link sent again after its wait (its answer came later: a loaded machine)
        // counts once.
        EXPECT_TRUE (lumen::test::pumpUntil ([&] { return device->requestCountOnce (SimRequest::irRecordRead) > reads
                                                          && midiIO->getNumPendingMessages() == 0; }, 20000)) << device->dumpLog();
        EXPECT_EQ (device->requestCountOnce (SimRequest::irRecordRead), reads + 1) << device->dumpLog();
    }
}

INSTANTIATE_TEST_SUITE_P (Models, ConnectOutcome, ::testing::ValuesIn (lumen::test::catalogueModels()), lumen::test::ByModelName());
