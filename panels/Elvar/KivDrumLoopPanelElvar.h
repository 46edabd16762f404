#pragma once

#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of model Elvar. */
class KivDrumLoopPanelElvar final : public KivDrumLoopPanel
{
public:
    KivDrumLoopPanelElvar() : KivDrumLoopPanel (drumloop::editions::elvar) {}
};
