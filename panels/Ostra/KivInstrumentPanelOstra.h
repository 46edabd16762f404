/*
 * Sets up the shared editing panel and side preset list with the same Ostra traits row, so both
 * work from one model description. The names at the end are aliases, not new classes: a change to
 * the shared class behind one reaches the other models that use it.
 */
#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSerialAndParallelPanelOstraFamily.h"
#include "panels/editing/KivSidePanelShared.h"

/** The editing panel of model Ostra. */
class KivInstrumentPanelOstra final : public KivEditingPanel
{
public:
    KivInstrumentPanelOstra() : KivEditingPanel (panelTraits::ostra) {}
};

/** The side preset list of model Ostra. */
class KivSidePanelOstra final : public KivSidePanelShared
{
public:
    KivSidePanelOstra() : KivSidePanelShared (panelTraits::ostra) {}
};

using KivPopupMenuOstra = KivEditingPopupMenu;
using KivSerialAndParallelPanelOstra = KivSerialAndParallelPanelOstraFamily;
using CellRootOstra = CellRootShared;
using KivSidePanelCellOstra = KivSidePanelCellShared;
