#include "tests/presets/PresetPanelsTestSupport.h"
#include "tests/shell/SimShellFixture.h"
#include "panels/presets/PresetPanels.h"
#include "catalogue/ModelCatalogueData.h"
#include "device/FramingAInstances.h"
#include "device/EditingDevice.h"
#include "device/ModelDevice.h"
#include "device/ToolbarDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "device/SideListSource.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "link/ConfigLoader.h"
#include "tests/sim/SimulatedDevice.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "link/VirtualInputDelay.h"

#include <optional>

// The side list's drag of the current preset, through the whole program against each simulated
// device, under each thing the device may do with its current preset when a swap moves it
// (it keeps its slot, follows the preset, or reloads its slot). Whatever it does, the program
// and the device end on one slot with one edit buffer, an unsaved edit of the moved preset goes
// with it, and a Save afterwards writes only over the moved preset: the other one stays on the
// slot the swap gave it. Judged by what the simulated device stores.

using lumen::sim::SimSwapCurrent;
using lumen::test::pumpUntil;

// A namespace of its own: the test program compiles its files in batches.
namespace swapcells
{
using Bytes = std::vector<uint8_t>;

struct Cell
{
    lumen::test::CatalogueModel model;
    SimSwapCurrent how;
};

void PrintTo (const Cell& c, std::ostream* os) { *os << c.model.name << " " << lumen::sim::describe (c.how); }

std::vector<Cell> cells()
{
    std::vector<Cell> all;
    for (const auto& model : lumen::test::catalogueModels())
        for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
            all.push_back ({ model, how });
    return all;
}

std::string cellName (const ::testing::TestParamInfo<Cell>& info)
{
    return std::string (info.param.model.name) + "_" + lumen::sim::describe (info.param.how);
}

/** What follows the drag: a Save in place, an edit and then a Save, an edit made before the
    drag (of a parameter, of the chain order, of the tempo) and then a Save, or a Save As onto
    the slot the program shows. */
enum class After { save, editThenSave, editedBeforeSwap, chainEditedBeforeSwap, tempoEditedBeforeSwap, saveAsOntoIt };
const char* const afterNames[] = { "save", "edit, save", "edited before the swap, save", "chain order edited before the swap, save",
                                   "tempo edited before the swap, save", "save as onto it" };

class SwapCurrentCells : public presettest::PresetShell, public ::testing::WithParamInterface<Cell>
{
protected:

    int id() const { return GetParam().model.deviceId; }
    bool borel() const { return id() == DEVICE_ID_BOREL; }

    void SetUp() override
    {
        PresetShell::SetUp();
        auto made = GetParam().model.makeDevice();
        auto behaviour = made->getBehaviour();
        behaviour.onSwapCurrent = GetParam().how;
        made->setBehaviour (behaviour);
        plugIn (std::move (made), id());
    }

    device::SideListSource& side() const { return device::forId (id())->sideList(); }
    device::PresetLibrary& library() const { return *device::PresetLibrary::forDevice (id()); }

    /** An edit of the chain order, as the chain's drag makes it: the first place exchanged with
        the next one holding another block, the routing as it stands. False where the model's
        chain cannot be rearranged. */
    bool editChain()
    {
        if (borel())
            return false;
        const auto& traits = device::framingAMirror (id())->traits;
        if (traits.fixedChainWithPatchLevel)
            return false;
        const auto scene = device::framingAMirror (id())->getCurrentSceneBytes();
        const int at = traits.scene.chainOrder, n = traits.chainLength;
        std::vector<uint8_t> order (scene.begin() + at, scene.begin() + at + n);
        for (int i = 1; i < n; ++i)
            if (order[(size_t) i] != order[0])
            {
                std::swap (order[0], order[(size_t) i]);
                break;
            }
        auto& editing = *device::forId (id())->editing();
        const int flags = editing.routingFlags();
        EXPECT_TRUE (editing.applyChain (order, flags & 1, (flags >> 1) & 1)) << "the stored order has the chain's length";
        return true;
    }

    /** An edit of the tempo, as the toolbar's field makes it (another one where the preset
        holds that tempo already). */
    void editTempo()
    {
        const auto before = sim->getState().editBuffer;
        device::forId (id())->toolbar().setTempo ("100");
        settle();
        if (sim->getState().editBuffer == before)
            device::forId (id())->toolbar().setTempo ("101");
    }

