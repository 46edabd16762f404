#pragma once

#include "panels/ostra_family/KivInstrumentPanelFramingA.h"
#include "panels/ostra_family/KivPopupMenuFramingA.h"
#include "panels/ostra_family/KivSerialAndParallelPanelFramingA.h"
#include "panels/ostra_family/KivSidePanelFramingA.h"

/** The editing panel of model OstraPlus. */
class KivInstrumentPanelOstraPlus final : public KivInstrumentPanelFramingA
{
public:
    KivInstrumentPanelOstraPlus() : KivInstrumentPanelFramingA (panelTraits::ostraPlus) {}
};

/** The side preset list of model OstraPlus. */
class KivSidePanelOstraPlus final : public KivSidePanelFramingA
{
public:
    KivSidePanelOstraPlus() : KivSidePanelFramingA (panelTraits::ostraPlus) {}
};

using KivPopupMenuOstraPlus = KivPopupMenuFramingA;
using KivSerialAndParallelPanelOstraPlus = KivSerialAndParallelPanelFramingA;
using CellRootOstraPlus = CellRootFramingA;
using KivSidePanelCellOstraPlus = KivSidePanelCellFramingA;
