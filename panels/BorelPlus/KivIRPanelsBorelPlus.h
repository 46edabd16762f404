#pragma once

#include "panels/ir/KivCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"

/** The IR panels of model BorelPlus: editions of the shared IR panels on BorelPlus's row. */
class KivCabinetParameterPanelBorelPlus final : public KivCabinetParameterPanel
{
public:
    KivCabinetParameterPanelBorelPlus() : KivCabinetParameterPanel (irPanelTraits::borelPlus()) {}
};

class KivCustomCabinetParameterPanelBorelPlus final : public KivCustomCabinetParameterPanel
{
public:
    KivCustomCabinetParameterPanelBorelPlus() : KivCustomCabinetParameterPanel (irPanelTraits::borelPlus()) {}
};

class KivCustomCabinetCollectionPanelBorelPlus final : public KivCustomCabinetCollectionPanel
{
public:
    KivCustomCabinetCollectionPanelBorelPlus() : KivCustomCabinetCollectionPanel (irPanelTraits::borelPlus()) {}
};

/** The dialogs are created by their panels with the panel's row. */
using KivCustomCabinetExportPanelBorelPlus = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelBorelPlus = KivCustomCabinetPasteToPanel;
