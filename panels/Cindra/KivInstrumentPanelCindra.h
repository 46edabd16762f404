#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSidePanelShared.h"

/** The editing panel of model Cindra. */
class KivInstrumentPanelCindra final : public KivEditingPanel
{
public:
    KivInstrumentPanelCindra() : KivEditingPanel (panelTraits::cindra) {}
};

/** The side preset list of model Cindra. */
class KivSidePanelCindra final : public KivSidePanelShared
{
public:
    KivSidePanelCindra() : KivSidePanelShared (panelTraits::cindra) {}
};

using KivPopupMenuCindra = KivEditingPopupMenu;
using KivSidePanelCellCindra = KivSidePanelCellShared;
