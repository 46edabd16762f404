/*
 * Walks the model catalogue and looks up a panel maker for each device id among the listed
 * editions. A model that no edition serves yields an empty maker and is passed over without
 * registration.
 */
#include "panels/capture/CapturePanelWiring.h"
#include "app/ShellPanels.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/capture/KivImagePanelEditions.h"
#include "panels/common/PanelEdition.h"

void registerCapturePanels()
{
    // Cindra and Borel have no capture slots: no edition serves them.
    for (auto& model : lumen::catalogue::models())
        if (auto maker = panelfamily::editionFor<KivImagePanelOstra, KivImagePanelOstraPlus, KivImagePanelBorelPlus,
                                                 KivImagePanelElvar> (model.deviceId))
            shell::PanelFactory::registerToolbarPanel (shell::ToolbarPanel::capture, model.deviceId, std::move (maker));
}
