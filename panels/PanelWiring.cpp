#include "panels/PanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/presets/PresetPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/settings/SettingsWiring.h"
#include "panels/Borel/KivInstrumentPanelBorel.h"
#include "panels/Borel/KivSidePanelBorel.h"
#include "panels/ir/KivIRPanelEditions.h"
#include "widgets/WidgetServices.h"
#include "catalogue/DeviceId.h"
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
    EditingPanelEdition<panelTraits::ostra>::registerPanels();
    EditingPanelEdition<panelTraits::ostraPlus>::registerPanels();
    shell::PanelFactory::registerModelPanels (DEVICE_ID_BOREL, [] { return std::make_unique<KivInstrumentPanelBorel>(); },
                                              [] { return std::make_unique<KivSidePanelBorel>(); });
    EditingPanelEdition<panelTraits::cindra>::registerPanels();
    EditingPanelEdition<panelTraits::borelPlus>::registerPanels();
    EditingPanelEdition<panelTraits::elvar>::registerPanels();
    IRPanelEdition<irPanelTraits::ostra>::registerCabinetSubPanels();
    IRPanelEdition<irPanelTraits::ostraPlus>::registerCabinetSubPanels();
    IRPanelEdition<irPanelTraits::cindra>::registerCabinetSubPanels();
    IRPanelEdition<irPanelTraits::borelPlus>::registerCabinetSubPanels();
    IRPanelEdition<irPanelTraits::elvar>::registerCabinetSubPanels();
    presetpanels::registerPresetPanels();
    registerSettingsPanels();

    // Every model's mirror, through its device.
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
