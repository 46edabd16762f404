/*
 * Ties each model's traits row to a concrete editing panel and side preset list at compile time.
 * The template takes the row by reference, so each row makes its own pair of classes, whose
 * constructors hand that row to the shared bases, where the behaviour lives. The aliases give
 * these pairs, and the shared popup, routing box and cell classes, a name per model.
 */
#pragma once

#include "panels/editing/KivEditingPanel.h"
#include "panels/editing/KivEditingPopupMenu.h"
#include "panels/editing/KivSerialAndParallelPanelOstraFamily.h"
#include "panels/editing/KivSidePanelShared.h"

/** The editing panel and side preset list of one model: editions of the shared panels on the
    model's row. */
template <const EditingPanelTraits& row>
struct EditingPanelEdition
{
    // A distinct type per row: a dynamic_cast to one model's panel fails on another's. A reference
    // template argument must have static storage, so the row outlives the panel that keeps a
    // reference to it.
    class Panel final : public KivEditingPanel
    {
    public:
        Panel() : KivEditingPanel (row) {}
        // Static, so the id can be asked without making a panel.
        static int modelId() { return row.deviceId; }
    };

    // Takes the same row as Panel, so both classes of one edition report the same id.
    class SidePanel final : public KivSidePanelShared
    {
    public:
        SidePanel() : KivSidePanelShared (row) {}
        static int modelId() { return row.deviceId; }
    };
};

// The models' names of them.
using KivInstrumentPanelOstra = EditingPanelEdition<panelTraits::ostra>::Panel;
using KivSidePanelOstra = EditingPanelEdition<panelTraits::ostra>::SidePanel;
using KivPopupMenuOstra = KivEditingPopupMenu;
using KivSerialAndParallelPanelOstra = KivSerialAndParallelPanelOstraFamily;
using CellRootOstra = CellRootShared;
using KivSidePanelCellOstra = KivSidePanelCellShared;

using KivInstrumentPanelOstraPlus = EditingPanelEdition<panelTraits::ostraPlus>::Panel;
using KivSidePanelOstraPlus = EditingPanelEdition<panelTraits::ostraPlus>::SidePanel;
using KivPopupMenuOstraPlus = KivEditingPopupMenu;
using KivSerialAndParallelPanelOstraPlus = KivSerialAndParallelPanelOstraFamily;
using CellRootOstraPlus = CellRootShared;
using KivSidePanelCellOstraPlus = KivSidePanelCellShared;

using KivInstrumentPanelCindra = EditingPanelEdition<panelTraits::cindra>::Panel;
using KivSidePanelCindra = EditingPanelEdition<panelTraits::cindra>::SidePanel;
using KivPopupMenuCindra = KivEditingPopupMenu;
using CellRootCindra = CellRootShared;
using KivSidePanelCellCindra = KivSidePanelCellShared;

using KivInstrumentPanelBorelPlus = EditingPanelEdition<panelTraits::borelPlus>::Panel;
using KivSidePanelBorelPlus = EditingPanelEdition<panelTraits::borelPlus>::SidePanel;
using KivPopupMenuBorelPlus = KivEditingPopupMenu;
using CellRootBorelPlus = CellRootShared;
using KivSidePanelCellBorelPlus = KivSidePanelCellShared;

using KivInstrumentPanelBorel = EditingPanelEdition<panelTraits::borel>::Panel;
using KivSidePanelBorel = EditingPanelEdition<panelTraits::borel>::SidePanel;

using KivInstrumentPanelElvar = EditingPanelEdition<panelTraits::elvar>::Panel;
using KivSidePanelElvar = EditingPanelEdition<panelTraits::elvar>::SidePanel;
using KivPopupMenuElvar = KivEditingPopupMenu;
using CellRootElvar = CellRootShared;
using KivSidePanelCellElvar = KivSidePanelCellShared;
