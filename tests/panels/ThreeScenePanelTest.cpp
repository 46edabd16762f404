/*
 * Runs the preset side list and the three-scene editing panel against a simulated device, once per
 * matching catalogue model. The model lists pair each catalogue model with its panel traits, and
 * the two fixtures build a device, an environment linked to it and a reference to the program's
 * mirror of the device's data. A test then clicks or drags on the real components and compares
 * three things: the bytes the device received, the mirror and the device's own state. State byte 0
 * of the mirror is the current preset and byte 1 the selected chain position. Logs are cleared
 * between the steps of a test, since the message checks compare everything received since the last
 * clearing.
 */
#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/ShellPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/PanelFamilies.h"
#include "widgets/KivKnob.h"
#include "device/Operations.h"

#include <algorithm>
#include <cstring>

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;

namespace
{
// getBounds() is relative to the parent, so the result is a position for mouse events sent to the
// parent, not to c itself.
juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }

/** A model with the side list's USER and FACTORY tabs, with its simulated device and the
    program's side. */
struct ThreeSceneModel
{
    const char* name;
    // Held by reference: the traits row must outlive each copy of this struct, including the ones
    // the test framework keeps as parameters.
    const EditingPanelTraits& traits;
    CatalogueModel model;

    std::unique_ptr<lumen::sim::SimulatedDevice> makeDevice() const { return model.makeDevice(); }

    /** The model's side list, as the main window makes it. */
    std::unique_ptr<KivSidePanelShared> makeSideList() const
    {
        // The families are registered before the factory is asked, so the call does not depend on
        // an earlier test having done it.
        registerPanelFamilies();
        return madeAs<KivSidePanelShared> (shell::PanelFactory::createSidePanel (model.deviceId), name, "side list");
    }
};

std::ostream& operator<< (std::ostream& os, const ThreeSceneModel& m) { return os << m.name; }

// The side lists with USER and FACTORY tabs (Cindra's as well, though it has one scene).
std::vector<ThreeSceneModel> tabbedSideListModels()
{
    std::vector<ThreeSceneModel> all;
    for (const auto& m : framingACatalogueModelsWhere ([] (const CatalogueModel& m) { return m.row->sideListTabs.get(); }))
        all.push_back ({ m.name, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row"), m });
    return all;
}

class ThreeSceneSideList : public ::testing::TestWithParam<ThreeSceneModel>
{
protected:
    // Members are built in this order and destroyed in reverse: env takes *device, so the device
    // must come first and outlive it.
    std::unique_ptr<lumen::sim::SimulatedDevice> device { GetParam().makeDevice() };
    PanelEnvironment env { *device, GetParam().traits };
    UserDataFramingA& m = mirrorOf (GetParam().traits);
};

// The tests below expect 1 while a user preset is current and 2 while a factory preset is.
int bankFlag (UserDataFramingA& m)
{
    return m.getBankFlag();
}
} // namespace

TEST_P (ThreeSceneSideList, ShowsOneBankBehindItsTabsAndRecallsFromEither)
{
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    // Factory presets are numbered on from the user ones, so factory row r is preset users + r
    // throughout this test.
    const int users = m.traits.userPresetCount;
    device::setDeviceStateByte (m, 0, 0);

    EXPECT_EQ (root.rows.size(), users);
    EXPECT_EQ (root.getBounds(), juce::Rectangle<int> (0, 0, 235, users * 28));
    // The viewport begins where the tabs end (3 + 22 = 25). It is 11 pixels wider than the 235
    // pixel rows.
    EXPECT_EQ (side->viewport.getBounds(), juce::Rectangle<int> (0, 25, 246, 710));
    EXPECT_EQ (side->userTab->getBounds(), juce::Rectangle<int> (24, 3, 80, 22));
    EXPECT_EQ (side->factoryTab->getBounds(), juce::Rectangle<int> (142, 3, 80, 22));
    // presetType is the bank on show, 1 for user and 2 for factory. It changes with the tab, while
    // the bank flag changes with a recall.
    EXPECT_EQ (side->presetType, 1);

    // The factory tab relabels the rows with the factory bank; nothing is sent.
    PanelBusRecorder bus;
    Mouse::click (*side->factoryTab, { 5, 5 });
    EXPECT_EQ (side->presetType, 2);
    EXPECT_EQ (bus.ids, (std::vector<int> { NOTIFY_SIDE_LIST_REFRESH }));
    EXPECT_EQ (root.rows[2]->nameLabel.getText(), m.getUserPresetName (users + 2));
    EXPECT_EQ (root.rows[2]->nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF9E9E9E));

    // A press there recalls the factory preset and picks nothing up.
    bus.ids.clear();
    // The press goes to the cell root, which finds the row under the position itself; the rows get
    // no event of their own.
    Mouse::click (root, centreOf (*root.rows[2]));
    EXPECT_EQ (device::deviceStateByte (m, 0), users + 2);
    EXPECT_EQ (bankFlag (m), 2);
    // The recall's notices, with the list's own relabel on the preset list change.
    EXPECT_EQ (bus.ids, (std::vector<int> { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_SIDE_LIST_REFRESH,
                                            NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL }));
    EXPECT_TRUE (root.rows[2]->selected);
    EXPECT_EQ (root.dragRow, nullptr);
    // The row pressed is already current, so this drag must add neither a second recall nor a
    // swap. The check below expects the one program change from the click.
    Mouse::drag (root, centreOf (*root.rows[2]), centreOf (*root.rows[6]), 6);
    EXPECT_EQ (env.received(), (std::vector<Bytes> { { 0xC0, (uint8_t) (users + 2) } }));

    // The list follows the current preset's bank, whatever the tab: back to the user bank.
    env.device.clearLog();
    Mouse::click (*side->userTab, { 5, 5 });
    Mouse::click (root, centreOf (*root.rows[4]));
    EXPECT_EQ (device::deviceStateByte (m, 0), 4);
    EXPECT_EQ (bankFlag (m), 1);
    juce::KivMessageManager::postNotification (NOTIFY_PRESET_LIST_CHANGED, nullptr, 0);
    EXPECT_EQ (side->presetType, 1);
    EXPECT_TRUE (root.rows[4]->selected);
    EXPECT_EQ (root.rows[4]->indexLabel.getText(), "2A");
    EXPECT_EQ (env.received(), (std::vector<Bytes> { { 0xC0, 0x04 } }));
}

