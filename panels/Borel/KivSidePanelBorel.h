#pragma once

#include "panels/editing/KivSidePanelShared.h"

/** The side preset list of model Borel. */
class KivSidePanelBorel final : public KivSidePanelShared
{
public:
    KivSidePanelBorel();

    /** The model the list serves (Borel). */
    static int modelId();
};

/** Borel's side list classes by their plain names. */
using KivSidePanel = KivSidePanelBorel;
using CellRoot = CellRootShared;
using KivSidePanelCell = KivSidePanelCellShared;
