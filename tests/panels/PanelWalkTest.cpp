// Renders the panels with the program's own display documents, artwork and translations into
// PNG files through the panel walk the harness uses: every block page, the amp chooser, the
// routing box, the cabinet's IR panels, a scene change; English and one language with longer words. Runs only when
// LUMEN_PANEL_WALK_DIR names a folder (for looking at the panels, not for the suite).

#include "PanelFixture.h"
#include "app/LanguageManager.h"
#include "app/ServicesWiring.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "panels/PanelFamilies.h"
#include "widgets/WidgetServices.h"

using namespace lumen::test;

namespace
{
template <typename Panel, typename Side>
void walk (PanelEnvironment& env, const juce::File& folder, const juce::String& prefix)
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
    ASSERT_TRUE (drainDeferred());

    const auto files = editing::walkEditingPanel (&panel, env.magnifier, folder, prefix);
    // One picture per chain icon plus loaded, chooser, routing (two), the five cabinet panels
    // and scene.
    EXPECT_EQ (files.size(), panel.chain().size() + 10) << prefix;
    for (auto& f : files)
        EXPECT_GT (f.getSize(), 0) << f.getFileName();
    env.magnifier.removeAllChildren();
}
} // namespace

TEST (PanelWalk, RendersEveryStateWithTheProgramsDocuments)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("LUMEN_PANEL_WALK_DIR", {});
    if (dir.isEmpty())
        GTEST_SKIP() << "set LUMEN_PANEL_WALK_DIR to render the walk";
    connectWidgetServices();   // the widgets' own pictures, as in the program
    registerPanelFamilies();
    const juce::File folder (dir);
    auto* languages = LanguageManager::GetInstancePtr();
    for (auto [language, tag] : { std::pair { 1, "" }, std::pair { 5, "_de" } })
    {
        languages->setType (language);
        {
            lumen::sim::SimulatedOstra device;
            PanelEnvironment env (device, panelTraits::ostra, true);
            env.language = language;
            walk<KivInstrumentPanelOstra, KivSidePanelOstra> (env, folder, juce::String ("Ostra") + tag);
        }
        {
            lumen::sim::SimulatedOstraPlus device;
            PanelEnvironment env (device, panelTraits::ostraPlus, true);
            env.language = language;
            walk<KivInstrumentPanelOstraPlus, KivSidePanelOstraPlus> (env, folder, juce::String ("OstraPlus") + tag);
        }
    }
    languages->setType (1);
    getWidgetServices().reset();
}