TEST_P (ThreeSceneSideList, ADropSwapsTheSlotsOnlyWhenTheDeviceAcknowledges)
{
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    // Makes slot 3 current without a click, so no recall is sent and the drag below starts on the
    // current row.
    device::setDeviceStateByte (m, 0, 3);

    // Slot 3 has a cached IR, slot 10 none.
    LocalIRRecord record;
    record.irIndex = 3;
    record.irValid = 0x1234;
    record.irName[0] = 'Q';
    ASSERT_TRUE (m.saveLocalIRData (record));
    // Taken before the first drag: the later checks compare against these contents and checksums.
    const auto group3 = m.getStoredPreset (3), group10 = m.getStoredPreset (10);
    const auto ir3 = m.getPresetIRRecord (3).crc, ir10 = m.getPresetIRRecord (10).crc;

    // The device leaves the first swap unanswered: it is not sent again (a second swap would
    // exchange the slots back), nothing is swapped before an answer, and what the device holds
    // is read back.
    device->setFault (SimRequest::swap, SimFault::silence());
    Mouse::drag (root, centreOf (*root.rows[3]), centreOf (*root.rows[10]), 10);
    // Stops as soon as the request is out, so the next line looks at the mirror while the swap is
    // still open.
    ASSERT_TRUE (pumpUntil ([&] { return device->requestCount (SimRequest::swap) > 0; }));
    EXPECT_EQ (m.getStoredPreset (3), group3) << "swapped before the device answered";
    // A preset read is the sign that the program has given up waiting for the answer, hence the
    // long limit.
    ASSERT_TRUE (pumpUntil ([&] { return device->requestCount (SimRequest::presetRead) > 0; }, 10000)) << "read back";
    // The first read request alone does not mean both slots have arrived; the comparisons below
    // need the finished read-back.
    ASSERT_TRUE (env.settleLink());
    EXPECT_EQ (device->requestCount (SimRequest::swap), 1);
    EXPECT_EQ (m.getStoredPreset (3), device->getState().presets[3]);
    EXPECT_EQ (m.getStoredPreset (10), device->getState().presets[10]);
    device->clearFaults();
    device->clearLog();

    // Answered, the swap moves the mirror and the cache.
    device::setDeviceStateByte (m, 0, 3);
    ASSERT_TRUE (m.saveLocalIRData (record));
    Mouse::drag (root, centreOf (*root.rows[3]), centreOf (*root.rows[10]), 10);
    // The wait ends when slot 10 holds what slot 3 held. This proves something only because the
    // two slots start with different contents; with equal ones it would end at once.
    ASSERT_TRUE (pumpUntil ([&] { return m.getStoredPreset (10) == group3; }, 10000)) << device->dumpLog();
    const auto sent = env.received();
    ASSERT_GE (sent.size(), 1u);
    // After 0x06 0x01 come the source slot 0x03 and the target slot 0x0A (10), then zeros up to
    // the closing 0xF7. Only the first message is compared, as others may follow the swap.
    EXPECT_EQ (sent[0], (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x06, 0x01, 0x03, 0x0A, 0, 0, 0, 0, 0, 0, 0xF7 }));
    EXPECT_EQ (m.getStoredPreset (10), group3);
    EXPECT_EQ (m.getStoredPreset (3), group10);
    EXPECT_EQ (m.getPresetIRRecord (10).crc, ir3);
    EXPECT_EQ (m.getPresetIRRecord (3).crc, ir10);
    // The current preset moves with the dragged one, from slot 3 to slot 10.
    EXPECT_EQ (device::deviceStateByte (m, 0), 10);
    EXPECT_EQ (bankFlag (m), 1);
    // Slot 10 had no cached IR to give back, so slot 3 must end up without a file rather than with
    // a stale copy.
    EXPECT_FALSE (juce::File (m.getLocalIRDataFullPath (3)).exists());
    const auto moved = m.loadLocalIRData (10);
    // The record's own index is rewritten from 3 to 10 on the move; the other fields stay as
    // saved.
    EXPECT_EQ (moved.irIndex, 10);
    EXPECT_EQ (moved.irValid, 0x1234u);
    EXPECT_EQ (moved.irName[0], 'Q');
    EXPECT_EQ (device->getState().presets[10], group3);
}

