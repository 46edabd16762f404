#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSidePanelShared.h"

/** The editing panel of model Elvar: the shared panel on Elvar's row. */
class KivInstrumentPanelElvar final : public KivEditingPanel
{
public:
    KivInstrumentPanelElvar() : KivEditingPanel (panelTraits::elvar) {}
};

/** The side preset list of model Elvar: USER and FACTORY tabs over one row per user slot. */
class KivSidePanelElvar final : public KivSidePanelShared
{
public:
    KivSidePanelElvar() : KivSidePanelShared (panelTraits::elvar) {}
};

using KivPopupMenuElvar = KivEditingPopupMenu;
using CellRootElvar = CellRootShared;
using KivSidePanelCellElvar = KivSidePanelCellShared;
