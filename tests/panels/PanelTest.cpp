/*
 * Runs two editing panels against simulated devices and checks the results in three places:
 * component state, the bytes in the mirror, and the messages the device received. SetUp writes a
 * known scene before the test body starts; most tests then build a panel through loadedPanel and
 * send mouse events, bus notices or device-side control turns. Work that runs on timers or the
 * message loop has to be drained or pumped before its effect is checked. Where a test has several
 * phases, the device log is cleared between them so that each expected message list stands by
 * itself.
 */
#include "PanelFixture.h"
#include "protocol/framingA/KivMidiTransmissionOstra.h"
#include "protocol/framingA/KivMidiTransmissionOstraPlus.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivKnob.h"
#include "app/CommonCode.h"

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimRequest;

namespace
{
/** A chain with modulation, delay and reverb side by side, amp model 5, the amp block selected. */
void prepareScene (PanelEnvironment& env)
{
    // The offsets of the chain order and the routing byte are read from the mirror's traits, so
    // this one helper serves both device types.
    auto& m = mirrorOf (env.traits);
    // The index is the place in the chain and the value is the block number. Blocks 3 and 9 (amp
    // and cabinet) hold places 4 and 5, and blocks 6, 7 and 8 stand together at places 7 to 9. The
    // drag test works out its expected order from this list, so a change here changes that test
    // too.
    const uint8_t order[12] = { 0, 1, 2, 5, 3, 9, 4, 6, 7, 8, 10, 11 };
    for (int k = 0; k < 12; ++k)
        env.setSceneByte (m.traits.scene.chainOrder + k, order[k]);
    // The model number sits in the low bits of a block's byte and 0x40 marks the block as off.
    // These four values leave 0x40 clear, so the blocks start switched on; the tests later look
    // for 0x45 or 0x43 when one is turned off.
    env.setSceneByte (MODULE_AMP, 5);
    env.setSceneByte (MODULE_DLY, 3);
    env.setSceneByte (MODULE_CMP, 1);
    env.setSceneByte (MODULE_EFX, 2);
    // With both pair bits clear the pairs run in series, which is why a freshly loaded panel shows
    // its first routing mark dimmed at 0.3.
    env.setSceneByte (m.traits.scene.routing, 0);
    // State byte 1 holds the selected block. With the amp selected, a loaded panel has amp
    // controls and an empty block page.
    device::setDeviceStateByte (m, 1, MODULE_AMP);
}

// The caller names the panel type and owns the result. A test keeps it as a local variable, so the
// panel is destroyed before the fixture's environment and device, which it works with.
template <typename Panel>
std::unique_ptr<Panel> loadedPanel (PanelEnvironment& env)
{
    return env.loaded (std::make_unique<Panel>());
}

// The bounds are relative to the parent, so this point belongs in an event sent to the parent. The
// tests therefore pair it with the panel, chooser, list or box that holds the child.
juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }

// The size is tested first, so a shorter message such as a control change is never indexed past
// its end. In a message that passes, bytes 6 to 17 hold the twelve block numbers in chain order
// and byte 18 holds the routing.
bool isModuleLink (const Bytes& b) { return b.size() == 20 && b[4] == 0x0D && b[5] == 0x01; }
} // namespace

//==============================================================================
class OstraPanel : public ::testing::Test
{
protected:
    // GoogleTest calls SetUp once the members exist and before the test body, so the scene is in
    // place when a panel first reads it.
    void SetUp() override { prepareScene (env); }
    // The device has to be declared before env: members are built in order and destroyed in
    // reverse, and env takes the device in its constructor.
    lumen::sim::SimulatedOstra device;
    PanelEnvironment env { device, panelTraits::ostra };
};

class OstraPlusPanel : public ::testing::Test
{
protected:
    void SetUp() override { prepareScene (env); }
    // The same order rule holds here: the device first, then the environment that refers to it.
    // The device type and the traits must belong together.
    lumen::sim::SimulatedOstraPlus device;
    PanelEnvironment env { device, panelTraits::ostraPlus };
};

// The panel is constructed directly instead of through loadedPanel, so these are the bounds before
// a preset is shown. The amp page, for example, stands at (218, 202) with size 300 x 500 here and
// becomes (217, 204) with size 300 x 230 after loading.
TEST_F (OstraPanel, FixedChildrenHaveTheirLayoutAfterConstruction)
{
    // The recorder must exist before the panel, because the notice counted at the end of this test
    // is posted during construction.
    PanelBusRecorder bus;
    KivInstrumentPanelOstra panel;
    EXPECT_EQ (panel.getLocalBounds(), juce::Rectangle<int> (0, 0, 734, 735));

    // Each row carries a readable name, which is printed when its bounds differ; without it a
    // failure inside the loop would not say which child moved.
    struct Row { const char* name; juce::Component* c; juce::Rectangle<int> bounds; };
    const Row rows[] = {
        { "background", panel.backgroundImage.get(), { 0, 0, 734, 735 } },
        { "amp (placed by the table, sized to half the default picture)", panel.ampImage.get(), { 180, 396, 280, 255 } },
        { "amp head", panel.ampHeadImage.get(), { 184, 344, 200, 50 } },
        { "overlay", panel.cabinetViewOverlay.get(), { 0, 336, 734, 399 } },
        { "amp page", panel.ampPageImage.get(), { 218, 202, 300, 500 } },
        { "cabinet", panel.cabinetImage.get(), { 378, 425, 280, 255 } },
        { "preset name", panel.presetNameLabel.get(), { 202, 4, 330, 37 } },
        { "mic stage", panel.micStage.get(), { 288, 533, 264, 182 } },
        { "cabinet head", panel.cabinetHeadImage.get(), { 432, 376, 200, 50 } },
        { "block page", panel.blockPageImage.get(), { 217, 228, 300, 500 } },
        { "IR name", panel.irNameLabel.get(), { 429, 533, 200, 24 } },
        { "user/factory", panel.userFactoryToggle.get(), { 19, 10, 44, 22 } },
        { "chain line", panel.chainLineImage.get(), { 57, 135, 629, 11 } },
        { "shade", panel.pageShade.get(), { 0, 204, 734, 531 } },
        { "scene 1", panel.scene1Toggle.get(), { 600, 10, 30, 22 } },
        { "scene 2", panel.scene2Toggle.get(), { 632, 10, 30, 22 } },
        { "scene 3", panel.scene3Toggle.get(), { 664, 10, 30, 22 } },
        { "copy", panel.copySceneButton.get(), { 696, 10, 30, 22 } },
        { "edited", panel.editedMark.get(), { 205, 12, 18, 17 } },
    };
    for (auto& r : rows)
        EXPECT_EQ (r.c->getBounds(), r.bounds) << r.name;
    // Only the height is common to the labels. Their x positions depend on the icons they are
    // centred under, and those move with the chain order.
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ (panel.labelOfBlock (b)->getY(), 172) << b;

    EXPECT_FALSE (panel.pageShade->isVisible());
    EXPECT_FALSE (panel.editedMark->isEnabled());
    // The member exists in this panel too but stays null, so code shared by both panel types
    // cannot assume that the footswitch buttons are there.
    EXPECT_EQ (panel.footswitchButtonA, nullptr);
    // Both flags are passed by reference and overwritten. Starting them at true means that a false
    // result can only have come from the component.
    bool self = true, children = true;
    panel.scene1Toggle->getInterceptsMouseClicks (self, children);
    // The scene switch lets clicks through to the panel underneath, which is why the scene test
    // sends its clicks to the panel at the switch's position.
    EXPECT_FALSE (self || children);
    panel.irNameLabel->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_EQ (panel.chain().size(), 12);
    EXPECT_EQ (panel.chain().getFirst(), panel.wahIcon.get());
    EXPECT_EQ (panel.chain().getLast(), panel.volIcon.get());

    // The chooser lives in the zoom holder, hidden, with one 125 x 15 row label per row.
    ASSERT_NE (panel.modelChooser, nullptr);
    EXPECT_EQ (panel.modelChooser->getParentComponent(), &env.magnifier);
    EXPECT_FALSE (panel.modelChooser->isVisible());
    // The labels are made once, enough for the longest list: 39 amps and 10 captures give 49 rows,
    // so the last index is 48. The assertion stops the test before that index is used on a shorter
    // list.
    ASSERT_EQ (panel.modelChooser->itemLabels.size(), 49);
    EXPECT_EQ (panel.modelChooser->itemLabels[48]->getBounds().getHeight(), 15);

    // The exact count matters: construction has to announce the knob mode, and a second notice
    // would fail the test as well.
    EXPECT_EQ (std::count (bus.ids.begin(), bus.ids.end(), (int) NOTIFY_KNOB_MODE_CHANGED), 1);
}