TEST_P (ThreeSceneSideList, AnUnansweredSwapIsSentOnceAndReadBack)
{
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    device::setDeviceStateByte (m, 0, 1);
    device->setFault (SimRequest::swap, SimFault::silence());
    Mouse::drag (root, centreOf (*root.rows[1]), centreOf (*root.rows[2]), 6);
    ASSERT_TRUE (pumpUntil ([&] { return device->requestCount (SimRequest::presetRead) > 0; }, 10000)) << "read back";
    ASSERT_TRUE (env.settleLink());
    // Read after the link has settled, so the mirror is compared with the state the device ended
    // in, whichever way it treated the swap.
    const auto s = device->getState();
    EXPECT_EQ (device->requestCount (SimRequest::swap), 1) << "never sent again";
    EXPECT_EQ (m.getStoredPreset (1), s.presets[1]);
    EXPECT_EQ (m.getStoredPreset (2), s.presets[2]);
    EXPECT_EQ (device::deviceStateByte (m, 0), s.currentPreset()) << "the program follows the device";
    // No row keeps the label the drag showed on it.
    for (int row : { 1, 2 })
        EXPECT_EQ (root.rows[row]->indexLabel.getText(), m.getUserPresetIndexName (row)) << row;
}

TEST_P (ThreeSceneSideList, WhileAnOperationRunsAPressMarksNothingAndADropLeavesNoLabel)
{
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    device::setDeviceStateByte (m, 0, 1);
    // The state byte alone does not show that the row is marked; the click brings the mark that
    // the refused press below must leave in place.
    Mouse::click (root, centreOf (*root.rows[1]));
    ASSERT_TRUE (root.rows[1]->selected);
    env.device.clearLog();

    // Claims a save by hand without sending anything, which keeps the device busy for both drags
    // until ticket.finish().
    auto ticket = device::operationsFor (GetParam().traits.deviceId).start (device::Operations::Kind::save, device::Operations::CutReport::fixed (device::Operations::Holds::shown));
    ASSERT_TRUE (ticket);
    // A press on another row is refused: the current row keeps its mark and nothing is dragged.
    Mouse::drag (root, centreOf (*root.rows[4]), centreOf (*root.rows[6]), 6);
    EXPECT_TRUE (root.rows[1]->selected);
    EXPECT_FALSE (root.rows[4]->selected);
    // The drag row may not have been made yet, so null counts as not shown.
    EXPECT_TRUE (root.dragRow == nullptr || ! root.dragRow->isVisible());
    // A drag of the current row ends in a swap refused as busy: every row shows its own preset.
    Mouse::drag (root, centreOf (*root.rows[1]), centreOf (*root.rows[3]), 6);
    // These are the source and target rows of both drags, the ones a drag label could have been
    // left on.
    for (int row : { 1, 3, 4, 6 })
        EXPECT_EQ (root.rows[row]->indexLabel.getText(), m.getUserPresetIndexName (row)) << row;
    EXPECT_EQ (device::deviceStateByte (m, 0), 1);
    // An empty log covers both refusals: no recall from the first drag and no swap from the
    // second.
    EXPECT_TRUE (env.received().empty());
    // The operations are looked up by device id rather than owned by the fixture, so an open
    // ticket could leave them busy for a later test.
    ticket.finish();
}

