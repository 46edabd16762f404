#pragma once

#include "panels/editing/KivSidePanelFramingA.h"

/** The side preset list of model Elvar: USER and FACTORY tabs over one row per user slot. */
class KivSidePanelElvar final : public KivSidePanelFramingA
{
public:
    KivSidePanelElvar() : KivSidePanelFramingA (panelTraits::elvar) {}
};

using CellRootElvar = CellRootFramingA;
using KivSidePanelCellElvar = KivSidePanelCellFramingA;
