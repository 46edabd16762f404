#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSidePanelFramingA.h"

/** The editing panel of model BorelPlus: the shared panel on BorelPlus's row. */
class KivInstrumentPanelBorelPlus final : public KivEditingPanel
{
public:
    KivInstrumentPanelBorelPlus() : KivEditingPanel (panelTraits::borelPlus) {}
};

/** The side preset list of model BorelPlus: USER and FACTORY tabs over one row per user slot. */
class KivSidePanelBorelPlus final : public KivSidePanelFramingA
{
public:
    KivSidePanelBorelPlus() : KivSidePanelFramingA (panelTraits::borelPlus) {}
};

using KivPopupMenuBorelPlus = KivEditingPopupMenu;
using CellRootBorelPlus = CellRootFramingA;
using KivSidePanelCellBorelPlus = KivSidePanelCellFramingA;