TEST_P (ThreeSceneSideList, APresetChosenOnTheDeviceDuringADragEndsIt)
{
    // The device's choice scrolls the list to its row, under the dragged one: the drag ends, so
    // the release exchanges nothing (it would otherwise swap a slot the user never dropped on).
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    Mouse::click (root, centreOf (*root.rows[3]));
    ASSERT_TRUE (env.settleLink());
    ASSERT_EQ (device::deviceStateByte (m, 0), 3);
    const auto before = device->getState().presets;

    const auto mods = juce::ModifierKeys::leftButtonModifier;
    const auto from = centreOf (*root.rows[3]), to = centreOf (*root.rows[7]);
    // The events are sent one by one because the device's choice has to fall between the movement
    // and the release.
    root.mouseDown (Mouse::event (root, from, from, mods));
    // With rows 28 pixels high the midpoint of rows 3 and 7 is the centre of row 5: (98 + 210) / 2
    // = 154.
    root.mouseDrag (Mouse::event (root, (from + to) / 2, from, mods));
    device->choosePreset (10);
    ASSERT_TRUE (pumpUntil ([&] { return device::deviceStateByte (m, 0) == 10; }, 5000)) << device->dumpLog();
    // Moving on after the device's choice must not take the ended drag up again.
    root.mouseDrag (Mouse::event (root, to, from, mods));
    root.mouseUp (Mouse::event (root, to, from, mods));
    ASSERT_TRUE (env.settleLink());

    EXPECT_EQ (device->requestCount (SimRequest::swap), 0);
    EXPECT_TRUE (device->getState().presets == before);
    EXPECT_EQ (device::deviceStateByte (m, 0), device->getState().currentPreset());
    // The first mouseDrag has made the drag row by now, so it can be used without a null check; it
    // must merely be hidden.
    EXPECT_FALSE (root.dragRow->isVisible());
}

INSTANTIATE_TEST_SUITE_P (Models, ThreeSceneSideList, ::testing::ValuesIn (tabbedSideListModels()), ByModelName());

//==============================================================================
// The editing panels of the models with three scenes and a chain of ten blocks (no wah or volume
// block).

namespace
{
/** What such a model's panel sends that a test cannot take from its rows, by model name. */
struct ThreeSceneEntries
{
    const char* name;
    // selectedEntry and sceneEntry are entries that env.cc() turns into controller numbers,
    // sceneWriteSize is the full length in bytes of one scene write message, and blockAfterClose
    // is the block (not the position) selected once the block page is closed.
    int selectedEntry, sceneEntry, sceneWriteSize, blockAfterClose;
};

// Looked up by the catalogue's model name. A model that passes the filter in threeScenePanels()
// needs a row here, or building the list stops with a message.
const ThreeSceneEntries entriesByModel[] = {
    { "BorelPlus", 78, 80, 198, 1 },
    { "Elvar", 77, 79, 219, 3 },
};

// Deriving from the entries lets a test read GetParam().sceneEntry directly. The base comes first
// in the braces that build it, then the traits, then the model.
struct ThreeScenePanelModel : ThreeSceneEntries
{
    const EditingPanelTraits& traits;
    CatalogueModel model;

    std::unique_ptr<lumen::sim::SimulatedDevice> makeDevice() const { return model.makeDevice(); }

