#pragma once

#include "tests/shell/ShellFixture.h"
#include "device/Operations.h"
#include "link/ConfigLoader.h"
#include "panels/presets/PresetPanels.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"
#include "tests/sim/SimulatedDevice.h"

/** The whole shell with the preset panels, its application data in a folder of the test's own,
    connected to a simulated device the test makes. */
class SimShellFixture : public ShellFixture
{
protected:
    lumen::test::TempFolder appData;
    std::unique_ptr<lumen::sim::SimulatedDevice> device;

    void SetUp() override
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        ShellFixture::SetUp();
        presetpanels::registerPresetPanels();
    }

    /** Plugs `made` in as the device with id `id` and waits until the program is connected and
        nothing runs. */
    void plugIn (std::unique_ptr<lumen::sim::SimulatedDevice> made, int id)
    {
        device = std::move (made);
        pluggedId = id;
        device->plugInto (backend);
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return window->isConnected(); }, 30000)) << device->dumpLog();
        settle();
    }

    void TearDown() override
    {
        if (device != nullptr)
            device->unplug();
        ShellFixture::TearDown();
    }

    /** Waits until no operation runs, the link has nothing left to send or wait for, and the
        deferred calls it left have run. */
    void settle()
    {
        const auto idle = [this] { return ! device::operationsFor (pluggedId).busy(); };
        ASSERT_TRUE (lumen::test::pumpUntil (idle, 30000)) << device->dumpLog (40);
        ASSERT_TRUE (lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, juce::KIV_MIDI_IO::controlCrossingMs))
            << device->dumpLog (40);
        ASSERT_TRUE (lumen::test::drainDeferred (1));
        ASSERT_TRUE (lumen::test::pumpUntil (idle, 30000)) << device->dumpLog (40);
    }

private:
    int pluggedId = 0;
};
