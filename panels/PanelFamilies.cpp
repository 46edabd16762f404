#include "panels/PanelFamilies.h"
#include "panels/capture/CapturePanelWiring.h"
#include "panels/PanelWiring.h"
#include "panels/drumloop/DrumLoopWiring.h"

void registerPanelFamilies()
{
    registerEditingPanels();
    registerCapturePanels();
    registerDrumLoopPanels();
}