    /** The model's editing panel, as the main window makes it. */
    std::unique_ptr<KivEditingPanel> makePanel() const
    {
        return madeAs<KivEditingPanel> (shell::PanelFactory::createEditingPanel (model.deviceId), name, "editing panel");
    }
};

std::ostream& operator<< (std::ostream& os, const ThreeScenePanelModel& m) { return os << m.name; }

std::vector<ThreeScenePanelModel> threeScenePanels()
{
    std::vector<ThreeScenePanelModel> all;
    for (const auto& m : framingACatalogueModelsWhere ([] (const CatalogueModel& m) { return m.row->sceneCount == 3 && ! m.row->hasWahAndVolume; }))
    {
        // The names are C strings, so they are compared by content; == would compare addresses.
        const auto entries = std::find_if (std::begin (entriesByModel), std::end (entriesByModel),
                                           [&] (const ThreeSceneEntries& e) { return std::strcmp (e.name, m.name) == 0; });
        // Checked before the iterator is dereferenced below.
        if (entries == std::end (entriesByModel))
            stopForMissingRow (m.name, "expected entries (entriesByModel)");
        all.push_back ({ *entries, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row"), m });
    }
    return all;
}

/** Chain position p holds block chainOrder[p]. */
constexpr uint8_t chainOrder[12] = { 5, 1, 2, 3, 9, 4, 6, 7, 8, 10, 0, 0 };

// Starts each test with a known chain and known slot bytes, the amp being selected. A test changes
// further bytes before loadedPanel(), or calls refresh() when the panel is already open.
class ThreeScenePanel : public ::testing::TestWithParam<ThreeScenePanelModel>
{
protected:
    void SetUp() override
    {
        // Each test registers them: a test before it may have emptied the factory.
        registerPanelFamilies();
        setChain (chainOrder);
        env.setSceneByte (MODULE_AMP, 5);
        // In a slot byte the low bits are the model, 0x20 marks a model of the slot's other
        // category and 0x40 means off. So 0x01 is model 1 of the slot's own category, switched on.
        env.setSceneByte (MODULE_CMP, 0x01);
        env.setSceneByte (MODULE_EFX, 0x02);
        env.setSceneByte (MODULE_MOD, 0x02);
        env.setSceneByte (MODULE_DLY, 0x03);
        env.setSceneByte (MODULE_IR, 0x03);
        device::setDeviceStateByte (m, 1, 3);   // position 3: the amp
    }

    // Reads twelve values from order, so a shorter array must not be passed. Zero marks an empty
    // place, which is why the ten-block chains end in two zeros.
    void setChain (const uint8_t* order)
    {
        for (int k = 0; k < 12; ++k)
            env.setSceneByte (m.traits.scene.chainOrder + k, order[k]);
    }

    std::unique_ptr<KivEditingPanel> loadedPanel()
    {
        return env.loaded (GetParam().makePanel());
    }

    // Changing scene bytes does not by itself update an open panel; the announcement makes it read
    // them again.
    void refresh() { env.announcePresetLoaded(); }

    // Takes an entry, not a controller number: env.cc() translates it. Where a test already has
    // the controller number, it calls controlChange directly.
    Bytes ccOf (int entry, int value) { return PanelEnvironment::controlChange (env.cc (entry), value); }

    std::unique_ptr<lumen::sim::SimulatedDevice> device { GetParam().makeDevice() };
    PanelEnvironment env { *device, GetParam().traits };
    UserDataFramingA& m = mirrorOf (GetParam().traits);
};
} // namespace

TEST_P (ThreeScenePanel, ShowsTheTenBlocksInTheStoredOrderEachOnce)
{
    auto panel = loadedPanel();
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 734, 735));
    for (auto* c : std::initializer_list<juce::Component*> { panel->wahIcon.get(), panel->volIcon.get(), panel->userFactoryToggle.get(),
                                                            panel->routingMark0.get(), panel->routingMark1.get() })
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (panel->scene1Toggle->isVisible());
    EXPECT_EQ (panel->editedMark->isVisible(), GetParam().traits.hasEditedMark);
    EXPECT_EQ (panel->block10Label->getText(), "PL");

    // A reference to the panel's own list, so the checks after each refresh() see the rebuilt
    // chain.
    const auto& row = panel->chain();
    ASSERT_EQ (row.size(), 10);
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ (panel->blockOfIcon (row[p]), chainOrder[p]) << "position " << p;
    EXPECT_EQ (row.getFirst()->getX(), 44);
    // The last icon is measured at its centre, the first at its left edge.
    EXPECT_EQ (row.getLast()->getX() + row.getLast()->getWidth() / 2, 661);

    // A block named twice stands once, at its first place; a chain of one block spreads nothing.
    const uint8_t twice[12] = { 3, 9, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0 };
    setChain (twice);
    refresh();
    // The stored order 3, 9, 3, 1, 1 leaves 3, 9, 1: the second 3 and the second 1 are dropped and
    // the icons behind them close up.
    ASSERT_EQ (row.size(), 3);
    EXPECT_EQ (panel->blockOfIcon (row[0]), 3);
    EXPECT_EQ (panel->blockOfIcon (row[2]), 1);
    // The remaining eleven places are zero by initialisation, so they are empty.
    const uint8_t single[12] = { 7 };
    setChain (single);
    refresh();
    ASSERT_EQ (row.size(), 1);
    EXPECT_EQ (row[0]->getX(), 44);
}

