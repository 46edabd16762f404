#include "PanelFixture.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/PanelFamilies.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "widgets/KivKnob.h"
#include "widgets/KivMultiPatchLevelComponent.h"

using namespace lumen::test;
using lumen::sim::Bytes;

namespace
{
constexpr int patchLevelPositionByte = 89;

juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }

Bytes cc (int number, int value) { return PanelEnvironment::controlChange (number, value); }

/** The patch level's page: one patch-level element, as the shipped document has it. */
void addPatchLevelRecord (DisplayMap<ImageDisplayConfig>& map)
{
    const char* text = R"({ "PL": { "image": "", "icon": "", "pointType": 1, "x": 0.5, "y": 0.65, "array": [
        { "elementType": 97, "elementX": 85, "elementY": 295, "elementWidth": 0, "elementHeight": 0,
          "elementStartAngle": 0, "elementEndAngle": 0, "elementImage1": "", "elementImage2": "", "elementImage3": "",
          "languageKey": "", "parameter1": 0, "parameter2": 0, "parameter3": -1, "midiCC": 60 } ] } })";
    DisplayDocuments::parseModuleDocument (text, std::strlen (text), map);
}
} // namespace

class CindraPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test registers them: a test before it may have emptied the factory.
        registerPanelFamilies();
        addPatchLevelRecord (env.modules);
        env.setSceneByte (MODULE_AMP, 5);
        env.setSceneByte (MODULE_DLY, 3);
        env.setSceneByte (MODULE_IR, 3);
        env.setSceneByte (patchLevelPositionByte, 0);
        device::setDeviceStateByte (mirrorOf (env.traits), 1, 3);   // chain position 3: the amp
    }

    std::unique_ptr<KivInstrumentPanelCindra> loadedPanel()
    {
        return env.loaded (std::make_unique<KivInstrumentPanelCindra>());
    }

    void refresh() { env.announcePresetLoaded(); }

    /** The selections sent on CC-table entry 78; two back to back may reach the device merged
        into the last one. */
    void expectSelections (const std::vector<int>& positions)
    {
        const auto sent = env.received();
        std::vector<Bytes> all, last;
        for (int p : positions)
            all.push_back (cc (env.cc (78), p));
        last.push_back (all.back());
        EXPECT_TRUE (sent == all || sent == last) << "sent " << sent.size() << " messages";
    }

    lumen::sim::SimulatedCindra device;
    PanelEnvironment env { device, panelTraits::cindra };
};

TEST_F (CindraPanel, ChainIsTheTenFixedBlocksWithThePatchLevelFirstOrLast)
{
    auto panel = loadedPanel();
    EXPECT_FALSE (panel->wahIcon->isVisible());
    EXPECT_FALSE (panel->volIcon->isVisible());
    EXPECT_FALSE (panel->userFactoryToggle->isVisible());
    EXPECT_FALSE (panel->scene1Toggle->isVisible());
    EXPECT_FALSE (panel->copySceneButton->isVisible());
    EXPECT_FALSE (panel->editedMark->isVisible());   // Cindra has no edited mark
    EXPECT_EQ (panel->block10Label->getText(), "PL");

    // Only the low nibble counts while the top bit is set.
    for (auto [position, first] : { std::pair<uint8_t, bool> { 0x00, false }, { 0x80, false }, { 0x90, false },
                                    { 0x01, true }, { 0x7F, true }, { 0x81, true } })
    {
        env.setSceneByte (patchLevelPositionByte, position);
        refresh();
        const auto& row = panel->chain();
        ASSERT_EQ (row.size(), 10) << (int) position;
        EXPECT_EQ (row.getFirst() == panel->block10Icon.get(), first) << (int) position;
        EXPECT_EQ (row.getLast() == panel->block10Icon.get(), ! first) << (int) position;
        EXPECT_FALSE (panel->routingMark0->isVisible());

        // First left edge at nearest(0.06 W), last centre at nearest(0.9 W), equal gaps (the
        // last one takes what the division left over).
        EXPECT_EQ (row.getFirst()->getX(), 44);
        EXPECT_EQ (row.getLast()->getX() + row.getLast()->getWidth() / 2, 661);
        const int gap = row[1]->getX() - row[0]->getRight();
        EXPECT_GT (gap, 0);
        for (int i = 2; i < row.size() - 1; ++i)
            EXPECT_EQ (row[i]->getX() - row[i - 1]->getRight(), gap) << (int) position << " icon " << i;
        const int lastGap = row.getLast()->getX() - row[row.size() - 2]->getRight();
        EXPECT_GE (lastGap, gap);
        EXPECT_LT (lastGap, gap + row.size() - 2);
    }
}

TEST_F (CindraPanel, ClicksSelectBlocksByChainPosition)
{
    auto panel = loadedPanel();

    // The cabinet icon shows the amp page and selects the cabinet's position (4, patch level last).
    Mouse::click (*panel, centreOf (*panel->irIcon));
    expectSelections ({ 4 });
    EXPECT_EQ (device::deviceStateByte (mirrorOf (env.traits), 1), 4);

    // The delay's page opens; the shade beside it closes it and selects the amp (position 3).
    env.device.clearLog();
    Mouse::click (*panel, centreOf (*panel->dlyIcon));
    EXPECT_TRUE (panel->pageShade->isVisible());
    EXPECT_FALSE (panel->blockPage().isEmpty());
    Mouse::click (*panel, { 20, 700 });
    EXPECT_FALSE (panel->pageShade->isVisible());
    expectSelections ({ 7, 3 });

    // With the patch level first every block stands one place further right.
    env.setSceneByte (patchLevelPositionByte, 1);
    refresh();
    env.device.clearLog();
    Mouse::click (*panel, centreOf (*panel->irIcon));
    expectSelections ({ 5 });
}

