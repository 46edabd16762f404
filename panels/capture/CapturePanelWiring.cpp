#include "panels/capture/CapturePanelWiring.h"
#include "panels/capture/KivImagePanelEditions.h"

void registerCapturePanels()
{
    KivImagePanelOstra::registerPanel();
    KivImagePanelOstraPlus::registerPanel();
    KivImagePanelBorelPlus::registerPanel();
    KivImagePanelElvar::registerPanel();
}
