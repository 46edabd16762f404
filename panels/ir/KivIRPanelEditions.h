/*
 * Turns the shared IR panels into separate types for each model by fixing the model's traits row
 * as a template argument. The argument is a function, not an object, so row() runs when a panel is
 * built or modelId() is called, and naming an alias reads no traits. Three panels get a class of
 * their own for each row, while the export and paste names all stand for one class each. Those two
 * therefore can't be told apart by type, and overloads or specialisations on their model names
 * would collide.
 */
#pragma once

#include "panels/ir/KivCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "panels/ir/KivCustomCabinetExportPanel.h"
#include "panels/ir/KivCustomCabinetParameterPanel.h"
#include "panels/ir/KivCustomCabinetPasteToPanel.h"
#include "panels/common/PanelServices.h"

/** The IR panels of one model: editions of the shared IR panels on the model's row. */
template <const IRPanelTraits& (*row)()>
struct IRPanelEdition
{
    // Needs no constructor arguments, so code that knows only the type can create the panel with
    // the right row.
    class CabinetParameters final : public KivCabinetParameterPanel
    {
    public:
        CabinetParameters() : KivCabinetParameterPanel (row()) {}
        // Static, so the id can be asked before any panel exists. It comes from the same row the
        // constructor passes on, which keeps the two in step.
        static int modelId() { return row().deviceId; }
    };

    class PresetIR final : public KivCustomCabinetParameterPanel
    {
    public:
        PresetIR() : KivCustomCabinetParameterPanel (row()) {}
        // For example, KivCustomCabinetParameterPanelCindra::modelId() calls
        // irPanelTraits::cindra() and returns that row's deviceId.
        static int modelId() { return row().deviceId; }
    };

    // Each row gives a distinct Library type, even though the behaviour comes from the one base
    // class and differs only through the row.
    class Library final : public KivCustomCabinetCollectionPanel
    {
    public:
        Library() : KivCustomCabinetCollectionPanel (row()) {}
        static int modelId() { return row().deviceId; }
    };
};

// The models' names of them. The dialogs are created by their panels with the panel's row.
using KivCabinetParameterPanelOstra = IRPanelEdition<irPanelTraits::ostra>::CabinetParameters;
using KivCustomCabinetParameterPanelOstra = IRPanelEdition<irPanelTraits::ostra>::PresetIR;
using KivCustomCabinetCollectionPanelOstra = IRPanelEdition<irPanelTraits::ostra>::Library;
using KivCustomCabinetExportPanelOstra = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelOstra = KivCustomCabinetPasteToPanel;

using KivCabinetParameterPanelOstraPlus = IRPanelEdition<irPanelTraits::ostraPlus>::CabinetParameters;
using KivCustomCabinetParameterPanelOstraPlus = IRPanelEdition<irPanelTraits::ostraPlus>::PresetIR;
using KivCustomCabinetCollectionPanelOstraPlus = IRPanelEdition<irPanelTraits::ostraPlus>::Library;
using KivCustomCabinetExportPanelOstraPlus = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelOstraPlus = KivCustomCabinetPasteToPanel;

using KivCabinetParameterPanelCindra = IRPanelEdition<irPanelTraits::cindra>::CabinetParameters;
using KivCustomCabinetParameterPanelCindra = IRPanelEdition<irPanelTraits::cindra>::PresetIR;
using KivCustomCabinetCollectionPanelCindra = IRPanelEdition<irPanelTraits::cindra>::Library;
using KivCustomCabinetExportPanelCindra = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelCindra = KivCustomCabinetPasteToPanel;

using KivCabinetParameterPanelBorelPlus = IRPanelEdition<irPanelTraits::borelPlus>::CabinetParameters;
using KivCustomCabinetParameterPanelBorelPlus = IRPanelEdition<irPanelTraits::borelPlus>::PresetIR;
using KivCustomCabinetCollectionPanelBorelPlus = IRPanelEdition<irPanelTraits::borelPlus>::Library;
using KivCustomCabinetExportPanelBorelPlus = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelBorelPlus = KivCustomCabinetPasteToPanel;

using KivCabinetParameterPanelElvar = IRPanelEdition<irPanelTraits::elvar>::CabinetParameters;
using KivCustomCabinetParameterPanelElvar = IRPanelEdition<irPanelTraits::elvar>::PresetIR;
using KivCustomCabinetCollectionPanelElvar = IRPanelEdition<irPanelTraits::elvar>::Library;
using KivCustomCabinetExportPanelElvar = KivCustomCabinetExportPanel;
using KivCustomCabinetPasteToPanelElvar = KivCustomCabinetPasteToPanel;
