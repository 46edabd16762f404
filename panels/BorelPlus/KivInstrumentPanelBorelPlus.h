#pragma once

#include "panels/editing/KivSidePanelFramingA.h"

/** The side preset list of model BorelPlus: USER and FACTORY tabs over one row per user slot. */
class KivSidePanelBorelPlus final : public KivSidePanelFramingA
{
public:
    KivSidePanelBorelPlus() : KivSidePanelFramingA (panelTraits::borelPlus) {}
};

using CellRootBorelPlus = CellRootFramingA;
using KivSidePanelCellBorelPlus = KivSidePanelCellFramingA;
