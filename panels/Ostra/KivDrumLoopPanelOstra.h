#pragma once

#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of model Ostra. */
class KivDrumLoopPanelOstra final : public KivDrumLoopPanel
{
public:
    KivDrumLoopPanelOstra() : KivDrumLoopPanel (drumloop::editions::ostra) {}
};
