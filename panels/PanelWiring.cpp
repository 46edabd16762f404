#include "panels/PanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/presets/PresetPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/settings/SettingsWiring.h"
#include "panels/Borel/KivInstrumentPanelBorel.h"
#include "panels/Borel/KivSidePanelBorel.h"
#include "panels/ir/KivIRPanelEditions.h"
#include "widgets/WidgetServices.h"
#include "protocol/UserDataBorel.h"
#include "catalogue/DeviceId.h"
#include "protocol/FramingAModels.h"

namespace
{
/** A framing-A data mirror seen through the widgets' seam; the mirror is reached when used. */
class FramingAWidgetMirror final : public WidgetDataMirror
{
public:
    explicit FramingAWidgetMirror (int modelDeviceId) : deviceId (modelDeviceId) {}

    int getCCTableEntry (int index) const override { return juce::jmax (0, editing::ccEntry (mirror(), index)); }
    int getCurrentPresetMidiCC (int block, juce::uint8 parameter) const override
    {
        return mirror().getCurrentPresetMidiCC ((iMODULE) block, parameter);
    }
    int getCurrentPresetMidiCCValue (juce::uint8 cc) const override { return mirror().getCurrentPresetMidiCCValue (cc, false); }
    void setCurrentPresetMidiCCValue (juce::uint8 cc, juce::uint8 value) override { mirror().setCurrentPresetMidiCCValue (cc, value); }
    void setCurrentPresetMasterVolume (juce::uint8 value) override { mirror().setCurrentPresetMasterVolume (value); }

    bool handles (int id) const { return id == deviceId; }

private:
    UserDataFramingA& mirror() const { return *framingA::dataMirror (deviceId); }

    const int deviceId;
};

/** Borel's data mirror seen through the widgets' seam. Borel has no CC table: its control
    changes are fixed, entry n being CC n, and block b's parameter k is CC 11 + 6 (b - 1) + k. */
class BorelWidgetMirror final : public WidgetDataMirror
{
public:
    int getCCTableEntry (int index) const override { return juce::jlimit (0, 127, index); }
    int getCurrentPresetMidiCC (int block, juce::uint8 parameter) const override
    {
        return block >= 1 && block <= 8 && parameter < 6 ? 11 + 6 * (block - 1) + parameter : 0;
    }
    int getCurrentPresetMidiCCValue (juce::uint8 cc) const override { return UserDataBorel::GetInstancePtr()->getCurrentPresetMidiCCValue (cc); }
    void setCurrentPresetMidiCCValue (juce::uint8 cc, juce::uint8 value) override { UserDataBorel::GetInstancePtr()->setCurrentPresetMidiCCValue (cc, value); }
    void setCurrentPresetMasterVolume (juce::uint8 value) override { UserDataBorel::GetInstancePtr()->setCurrentPresetMasterVolume (value); }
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

    // Every framing-A model's mirror, the compressor view's Elvar mirror among them.
    static FramingAWidgetMirror mirrors[] { FramingAWidgetMirror (DEVICE_ID_OSTRA), FramingAWidgetMirror (DEVICE_ID_OSTRAPLUS),
                                            FramingAWidgetMirror (DEVICE_ID_CINDRA), FramingAWidgetMirror (DEVICE_ID_BORELPLUS),
                                            FramingAWidgetMirror (DEVICE_ID_ELVAR) };
    static BorelWidgetMirror borelMirror;
    auto& services = getWidgetServices();
    auto previous = services.getDataMirror;
    services.getDataMirror = [previous] (int deviceId) -> WidgetDataMirror*
    {
        for (auto& m : mirrors)
            if (m.handles (deviceId))
                return &m;
        if (deviceId == DEVICE_ID_BOREL)
            return &borelMirror;
        return previous ? previous (deviceId) : nullptr;
    };
}
