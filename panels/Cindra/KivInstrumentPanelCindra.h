#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSidePanelFramingA.h"

/** The editing panel of model Cindra. */
class KivInstrumentPanelCindra final : public KivEditingPanel
{
public:
    KivInstrumentPanelCindra() : KivEditingPanel (panelTraits::cindra) {}
};

/** The side preset list of model Cindra. */
class KivSidePanelCindra final : public KivSidePanelFramingA
{
public:
    KivSidePanelCindra() : KivSidePanelFramingA (panelTraits::cindra) {}
};

using KivPopupMenuCindra = KivEditingPopupMenu;
using KivSidePanelCellCindra = KivSidePanelCellFramingA;
