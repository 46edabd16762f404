/*
 * Registers the editing and side panels of two models with the shell, and gives the widgets access
 * to the data of three. Each mirror class adapts a model's user data to WidgetDataMirror, and the
 * resolver installed in the widget services picks one by device id. Ids it does not know go on to
 * the resolver that was installed before.
 */
#include "PanelWiring.h"
#include "app/ShellPanels.h"
#include "panels/Ostra/KivInstrumentPanelOstra.h"
#include "panels/OstraPlus/KivInstrumentPanelOstraPlus.h"
#include "widgets/WidgetServices.h"
#include "protocol/UserDataBorel.h"
#include "catalogue/DeviceId.h"

namespace
{
/** A framing-A data mirror seen through the widgets' seam. */
class FramingAWidgetMirror final : public WidgetDataMirror
{
public:
    explicit FramingAWidgetMirror (const OstraPanelTraits& t) : traits (t) {}

    // A negative answer from ccEntry becomes 0, so callers receive no negative controller number.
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

/** Borel's data mirror seen through the widgets' seam. Borel has no CC table: its control
    changes are fixed, entry n being CC n, and block b's parameter k is CC 11 + 6 (b - 1) + k. */
class BorelWidgetMirror final : public WidgetDataMirror
{
public:
    int getCCTableEntry (int index) const override { return juce::jlimit (0, 127, index); }
    int getCurrentPresetMidiCC (int block, juce::uint8 parameter) const override
    {
        // Block 2, parameter 3 is 11 + 6 + 3 = CC 20, and the last one, block 8, parameter 5, is
        // CC 58. A block or parameter outside the ranges answers 0.
        return block >= 1 && block <= 8 && parameter < 6 ? 11 + 6 * (block - 1) + parameter : 0;
    }
    int getCurrentPresetMidiCCValue (juce::uint8 cc) const override { return UserDataBorel::GetInstancePtr()->getCurrentPresetMidiCCValue (cc); }
    void setCurrentPresetMidiCCValue (juce::uint8 cc, juce::uint8 value) override { UserDataBorel::GetInstancePtr()->setCurrentPresetMidiCCValue (cc, value); }
    void setCurrentPresetMasterVolume (juce::uint8 value) override { UserDataBorel::GetInstancePtr()->setCurrentPresetMasterVolume (value); }
};

// Hands over two makers, not panels: an instance is created only when the factory calls one.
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

    // Static because the resolver below gives out raw pointers to these objects and outlives this
    // function.
    static FramingAWidgetMirror ostraMirror (panelTraits::ostra), ostraPlusMirror (panelTraits::ostraPlus);
    static BorelWidgetMirror borelMirror;
    auto& services = getWidgetServices();
    // Copied before the assignment below replaces it. The new resolver holds this copy and asks it
    // last, so mirrors installed earlier still answer for their own models; it may be empty, which
    // the last line allows for.
    auto previous = services.getDataMirror;
    services.getDataMirror = [previous] (int deviceId) -> WidgetDataMirror*
    {
        if (deviceId == panelTraits::ostra.deviceId)
            return &ostraMirror;
        if (deviceId == panelTraits::ostraPlus.deviceId)
            return &ostraPlusMirror;
        if (deviceId == DEVICE_ID_BOREL)
            return &borelMirror;
        return previous ? previous (deviceId) : nullptr;
    };
}
