#pragma once

#include "panels/ir/KivCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"

/** The IR panels of model Cindra: editions of the shared IR panels on Cindra's row. */
class KivCabinetParameterPanelCindra final : public KivCabinetParameterPanel
{
public:
    KivCabinetParameterPanelCindra() : KivCabinetParameterPanel (irPanelTraits::cindra()) {}
};

class KivCustomCabinetParameterPanelCindra final : public KivCustomCabinetParameterPanel
{
public:
    KivCustomCabinetParameterPanelCindra() : KivCustomCabinetParameterPanel (irPanelTraits::cindra()) {}
};

class KivCustomCabinetCollectionPanelCindra final : public KivCustomCabinetCollectionPanel
{
public:
    KivCustomCabinetCollectionPanelCindra() : KivCustomCabinetCollectionPanel (irPanelTraits::cindra()) {}
};

/** The dialogs are created by their panels with the panel's row. */
using KivCustomCabinetExportPanelCindra = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelCindra = KivCustomCabinetPasteToPanel;
