#include "KivSidePanelBorel.h"

#include "panels/common/PanelServices.h"
#include "catalogue/DeviceId.h"
#include "device/Operations.h"
#include "link/KIV_MIDI_IO.h"
#include "protocol/RequestHold.h"
#include "protocol/KivMidiTransmissionBorel.h"
#include "protocol/UserDataBorel.h"

namespace
{
class BorelSideList final : public SideListSource
{
public:
    UserDataBorel& mirror() const { return *UserDataBorel::GetInstancePtr(); }

    int rowCount() const override { return mirror().userPresetCount; }
    bool hasTabs() const override { return true; }
    int userPresetCount() const override { return mirror().userPresetCount; }
    int currentSlot() const override { return mirror().getCurrentPresetSlot(); }
    int bankFlag() const override
    {
        const juce::ScopedLock sl (mirror().getLock());
        return mirror().bankFlag;
    }
    juce::String slotLabel (int slot) const override { return mirror().getUserPresetIndexName (slot); }
    juce::String presetName (int slot) const override { return mirror().getUserPresetName (slot); }

    bool select (int slot) override
    {
        if (operations().refuse() || ! mirror().changeCurrentPreset (slot))
            return false;
        if (auto* port = getPanelServices().port())
            port->addControllerEvent (60, slot, 20);
        return true;
    }

    void swap (int source, int target) override
    {
        auto ticket = operations().start (device::Operations::Kind::presetSwap);
        if (! ticket)
            return;
        const RequestHold hold (ticket.hold());
        KivMidiTransmissionBorel::GetInstancePtr()->switchPreset (source, target);
    }

private:
    static device::Operations& operations() { return device::operationsFor (DEVICE_ID_BOREL); }
};
} // namespace

std::unique_ptr<SideListSource> makeBorelSideList()
{
    return std::make_unique<BorelSideList>();
}