    /** The program stands where the device stands: one current slot, one edit buffer, and the
        stored copies of the two slots the swap named. */
    void expectOneSlot (const char* when, int a, int b)
    {
        SCOPED_TRACE (when);
        const auto s = sim->getState();
        EXPECT_EQ (side().currentSlot(), s.currentPreset()) << sim->dumpLog (40);
        EXPECT_EQ (programEditBuffer(), s.editBuffer) << "what the window shows is what the device plays";
        for (int slot : { a, b })
            EXPECT_EQ (programStored (slot), s.presets[(size_t) slot]) << "slot " << slot;
    }

    /** Saves the current slot, in place or as new under its own name. The save is told done,
        unless the program took one of the device's answers only after the link's wait for it
        had ended (a loaded machine's input thread fell behind): the link then gives that write
        up, and the save ends unconfirmed, as for an answer that never came. Either way the rest
        of the cell judges what the device holds. */
    void saveInPlace (bool asNew)
    {
        std::optional<bool> saved;
        const int slot = library().currentSlot();
        juce::takeLongestVirtualInputDelayMs();   // the hand-over of the save's answers counts from here
        ASSERT_TRUE (library().save (slot, asNew, asNew ? library().currentName() : juce::String(), [&saved] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
        ASSERT_TRUE (pumpUntil ([&saved] { return saved.has_value(); }, 30000)) << sim->dumpLog (40);
        // An unconfirmed end comes when the link's wait ends, before the late answer is taken:
        // its hand-over is known once the link is quiet.
        settle();
        const bool outran = juce::takeLongestVirtualInputDelayMs() >= 0.9 * lumen::test::deviceMs (1000);
        EXPECT_TRUE (*saved || outran) << sim->dumpLog (40);
    }
};
} // namespace swapcells

using namespace swapcells;

TEST_P (SwapCurrentCells, ASaveAfterTheSwapKeepsBothPresetsOnTheirSlots)
{
    constexpr int source = 3, target = 7;
    for (auto after : { After::save, After::editThenSave, After::editedBeforeSwap, After::chainEditedBeforeSwap, After::tempoEditedBeforeSwap,
                        After::saveAsOntoIt })
    {
        SCOPED_TRACE (afterNames[(int) after]);
        // The list's press makes the row current; a second press on it keeps what it holds.
        side().select (source);
        settle();
        ASSERT_EQ (sim->getState().currentPreset(), source);
        const auto before0 = sim->getState().editBuffer;
        if (after == After::chainEditedBeforeSwap && ! editChain())
            continue;
        if (after == After::editedBeforeSwap)
            editAmpParameter();
        if (after == After::tempoEditedBeforeSwap)
            editTempo();
        settle();
        const bool editedBefore = after == After::editedBeforeSwap || after == After::chainEditedBeforeSwap || after == After::tempoEditedBeforeSwap;
        if (editedBefore)
            ASSERT_NE (sim->getState().editBuffer, before0) << "the edit reached the device";
        const auto before = sim->getState();
        const auto edited = programEditBuffer();
        ASSERT_NE (before.presets[(size_t) source], before.presets[(size_t) target]);

        side().swap (source, target);
        settle();
        expectOneSlot ("after the swap", source, target);
        const auto s = sim->getState();
        EXPECT_EQ (s.presets[(size_t) target], before.presets[(size_t) source]) << "the device made the swap";
        EXPECT_EQ (s.currentPreset(), target) << "the moved preset is current on its new slot";
        if (editedBefore)
            EXPECT_EQ (s.editBuffer, edited) << "the unsaved edit went with the preset" << sim->dumpLog (30);

        if (after == After::editThenSave)
        {
            editAmpParameter();
            settle();
        }
        saveInPlace (after == After::saveAsOntoIt);
        expectOneSlot ("after the save", source, target);

        // The preset the swap moved out of the target is on the source slot still; the target
        // holds the moved preset (as saved); no other slot changed.
        const auto now = sim->getState();
        EXPECT_EQ (now.presets[(size_t) source], before.presets[(size_t) target]) << "the other preset survives the save" << sim->dumpLog (40);
        EXPECT_NE (now.presets[(size_t) target], before.presets[(size_t) target]);
        if (after == After::save)
            EXPECT_EQ (now.presets[(size_t) target], before.presets[(size_t) source]);
        for (size_t slot = 0; slot < now.presets.size(); ++slot)
            if ((int) slot != source && (int) slot != target)
                EXPECT_EQ (now.presets[slot], before.presets[slot]) << "slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P (Cells, SwapCurrentCells, ::testing::ValuesIn (cells()), cellName);
