// Renders the panels with the program's own display documents and artwork into PNG files, one
// per state: every block page, the amp chooser, the routing box, a scene change. Runs only when
// LUMEN_PANEL_WALK_DIR names a folder (for looking at the panels, not for the suite).

#include "PanelFixture.h"
#include "app/ServicesWiring.h"
#include "widgets/WidgetServices.h"

using namespace lumen::test;

namespace
{
template <typename Panel, typename Side>
void walk (PanelEnvironment& env, const juce::File& folder, const juce::String& model)
{
    ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
    Side side;
    Panel panel;
    env.magnifier.addAndMakeVisible (side);
    env.magnifier.addAndMakeVisible (panel);
    side.setTopLeftPosition (0, 33);
    panel.setTopLeftPosition (246, 33);
    panel.modelChooser->toFront (false);
    for (int id : { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_SIDE_LIST_SCROLL, NOTIFY_CURRENT_PRESET_LOADED })
        juce::KivMessageManager::postNotification (id, nullptr, 0);
    pumpFor (20);

    auto shot = [&] (const juce::String& name)
    {
        pumpFor (20);
        const auto image = env.magnifier.createComponentSnapshot (env.magnifier.getLocalBounds());
        juce::FileOutputStream stream (folder.getChildFile (model + "_" + name + ".png"));
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (image, stream);
    };

    shot ("loaded");
    for (int b = 0; b < 12; ++b)
    {
        Mouse::click (panel, panel.iconOfBlock (b)->getBounds().getCentre());
        shot ("block" + juce::String (b));
    }
    Mouse::click (panel, { 20, 700 });
    Mouse::click (panel, panel.ampIcon->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    shot ("ampChooser");
    Mouse::click (*panel.modelChooser, { 5, 5 });
    if (panel.routingMark0->isVisible())
    {
        Mouse::click (panel, panel.routingMark0->getBounds().getCentre());
        shot ("routing");
        if (auto* box = dynamic_cast<KivSerialAndParallelPanelFramingA*> (env.popup.get()))
            Mouse::click (*box, box->parallelButton.getBounds().getCentre());
        shot ("routingParallel");
        env.popup.reset();
    }
    Mouse::click (panel, panel.scene2Toggle->getBounds().getCentre());
    pumpFor (300);
    shot ("scene2");
    env.magnifier.removeAllChildren();
}
} // namespace

TEST (PanelWalk, RendersEveryStateWithTheProgramsDocuments)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("LUMEN_PANEL_WALK_DIR", {});
    if (dir.isEmpty())
        GTEST_SKIP() << "set LUMEN_PANEL_WALK_DIR to render the walk";
    connectWidgetServices();   // the widgets' own pictures, as in the program
    const juce::File folder (dir);
    folder.createDirectory();
    {
        lumen::sim::SimulatedOstra device;
        PanelEnvironment env (device, panelTraits::ostra, true);
        walk<KivInstrumentPanelOstra, KivSidePanelOstra> (env, folder, "Ostra");
    }
    {
        lumen::sim::SimulatedOstraPlus device;
        PanelEnvironment env (device, panelTraits::ostraPlus, true);
        walk<KivInstrumentPanelOstraPlus, KivSidePanelOstraPlus> (env, folder, "OstraPlus");
    }
    getWidgetServices().reset();
}