// The header row starts at y 5 instead of 10 to make room for a second row. At 22 pixels high it
// ends at 27, clear of the footswitches at 30; starting at 10 it would end at 32 and overlap them.
TEST_F (OstraPlusPanel, HeaderSitsHigherAndCarriesTheFootswitches)
{
    KivInstrumentPanelOstraPlus panel;
    EXPECT_EQ (panel.userFactoryToggle->getBounds(), juce::Rectangle<int> (19, 5, 44, 22));
    EXPECT_EQ (panel.scene1Toggle->getBounds(), juce::Rectangle<int> (600, 5, 30, 22));
    EXPECT_EQ (panel.copySceneButton->getBounds(), juce::Rectangle<int> (696, 5, 30, 22));
    ASSERT_NE (panel.footswitchButtonC, nullptr);
    EXPECT_EQ (panel.footswitchLabelA->getBounds(), juce::Rectangle<int> (503, 30, 40, 22));
    EXPECT_EQ (panel.footswitchLabelB->getBounds(), juce::Rectangle<int> (579, 30, 40, 22));
    EXPECT_EQ (panel.footswitchButtonC->getBounds(), juce::Rectangle<int> (686, 30, 40, 22));
    EXPECT_EQ (panel.modelChooser->itemLabels.size(), 55);
}

TEST_F (OstraPanel, PresetLoadShowsTheChainInStoredOrderWithTheRoutingMarks)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    // The icons are turned back into block numbers, so the displayed order can be compared
    // directly with the stored bytes from prepareScene.
    std::vector<int> shown;
    for (auto* icon : panel->chain())
        shown.push_back (panel->blockOfIcon (icon));
    EXPECT_EQ (shown, (std::vector<int> { 0, 1, 2, 5, 3, 9, 4, 6, 7, 8, 10, 11 }));

    // Icons sit left to right, evenly from 22, their labels centred under them.
    for (int k = 1; k < panel->chain().size(); ++k)
        EXPECT_LT (panel->chain()[k - 1]->getRight(), panel->chain()[k]->getX()) << k;
    EXPECT_EQ (panel->chain().getFirst()->getX(), 22);
    EXPECT_EQ (panel->cmpLabel->getBounds().getCentreX(), panel->cmpIcon->getBounds().getCentreX());
    // Fixture icons are 100 x 160 pictures: 40 x 64 standing on the wah line.
    EXPECT_EQ (panel->cmpIcon->getHeight(), 64);
    EXPECT_EQ (panel->cmpIcon->getBottom(), panel->wahIcon->getBottom());

    EXPECT_TRUE (panel->routingMark0->isVisible());
    EXPECT_TRUE (panel->routingMark1->isVisible());
    EXPECT_FLOAT_EQ (panel->routingMark0->imageAlpha, 0.3f);

    // The amp page is built with its controls; pointType 2 at (0.5, 0.278) with a 600 x 460 page.
    EXPECT_EQ (panel->ampPageImage->getBounds(), juce::Rectangle<int> (217, 204, 300, 230));
    // The page bounds checked above come from the fixture's numbers. The 600 x 460 picture is
    // halved to 300 x 230, x is 0.5 * 734 - 150 = 217, and y is 0.278 * 735 = 204.3, cut to 204.
    // So the point gives the middle of the page horizontally and its top edge vertically.
    EXPECT_EQ (panel->ampPage().size(), 3);
    EXPECT_TRUE (panel->blockPage().isEmpty());
    // State byte 0 is the index of the current preset, and the label begins with that preset's
    // index name.
    EXPECT_TRUE (panel->presetNameLabel->getText().startsWith (mirrorOf (env.traits).getUserPresetIndexName (device::deviceStateByte (mirrorOf (env.traits), 0))));
}

