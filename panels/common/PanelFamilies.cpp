/*
 * Runs the registration functions of the editing, capture and drum loop panel families, in that
 * order.
 */
#include "panels/common/PanelFamilies.h"
#include "panels/capture/CapturePanelWiring.h"
#include "panels/common/PanelWiring.h"
#include "panels/drumloop/DrumLoopWiring.h"

void registerPanelFamilies()
{
    registerEditingPanels();
    registerCapturePanels();
    registerDrumLoopPanels();
}
