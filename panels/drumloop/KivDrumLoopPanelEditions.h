#pragma once

#include "app/ShellPanels.h"
#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of one model: an edition of the shared panel on the
    model's edition row. */
template <const drumloop::Edition& row>
class DrumLoopPanelEdition final : public KivDrumLoopPanel
{
public:
    DrumLoopPanelEdition() : KivDrumLoopPanel (row) {}

    /** Registers the panel with the shell's panel factory. Message thread, at start-up. */
    static void registerPanel()
    {
        shell::PanelFactory::registerToolbarPanel (shell::ToolbarPanel::drumLoop, row.deviceId,
                                                   [] { return std::make_unique<DrumLoopPanelEdition>(); });
    }
};

// The models' names of them.
using KivDrumLoopPanelOstra = DrumLoopPanelEdition<drumloop::editions::ostra>;
using KivDrumLoopPanelOstraPlus = DrumLoopPanelEdition<drumloop::editions::ostraPlus>;
using KivDrumLoopPanelCindra = DrumLoopPanelEdition<drumloop::editions::cindra>;
using KivDrumLoopPanelBorelPlus = DrumLoopPanelEdition<drumloop::editions::borelPlus>;
using KivDrumLoopPanelElvar = DrumLoopPanelEdition<drumloop::editions::elvar>;