TEST_F (OstraPanel, KnobAndBlockSwitchEditsStoreAndSendTheirControlChanges)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto& m = mirrorOf (env.traits);
    auto* knob = dynamic_cast<KivKnob*> (panel->ampPage()[0]);
    ASSERT_NE (knob, nullptr);
    // The ID is the block number followed by the parameter number, so "3 0" is parameter 0 of the
    // amp block. It matches the pair passed to getCurrentPresetMidiCC in the next step.
    EXPECT_EQ (knob->getComponentID(), "3 0");
    const int knobCC = m.getCurrentPresetMidiCC (MODULE_AMP, 0);

    // The second argument asks for notification, which is what carries the value on to the mirror,
    // the value tip and the device.
    knob->setValue (63.0f, true);
    EXPECT_EQ (device::ccValue (m, knobCC), 63);
    // Calling back() on an empty vector is undefined, so the test has to stop here if no tip was
    // recorded.
    ASSERT_FALSE (env.tips.empty());
    EXPECT_EQ (env.tips.back().cc, knobCC);   // English: the value formatted by kind
    // The mirror holds the new value as soon as setValue returns, but the edited mark is updated
    // in a deferred step and is only right after this drain.
    ASSERT_TRUE (drainDeferred());
    EXPECT_TRUE (panel->editedMark->isEnabled());

    // The amp page's block switch turns the amp block off: byte 5 | 0x40 on the amp block's CC.
    auto* sw = dynamic_cast<KivToggle*> (panel->ampPage()[1]);
    ASSERT_NE (sw, nullptr);
    EXPECT_EQ (sw->getComponentID(), "101 3");
    EXPECT_TRUE (sw->getToggleState());
    sw->triggerClick();
    // Like a JUCE button, the toggle posts its click to the message loop instead of acting inside
    // triggerClick. Without the drain the scene byte would still be 5.
    ASSERT_TRUE (drainDeferred());
    EXPECT_EQ (env.sceneByte (MODULE_AMP), 0x45);
    EXPECT_FLOAT_EQ (panel->ampIcon->imageAlpha, 0.3f);

    // Comparing the whole list also shows that nothing extra was sent. The switch sends the
    // block's full byte, model 5 together with the off bit, and not a separate on/off value.
    EXPECT_EQ (env.received(), (std::vector<Bytes> { PanelEnvironment::controlChange (knobCC, 63),
                                                     PanelEnvironment::controlChange (env.cc (MODULE_AMP), 0x45) }));
}

TEST_F (OstraPanel, ChainClickSelectsTheBlockAndTheShadeClosesItsPage)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    // The event goes to the panel, which works out from the position which icon was hit.
    Mouse::click (*panel, centreOf (*panel->dlyIcon));
    EXPECT_EQ (device::deviceStateByte (mirrorOf (env.traits), 1), MODULE_DLY);
    EXPECT_TRUE (panel->pageShade->isVisible());
    EXPECT_EQ (panel->blockPage().size(), 3);
    // While another block's page is open the amp controls stay in place but are disabled; closing
    // the page enables them again further down.
    EXPECT_FALSE (panel->ampPage()[0]->isEnabled());

    // This writes the byte (model 3 with the off bit 0x40) behind the panel's back, so showElement
    // has to be called by hand to bring the display up to date.
    env.setSceneByte (MODULE_DLY, 0x43);
    panel->showElement (MODULE_DLY, panel->modelNameOfBlock (MODULE_DLY));
    ASSERT_TRUE (env.settleLink());   // the chain click's selection has gone out too
    // The delay block is off: its fader is dimmed and still follows the user.
    auto* fader = dynamic_cast<KivFaderComponent*> (panel->blockPage()[2]);
    ASSERT_NE (fader, nullptr);
    // Dimmed and disabled are separate states. An off block only looks faded; its controls must
    // still accept edits, which the double-click below relies on.
    EXPECT_TRUE (fader->isDimmed());
    EXPECT_TRUE (fader->isEnabled());
    // The wait above has to come first. If the selection were still on its way when the log is
    // cleared, it would turn up in the fader's message list.
    env.device.clearLog();
    // A double-click returns the fader to its default value and sends that value like any other
    // edit.
    fader->mouseDoubleClick (Mouse::event (*fader, { 1, 1 }, { 1, 1 }));
    EXPECT_EQ (env.received(), (std::vector<Bytes> { PanelEnvironment::controlChange (
                                   mirrorOf (env.traits).getCurrentPresetMidiCC (MODULE_DLY, 1), (int) fader->getDefaultValue()) }));
    EXPECT_TRUE (panel->blockPage()[0]->isEnabled());
    // Removes the fader's message, so that the list checked at the end of this test holds
    // selections only.
    env.device.clearLog();

    // The shade covers y 204 to 735 and the page picture starts near x 217, so a point at x 20
    // touches the shade alone.
    Mouse::click (*panel, { 20, 700 });   // on the shade, outside the page picture
    EXPECT_FALSE (panel->pageShade->isVisible());
    EXPECT_TRUE (panel->blockPage().isEmpty());
    EXPECT_TRUE (panel->ampPage()[0]->isEnabled());

    // The cabinet icon shows the amp page and selects block 9.
    // The two selections go to one controller back to back, so the link may merge them into the
    // last one when the send thread has not yet written the first: both forms are right.
    Mouse::click (*panel, centreOf (*panel->irIcon));
    // Controller entry 78 carries the selected block: closing the page selects the amp, block 3,
    // and the cabinet icon then selects block 9.
    const auto sel = [&] (int block) { return PanelEnvironment::controlChange (env.cc (78), block); };
    const auto sent = env.received();
    EXPECT_TRUE (sent == (std::vector<Bytes> { sel (3), sel (9) }) || sent == (std::vector<Bytes> { sel (9) }))
        << "sent " << sent.size() << " messages";
}

TEST_F (OstraPanel, DraggingAnIconWritesTheNewOrderAndSplitRoutingPairsTurnSerial)
{
    // The routing is set before loading, so the panel starts with both pairs parallel and the drag
    // has a bit to clear.
    env.setSceneByte (mirrorOf (env.traits).traits.scene.routing, 0x03);
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);

    // Reverb to the front: modulation and delay stay adjacent (bit 1 kept), reverb leaves them (bit 0 cleared).
    Mouse::drag (*panel, centreOf (*panel->rvbIcon), { 5, centreOf (*panel->rvbIcon).y }, 12);
    // The drop point, x 5, lies left of the first icon at 22, so reverb becomes the first block.
    // The entire drag must produce one message, sent for the final order and not for the positions
    // passed on the way.
    const auto sent = env.received();
    ASSERT_EQ (sent.size(), 1u);
    // This check also confirms the length of 20 bytes, which the slice up to byte 18 and the read
    // of byte 18 depend on.
    ASSERT_TRUE (isModuleLink (sent[0]));
    // Block 8 moves from place 9 to place 0 and the blocks that stood before it shift right by
    // one; blocks 10 and 11 keep their places.
    const Bytes expectedOrder { 8, 0, 1, 2, 5, 3, 9, 4, 6, 7, 10, 11 };
    EXPECT_EQ (Bytes (sent[0].begin() + 6, sent[0].begin() + 18), expectedOrder);
    // The routing goes out in the same message as the order: 0x03 with bit 0 cleared leaves 0x02.
    EXPECT_EQ (sent[0][18], 0x02);
    EXPECT_EQ (env.device.getState().editBuffer[(size_t) mirrorOf (env.traits).traits.scene.chainOrder], 8);   // the device took it

    // Dragging the amp carries the cabinet along.
    env.device.clearLog();
    Mouse::drag (*panel, centreOf (*panel->ampIcon), { 690, centreOf (*panel->ampIcon).y }, 12);
    const auto second = env.received();
    ASSERT_EQ (second.size(), 1u);
    // In a 20-byte message these are bytes 16 and 17, the last two chain places. Only the amp was
    // dragged, yet the cabinet, block 9, has to follow directly behind it.
    EXPECT_EQ (Bytes (second[0].end() - 4, second[0].end() - 2), (Bytes { 3, 9 }));
}

