#pragma once

#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of model OstraPlus. */
class KivDrumLoopPanelOstraPlus final : public KivDrumLoopPanel
{
public:
    KivDrumLoopPanelOstraPlus() : KivDrumLoopPanel (drumloop::editions::ostraPlus) {}
};
