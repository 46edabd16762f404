/*
 * Walks the model catalogue and registers, under each device ID, the creators that editionFor
 * finds in lists of panel classes. The main panels and the cabinet sub-panels go to separate
 * registries. A second function installs the lookup through which widgets reach a device's data
 * mirror.
 */
#include "panels/PanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/Borel/KivCabinetPopupMenu.h"
#include "panels/ir/KivIRPanelEditions.h"
#include "widgets/WidgetServices.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/common/PanelEdition.h"
#include "device/ModelDevice.h"

void registerEditingPanels()
{
    using panelfamily::editionFor;
    for (auto& model : lumen::catalogue::models())
    {
        const int id = model.deviceId;
        auto editing = editionFor<KivInstrumentPanelOstra, KivInstrumentPanelOstraPlus, KivInstrumentPanelBorel,
                                  KivInstrumentPanelCindra, KivInstrumentPanelBorelPlus, KivInstrumentPanelElvar> (id);
        auto side = editionFor<KivSidePanelOstra, KivSidePanelOstraPlus, KivSidePanelBorel, KivSidePanelCindra,
                               KivSidePanelBorelPlus, KivSidePanelElvar> (id);
        // The two creators are registered as a pair, so a model with only one of them gets
        // neither.
        if (editing && side)
            shell::PanelFactory::registerModelPanels (id, std::move (editing), std::move (side));

        // The cabinet sub-panels: stock cabinet, preset IR and IR library.
        const std::pair<CabinetSubPanel, panelfamily::Creator> cabinetPanels[] {
            { CabinetSubPanel::cabinetParameters,
              editionFor<KivCabinetParameterPanelOstra, KivCabinetParameterPanelOstraPlus, KivCabinetParameterPanelCindra,
                         KivCabinetParameterPanelBorelPlus, KivCabinetParameterPanelElvar> (id) },
            { CabinetSubPanel::presetIR,
              editionFor<KivCustomCabinetParameterPanelOstra, KivCustomCabinetParameterPanelOstraPlus,
                         KivCustomCabinetParameterPanelCindra, KivCustomCabinetParameterPanelBorelPlus,
                         KivCustomCabinetParameterPanelElvar, KivCabinetPopupMenu> (id) },
            { CabinetSubPanel::irLibrary,
              editionFor<KivCustomCabinetCollectionPanelOstra, KivCustomCabinetCollectionPanelOstraPlus,
                         KivCustomCabinetCollectionPanelCindra, KivCustomCabinetCollectionPanelBorelPlus,
                         KivCustomCabinetCollectionPanelElvar> (id) },
        };
        // An empty creator means the model has no edition of that kind, and the kind is skipped.
        // Borel, for example, has a class in the preset IR list but none in the other two.
        for (auto& [kind, maker] : cabinetPanels)
            if (maker)
                CabinetSubPanels::registerCreator (kind, id, maker);
    }
}

void connectWidgetMirrors()
{
    auto& services = getWidgetServices();
    // Kept by value in the new lookup, because this local is gone when widgets call it. Calling
    // this function again wraps the lookup installed before.
    auto previous = services.getDataMirror;
    services.getDataMirror = [previous] (int deviceId) -> WidgetDataMirror*
    {
        // The device is looked up on each request, not when connecting, and takes precedence over
        // the earlier lookup. With neither, the widget gets null.
        if (auto* d = device::forId (deviceId))
            return &d->widgetMirror();
        return previous ? previous (deviceId) : nullptr;
    };
}