TEST_F (OstraPanel, ModelChooserListsTheBlockModelsAndSendsTheChoice)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto& chooser = *panel->modelChooser;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    // Delay: rows of the delay list; "BYPASS" keeps model 3 and switches the block off.
    Mouse::click (*panel, centreOf (*panel->dlyIcon), right);
    ASSERT_TRUE (chooser.isVisible());
    EXPECT_EQ (chooser.currentModule, MODULE_DLY);
    EXPECT_EQ (chooser.itemLabels[0]->getText(), "BYPASS");
    // Row 3 is the current delay model, which the chooser shows in bold.
    EXPECT_EQ (chooser.itemLabels[3]->getFont().isBold(), true);
    EXPECT_EQ (chooser.itemBg.getWidth(), 125);
    Mouse::click (chooser, centreOf (*chooser.itemLabels[0]));
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_EQ (env.sceneByte (MODULE_DLY), 0x43);

    // Amp: 39 amps and 10 captures in two columns on a 319 x 558 card; the third capture is byte 56.
    Mouse::click (*panel, centreOf (*panel->ampIcon), right);
    EXPECT_EQ (chooser.itemValues.size(), 49);
    EXPECT_EQ (chooser.itemBg.getWidth(), 319);
    // The height is 15 pixels a row plus 18: the first column's 36 rows give 36 * 15 + 18 = 558.
    // The two columns of 155 take 310 of the 319 pixels of width.
    EXPECT_EQ (chooser.itemBg.getHeight(), 558);
    EXPECT_EQ (chooser.itemLabels[36]->getWidth(), 155);
    // Row 36 is the first of the second column, so it has to start to the right of row 35.
    EXPECT_GT (chooser.itemLabels[36]->getX(), chooser.itemLabels[35]->getX());
    // The row number is not the byte that is stored. Row 41 is the third capture, since 39 amps
    // occupy rows 0 to 38, and choosing it writes 56.
    Mouse::click (chooser, centreOf (*chooser.itemLabels[41]));
    EXPECT_EQ (env.sceneByte (MODULE_AMP), 56);

    // The right click that opens the chooser also selects the block, so each choice is preceded by
    // a selection on entry 78.
    EXPECT_EQ (env.received(), (std::vector<Bytes> { PanelEnvironment::controlChange (env.cc (78), 7),
                                                     PanelEnvironment::controlChange (env.cc (MODULE_DLY), 0x43),
                                                     PanelEnvironment::controlChange (env.cc (78), 3),
                                                     PanelEnvironment::controlChange (env.cc (MODULE_AMP), 56) }));
}

TEST_F (OstraPanel, ChooserDoesNotEditTheCatalogueAmpList)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    // This is a copy, so it stays as it was if the shared list is changed in place. The amp
    // chooser shows captures after the amps; adding them to the shared list would lengthen it for
    // every other user of it.
    const auto before = ModelerConfig::GetInstancePtr()->ampNameList;
    Mouse::click (*panel, centreOf (*panel->ampIcon), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (ModelerConfig::GetInstancePtr()->ampNameList, before);
}

TEST_F (OstraPanel, ScenesSwitchAndCopyWithTheirMessages)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto& m = mirrorOf (env.traits);
    // The current scene is kept both as a device state byte and as an index in the mirror. Both
    // are set to scene 1 before updateScene, so the buttons and the scene data agree.
    device::setDeviceStateByte (m, 3, 0);
    m.setCurrentSceneIndex (0);
    panel->updateScene();

    Mouse::click (*panel, centreOf (*panel->scene1Toggle));   // current scene: nothing
    EXPECT_TRUE (env.received().empty());

    Mouse::click (*panel, centreOf (*panel->scene3Toggle));
    EXPECT_EQ (device::deviceStateByte (m, 3), 2);
    auto sent = env.received();
    ASSERT_GE (sent.size(), 4u);
    // Scenes are numbered from 0 on the wire, so the third button sends 2 on entry 80.
    EXPECT_EQ (sent[0], PanelEnvironment::controlChange (env.cc (80), 2));
    // Switching scene makes the panel read the edit buffer again, in three parts with one request
    // each. Together with the scene message that gives the minimum of four asserted above.
    EXPECT_EQ (env.device.requestCount (SimRequest::currentPresetRead), 3);

    // Copy scene 3 over scene 1: three 222-byte writes of parts 0, 1, 2, the edit buffer read
    // back (the writes' answers name no part), then the scene CC 0.
    env.device.clearLog();
    // This has to be taken before the copy. Afterwards the current scene is scene 1, and the same
    // call returns the bytes of the copy's target.
    const auto scene3 = m.getCurrentSceneBytes();
    Mouse::click (*panel, centreOf (*panel->copySceneButton));
    auto& chooser = *panel->modelChooser;
    ASSERT_TRUE (chooser.isVisible());
    // Only the scenes that can be overwritten are offered. Scene 3 is current and is left out,
    // which leaves two rows.
    EXPECT_EQ (chooser.itemLabels[0]->getText(), "Scene:1");
    EXPECT_EQ (chooser.itemLabels[1]->getText(), "Scene:2");
    // The same rule as for the amp list: 2 * 15 + 18 = 48.
    EXPECT_EQ (chooser.itemBg.getHeight(), 48);
    Mouse::click (chooser, centreOf (*chooser.itemLabels[0]));
    sent = env.received();
    // The copy becomes current once the device has taken all three writes.
    EXPECT_EQ (device::deviceStateByte (m, 3), 0);
    EXPECT_EQ (m.getCurrentSceneBytes(), scene3);
    // Three writes, three reads and one scene change make seven. The count is asserted because the
    // loop indexes up to part + 3.
    ASSERT_EQ (sent.size(), 7u);
    for (int part = 0; part < 3; ++part)
    {
        // Writes stand at places 0 to 2 and reads at 3 to 5. Both have 0x0C in byte 4 and the part
        // number in byte 7; byte 5 tells them apart, 1 for a write and 0 for a read.
        EXPECT_EQ (sent[(size_t) part].size(), 222u);
        EXPECT_EQ (sent[(size_t) part][4], 0x0C);
        EXPECT_EQ (sent[(size_t) part][5], 0x01);
        EXPECT_EQ (sent[(size_t) part][7], part);
        EXPECT_EQ (sent[(size_t) part + 3][4], 0x0C);
        EXPECT_EQ (sent[(size_t) part + 3][5], 0x00);
        EXPECT_EQ (sent[(size_t) part + 3][7], part);
    }
    EXPECT_EQ (sent[6], PanelEnvironment::controlChange (env.cc (80), 0));
    // The entire buffers are compared, so a copy that damaged another scene on either side would
    // be noticed.
    EXPECT_EQ (env.device.getState().editBuffer, m.getEditBuffer());
}

