#include "SideListSource.h"
#include "EditingPanelTraits.h"
#include "PanelServices.h"

#include "link/KIV_MIDI_IO.h"
#include "protocol/FramingARequests.h"

namespace
{
/** Every preset slot in one list, no factory bank: a press sends a program change, an exchange
    moves the IR records and cache files with the presets and is sent as SYX_CMD_SWAP_PRESET. */
class FramingASideList final : public SideListSource
{
public:
    explicit FramingASideList (const EditingPanelTraits& t) : traits (t) {}

    UserDataFramingA& mirror() const { return traits.mirror(); }

    int rowCount() const override { return mirror().presetCount; }
    bool hasTabs() const override { return false; }
    int userPresetCount() const override { return mirror().presetCount; }
    int currentSlot() const override { return editing::deviceStateByte (mirror(), 0); }
    int bankFlag() const override { return 1; }
    juce::String slotLabel (int slot) const override { return mirror().getUserPresetIndexName (slot); }
    juce::String presetName (int slot) const override { return mirror().getUserPresetName (slot); }

    bool select (int i) override
    {
        auto& m = mirror();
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
        auto& m = mirror();
        if (source < 0 || target < 0 || source >= m.presetCount || target >= m.presetCount)
            return;
        {
            const juce::ScopedLock sl (m.getLock());
            if (source < (int) m.irInfoTable.size() && target < (int) m.irInfoTable.size())
                std::swap (m.irInfoTable[(size_t) source], m.irInfoTable[(size_t) target]);
        }

        auto s = m.loadLocalIRData ((uint8_t) source), t = m.loadLocalIRData ((uint8_t) target);
        m.removeLocalIRData ((uint8_t) source);
        m.removeLocalIRData ((uint8_t) target);
        if (s.irValid != 0)
        {
            s.irIndex = target;
            m.saveLocalIRData (s);
        }
        if (t.irValid != 0)
        {
            t.irIndex = source;
            m.saveLocalIRData (t);
        }

        {
            const juce::ScopedLock sl (m.getLock());
            if (! m.deviceState.empty())
                m.deviceState[0] = (uint8_t) target;
            if (source < (int) m.presetGroups.size() && target < (int) m.presetGroups.size())
                std::swap (m.presetGroups[(size_t) source], m.presetGroups[(size_t) target]);
        }

        if (auto* io = getPanelServices().port())
        {
            auto* proto = &traits.protocol();
            const auto message = framingA::request::swapPreset ((uint8_t) source, (uint8_t) target);
            io->addOutputMessageFromData (message.data(), (int) message.size(),
                                          [proto] (const juce::MidiMessage& mm, const juce::KIV_MIDI_IO::SendData* sd)
                                          { return proto->swapPresetCheck (mm, sd); },
                                          nullptr, 1000);
        }
    }

private:
    const EditingPanelTraits& traits;
};
} // namespace

std::unique_ptr<SideListSource> makeFramingASideList (const EditingPanelTraits& traits)
{
    return std::make_unique<FramingASideList> (traits);
}
