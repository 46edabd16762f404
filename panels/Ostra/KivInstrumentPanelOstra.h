#pragma once

#include "panels/ostra_family/KivInstrumentPanelFramingA.h"
#include "panels/ostra_family/KivPopupMenuFramingA.h"
#include "panels/ostra_family/KivSerialAndParallelPanelFramingA.h"
#include "panels/ostra_family/KivSidePanelFramingA.h"

/** The editing panel of model Ostra. */
class KivInstrumentPanelOstra final : public KivInstrumentPanelFramingA
{
public:
    KivInstrumentPanelOstra() : KivInstrumentPanelFramingA (panelTraits::ostra) {}
};

/** The side preset list of model Ostra. */
class KivSidePanelOstra final : public KivSidePanelFramingA
{
public:
    KivSidePanelOstra() : KivSidePanelFramingA (panelTraits::ostra) {}
};

using KivPopupMenuOstra = KivPopupMenuFramingA;
using KivSerialAndParallelPanelOstra = KivSerialAndParallelPanelFramingA;
using CellRootOstra = CellRootFramingA;
using KivSidePanelCellOstra = KivSidePanelCellFramingA;
