#pragma once

#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of one model: an edition of the shared panel on the
    model's edition row. */
template <const drumloop::Edition& row>
class DrumLoopPanelEdition final : public KivDrumLoopPanel
{
public:
    DrumLoopPanelEdition() : KivDrumLoopPanel (row) {}

    /** The model the edition serves: its row's. */
    static int modelId() { return row.deviceId; }
};

// The models' names of them.
using KivDrumLoopPanelOstra = DrumLoopPanelEdition<drumloop::editions::ostra>;
using KivDrumLoopPanelOstraPlus = DrumLoopPanelEdition<drumloop::editions::ostraPlus>;
using KivDrumLoopPanelCindra = DrumLoopPanelEdition<drumloop::editions::cindra>;
using KivDrumLoopPanelBorelPlus = DrumLoopPanelEdition<drumloop::editions::borelPlus>;
using KivDrumLoopPanelElvar = DrumLoopPanelEdition<drumloop::editions::elvar>;
