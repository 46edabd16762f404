#include "tests/shell/SimShellFixture.h"
#include "tests/presets/PresetPanelsTestSupport.h"
#include "device/FramingAInstances.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "device/SideListSource.h"
#include "link/ConfigLoader.h"
#include "panels/presets/PresetPanels.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

// The toolbar's Save writes only into the slot its edit buffer came from. Where the device put
// another preset into that slot on its own (the program reads it back, no swap of its own
// involved), the Save in place writes nothing and the Save As grid opens for the user to choose;
// where the slot still holds it, the Save goes ahead. Judged by the simulated device's stores.

namespace saveorigin
{
using lumen::test::CatalogueModel;
using lumen::test::pumpUntil;

class SaveOrigin : public presettest::PresetShell, public ::testing::WithParamInterface<CatalogueModel>
{
protected:
    int id() const { return GetParam().deviceId; }

    void SetUp() override
    {
        PresetShell::SetUp();
        plugIn (GetParam().makeDevice(), id());
    }

    /** The program reads one stored slot again, as any read-back does. */
    void readSlot (int slot)
    {
        if (auto* proto = device::framingAProtocol (id()))
            proto->getOnePreset ((uint8_t) slot);
        else
            KivMidiTransmissionBorel::GetInstancePtr()->getOnePreset (slot);
        settle();
    }

    void pressSave()
    {
        ASSERT_TRUE (presettest::saveFromDropDown (*window));
        settle();
    }
};

TEST_P (SaveOrigin, ASaveInPlaceWritesOnlyWhereItsPresetStillIs)
{
    constexpr int slot = 3, other = 5;
    auto& side = device::forId (id())->sideList();
    ASSERT_TRUE (side.select (slot) || side.currentSlot() == slot);
    settle();
    editAmpParameter();

    // The device's slot now holds another preset, which the program reads back.
    const auto edited = sim->getState().editBuffer;
    sim->withState ([&] (lumen::sim::SimDeviceState& s) { s.presets[(size_t) slot] = s.presets[(size_t) other]; });
    readSlot (slot);
    const auto before = sim->getState();
    ASSERT_NE (before.presets[(size_t) slot], edited);

    pressSave();
    ASSERT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr; }, 5000))
        << "the user is asked where to save";
    settle();
    EXPECT_EQ (sim->getState().presets, before.presets) << "nothing was written" << sim->dumpLog (20);
    window->closePanel();
    settle();

    // Chosen again, the slot is the edit buffer's origin: the Save writes the edit there.
    sim->choosePreset (other);
    ASSERT_TRUE (pumpUntil ([&] { return side.currentSlot() == other; }, 30000));
    settle();
    ASSERT_TRUE (side.select (slot));
    settle();
    editAmpParameter();
    const auto editedAgain = sim->getState().editBuffer;
    pressSave();
    ASSERT_TRUE (pumpUntil ([&] { return sim->getState().presets[(size_t) slot] == editedAgain; }, 30000)) << sim->dumpLog (30);
}

// The device resets its current preset on its own (here one just saved, so the program's copy of
// the slot is the saved one): the program reads back the edit buffer, then the slot, and the
// reset preset is what the slot holds. Edited afterwards, it is saved in place, into that slot
// alone, without asking for a slot.
TEST_P (SaveOrigin, TheCurrentPresetResetOnTheDeviceIsSavedInPlace)
{
    if (GetParam().row == nullptr)
        GTEST_SKIP() << "the model has no reset notice";
    constexpr int slot = 8;
    auto& side = device::forId (id())->sideList();
    ASSERT_TRUE (side.select (slot) || side.currentSlot() == slot);
    settle();
    editAmpParameter();
    pressSave();
    sim->resetPreset (slot, true);
    settle();

    editAmpParameter();
    const auto before = sim->getState();
    ASSERT_EQ (before.currentPreset(), slot);
    pressSave();
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveAs), nullptr) << "no slot to choose";
    ASSERT_TRUE (pumpUntil ([&] { return sim->getState().presets[(size_t) slot] == before.editBuffer; }, 30000)) << sim->dumpLog (30);
    auto others = sim->getState().presets;
    others[(size_t) slot] = before.presets[(size_t) slot];
    EXPECT_EQ (others, before.presets) << "only the current slot was written";
}

// A Save whose write the device took without its answer coming back (lost, or taken only after
// the link's wait on a loaded machine) ends in doubt, and the program reads back the slot and the
// edit buffer. A device that keeps what it is sent in a form of its own then holds the edit buffer
// in the slot, but for its own bytes, whether it reloaded the slot or kept its buffer, and whether
// the whole preset or only its first part went in: it still stands on the preset the window
// edits, and the next Save writes the edit there without asking for a slot.
TEST_P (SaveOrigin, ASaveInDoubtThatTheDeviceKeptInItsOwnFormLeavesTheNextSaveInPlace)
{
    using lumen::sim::SimFault;
    using lumen::sim::SimReload;
    const auto& traits = *GetParam().sim;
    // The device's own flag aside, as it plays and stores the values.
    const auto values = [&traits] (std::vector<uint8_t> group) {
        const int flag = lumen::sim::ownFlagByte (traits);
        for (int s = 0; s < traits.scenesPerPreset; ++s)
            if ((size_t) (s * traits.sceneSize + flag) < group.size())
                group[(size_t) (s * traits.sceneSize + flag)] &= (uint8_t) ~0x40;
        return group;
    };
    struct Case { const char* label; SimReload reload; SimFault answer; };
    const Case cases[] = {
        { "keeps its edit buffer, the first write's answer lost", SimReload::none, SimFault::unanswered (1) },
        { "keeps its edit buffer, the first write's answer late", SimReload::none, SimFault::afterNext (1) },
        { "reloads the slot, the first write's answer lost", SimReload::firstScene, SimFault::unanswered (1) },
        { "reloads the slot, the first write's answer late", SimReload::firstScene, SimFault::afterNext (1) },
    };
    int slot = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto behaviour = sim->getBehaviour();
        behaviour.storesOwnFlag = true;
        behaviour.afterWrite = c.reload;
        sim->setBehaviour (behaviour);
        auto& side = device::forId (id())->sideList();
        ASSERT_TRUE (side.select (++slot));
        settle();

        editAmpParameter();
        sim->setFault (lumen::sim::SimRequest::presetWrite, c.answer);
        pressSave();
        sim->clearFaults();
        const auto inDoubt = sim->getState();
        ASSERT_EQ (inDoubt.currentPreset(), slot);
        ASSERT_EQ (values (inDoubt.presets[(size_t) slot]), values (inDoubt.editBuffer)) << "the device took the edit" << sim->dumpLog (30);

        editAmpParameter();
        const auto before = sim->getState();
        pressSave();
        EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveAs), nullptr) << "no slot to choose";
        const auto now = sim->getState();
        EXPECT_EQ (values (now.presets[(size_t) slot]), values (before.editBuffer)) << "the edit is stored where it stands" << sim->dumpLog (30);
        auto others = now.presets;
        others[(size_t) slot] = before.presets[(size_t) slot];
        EXPECT_EQ (others, before.presets) << "only the current slot was written";
        window->closePanel();
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P (Models, SaveOrigin, ::testing::ValuesIn (lumen::test::catalogueModels()),
                          [] (const ::testing::TestParamInfo<CatalogueModel>& info) { return std::string (info.param.name); });
} // namespace saveorigin
