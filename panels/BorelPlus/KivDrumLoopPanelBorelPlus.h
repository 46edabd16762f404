#pragma once

#include "panels/drumloop/KivDrumLoopPanel.h"

/** The drum machine and looper panel of model BorelPlus. */
class KivDrumLoopPanelBorelPlus final : public KivDrumLoopPanel
{
public:
    KivDrumLoopPanelBorelPlus() : KivDrumLoopPanel (drumloop::editions::borelPlus) {}
};
