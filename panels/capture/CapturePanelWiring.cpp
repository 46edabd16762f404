#include "panels/capture/CapturePanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/Ostra/KivImagePanelOstra.h"
#include "panels/OstraPlus/KivImagePanelOstraPlus.h"
#include "panels/BorelPlus/KivImagePanelBorelPlus.h"
#include "panels/Elvar/KivImagePanelElvar.h"
#include "catalogue/DeviceId.h"

void registerCapturePanels()
{
    using shell::ToolbarPanel;
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::capture, panelTraits::ostra.deviceId,
                                               [] { return std::make_unique<KivImagePanelOstra>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::capture, panelTraits::ostraPlus.deviceId,
                                               [] { return std::make_unique<KivImagePanelOstraPlus>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::capture, DEVICE_ID_BORELPLUS,
                                               [] { return std::make_unique<KivImagePanelBorelPlus>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::capture, DEVICE_ID_ELVAR,
                                               [] { return std::make_unique<KivImagePanelElvar>(); });
}