TEST_F (CindraPanel, EditsReachTheSimulatedDevice)
{
    auto panel = loadedPanel();
    auto& m = mirrorOf (env.traits);
    auto* knob = dynamic_cast<KivKnob*> (panel->ampPage()[0]);
    ASSERT_NE (knob, nullptr);
    const int knobCC = m.getCurrentPresetMidiCC (MODULE_AMP, 0);

    knob->setValue (63.0f, true);
    auto* sw = dynamic_cast<KivToggle*> (panel->ampPage()[1]);
    ASSERT_NE (sw, nullptr);
    EXPECT_EQ (sw->getComponentID(), "101 3");
    sw->triggerClick();
    pumpFor (20);

    EXPECT_EQ (env.received(), (std::vector<Bytes> { cc (knobCC, 63), cc (env.cc (MODULE_AMP), 0x45) }));
    const auto state = env.device.getState();
    EXPECT_EQ (state.editBuffer[28], 63);   // amp parameter 0
    EXPECT_EQ (state.editBuffer[MODULE_AMP], 0x45);
    EXPECT_FLOAT_EQ (panel->ampIcon->imageAlpha, 0.3f);

    // The chooser: "BYPASS" on the delay keeps its model and switches it off; the selection
    // goes as the delay's chain position.
    env.device.clearLog();
    Mouse::click (*panel, centreOf (*panel->dlyIcon), juce::ModifierKeys::rightButtonModifier);
    auto& chooser = *panel->modelChooser;
    ASSERT_TRUE (chooser.isVisible());
    EXPECT_EQ (chooser.itemLabels[3]->getFont().isBold(), true);
    Mouse::click (chooser, centreOf (*chooser.itemLabels[0]));
    EXPECT_EQ (env.received(), (std::vector<Bytes> { cc (env.cc (78), 7), cc (env.cc (MODULE_DLY), 0x43) }));
    EXPECT_EQ (env.device.getState().editBuffer[MODULE_DLY], 0x43);
}

TEST_F (CindraPanel, ControlsWithoutBindingAddressNoController)
{
    auto panel = loadedPanel();
    const int ampKnob = mirrorOf (env.traits).getCurrentPresetMidiCC (MODULE_AMP, 0);
    for (auto [id, expected] : { std::pair<const char*, int> { "3 0", ampKnob }, { "3 -1", -1 }, { "3 40", -1 },
                                 { "3 300", -1 }, { "99 0", -1 }, { "", -1 } })
        EXPECT_EQ (panel->resolveControlId (id), expected) << id;
}

TEST_F (CindraPanel, PatchLevelPageAndItsDeviceEchoes)
{
    env.setSceneByte (86, 20);
    env.setSceneByte (87, 80);
    auto panel = loadedPanel();
    Mouse::click (*panel, centreOf (*panel->block10Icon));
    expectSelections ({ 9 });
    env.device.clearLog();
    ASSERT_EQ (panel->blockPage().size(), 1);
    auto* level = dynamic_cast<KivMultiPatchLevelComponent*> (panel->blockPage()[0]);
    ASSERT_NE (level, nullptr);
    ASSERT_NE (level->getPrePostToggle(), nullptr);
    EXPECT_TRUE (level->getPrePostToggle()->getToggleState());   // position 0: after the chain

    // The device puts the patch level first: the switch follows and the chain is laid out again.
    env.device.turnControl (77, 1);
    ASSERT_TRUE (pumpUntil ([&] { return panel->chain().getFirst() == panel->block10Icon.get(); }, 2000));
    EXPECT_FALSE (level->getPrePostToggle()->getToggleState());

    // The device selects position 8, now the delay: its page opens.
    env.device.turnControl (78, 8);
    ASSERT_TRUE (pumpUntil ([&] { return panel->blockPageImage->isVisible() && panel->blockPage().size() == 3; }, 2000));
    EXPECT_EQ (panel->blockPage()[0]->getComponentID(), "7 0");
    pumpFor (30);
    EXPECT_TRUE (env.received().empty());
}

TEST_F (CindraPanel, CabinetOpensTheIRPanelOfItsType)
{
    auto panel = loadedPanel();
    for (auto [type, kind] : { std::pair<uint8_t, int> { 26, 1 }, { 27, 2 }, { 3, 0 } })
    {
        env.setSceneByte (MODULE_IR, type);
        panel->showCabinetSubPanel();
        juce::Component* shown[3] = { panel->cabinetParameterPanel.get(), panel->customIRPanel.get(), panel->irLibraryPanel.get() };
        ASSERT_NE (shown[kind], nullptr) << (int) type;
        EXPECT_TRUE (shown[kind]->isVisible());
        shown[kind]->setVisible (false);
    }
    EXPECT_NE (dynamic_cast<KivCustomCabinetParameterPanel*> (panel->customIRPanel.get()), nullptr);
    EXPECT_NE (dynamic_cast<KivCustomCabinetCollectionPanel*> (panel->irLibraryPanel.get()), nullptr);
}
