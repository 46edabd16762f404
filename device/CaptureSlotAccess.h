#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>

namespace device { class Operations; }

/** What the capture-slot panel uses of a model's data mirror and protocol object. Each model
    family gives one edition; reads take the mirror's lock. Message thread. */
class CaptureSlotAccess
{
public:
    virtual ~CaptureSlotAccess() = default;

    /** The capture-slot count the device reported (0 before it did). */
    virtual int slotCount() const = 0;
    /** The names received since the last name request, index = slot (empty: not yet answered). */
    virtual juce::StringArray names() const = 0;
    virtual int selectedSlot() const = 0;
    virtual void setSelectedSlot (int slot) = 0;
    /** First byte of every capture packet header. */
    virtual uint8_t headerByte() const = 0;
    /** Slots the panel can show. */
    virtual int maxSlots() const = 0;

    /** Queues the 128-byte info record of a slot and the capture data (1024 floats of each
        filter, or weights in their place) as one transfer; `done` learns, on the message
        thread, whether the device took all of it (false also when a port closes meanwhile). */
    virtual void upload (uint8_t slot, uint8_t type, const uint8_t* record128, const float* g1, const float* g2,
                         std::function<void (bool)> done) = 0;
    /** Queues the deletion of a slot. */
    virtual void deleteCapture (uint8_t slot) = 0;
    /** Empties the names and requests every slot's name again. */
    virtual void resetAllNames() = 0;
    /** The model's one device-changing operation at a time: an upload and a deletion start
        there. */
    virtual device::Operations& operations() const = 0;
};
