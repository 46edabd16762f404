#pragma once

#include "panels/ir/KivCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"

/** The IR panels of model Ostra: editions of the shared IR panels on Ostra's row. */
class KivCabinetParameterPanelOstra final : public KivCabinetParameterPanel
{
public:
    KivCabinetParameterPanelOstra() : KivCabinetParameterPanel (irPanelTraits::ostra()) {}
};

class KivCustomCabinetParameterPanelOstra final : public KivCustomCabinetParameterPanel
{
public:
    KivCustomCabinetParameterPanelOstra() : KivCustomCabinetParameterPanel (irPanelTraits::ostra()) {}
};

class KivCustomCabinetCollectionPanelOstra final : public KivCustomCabinetCollectionPanel
{
public:
    KivCustomCabinetCollectionPanelOstra() : KivCustomCabinetCollectionPanel (irPanelTraits::ostra()) {}
};

/** The dialogs are created by their panels with the panel's row. */
using KivCustomCabinetExportPanelOstra = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelOstra = KivCustomCabinetPasteToPanel;
