#include "panels/capture/CapturePanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/Ostra/KivImagePanelOstra.h"
#include "panels/OstraPlus/KivImagePanelOstraPlus.h"

void registerCapturePanels()
{
    using shell::ToolbarPanel;
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::capture, panelTraits::ostra.deviceId,
                                               [] { return std::make_unique<KivImagePanelOstra>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::capture, panelTraits::ostraPlus.deviceId,
                                               [] { return std::make_unique<KivImagePanelOstraPlus>(); });
}
