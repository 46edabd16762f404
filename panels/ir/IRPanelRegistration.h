#pragma once

#include "panels/editing/PanelServices.h"

/** Registers a model's three cabinet sub-panels (stock cabinet, preset IR, IR library) with
    the editing panels' sub-panel registry. Message thread, at start-up. */
template <typename Stock, typename PresetIR, typename Library>
void registerCabinetSubPanels (int deviceId)
{
    CabinetSubPanels::registerCreator (CabinetSubPanel::cabinetParameters, deviceId, [] { return std::make_unique<Stock>(); });
    CabinetSubPanels::registerCreator (CabinetSubPanel::presetIR, deviceId, [] { return std::make_unique<PresetIR>(); });
    CabinetSubPanels::registerCreator (CabinetSubPanel::irLibrary, deviceId, [] { return std::make_unique<Library>(); });
}