TEST_F (OstraPanel, UserFactoryToggleSendsTheOtherBank)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    // The bank is fixed at 0 after loading, so the click has a known state to turn over and the
    // expected message does not depend on how the simulator starts.
    device::setDeviceStateByte (mirrorOf (env.traits), 4, 0);
    Mouse::click (*panel, centreOf (*panel->userFactoryToggle));
    EXPECT_TRUE (panel->userFactoryToggle->getToggleState());
    EXPECT_EQ (env.received(), (std::vector<Bytes> { { 0xF0, 0x43, 0x58, 0x70, 0x17, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xF7 } }));
}

TEST_F (OstraPanel, DeviceEchoMovesTheBoundControlAndSendsNothingBack)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto* knob = dynamic_cast<KivKnob*> (panel->ampPage()[0]);
    ASSERT_NE (knob, nullptr);
    const int knobCC = mirrorOf (env.traits).getCurrentPresetMidiCC (MODULE_AMP, 0);
    // The device turns a control by its entry in the controller table, while the panel knows it by
    // controller number, so the table is searched backwards. The value -1 means not found and is
    // stopped by the assertion after the loop.
    int knobEntry = -1;
    for (int e = 0; e < (int) env.device.getState().ccTable.size(); ++e)
        if (env.device.getState().ccTable[(size_t) e] == knobCC)
            knobEntry = e;
    ASSERT_GE (knobEntry, 0);

    env.device.turnControl (knobEntry, 42);
    // The change reaches the knob through the link, so the test pumps messages until the value
    // arrives, for two seconds at most.
    ASSERT_TRUE (pumpUntil ([&] { return (int) knob->getValue() == 42; }, 2000));
    EXPECT_FALSE (env.tips.empty());
    // A message that must not come cannot be waited for. This short pump gives a wrong reply time
    // to go out before the log is checked.
    pumpFor (30);
    EXPECT_TRUE (env.received().empty());

    // A block switch turned on the device refreshes the chain icons.
    env.device.turnControl (MODULE_CMP, 0x41);
    // A block's number is also its entry in the controller table. The value 0x41 is model 1 with
    // the off bit; the limit of 0.5 separates the dimmed 0.3 from full opacity.
    ASSERT_TRUE (pumpUntil ([&] { return panel->cmpIcon->imageAlpha < 0.5f; }, 2000));
}

TEST_F (OstraPanel, DeviceSelectionsAndBusNoticesRefreshTheirParts)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto openChooser = [&] { Mouse::click (*panel, centreOf (*panel->dlyIcon), juce::ModifierKeys::rightButtonModifier); };

    // Connection lost hides the chooser; any other connection state leaves it open.
    for (auto [state, stillOpen] : { std::pair<uint8_t, bool> { 1, true }, { 0, false } })
    {
        openChooser();
        ASSERT_TRUE (panel->modelChooser->isVisible());
        // The notice carries one byte, passed by address and length. The chooser is checked right
        // after the call without pumping, so the handler has to run inside it.
        juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &state, 1);
        EXPECT_EQ (panel->modelChooser->isVisible(), stillOpen) << (int) state;
    }
    // A failed EXPECT does not stop the test, so the chooser is closed here in any case and cannot
    // cover the steps that follow.
    panel->modelChooser->setVisible (false);

    // The device selects the delay block: full refresh, its page is built.
    env.device.turnControl (78, MODULE_DLY);
    // The page picture and its controls are both waited for, because a visible picture alone would
    // not show that the controls had been built.
    ASSERT_TRUE (pumpUntil ([&] { return panel->blockPageImage->isVisible() && ! panel->blockPage().isEmpty(); }, 2000));
    EXPECT_TRUE (panel->pageShade->isVisible());

    // The device changes the scene: the scene buttons follow, nothing goes back.
    env.device.turnControl (80, 2);
    ASSERT_TRUE (pumpUntil ([&] { return panel->scene3Toggle->getToggleState(); }, 2000));
    EXPECT_FALSE (panel->scene1Toggle->getToggleState());
    pumpFor (30);
    EXPECT_TRUE (env.received().empty());

    // The edited mark: off for a buffer equal to the stored preset, on after an edit.
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    // The state is read now, before the edit below changes it, and checked afterwards.
    const bool editedAfterLoad = panel->editedMark->isEnabled();
    // XOR turns over the equaliser's off bit whichever way it stood, so the byte is certain to
    // change. The write does not go through a control of the panel, so the edit notice is posted
    // by hand.
    env.setSceneByte (MODULE_EQ, (uint8_t) (env.sceneByte (MODULE_EQ) ^ 0x40), false);
    juce::KivMessageManager::postNotification (NOTIFY_PRESET_EDITED, nullptr, 0);
    EXPECT_FALSE (editedAfterLoad);
    EXPECT_TRUE (panel->editedMark->isEnabled());
}

