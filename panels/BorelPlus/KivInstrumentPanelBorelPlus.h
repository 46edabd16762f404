#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSidePanelShared.h"

/** The editing panel of model BorelPlus: the shared panel on BorelPlus's row. */
class KivInstrumentPanelBorelPlus final : public KivEditingPanel
{
public:
    KivInstrumentPanelBorelPlus() : KivEditingPanel (panelTraits::borelPlus) {}
};

/** The side preset list of model BorelPlus: USER and FACTORY tabs over one row per user slot. */
class KivSidePanelBorelPlus final : public KivSidePanelShared
{
public:
    KivSidePanelBorelPlus() : KivSidePanelShared (panelTraits::borelPlus) {}
};

using KivPopupMenuBorelPlus = KivEditingPopupMenu;
using CellRootBorelPlus = CellRootShared;
using KivSidePanelCellBorelPlus = KivSidePanelCellShared;
