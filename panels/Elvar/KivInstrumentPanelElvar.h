#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSidePanelFramingA.h"

/** The editing panel of model Elvar: the shared panel on Elvar's row. */
class KivInstrumentPanelElvar final : public KivEditingPanel
{
public:
    KivInstrumentPanelElvar() : KivEditingPanel (panelTraits::elvar) {}
};

/** The side preset list of model Elvar: USER and FACTORY tabs over one row per user slot. */
class KivSidePanelElvar final : public KivSidePanelFramingA
{
public:
    KivSidePanelElvar() : KivSidePanelFramingA (panelTraits::elvar) {}
};

using KivPopupMenuElvar = KivEditingPopupMenu;
using CellRootElvar = CellRootFramingA;
using KivSidePanelCellElvar = KivSidePanelCellFramingA;
