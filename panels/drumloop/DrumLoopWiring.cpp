#include "panels/drumloop/DrumLoopWiring.h"
#include "panels/drumloop/KivDrumLoopPanelEditions.h"

void registerDrumLoopPanels()
{
    KivDrumLoopPanelOstra::registerPanel();
    KivDrumLoopPanelOstraPlus::registerPanel();
    KivDrumLoopPanelCindra::registerPanel();
    KivDrumLoopPanelBorelPlus::registerPanel();
    KivDrumLoopPanelElvar::registerPanel();
}
