#include "PanelFixture.h"
#include "panels/BorelPlus/KivInstrumentPanelBorelPlus.h"
#include "panels/Elvar/KivInstrumentPanelElvar.h"

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;

namespace
{
juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }

/** One model of the BorelPlus/Elvar family with its simulated device and the program's side. */
struct ThreeSceneModel
{
    const char* name;
    const EditingPanelTraits& traits;
    std::function<std::unique_ptr<lumen::sim::SimulatedDevice>()> makeDevice;
    std::function<std::unique_ptr<KivSidePanelFramingA>()> makeSideList;
};

std::ostream& operator<< (std::ostream& os, const ThreeSceneModel& m) { return os << m.name; }

const ThreeSceneModel threeSceneModels[] = {
    { "BorelPlus", panelTraits::borelPlus, [] { return std::make_unique<lumen::sim::SimulatedBorelPlus>(); },
      [] { return std::make_unique<KivSidePanelBorelPlus>(); } },
    { "Elvar", panelTraits::elvar, [] { return std::make_unique<lumen::sim::SimulatedElvar>(); },
      [] { return std::make_unique<KivSidePanelElvar>(); } },
};

class ThreeSceneSideList : public ::testing::TestWithParam<ThreeSceneModel>
{
protected:
    std::unique_ptr<lumen::sim::SimulatedDevice> device { GetParam().makeDevice() };
    PanelEnvironment env { *device, GetParam().traits };
    UserDataFramingA& m = GetParam().traits.mirror();
};

int bankFlag (UserDataFramingA& m)
{
    const juce::ScopedLock sl (m.getLock());
    return m.bankFlag;
}
} // namespace

TEST_P (ThreeSceneSideList, ShowsOneBankBehindItsTabsAndRecallsFromEither)
{
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    const int users = m.userPresetCount;
    editing::setDeviceStateByte (m, 0, 0);

    EXPECT_EQ (root.rows.size(), users);
    EXPECT_EQ (root.getBounds(), juce::Rectangle<int> (0, 0, 235, users * 28));
    EXPECT_EQ (side->viewport.getBounds(), juce::Rectangle<int> (0, 25, 246, 710));
    EXPECT_EQ (side->userTab->getBounds(), juce::Rectangle<int> (24, 3, 80, 22));
    EXPECT_EQ (side->factoryTab->getBounds(), juce::Rectangle<int> (142, 3, 80, 22));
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
    Mouse::click (root, centreOf (*root.rows[2]));
    EXPECT_EQ (editing::deviceStateByte (m, 0), users + 2);
    EXPECT_EQ (bankFlag (m), 2);
    EXPECT_EQ (bus.ids, (std::vector<int> { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED }));
    EXPECT_TRUE (root.rows[2]->selected);
    EXPECT_EQ (root.dragRow, nullptr);
    Mouse::drag (root, centreOf (*root.rows[2]), centreOf (*root.rows[6]), 6);
    EXPECT_EQ (env.received(), (std::vector<Bytes> { { 0xC0, (uint8_t) (users + 2) } }));

    // The list follows the current preset's bank, whatever the tab: back to the user bank.
    env.device.clearLog();
    Mouse::click (*side->userTab, { 5, 5 });
    Mouse::click (root, centreOf (*root.rows[4]));
    EXPECT_EQ (editing::deviceStateByte (m, 0), 4);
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
    editing::setDeviceStateByte (m, 0, 3);

    // Slot 3 has a cached IR, slot 10 none.
    LocalIRRecord record;
    record.irIndex = 3;
    record.irValid = 0x1234;
    record.irName[0] = 'Q';
    ASSERT_TRUE (m.saveLocalIRData (record));
    const auto group3 = m.presetGroups[3], group10 = m.presetGroups[10];
    const auto ir3 = m.irInfoTable[3].crc, ir10 = m.irInfoTable[10].crc;

    device->setFault (SimRequest::swap, SimFault::late (300));
    Mouse::drag (root, centreOf (*root.rows[3]), centreOf (*root.rows[10]), 10);
    pumpFor (100);
    EXPECT_EQ (m.presetGroups[3], group3) << "swapped before the device answered";
    EXPECT_TRUE (juce::File (m.getLocalIRDataFullPath (3)).existsAsFile());

    const auto sent = env.received();
    ASSERT_GE (sent.size(), 1u);
    EXPECT_EQ (sent[0], (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x06, 0x01, 0x03, 0x0A, 0, 0, 0, 0, 0, 0, 0xF7 }));
    EXPECT_EQ (m.presetGroups[10], group3);
    EXPECT_EQ (m.presetGroups[3], group10);
    EXPECT_EQ (m.irInfoTable[10].crc, ir3);
    EXPECT_EQ (m.irInfoTable[3].crc, ir10);
    EXPECT_EQ (editing::deviceStateByte (m, 0), 10);
    EXPECT_EQ (bankFlag (m), 1);
    EXPECT_FALSE (juce::File (m.getLocalIRDataFullPath (3)).exists());
    const auto moved = m.loadLocalIRData (10);
    EXPECT_EQ (moved.irIndex, 10);
    EXPECT_EQ (moved.irValid, 0x1234u);
    EXPECT_EQ (moved.irName[0], 'Q');
    EXPECT_EQ (device->getState().presets[10], group3);
}

TEST_P (ThreeSceneSideList, AnUnansweredSwapChangesNothing)
{
    auto side = GetParam().makeSideList();
    auto& root = *side->cellRoot;
    editing::setDeviceStateByte (m, 0, 1);
    const auto group1 = m.presetGroups[1];
    device->setFault (SimRequest::swap, SimFault::silence());
    Mouse::drag (root, centreOf (*root.rows[1]), centreOf (*root.rows[2]), 6);
    pumpFor (1200);   // past the first resend
    EXPECT_EQ (m.presetGroups[1], group1);
    EXPECT_EQ (editing::deviceStateByte (m, 0), 1);
}

INSTANTIATE_TEST_SUITE_P (Models, ThreeSceneSideList, ::testing::ValuesIn (threeSceneModels),
                          [] (const auto& info) { return std::string (info.param.name); });
