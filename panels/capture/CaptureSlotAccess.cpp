/*
 * Adapts the framing-A data mirror and protocol object to the capture-slot interface the panel
 * works with. Questions about slots are answered from the mirror, while uploads, deletions and
 * name resets go to the protocol. The slot count, the selection and the header byte are read or
 * written under the mirror's lock, held just for that one access.
 */
#include "panels/capture/CaptureSlotAccess.h"
#include "device/Operations.h"
#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/UserDataFramingA.h"

namespace
{
class FramingACaptureSlots final : public CaptureSlotAccess
{
public:
    FramingACaptureSlots (UserDataFramingA& m, KivMidiTransmissionFramingA& p) : mirror (m), protocol (p) {}

    int slotCount() const override
    {
        const juce::ScopedLock sl (mirror.getLock());
        return mirror.captureSlotCount;
    }
    juce::StringArray names() const override { return mirror.getCaptureNames(); }
    int selectedSlot() const override
    {
        const juce::ScopedLock sl (mirror.getLock());
        return mirror.selectedCaptureSlot;
    }
    void setSelectedSlot (int slot) override
    {
        const juce::ScopedLock sl (mirror.getLock());
        mirror.selectedCaptureSlot = slot;
    }
    uint8_t headerByte() const override
    {
        const juce::ScopedLock sl (mirror.getLock());
        return mirror.captureHeaderByte;
    }
    int maxSlots() const override { return mirror.captureSlotLimit; }

    void upload (uint8_t slot, uint8_t type, const uint8_t* record, const float* g1, const float* g2,
                 std::function<void (bool)> done) override
    {
        // headerByte() has taken and released the mirror's lock before the protocol is called, so
        // the transfer is not started under that lock.
        protocol.uploadCapture (headerByte(), slot, type, record, g1, g2, std::move (done));
    }
    void deleteCapture (uint8_t slot) override { protocol.deleteBlackBox (headerByte(), slot); }
    void resetAllNames() override { protocol.resetAllBlackBoxName(); }
    device::Operations& operations() const override { return device::operationsFor (mirror.traits.deviceId); }

private:
    // Held by reference and not owned: both objects must outlive this adapter.
    UserDataFramingA& mirror;
    KivMidiTransmissionFramingA& protocol;
};
} // namespace

std::unique_ptr<CaptureSlotAccess> makeFramingACaptureSlots (UserDataFramingA& mirror, KivMidiTransmissionFramingA& protocol)
{
    return std::make_unique<FramingACaptureSlots> (mirror, protocol);
}