TEST_P (ThreeScenePanel, ClicksSelectByChainPositionAndTheShadeSelectsTheModelsBlock)
{
    auto panel = loadedPanel();
    Mouse::click (*panel, centreOf (*panel->dlyIcon));
    EXPECT_TRUE (panel->blockPageImage->isVisible());
    // The delay is block 7 and also stands at position 7 in chainOrder; what is stored and sent is
    // the position.
    EXPECT_EQ (device::deviceStateByte (m, 1), 7);
    EXPECT_EQ (env.received(), (std::vector<Bytes> { ccOf (GetParam().selectedEntry, 7) }));

    env.device.clearLog();
    // A point near the lower left corner, on the shade around the block page, where a click closes
    // the page.
    Mouse::click (*panel, { 20, panel->getHeight() - 35 });
    EXPECT_FALSE (panel->blockPageImage->isVisible());
    // With chainOrder, blocks 1 and 3 happen to stand at the positions of the same number. Another
    // chain in SetUp would need a real lookup here.
    const int position = GetParam().blockAfterClose == 1 ? 1 : 3;   // chain positions of blocks 1 and 3
    EXPECT_EQ (device::deviceStateByte (m, 1), position);
    EXPECT_EQ (env.received(), (std::vector<Bytes> { ccOf (GetParam().selectedEntry, position) }));
}

TEST_P (ThreeScenePanel, ABlockSwitchKeepsTheCategoryBitAndKnobsSendSevenBits)
{
    env.setSceneByte (MODULE_CMP, 0x23);   // effect model 3 in the compressor slot
    auto panel = loadedPanel();
    Mouse::click (*panel, centreOf (*panel->cmpIcon));
    env.received();   // the selection
    env.device.clearLog();

    KivToggle* blockSwitch = nullptr;
    KivKnob* knob = nullptr;
    for (auto* c : panel->blockPage())
    {
        if (auto* t = dynamic_cast<KivToggle*> (c); t != nullptr && t->getComponentID() == "101 1")
            blockSwitch = t;
        // The last knob on the page is kept; which one it is does not matter, as its controller
        // number is resolved below.
        if (auto* k = dynamic_cast<KivKnob*> (c))
            knob = k;
    }
    ASSERT_NE (blockSwitch, nullptr);
    ASSERT_NE (knob, nullptr);
    // Set without a notification and then passed to the handler by hand, so the handler runs once
    // for this change.
    blockSwitch->setToggleState (false, juce::dontSendNotification);
    panel->buttonClicked (blockSwitch);
    // Switching off sets 0x40 alone: 0x23 becomes 0x63, with the category bit 0x20 and model 3
    // kept. Losing 0x20 would turn the slot to a model of its own category.
    EXPECT_EQ (env.sceneByte (MODULE_CMP), 0x63);
    EXPECT_EQ (env.received(), (std::vector<Bytes> { ccOf (MODULE_CMP, 0x63) }));

    env.device.clearLog();
    const int cc = panel->resolveControlId (knob->getComponentID());
    ASSERT_GT (cc, 0);
    // The range is widened so that the knob can hold 200, a value that does not fit into seven
    // bits.
    knob->setRange (0, 300);
    knob->setValue (200.0f, false);
    panel->kivKnobValueChanged (knob);
    // 200 is limited to 127, not masked, which would have given 72. The mirror must store the
    // limited value too, or it would differ from what the device was told.
    EXPECT_EQ (m.getCurrentPresetMidiCCValue ((uint8_t) cc, true), 127) << "the edit buffer keeps what is sent";
    EXPECT_EQ (env.received(), (std::vector<Bytes> { PanelEnvironment::controlChange (cc, 127) }));
}

TEST_P (ThreeScenePanel, HoldingASwapSlotMovesItToModelOneOfTheOtherCategory)
{
    env.setSceneByte (MODULE_RVB, 0x44);   // off, model 4
    auto panel = loadedPanel();
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    const auto at = centreOf (*panel->rvbIcon);
    panel->mouseDown (Mouse::event (*panel, at, at, mods));
    // The hold is recognised by time, so the button must stay down until the deferred work has
    // run; an earlier release would make it a click.
    ASSERT_TRUE (drainDeferred (1000));   // the hold has come due
    panel->mouseUp (Mouse::event (*panel, at, at, mods));
    // 0x44 becomes 0x61: the off bit 0x40 stays, the category bit 0x20 flips on, and the model
    // goes from 4 to 1.
    EXPECT_EQ (env.sceneByte (MODULE_RVB), 0x61);
    const auto sent = env.received();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front(), ccOf (MODULE_RVB, 0x61));

    // The modulation slot swaps on Elvar only.
    env.device.clearLog();
    const auto mod = centreOf (*panel->modIcon);
    panel->mouseDown (Mouse::event (*panel, mod, mod, mods));
    ASSERT_TRUE (drainDeferred (1000));
    panel->mouseUp (Mouse::event (*panel, mod, mod, mods));
    // On a swap slot 0x02 becomes 0x21, still switched on; elsewhere the hold leaves the byte as
    // it was.
    EXPECT_EQ (env.sceneByte (MODULE_MOD), GetParam().traits.isSwapSlot (MODULE_MOD) ? 0x21 : 0x02);
}

