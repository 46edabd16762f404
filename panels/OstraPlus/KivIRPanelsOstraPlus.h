#pragma once

#include "panels/ir/KivCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"

/** The IR panels of model OstraPlus: editions of the shared IR panels on OstraPlus's row. */
class KivCabinetParameterPanelOstraPlus final : public KivCabinetParameterPanel
{
public:
    KivCabinetParameterPanelOstraPlus() : KivCabinetParameterPanel (irPanelTraits::ostraPlus()) {}
};

class KivCustomCabinetParameterPanelOstraPlus final : public KivCustomCabinetParameterPanel
{
public:
    KivCustomCabinetParameterPanelOstraPlus() : KivCustomCabinetParameterPanel (irPanelTraits::ostraPlus()) {}
};

class KivCustomCabinetCollectionPanelOstraPlus final : public KivCustomCabinetCollectionPanel
{
public:
    KivCustomCabinetCollectionPanelOstraPlus() : KivCustomCabinetCollectionPanel (irPanelTraits::ostraPlus()) {}
};

/** The dialogs are created by their panels with the panel's row. */
using KivCustomCabinetExportPanelOstraPlus = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelOstraPlus = KivCustomCabinetPasteToPanel;