TEST_F (OstraPanel, RoutingBoxSetsThePairAndStaysOpenUntilAClickOutside)
{
    // The configuration is a single instance shared by the tests, so the device ID is set here
    // instead of relying on what an earlier test left.
    ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    Mouse::click (*panel, centreOf (*panel->routingMark0));
    // The environment owns the box and this is only a borrowed pointer. It must not be used after
    // the popup is released at the end of the test.
    auto* box = dynamic_cast<KivSerialAndParallelPanelOstra*> (env.popup.get());
    ASSERT_NE (box, nullptr);
    // The box fills itself a millisecond later (a timer, so wait for it rather than a fixed time).
    pumpUntil ([&] { return box->noteLabel.getText().isNotEmpty(); });
    EXPECT_EQ (box->noteLabel.getText(), juce::translate ("Parallel Note"));

    Mouse::click (*box, centreOf (box->parallelButton));
    // Only the two low bits describe the pairs. The same byte holds other flags, such as the 0x10
    // seen in the swap test, so they are masked out.
    EXPECT_EQ (env.sceneByte (mirrorOf (env.traits).traits.scene.routing) & 0x03, 0x01);
    // Making a choice must neither close the box nor replace it with a new one, hence the
    // comparison of pointers.
    EXPECT_EQ (env.popup.get(), box);
    EXPECT_EQ (box->noteLabel.getText(), juce::translate ("Serial Note"));
    // First pair parallel: the three icons at (793, 298), (793, 353), (897, 298).
    EXPECT_EQ (box->middleIconImage.getBounds().getCentre().y, 353);
    const auto sent = env.received();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (isModuleLink (sent[0]));
    EXPECT_EQ (sent[0][18] & 0x03, 0x01);
    // A mark is fully opaque while its pair is parallel; it was 0.3 with the bit clear.
    EXPECT_FLOAT_EQ (panel->routingMark0->imageAlpha, 1.0f);

    // Every parallel diagram: the icons sit on their centres without overlapping one another.
    struct Diagram { int routing; juce::Point<int> centres[3]; };
    const Diagram diagrams[] = { { 1, { { 793, 298 }, { 793, 353 }, { 897, 298 } } },
                                 { 2, { { 776, 298 }, { 881, 298 }, { 881, 353 } } },
                                 { 3, { { 836, 272 }, { 836, 327 }, { 836, 382 } } } };
    const int routingByte = mirrorOf (env.traits).traits.scene.routing;
    // Kept so that the upper bits survive the loop and the byte can be put back afterwards.
    const auto keep = env.sceneByte (routingByte);
    // The centres in the table are for a card at its usual place. If the box has moved the card to
    // fit the panel, the expected centres move by the same amount.
    const auto shift = box->card.getPosition() - juce::Point<int> (KivSerialAndParallelPanelOstra::cardX, KivSerialAndParallelPanelOstra::cardY);
    for (auto& diagram : diagrams)
    {
        // Only the two pair bits are replaced: with keep at 0x01 and diagram 2 the result is 0x02.
        // The notice that follows makes the box read the byte again.
        env.setSceneByte (routingByte, (uint8_t) ((keep & ~0x03) | diagram.routing), false);
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        const juce::Component* icons[3] = { &box->leftIconImage, &box->middleIconImage, &box->rightIconImage };
        for (int i = 0; i < 3; ++i)
        {
            // One pixel of tolerance allows for integer rounding, since an icon with an odd width
            // or height has no exact centre pixel.
            EXPECT_LE (icons[i]->getBounds().getCentre().getDistanceFrom (diagram.centres[i] + shift), 1) << diagram.routing << " " << i;
            for (int j = i + 1; j < 3; ++j)
                EXPECT_FALSE (icons[i]->getBounds().intersects (icons[j]->getBounds())) << diagram.routing << " " << i << j;
        }
    }
    env.setSceneByte (routingByte, keep, false);

    Mouse::click (*box, { 10, 10 });   // outside the card
    EXPECT_TRUE (env.closedPopup);
    // The click sets closedPopup at once, but the box itself is released from the message loop, so
    // the null check needs this drain first.
    ASSERT_TRUE (drainMessageThread());
    EXPECT_EQ (env.popup, nullptr);
}

// The routing card keeps its usual place while the editing panel has room for it and a margin
// round it, and otherwise moves inside the panel with everything on it.
TEST_F (OstraPanel, RoutingCardStaysInsideTheEditingPanel)
{
    using Box = KivSerialAndParallelPanelOstra;
    const juce::Rectangle<int> usual (Box::cardX, Box::cardY, Box::cardW, Box::cardH);
    // A panel of 1200 x 900 at the origin has room to spare, so the card must stay exactly where
    // it usually is.
    EXPECT_EQ (Box::cardPlace ({ 0, 0, 1200, 900 }), usual);
    struct Case { const char* what; juce::Rectangle<int> panel; };
    const Case cases[] = { { "window layout", { 246, 33, 734, 735 } }, { "narrow panel", { 246, 33, 600, 735 } },
                           { "short panel", { 246, 33, 734, 450 } } };
    for (auto& c : cases)
    {
        const auto card = Box::cardPlace (c.panel);
        // The panel is shrunk by the margin on each side first, so a card that merely touches the
        // panel's edge does not pass.
        EXPECT_TRUE (c.panel.reduced (Box::cardMargin).contains (card)) << c.what << " " << card.toString();
        // Taking the position out leaves only width and height to compare: the card may move to
        // fit, but it may not shrink.
        EXPECT_EQ (card.withZeroOrigin(), usual.withZeroOrigin()) << c.what;
    }

    // Opened from a panel that ends 100 pixels short of the window's right edge.
    ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    env.magnifier.addAndMakeVisible (*panel);
    // The panel is 734 wide, so its right edge falls at 146 + 734 = 880 in a window 980 wide.
    panel->setTopLeftPosition (146, 33);
    Mouse::click (*panel, centreOf (*panel->routingMark0));
    auto* box = dynamic_cast<Box*> (env.popup.get());
    ASSERT_NE (box, nullptr);
    // The box lays itself out from a timer shortly after opening, so the positions mean nothing
    // before this drain.
    ASSERT_TRUE (drainDeferred());
    const auto card = box->card.getBounds();
    EXPECT_TRUE (panel->getBounds().reduced (Box::cardMargin).contains (card)) << card.toString();
    // The diagram, buttons, note and icons are placed separately from the card. If the card moved
    // without them, at least one would lie outside it.
    for (auto* c : std::initializer_list<juce::Component*> { &box->diagramImage, &box->serialButton, &box->parallelButton,
                                                            &box->noteLabel, &box->leftIconImage, &box->middleIconImage,
                                                            &box->rightIconImage })
        EXPECT_TRUE (card.contains (c->getBounds())) << c->getBounds().toString();
    // The choices still answer where they are drawn.
    Mouse::click (*box, centreOf (box->parallelButton));
    // The click position was taken from the button's present bounds, so this shows that the hit
    // areas moved together with the drawing.
    EXPECT_EQ (env.sceneByte (mirrorOf (env.traits).traits.scene.routing) & 0x03, 0x01);
    EXPECT_EQ (env.popup.get(), box);
    env.magnifier.removeChildComponent (panel.get());
}

TEST_F (OstraPanel, DeferredStepsDoNotTouchADestroyedPanel)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    const auto at = centreOf (*panel->cmpIcon);
    panel->mouseDown (Mouse::event (*panel, at, at, juce::ModifierKeys::leftButtonModifier));   // arms the one-second hold
    juce::KivMessageManager::postNotification (NOTIFY_CAPTURE_SLOT_INFO, nullptr, 0);      // a one-second label refresh
    // Two steps are still waiting at this point: the hold, because no mouse-up followed, and the
    // label refresh. Each has to notice that its panel is gone, or it would reach into freed
    // memory when it comes due.
    panel.reset();
    ASSERT_TRUE (drainDeferred (1000));   // the one-second steps have come due
    EXPECT_TRUE (env.received().empty());
}

TEST_F (OstraPanel, HoldingASwapSlotMovesItToTheOtherCategory)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    const auto at = centreOf (*panel->efxIcon);
    panel->mouseDown (Mouse::event (*panel, at, at, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (drainDeferred (1000));   // the hold has come due
    panel->mouseUp (Mouse::event (*panel, at, at, juce::ModifierKeys::leftButtonModifier));
    // The block's own list takes the values 0 to own - 1 and the borrowed category continues from
    // there. With 20 entries of its own, for example, the stored byte would be 20.
    const int own = ModelerConfig::GetInstancePtr()->efxNameList.size();
    // Bit 0x10 of the routing byte records that this slot now holds a model from the other
    // category. It has to change together with the model byte, or the value would be read against
    // the wrong list.
    EXPECT_EQ (env.sceneByte (mirrorOf (env.traits).traits.scene.routing) & 0x10, 0x10);
    EXPECT_EQ (env.sceneByte (MODULE_EFX), own);   // entry 1 of the modulation list
    const auto sent = env.received();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent[0], PanelEnvironment::controlChange (env.cc (MODULE_EFX), own));
}

