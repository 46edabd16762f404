#pragma once

#include "panels/ir/KivCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"

/** The IR panels of model Elvar: editions of the shared IR panels on Elvar's row. */
class KivCabinetParameterPanelElvar final : public KivCabinetParameterPanel
{
public:
    KivCabinetParameterPanelElvar() : KivCabinetParameterPanel (irPanelTraits::elvar()) {}
};

class KivCustomCabinetParameterPanelElvar final : public KivCustomCabinetParameterPanel
{
public:
    KivCustomCabinetParameterPanelElvar() : KivCustomCabinetParameterPanel (irPanelTraits::elvar()) {}
};

class KivCustomCabinetCollectionPanelElvar final : public KivCustomCabinetCollectionPanel
{
public:
    KivCustomCabinetCollectionPanelElvar() : KivCustomCabinetCollectionPanel (irPanelTraits::elvar()) {}
};

/** The dialogs are created by their panels with the panel's row. */
using KivCustomCabinetExportPanelElvar = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelElvar = KivCustomCabinetPasteToPanel;
