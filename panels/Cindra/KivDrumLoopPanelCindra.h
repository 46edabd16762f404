#pragma once

#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of model Cindra. */
class KivDrumLoopPanelCindra final : public KivDrumLoopPanel
{
public:
    KivDrumLoopPanelCindra() : KivDrumLoopPanel (drumloop::editions::cindra) {}
};
