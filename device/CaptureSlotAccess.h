#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>

namespace device
{
/** The capture slots of a model as the capture-slot panel sees them: their count, names and
    selection, and the import and deletion that change them. Each model family gives one
    edition, owned by the model's device (ModelDevice::captures(), null where the model has no
    capture slots); reads take the data mirror's lock. Message thread. */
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
    /** A slot as its row in the capture list names it when it holds no name, and as the news
        of a cut operation names it: the rows count from 0. */
    static juce::String rowLabel (int slot) { return juce::String (slot); }

    //==============================================================================
    // Operations. Each takes the model's operation ticket itself, refused as busy (with the
    // "Transfer Busy" hint, nothing sent) while another operation runs.

    /** Starts a capture import as the model's one operation: it holds from the chosen file,
        through its check or conversion, to the end of its upload. False while another runs
        (an import already begun included). */
    virtual bool beginImport() = 0;
    /** Ends an import begun with beginImport that sends nothing (its file was refused, its
        panel went). Nothing when no such import holds the operation. */
    virtual void abandonImport() = 0;
    /** Queues the 128-byte info record of a slot and the capture data (1024 floats of each
        filter, or weights in their place) as one transfer, under the import begun with
        beginImport (or, without one, an upload of its own); the operation ends with the
        transfer. `done` learns, on the message thread, whether the device took all of it (false
        also when a port closes meanwhile). False (nothing queued, `done` not called) when
        refused. */
    virtual bool upload (uint8_t slot, uint8_t type, const uint8_t* record128, const float* g1, const float* g2,
                         std::function<void (bool)> done) = 0;
    /** Queues the deletion of a slot as the model's one operation; once the device has answered
        it or it was dropped, every slot's name is read again (the names empty meanwhile), and
        the operation ends with that read. False (nothing queued) when refused. */
    virtual bool deleteCapture (uint8_t slot) = 0;
    /** Empties the names and requests every slot's name again (a read: no operation). */
    virtual void resetAllNames() = 0;
};
} // namespace device
