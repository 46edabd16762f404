/*
 * Offers the drum and looper panel for each catalogue model that has an edition. editionFor
 * matches the model's id against the five panel classes; an empty maker means no match, and that
 * model is skipped.
 */
#include "panels/drumloop/DrumLoopWiring.h"
#include "app/ShellPanels.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/common/PanelEdition.h"
#include "panels/drumloop/KivDrumLoopPanelEditions.h"

void registerDrumLoopPanels()
{
    // Borel has no drum machine and looper: no edition serves it.
    for (auto& model : lumen::catalogue::models())
        if (auto maker = panelfamily::editionFor<KivDrumLoopPanelOstra, KivDrumLoopPanelOstraPlus, KivDrumLoopPanelCindra,
                                                 KivDrumLoopPanelBorelPlus, KivDrumLoopPanelElvar> (model.deviceId))
            shell::PanelFactory::registerToolbarPanel (shell::ToolbarPanel::drumLoop, model.deviceId, std::move (maker));
}
