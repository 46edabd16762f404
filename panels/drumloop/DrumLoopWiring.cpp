#include "panels/drumloop/DrumLoopWiring.h"
#include "app/ShellPanels.h"
#include "panels/BorelPlus/KivDrumLoopPanelBorelPlus.h"
#include "panels/Cindra/KivDrumLoopPanelCindra.h"
#include "panels/Elvar/KivDrumLoopPanelElvar.h"
#include "panels/Ostra/KivDrumLoopPanelOstra.h"
#include "panels/OstraPlus/KivDrumLoopPanelOstraPlus.h"

namespace
{
template <typename Panel>
void add (const drumloop::Edition& edition)
{
    shell::PanelFactory::registerToolbarPanel (shell::ToolbarPanel::drumLoop, edition.deviceId,
                                               [] { return std::make_unique<Panel>(); });
}
} // namespace

void registerDrumLoopPanels()
{
    add<KivDrumLoopPanelOstra> (drumloop::editions::ostra);
    add<KivDrumLoopPanelOstraPlus> (drumloop::editions::ostraPlus);
    add<KivDrumLoopPanelCindra> (drumloop::editions::cindra);
    add<KivDrumLoopPanelBorelPlus> (drumloop::editions::borelPlus);
    add<KivDrumLoopPanelElvar> (drumloop::editions::elvar);
}
