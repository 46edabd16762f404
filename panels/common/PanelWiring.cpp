#include "PanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/Ostra/KivInstrumentPanelOstra.h"
#include "panels/OstraPlus/KivInstrumentPanelOstraPlus.h"
#include "widgets/WidgetServices.h"

namespace
{
/** A framing-A data mirror seen through the widgets' seam. */
class FramingAWidgetMirror final : public WidgetDataMirror
{
public:
    explicit FramingAWidgetMirror (const OstraPanelTraits& t) : traits (t) {}

    int getCCTableEntry (int index) const override { return juce::jmax (0, ostrafamily::ccEntry (traits.mirror(), index)); }
    int getCurrentPresetMidiCC (int block, juce::uint8 parameter) const override
    {
        return traits.mirror().getCurrentPresetMidiCC ((iMODULE) block, parameter);
    }
    int getCurrentPresetMidiCCValue (juce::uint8 cc) const override { return traits.mirror().getCurrentPresetMidiCCValue (cc, false); }
    void setCurrentPresetMidiCCValue (juce::uint8 cc, juce::uint8 value) override { traits.mirror().setCurrentPresetMidiCCValue (cc, value); }
    void setCurrentPresetMasterVolume (juce::uint8 value) override { traits.mirror().setCurrentPresetMasterVolume (value); }

private:
    const OstraPanelTraits& traits;
};

template <typename Editing, typename Side>
void registerModel (const OstraPanelTraits& t)
{
    shell::PanelFactory::registerModelPanels (t.deviceId,
                                              [] { return std::make_unique<Editing>(); },
                                              [] { return std::make_unique<Side>(); });
}
} // namespace

void registerEditingPanels()
{
    registerModel<KivInstrumentPanelOstra, KivSidePanelOstra> (panelTraits::ostra);
    registerModel<KivInstrumentPanelOstraPlus, KivSidePanelOstraPlus> (panelTraits::ostraPlus);

    static FramingAWidgetMirror ostraMirror (panelTraits::ostra), ostraPlusMirror (panelTraits::ostraPlus);
    auto& services = getWidgetServices();
    auto previous = services.getDataMirror;
    services.getDataMirror = [previous] (int deviceId) -> WidgetDataMirror*
    {
        if (deviceId == panelTraits::ostra.deviceId)
            return &ostraMirror;
        if (deviceId == panelTraits::ostraPlus.deviceId)
            return &ostraPlusMirror;
        return previous ? previous (deviceId) : nullptr;
    };
}