TEST_P (ThreeScenePanel, ADroppedIconSendsTheOrderWithoutARoutingByte)
{
    auto panel = loadedPanel();
    const auto from = centreOf (*panel->gateIcon);
    // The gate is block 5, first in the chain. It is dropped at x = 725, right of the last icon's
    // centre at 661, so it becomes the last of the ten.
    Mouse::drag (*panel, from, { 725, from.y }, 12);
    const auto sent = env.received();
    ASSERT_FALSE (sent.empty());
    // Twelve chain places follow 0x0D 0x01: the nine other blocks moved up by one, then 5, then
    // two empty places. The closing 0xF7 comes directly after them, with no routing byte between.
    const Bytes expected { 0xF0, 0x43, 0x58, 0x70, 0x0D, 0x01, 1, 2, 3, 9, 4, 6, 7, 8, 10, 5, 0, 0, 0xF7 };
    EXPECT_EQ (sent.front(), expected);
    // The order is common to all scenes: place 9, the last used one, must hold block 5 in each
    // scene's part of the edit buffer, not just in the current scene.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (m.getEditBuffer()[(size_t) (s * m.traits.scene.size + m.traits.scene.chainOrder + 9)], 5) << "scene " << s;
}

TEST_P (ThreeScenePanel, ChooserKeepsASwappedSlot)
{
    // 0x20 is set, so the effect slot holds model 3 of its other category.
    env.setSceneByte (MODULE_EFX, 0x23);
    auto panel = loadedPanel();
    auto& chooser = *panel->modelChooser;
    auto* catalogue = ModelerConfig::GetInstancePtr();

    Mouse::click (*panel, centreOf (*panel->efxIcon), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (chooser.isVisible());
    // The chooser must list the names of the category now in the slot, not those of the slot's
    // own.
    EXPECT_EQ (chooser.itemLabels[4]->getText(), catalogue->modNameListForEfx[4]);
    Mouse::click (chooser, centreOf (*chooser.itemLabels[4]));
    // Row 4 is model 4, and the category bit is carried over: 0x20 + 4 = 0x24.
    EXPECT_EQ (env.sceneByte (MODULE_EFX), 0x24);
    // The right click also selects the block, at position 2, so the selection goes out before the
    // model change.
    EXPECT_EQ (env.received(), (std::vector<Bytes> { ccOf (GetParam().selectedEntry, 2), ccOf (MODULE_EFX, 0x24) }));
}

TEST_P (ThreeScenePanel, ScenesUseTheModelsSceneEntryAndCopyWritesAllThree)
{
    auto panel = loadedPanel();
    Mouse::click (*panel, centreOf (*panel->scene2Toggle));
    const auto sent = env.received();
    ASSERT_FALSE (sent.empty());
    // Scenes are counted from 0 on the wire and in the mirror, so scene 2 is sent as 1.
    EXPECT_EQ (sent.front(), ccOf (GetParam().sceneEntry, 1));
    EXPECT_EQ (m.getCurrentSceneIndex(), 1);
    // BorelPlus reads the preset again, Elvar redraws from the mirror.
    EXPECT_EQ (sent.size() > 1, GetParam().traits.sceneChangeRereadsPreset);

    env.device.clearLog();
    Mouse::click (*panel, centreOf (*panel->copySceneButton));
    auto& chooser = *panel->modelChooser;
    ASSERT_TRUE (chooser.isVisible());
    // The copy menu leaves out the current scene: with scene 2 current its rows are scenes 1 and
    // 3, so row 1 is scene 3.
    Mouse::click (chooser, centreOf (*chooser.itemLabels[1]));   // scene 2 to scene 3
    const auto writes = env.received();
    int sceneWrites = 0;
    for (auto& w : writes)
        if (w.size() > 5 && w[4] == 0x0C && w[5] == 0x01)
        {
            ++sceneWrites;
            EXPECT_EQ ((int) w.size(), GetParam().sceneWriteSize);
        }
    // A copy changes one scene, yet all three are written to the device.
    EXPECT_EQ (sceneWrites, 3);
    // The copy also makes its target the current scene, index 2.
    EXPECT_EQ (m.getCurrentSceneIndex(), 2);
}

TEST_P (ThreeScenePanel, AScenePartReadBeforeACopyDoesNotUndoIt)
{
    auto panel = loadedPanel();
    const int size = m.traits.scene.size;
    const int from = m.getCurrentSceneIndex();
    // The current scene is missing from the menu, so the first row is scene 0, or scene 1 when
    // scene 0 is current.
    const int target = from == 0 ? 1 : 0;   // the copy menu's first row
    const auto copied = m.getCurrentSceneBytes();
    auto deviceScene = [&] (int scene)
    {
        // One copy is kept in b so that both iterators below belong to the same vector.
        const auto b = device->getState().editBuffer;
        return std::vector<uint8_t> (b.begin() + scene * size, b.begin() + (scene + 1) * size);
    };
    // If the target already equalled the source, the checks at the end would pass without any
    // copy.
    ASSERT_NE (deviceScene (target), copied);

    // A read of the current preset is under way: its first part has arrived, the others come late.
    device->setFault (SimRequest::currentPresetRead, SimFault::late (250, -1, 1));
    protocolOf (GetParam().traits).getCurrentPreset();
    ASSERT_TRUE (pumpUntil ([&]
    {
        // Looks for the program's own read request, 0x0C 0x00, with part number 1 in byte 7. That
        // it asks for this part shows that part 0 has come in. The size is tested first because
        // shorter messages are in the log too.
        for (auto& e : device->getLog())
            if (! e.fromDevice && e.bytes.size() > 7 && e.bytes[4] == 0x0C && e.bytes[5] == 0x00 && e.bytes[7] == 1)
                return true;
        return false;
    }, 5000));

    Mouse::click (*panel, centreOf (*panel->copySceneButton));
    auto& chooser = *panel->modelChooser;
    ASSERT_TRUE (chooser.isVisible());
    Mouse::click (chooser, centreOf (*chooser.itemLabels[0]));
    // Waits for the late parts as well, so the checks run after they had their chance to overwrite
    // the copy.
    ASSERT_TRUE (env.settleLink());

    // The late parts complete nothing: the copy stays, and the mirror holds what the device holds.
    const auto buffer = m.getEditBuffer();
    EXPECT_EQ (std::vector<uint8_t> (buffer.begin() + target * size, buffer.begin() + (target + 1) * size), copied);
    EXPECT_EQ (buffer, device->getState().editBuffer);
    EXPECT_EQ (m.getCurrentSceneIndex(), target);
}

TEST_P (ThreeScenePanel, OnlyCabinetsOneToTwentyFiveCarryAMicrophone)
{
    auto panel = loadedPanel();
    // Takes both ends of the range and the values just outside it: 0 and 26 have no microphone, 1
    // and 25 have one.
    for (auto [cabinet, miked] : { std::pair<uint8_t, bool> { 0, false }, { 1, true }, { 25, true }, { 26, false }, { 36, false } })
    {
        env.setSceneByte (MODULE_IR, cabinet);
        refresh();
        EXPECT_EQ (panel->micImage->isVisible(), miked) << "cabinet " << (int) cabinet;
        EXPECT_EQ (panel->micStage->isVisible(), miked) << "cabinet " << (int) cabinet;
    }
}

TEST_P (ThreeScenePanel, ADeviceKnobMovesTheControlAndNothingGoesBack)
{
    auto panel = loadedPanel();
    KivKnob* knob = nullptr;
    for (auto* c : panel->ampPage())
        if (auto* k = dynamic_cast<KivKnob*> (c))
            knob = k;
    ASSERT_NE (knob, nullptr);
    const int cc = panel->resolveControlId (knob->getComponentID());
    ASSERT_GT (cc, 0);
    env.device.sendControlChange ((uint8_t) cc, 42);
    // The control change arrives through the message loop, so the knob is polled instead of being
    // read at once.
    ASSERT_TRUE (pumpUntil ([&] { return (int) knob->getValue() == 42; }, 2000));
    // An echo of the received value would show up here as a message back to the device.
    EXPECT_TRUE (env.received().empty());
}

TEST_P (ThreeScenePanel, RendersEveryChainIcon)
{
    auto panel = loadedPanel();
    // Taken while the icons are still visible; the second picture differs only by hiding them.
    const auto with = panel->createComponentSnapshot (panel->getLocalBounds());
    for (auto* icon : panel->chain())
        icon->setVisible (false);
    const auto without = panel->createComponentSnapshot (panel->getLocalBounds());
    int drawn = 0;
    for (auto* icon : panel->chain())
    {
        const auto c = icon->getBounds().getCentre();
        // An icon counts as drawn when the pixel at its centre changes once it is hidden, so one
        // that is visible but paints nothing there is caught.
        if (with.getPixelAt (c.x, c.y) != without.getPixelAt (c.x, c.y))
            ++drawn;
    }
    EXPECT_EQ (drawn, 10);
}

INSTANTIATE_TEST_SUITE_P (Models, ThreeScenePanel, ::testing::ValuesIn (threeScenePanels()), ByModelName());
