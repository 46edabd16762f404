/*
 * Drives KivLibUSBManager through a hot-plug source and checks what its listeners hear. Most tests
 * fire events by hand on a fake source; the last runs on the libusb one. Events reach the Recorder
 * on the manager's own thread, so a test waits for a count before it reads the lists. No test
 * removes its Recorder, so each declares it ahead of the manager, which is then destroyed first.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "link/KivLibUSBManager.h"
#include "support/TestSupport.h"

using juce::FakeHotPlugSource;
using juce::HotPlugSource;
using juce::KivLibUSBManager;

namespace
{
struct Recorder : KivLibUSBManager::Listener
{
    void hotPlugEvent (KivLibUSBManager::HotPlugEvent event) override
    {
        std::lock_guard<std::mutex> l (mutex);
        events.push_back ((int) event);
        // getCurrentThread() is null on a thread JUCE did not start; the empty name then fails the
        // comparison with "libusb".
        threadNames.add (juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName() : "");
        changed.notify_all();
    }

    // Events that came before the call count too, since the size is tested under the lock before
    // sleeping. Returns false on time-out.
    bool waitFor (size_t n)
    {
        std::unique_lock<std::mutex> l (mutex);
        return changed.wait_for (l, std::chrono::milliseconds (lumen::test::giveUpMs (3000)), [&] { return events.size() >= n; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> events;
    juce::StringArray threadNames;
};
} // namespace

TEST (KivLibUSBManager, RegisteredPairsReportArrivalAndDepartureOnTheUsbThread)
{
    auto source = std::make_shared<FakeHotPlugSource>();
    Recorder recorder;
    {
        KivLibUSBManager manager (source);
        manager.addListener (&recorder);
        manager.registerDevice (0x1234, 0x0001);
        // The repeated pair adds nothing: one registration and two callbacks, not two and four.
        manager.registerDevice (0x1234, 0x0001);
        EXPECT_EQ (manager.getRegistrations().size(), 1u);
        EXPECT_EQ (source->getNumRegistrations(), 2) << "one arrival and one leave callback";

        // Fired first so that a leak shows: the list would then start with two arrivals instead of
        // arrival, departure.
        source->fire (HotPlugSource::deviceArrived, 0x9999, 0x0001); // not a registered device
        source->fire (HotPlugSource::deviceArrived, 0x1234, 0x0001);
        source->fire (HotPlugSource::deviceLeft, 0x1234, 0x0001);
        ASSERT_TRUE (recorder.waitFor (2));
        EXPECT_EQ (recorder.events, (std::vector<int> { KivLibUSBManager::HotPlugArrived, KivLibUSBManager::HotPlugLeft }));
        EXPECT_EQ (recorder.threadNames, juce::StringArray ({ "libusb", "libusb" }));
    }
    EXPECT_EQ (source->getNumRegistrations(), 0) << "teardown deregisters";
}

TEST (KivLibUSBManager, UnknownIdsMatchAnyDevice)
{
    auto source = std::make_shared<FakeHotPlugSource>();
    Recorder recorder;
    KivLibUSBManager manager (source);
    manager.addListener (&recorder);
    for (auto ids : KivLibUSBManager::supportedDevices)
        manager.registerDevice (ids.vendorId, ids.productId);

    source->fire (HotPlugSource::deviceArrived, 0x0ABC, 0x0DEF);
    ASSERT_TRUE (recorder.waitFor (1));
    EXPECT_EQ (recorder.events, std::vector<int> { KivLibUSBManager::HotPlugArrived }) << "identical pairs register once";
}

TEST (KivLibUSBManager, WithoutHotPlugSupportTheThreadEndsAndPairsAreOnlyRecorded)
{
    auto source = std::make_shared<FakeHotPlugSource> (false);
    KivLibUSBManager manager (source);
    manager.registerDevice (0x1234, 0x0001);
    ASSERT_EQ (manager.getRegistrations().size(), 1u);
    // A handle of 0 means no callback was registered with the source.
    EXPECT_EQ (manager.getRegistrations()[0].arriveHandle, 0);
    EXPECT_EQ (manager.getRegistrations()[0].leaveHandle, 0);
    EXPECT_TRUE (manager.waitForThreadToExit (3000));
}

TEST (KivLibUSBManager, TheLibusbEditionStartsAndStopsWhateverTheSystemOffers)
{
    auto source = std::make_shared<juce::LibUsbHotPlugSource>();
    KivLibUSBManager manager (source);
    manager.registerDevice (HotPlugSource::matchAny, HotPlugSource::matchAny);
    const auto& r = manager.getRegistrations();
    ASSERT_EQ (r.size(), 1u);
    // Holds on systems with and without hot-plug support: the handle is non-zero exactly where the
    // source reports it.
    EXPECT_EQ (r[0].arriveHandle != 0, source->hasHotPlug());
}
