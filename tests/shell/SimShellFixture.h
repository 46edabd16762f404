#pragma once

#include "tests/shell/ShellFixture.h"
#include "KivCutNewsPanel.h"
#include "KivHintPanel.h"
#include "catalogue/DeviceId.h"
#include "device/FramingAInstances.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "link/ConfigLoader.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"
#include "tests/sim/SimulatedDevice.h"

#include <string>
#include <vector>

/** The whole shell, its application data in a folder of the test's own, with a simulated device
    the test makes plugged in; a pulled cable and the news told once the device is back. */
class SimShellFixture : public ShellFixture
{
public:   // the cells' recipes, free functions, reach the device and the waits
    lumen::test::TempFolder appData, files;
    std::unique_ptr<lumen::sim::SimulatedDevice> sim;

    void SetUp() override
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        ShellFixture::SetUp();
    }

    void TearDown() override
    {
        if (sim != nullptr)
            sim->unplug();
        ShellFixture::TearDown();
    }

    /** The simulated device of the model its table names `model` (Borel's for framing B), or
        null when no simulated device has that name. */
    static std::unique_ptr<lumen::sim::SimulatedDevice> simulatedDevice (const std::string& model)
    {
        const auto* traits = lumen::sim::findSimModel (model);
        if (traits == nullptr)
            return nullptr;
        if (traits->framing == lumen::sim::SimFraming::b)
            return std::make_unique<lumen::sim::SimulatedBorel>();
        return std::make_unique<lumen::sim::SimulatedDevice> (*traits);
    }

    /** Plugs `made` in as the device with id `id`, as plugIn (int) does. */
    void plugIn (std::unique_ptr<lumen::sim::SimulatedDevice> made, int id)
    {
        sim = std::move (made);
        plugIn (id);
    }

    /** Plugs `sim` in as the device with id `id` and waits until the program is connected and
        nothing runs (settle). */
    void plugIn (int id)
    {
        ASSERT_NE (sim, nullptr);
        pluggedId = id;
        sim->plugInto (backend);
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();
        settle();
    }

    /** Whether the link became quiet (settleLink) within the suite's wait. */
    static bool settled() { return lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, 300); }

    /** Waits until no operation runs, the link is quiet, and the deferred calls it left have run. */
    void settle()
    {
        const auto idle = [this] { return ! operations().busy(); };
        ASSERT_TRUE (lumen::test::pumpUntil (idle, 30000)) << sim->dumpLog (40);
        ASSERT_TRUE (settled()) << sim->dumpLog (40);
        ASSERT_TRUE (lumen::test::drainDeferred (1));
        ASSERT_TRUE (lumen::test::pumpUntil (idle, 30000)) << sim->dumpLog (40);
    }

    device::Operations& operations() const { return device::operationsFor (pluggedId); }

    /** An edit of an amp parameter of the current preset, as its knob makes it; then settles. */
    void editAmpParameter()
    {
        auto& widgets = device::forId (pluggedId)->widgetMirror();
        const int cc = widgets.getCurrentPresetMidiCC (3, 1);
        ASSERT_GT (cc, 0);
        const int value = widgets.getCurrentPresetMidiCCValue ((uint8_t) cc) == 17 ? 18 : 17;
        widgets.setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) value);
        widgets.sendControlChange (cc, value, 5);
        settle();
    }

    /** The program's edit buffer, laid out as the device keeps it. */
    std::vector<uint8_t> programEditBuffer() const
    {
        if (pluggedId == DEVICE_ID_BOREL)
        {
            const auto e = UserDataBorel::GetInstancePtr()->getEditBuffer();
            return std::vector<uint8_t> (e.begin(), e.end());
        }
        return device::framingAMirror (pluggedId)->getEditBuffer();
    }

    /** The program's stored copy of a slot, laid out as the device stores it (empty where the
        program holds none). */
    std::vector<uint8_t> programStored (int slot) const
    {
        if (pluggedId == DEVICE_ID_BOREL)
        {
            const auto p = UserDataBorel::GetInstancePtr()->getStoredPreset (slot);
            return p ? std::vector<uint8_t> (p->begin(), p->end()) : std::vector<uint8_t>();
        }
        return device::framingAMirror (pluggedId)->getStoredPreset (slot);
    }
    static KivCutNewsPanel* news() { return CommonCode::GetInstancePtr()->getCutNewsPanel(); }

    /** The text of the hint on screen, or empty. */
    static juce::String hintShown()
    {
        auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
        return hint != nullptr && hint->isVisible() ? hint->getTextLabel().getText() : juce::String();
    }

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
