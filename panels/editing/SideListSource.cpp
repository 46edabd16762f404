#include "SideListSource.h"
#include "EditingPanelTraits.h"
#include "panels/common/PanelServices.h"

#include "device/Operations.h"
#include "link/KIV_MIDI_IO.h"
#include "protocol/RequestHold.h"

namespace
{
/** Every preset slot in one list, or (models with a factory bank) one bank at a time behind the
    tabs: a press sends a program change, an exchange is sent as SYX_CMD_SWAP_PRESET and moves the
    presets, IR records and cache files in the mirror once the device acknowledges it. */
class FramingASideList final : public SideListSource
{
public:
    explicit FramingASideList (const EditingPanelTraits& t) : traits (t) {}

    UserDataFramingA& mirror() const { return traits.mirror(); }

    int rowCount() const override { return traits.sideListTabs ? mirror().userPresetCount : mirror().presetCount; }
    bool hasTabs() const override { return traits.sideListTabs; }
    int userPresetCount() const override { return traits.sideListTabs ? mirror().userPresetCount : mirror().presetCount; }
    int currentSlot() const override { return editing::deviceStateByte (mirror(), 0); }
    int bankFlag() const override
    {
        if (! traits.sideListTabs)
            return 1;
        auto& m = mirror();
        const juce::ScopedLock sl (m.getLock());
        return m.bankFlag;
    }
    juce::String slotLabel (int slot) const override { return mirror().getUserPresetIndexName (slot); }
    juce::String presetName (int slot) const override { return mirror().getUserPresetName (slot); }

    bool select (int i) override
    {
        auto& m = mirror();
        if (operations().refuse())
            return false;
        if (traits.sideListTabs)
        {
            // A slot without a stored preset, or the current one, is not recalled.
            if (! m.changeCurrentPreset (i))
                return false;
            if (auto* io = getPanelServices().port())
                io->addProgramChange (i);
            return true;
        }
        if (auto* io = getPanelServices().port())
            io->addProgramChange (i);
        m.changeCurrentPreset (i);
        if (m.getTempResetPresetIR())
        {
            {
                const juce::ScopedLock sl (m.getLock());
                if (i < (int) m.irInfoTable.size())
                    m.irInfoTable[(size_t) i] = {};
            }
            m.removeLocalIRData ((uint8_t) i);
            traits.protocol().getIRCrcAndName ((uint8_t) i);
        }
        return true;
    }

    void swap (int source, int target) override
    {
        // The rows keep their labels until the device has exchanged the slots: its
        // acknowledgement moves the mirror and the IR cache, and the device-state answer that
        // follows relabels the list.
        auto& m = mirror();
        if (source < 0 || target < 0 || source >= m.presetCount || target >= m.presetCount)
            return;
        auto ticket = operations().start (device::Operations::Kind::presetSwap);
        if (! ticket)
            return;
        const RequestHold hold (ticket.hold());
        traits.protocol().swapPreset ((uint8_t) source, (uint8_t) target);
    }

private:
    device::Operations& operations() const { return device::operationsFor (traits.protocol().traits.deviceId); }

    const EditingPanelTraits& traits;
};
} // namespace

std::unique_ptr<SideListSource> makeFramingASideList (const EditingPanelTraits& traits)
{
    return std::make_unique<FramingASideList> (traits);
}
