#include "panels/PanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/Borel/KivCabinetPopupMenu.h"
#include "panels/ir/KivIRPanelEditions.h"
#include "widgets/WidgetServices.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/common/PanelEdition.h"
#include "device/ModelDevice.h"

#include <map>

namespace
{
/** A model's data mirror seen through the widgets' seam: its device's widget mirror. */
class DeviceWidgetMirror final : public WidgetDataMirror
{
public:
    explicit DeviceWidgetMirror (device::ModelDevice& d) : mirror (d.widgetMirror()) {}

    int getCCTableEntry (int index) const override { return mirror.ccTableEntry (index); }
    int getCurrentPresetMidiCC (int block, juce::uint8 parameter) const override { return mirror.controlCC (block, parameter); }
    int getCurrentPresetMidiCCValue (juce::uint8 cc) const override { return mirror.ccValue (cc); }
    void setCurrentPresetMidiCCValue (juce::uint8 cc, juce::uint8 value) override { mirror.storeCC (cc, value); }
    void setCurrentPresetMasterVolume (juce::uint8 value) override { mirror.storeMasterVolume (value); }

private:
    device::WidgetMirror& mirror;
};
} // namespace

void registerEditingPanels()
{
    using panelfamily::editionFor;
    for (auto& model : lumen::catalogue::models())
    {
        const int id = model.deviceId;
        auto editing = editionFor<KivInstrumentPanelOstra, KivInstrumentPanelOstraPlus, KivInstrumentPanelBorel,
                                  KivInstrumentPanelCindra, KivInstrumentPanelBorelPlus, KivInstrumentPanelElvar> (id);
        auto side = editionFor<KivSidePanelOstra, KivSidePanelOstraPlus, KivSidePanelBorel, KivSidePanelCindra,
                               KivSidePanelBorelPlus, KivSidePanelElvar> (id);
        if (editing && side)
            shell::PanelFactory::registerModelPanels (id, std::move (editing), std::move (side));

        // The cabinet sub-panels: stock cabinet, preset IR and IR library.
        const std::pair<CabinetSubPanel, panelfamily::Creator> cabinetPanels[] {
            { CabinetSubPanel::cabinetParameters,
              editionFor<KivCabinetParameterPanelOstra, KivCabinetParameterPanelOstraPlus, KivCabinetParameterPanelCindra,
                         KivCabinetParameterPanelBorelPlus, KivCabinetParameterPanelElvar> (id) },
            { CabinetSubPanel::presetIR,
              editionFor<KivCustomCabinetParameterPanelOstra, KivCustomCabinetParameterPanelOstraPlus,
                         KivCustomCabinetParameterPanelCindra, KivCustomCabinetParameterPanelBorelPlus,
                         KivCustomCabinetParameterPanelElvar, KivCabinetPopupMenu> (id) },
            { CabinetSubPanel::irLibrary,
              editionFor<KivCustomCabinetCollectionPanelOstra, KivCustomCabinetCollectionPanelOstraPlus,
                         KivCustomCabinetCollectionPanelCindra, KivCustomCabinetCollectionPanelBorelPlus,
                         KivCustomCabinetCollectionPanelElvar> (id) },
        };
        for (auto& [kind, maker] : cabinetPanels)
            if (maker)
                CabinetSubPanels::registerCreator (kind, id, maker);
    }
}

void connectWidgetMirrors()
{
    auto& services = getWidgetServices();
    auto previous = services.getDataMirror;
    services.getDataMirror = [previous] (int deviceId) -> WidgetDataMirror*
    {
        static std::map<int, DeviceWidgetMirror> mirrors;
        if (auto* d = device::forId (deviceId))
            return &mirrors.try_emplace (deviceId, *d).first->second;
        return previous ? previous (deviceId) : nullptr;
    };
}
