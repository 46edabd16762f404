#pragma once

#include "panels/editing/KivSidePanelShared.h"

/** Borel's side list source: the 36 rows of the user or the factory bank, a press sends control
    change 60, an exchange is SYXB_SWITCH_PRESET and reaches the mirror with the device's echo. */
std::unique_ptr<SideListSource> makeBorelSideList();

/** The side preset list of model Borel. */
class KivSidePanelBorel final : public KivSidePanelShared
{
public:
    KivSidePanelBorel() : KivSidePanelShared (makeBorelSideList()) {}
};

/** Borel's side list classes by their plain names. */
using KivSidePanel = KivSidePanelBorel;
using CellRoot = CellRootShared;
using KivSidePanelCell = KivSidePanelCellShared;