TEST_F (OstraPanel, AHoldTaskBelongsToThePressThatStartedIt)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    const int routing = mirrorOf (env.traits).traits.scene.routing;
    const auto before = env.sceneByte (routing);
    const auto efx = centreOf (*panel->efxIcon), cmp = centreOf (*panel->cmpIcon);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    panel->mouseDown (Mouse::event (*panel, efx, efx, left));
    panel->mouseUp (Mouse::event (*panel, efx, efx, left));
    // A hold comes due after 1000 ms. The first press starts at 0, the second at 600, and the next
    // pump runs to 1200, so the first task comes due while the second button is down. The second
    // is released at 1200, before its own time of 1600, and the last pump runs past that to 1800.
    pumpFor (600);
    // A second press is held while the first press's task comes due, and released before its own.
    panel->mouseDown (Mouse::event (*panel, cmp, cmp, left));
    pumpFor (600);
    panel->mouseUp (Mouse::event (*panel, cmp, cmp, left));
    pumpFor (600);
    // A swap would have set a bit in the routing byte, so an unchanged byte shows that neither
    // task acted.
    EXPECT_EQ (env.sceneByte (routing), before);
    for (auto& message : env.received())   // the clicks select their blocks, nothing more
        EXPECT_EQ (message[1], env.cc (78));
}

TEST_F (OstraPanel, ADragTakesTheValueTipAwayAndTheNextTipShows)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto& s = getPanelServices();
    // The environment records tips instead of showing them. A second services object, reset to its
    // defaults, supplies the real functions, and only the two that deal with tips are put in
    // place.
    PanelServices real;
    real.reset();
    s.showTipText = real.showTipText;
    s.clearTips = real.clearTips;
    // The window is a local declared after the panel, so it would be destroyed first. That is why
    // the parts are taken out of it by hand at the end.
    juce::Component window;
    window.setSize (980, 768);
    window.addAndMakeVisible (env.magnifier);
    env.magnifier.addAndMakeVisible (*panel);
    auto* knob = dynamic_cast<KivKnob*> (panel->ampPage()[0]);
    ASSERT_NE (knob, nullptr);
    auto* services = CommonCode::GetInstancePtr();

    knob->mouseEnter (Mouse::event (*knob, { 1, 1 }, { 1, 1 }));
    ASSERT_NE (services->getTipsComponent(), nullptr);
    // The drag starts on an empty part of the panel, so it moves neither a knob nor an icon and
    // only the tip is affected.
    Mouse::drag (*panel, { 20, 700 }, { 200, 700 });
    EXPECT_EQ (services->getTipsComponent(), nullptr);

    // Without notification the value changes but no tip is shown for it. The text "30" must
    // therefore come from the mouse entering the knob, read from the value at that moment.
    knob->setValue (30.0f, false);
    knob->mouseEnter (Mouse::event (*knob, { 1, 1 }, { 1, 1 }));
    auto* tips = services->getTipsComponent();
    ASSERT_NE (tips, nullptr);
    EXPECT_TRUE (tips->isVisible());
    EXPECT_EQ (tips->getText(), "30");
    // The tip is removed while the components around it still stand, and only then are the panel
    // and the magnifier detached.
    services->removeGlobalTips();
    env.magnifier.removeChildComponent (panel.get());
    window.removeChildComponent (&env.magnifier);
    pumpFor (10);
}

TEST_F (OstraPanel, DeviceStateIndexesOutsideTheTablesAreIgnored)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    auto& m = mirrorOf (env.traits);
    // The three values lie outside their tables: block 200 of 12, preset 250 of 128 and scene 7 of
    // 3. They are set after loading, so the notices and the direct call below are what first read
    // them.
    device::setDeviceStateByte (m, 1, 200);
    device::setDeviceStateByte (m, 0, 250);
    device::setDeviceStateByte (m, 3, 7);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    juce::KivMessageManager::postNotification (NOTIFY_IR_NAME_CHANGED, nullptr, 0);
    panel->updateElementEnabled();
    ASSERT_TRUE (drainDeferred());
    EXPECT_TRUE (panel->blockPage().isEmpty());
    EXPECT_FALSE (panel->editedMark->isEnabled());
}

TEST_F (OstraPlusPanel, FootswitchMenuStoresAndSendsTheFunction)
{
    auto panel = loadedPanel<KivInstrumentPanelOstraPlus> (env);
    Mouse::click (*panel, centreOf (*panel->footswitchButtonB));
    auto& chooser = *panel->modelChooser;
    ASSERT_TRUE (chooser.isVisible());
    EXPECT_EQ (chooser.itemLabels[1]->getText(), "TAP");
    Mouse::click (chooser, centreOf (*chooser.itemLabels[1]));
    // Entry 87 holds the function of footswitch B, and the value stored and sent is the number of
    // the chosen row, 1 for "TAP".
    EXPECT_EQ (device::ccValue (mirrorOf (env.traits), device::ccEntry (mirrorOf (env.traits), 87)), 1);
    EXPECT_EQ (env.received(), (std::vector<Bytes> { PanelEnvironment::controlChange (env.cc (87), 1) }));

    // After the two-column amp chooser the footswitch menu takes one row's width again.
    Mouse::click (*panel, centreOf (*panel->ampIcon), juce::ModifierKeys::rightButtonModifier);
    EXPECT_GT (chooser.itemBg.getWidth(), KivEditingPopupMenu::rowWidth);
    Mouse::click (chooser, { 1, 1 });
    Mouse::click (*panel, centreOf (*panel->footswitchButtonB));
    // One chooser component serves every menu, so the width left by the two-column amp list has to
    // be set again for each opening.
    EXPECT_EQ (chooser.itemBg.getWidth(), KivEditingPopupMenu::rowWidth);
    Mouse::click (chooser, { 1, 1 });
}

