#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSerialAndParallelPanelFramingA.h"
#include "panels/editing/KivSidePanelFramingA.h"

/** The editing panel of model OstraPlus. */
class KivInstrumentPanelOstraPlus final : public KivEditingPanel
{
public:
    KivInstrumentPanelOstraPlus() : KivEditingPanel (panelTraits::ostraPlus) {}
};

/** The side preset list of model OstraPlus. */
class KivSidePanelOstraPlus final : public KivSidePanelFramingA
{
public:
    KivSidePanelOstraPlus() : KivSidePanelFramingA (panelTraits::ostraPlus) {}
};

using KivPopupMenuOstraPlus = KivEditingPopupMenu;
using KivSerialAndParallelPanelOstraPlus = KivSerialAndParallelPanelFramingA;
using CellRootOstraPlus = CellRootFramingA;
using KivSidePanelCellOstraPlus = KivSidePanelCellFramingA;
