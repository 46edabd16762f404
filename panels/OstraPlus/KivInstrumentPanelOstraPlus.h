/*
 * Sets up the shared editing panel and side preset list with the OstraPlus traits row, which is
 * all that sets these two classes apart from their bases. The serial-and-parallel alias names the
 * same type as Ostra's, so overloads or type checks cannot tell the two models apart by it.
 */
#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSerialAndParallelPanelOstraFamily.h"
#include "panels/editing/KivSidePanelShared.h"

/** The editing panel of model OstraPlus. */
class KivInstrumentPanelOstraPlus final : public KivEditingPanel
{
public:
    KivInstrumentPanelOstraPlus() : KivEditingPanel (panelTraits::ostraPlus) {}
};

/** The side preset list of model OstraPlus. */
class KivSidePanelOstraPlus final : public KivSidePanelShared
{
public:
    KivSidePanelOstraPlus() : KivSidePanelShared (panelTraits::ostraPlus) {}
};

using KivPopupMenuOstraPlus = KivEditingPopupMenu;
using KivSerialAndParallelPanelOstraPlus = KivSerialAndParallelPanelOstraFamily;
using CellRootOstraPlus = CellRootShared;
using KivSidePanelCellOstraPlus = KivSidePanelCellShared;