//==============================================================================
TEST_F (OstraPanel, SideListRecallsAPresetAndSwapsTwoByDragging)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    KivSidePanelOstra side;
    auto& root = *side.cellRoot;
    auto& m = mirrorOf (env.traits);
    // Preset 0 is made current first, so that the click on row 5 is a real change and leads to a
    // recall.
    device::setDeviceStateByte (m, 0, 0);
    EXPECT_EQ (root.rows.size(), 128);
    EXPECT_EQ (root.getWidth(), 235);

    // Created after the panel and the list, so the recorder hears only the notices of the recall
    // and not those of construction.
    PanelBusRecorder bus;
    Mouse::click (root, centreOf (*root.rows[5]));
    EXPECT_EQ (device::deviceStateByte (m, 0), 5);
    EXPECT_EQ (m.getEditBuffer(), m.getStoredPreset (5));
    // The recall's notices, with the list's own relabel on the preset list change.
    EXPECT_EQ (bus.ids, (std::vector<int> { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_SIDE_LIST_REFRESH,
                                            NOTIFY_PRESET_LIST_CHANGED, NOTIFY_SIDE_LIST_SCROLL }));
    EXPECT_TRUE (root.rows[5]->selected);
    EXPECT_EQ (root.rows[5]->indexLabel.getText(), m.getUserPresetIndexName (5));
    // On the wire a recall is a MIDI program change on the first channel: 0xC0 followed by the
    // preset number.
    EXPECT_EQ (env.received(), (std::vector<Bytes> { { 0xC0, 0x05 } }));

    // Drag slot 2 onto slot 7: the mirror follows the device's acknowledgement.
    env.device.clearLog();
    // Both presets are copied before the drag, because afterwards each slot holds the other's
    // content.
    const auto group2 = m.getStoredPreset (2), group7 = m.getStoredPreset (7);
    Mouse::drag (root, centreOf (*root.rows[2]), centreOf (*root.rows[7]), 10);
    const auto sent = env.received();
    EXPECT_EQ (m.getStoredPreset (7), group2);
    EXPECT_EQ (m.getStoredPreset (2), group7);
    // The current preset follows the dragged one to its new slot; leaving the index at 2 would
    // point at the preset that came from slot 7.
    EXPECT_EQ (device::deviceStateByte (m, 0), 7);
    ASSERT_GE (sent.size(), 2u);
    // Pressing row 2 first recalls that preset. Only the drop sends the swap, with the two slots 2
    // and 7 in bytes 6 and 7.
    EXPECT_EQ (sent[0], (Bytes { 0xC0, 0x02 }));
    EXPECT_EQ (sent[1], (Bytes { 0xF0, 0x43, 0x58, 0x70, 0x06, 0x01, 0x02, 0x07, 0, 0, 0, 0, 0, 0, 0xF7 }));

    // A press and release on one row swaps nothing.
    env.device.clearLog();
    Mouse::click (root, centreOf (*root.rows[7]));
    // Row 7 is already the current preset, so the click does not recall it again either.
    EXPECT_TRUE (env.received().empty());
}

TEST_F (OstraPanel, RendersAFilledPanel)
{
    auto panel = loadedPanel<KivInstrumentPanelOstra> (env);
    Mouse::click (*panel, centreOf (*panel->dlyIcon));
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 734);
    // The page shade darkens the lower half, the header keeps the background.
    EXPECT_LT (image.getPixelAt (20, 700).getBrightness(), image.getPixelAt (20, 20).getBrightness() + 0.01f);
    // The picture is written to disk only when this variable is set, so an ordinary run leaves no
    // file behind. It should hold an absolute path, as juce::File expects.
    if (auto out = juce::SystemStats::getEnvironmentVariable ("LUMEN_PANEL_SNAPSHOT", {}); out.isNotEmpty())
    {
        juce::File file (out);
        juce::FileOutputStream stream (file);
        // JUCE opens an existing file for appending. Going back to the start and truncating
        // replaces an earlier picture instead of adding to it.
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

// With the program's own documents and artwork, every model's chain icon stands on the same line
// as the others, reaches across the signal line and is about a pedal's height: a picture drawn at
// another scale would tower over the row or shrink below the line.
template <typename Panel>
void expectEvenChainRow (lumen::sim::SimulatedDevice& device, const EditingPanelTraits& traits)
{
    // The last argument selects the program's own documents and artwork in place of the fixture's
    // plain pictures; the checks below are about the real drawings.
    PanelEnvironment env (device, traits, true);
    ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
    auto panel = loadedPanel<Panel> (env);
    auto& services = getPanelServices();
    const auto line = panel->chainLineImage->getBounds();
    // The bottom edge of the wah icon is the line that the other icons are measured against.
    const int stand = panel->wahIcon->getBottom();

    auto* pedal = services.getDisplayConfig (ModelerConfig::GetInstancePtr()->cmpNameList[1]);
    ASSERT_NE (pedal, nullptr);
    // Entry 1 of the compressor list serves as the reference pedal. Its height is read after the
    // picture is set, because updateElementIcon sizes the icon from the picture.
    panel->updateElementIcon (panel->cmpIcon.get(), services.getImage (pedal->icon), pedal->name);
    const int pedalHeight = panel->cmpIcon->getHeight();
    ASSERT_GT (pedalHeight, 0);

    for (int block = 0; block <= 8; ++block)
        for (auto& name : *env.traits.swapRules.get().modelList (*ModelerConfig::GetInstancePtr(), block, false))
        {
            auto* record = services.getDisplayConfig (name);
            // A name without a display record has no picture to measure, and "BYPASS" is a menu
            // row, not a model.
            if (name == "BYPASS" || record == nullptr)
                continue;
            auto* icon = panel->iconOfBlock (block);
            // The block's one icon takes each model's picture in turn, so every picture is
            // measured in the place where it will be shown.
            panel->updateElementIcon (icon, services.getImage (record->icon), record->name);
            const auto b = icon->getBounds();
            EXPECT_EQ (b.getBottom(), stand) << name;
            EXPECT_TRUE (b.getY() < line.getY() && b.getBottom() > line.getBottom()) << name << " does not cross the line: " << b.toString();
            // Multiplying both sides avoids integer division. The height may be at most 5/4 of the
            // reference here and at least 4/5 of it in the next check: with a pedal of 64, from 52
            // to 80 pixels.
            EXPECT_LE (b.getHeight() * 4, pedalHeight * 5) << name << " towers over the row: " << b.toString();
            EXPECT_GE (b.getHeight() * 5, pedalHeight * 4) << name << " is small beside the pedals: " << b.toString();
        }
    // Every icon of the row stays between the header and the labels under it.
    for (auto* icon : panel->chain())
    {
        // By now each icon shows the last picture the loop gave it. Its top may rise at most one
        // pedal height above the signal line, and its bottom may not reach into its label.
        EXPECT_GE (icon->getY(), line.getY() - pedalHeight) << panel->blockOfIcon (icon);
        EXPECT_LE (icon->getBottom(), panel->labelOfBlock (panel->blockOfIcon (icon))->getY()) << panel->blockOfIcon (icon);
    }
}

TEST (ChainRow, EveryModelsIconStandsOnTheLineAtAPedalsHeight)
{
    {
        // Each device lives in its own block, so the second run starts with a fresh one. The panel
        // type, device and traits passed on must belong to the same model.
        lumen::sim::SimulatedOstra device;
        expectEvenChainRow<KivInstrumentPanelOstra> (device, panelTraits::ostra);
    }
    {
        lumen::sim::SimulatedOstraPlus device;
        expectEvenChainRow<KivInstrumentPanelOstraPlus> (device, panelTraits::ostraPlus);
    }
}
