#pragma once

#include "tests/shell/ShellFixture.h"
#include "KivCutNewsPanel.h"
#include "device/Operations.h"
#include "link/ConfigLoader.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"
#include "tests/sim/SimulatedDevice.h"

/** The whole shell, its application data in a folder of the test's own, against a simulated
    device the test makes; a pulled cable and the news told once the device is back. */
class CutShellFixture : public ShellFixture
{
protected:
    lumen::test::TempFolder appData, files;
    std::unique_ptr<lumen::sim::SimulatedDevice> sim;

    void SetUp() override
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        ShellFixture::SetUp();
    }

    /** Plugs `made` in as the device with id `id` and waits until the program is connected
        and the link is idle. */
    void plugIn (std::unique_ptr<lumen::sim::SimulatedDevice> made, int id)
    {
        sim = std::move (made);
        pluggedId = id;
        sim->plugInto (backend);
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();
        ASSERT_TRUE (settled()) << sim->dumpLog();
    }

    void TearDown() override
    {
        if (sim != nullptr)
            sim->unplug();
        ShellFixture::TearDown();
    }

    static bool settled() { return lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, 300); }
    static KivCutNewsPanel* news() { return CommonCode::GetInstancePtr()->getCutNewsPanel(); }
    device::Operations& operations() const { return device::operationsFor (pluggedId); }

    /** The cable gone under the operation, the device back: the news it then tells. */
    juce::String cutAndTell()
    {
        using lumen::test::pumpUntil;
        EXPECT_TRUE (pumpUntil ([this] { return ! window->isConnected(); }, 30000)) << sim->dumpLog();
        EXPECT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 30000));
        sim->clearFaults();
        sim->replug();
        EXPECT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();
        if (! pumpUntil ([] { return news() != nullptr && news()->isVisible(); }, 15000))
            return "nothing told";
        EXPECT_TRUE (settled());
        return news()->getTextLabel().getText();
    }

private:
    int pluggedId = 0;
};
