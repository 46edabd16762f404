#pragma once

#include <cstdint>

namespace device
{
/** What the device-aware widgets use of the model's data mirror: control changes by CC-table
    entry or block parameter, the current preset's value of a control change, the master
    volume. Message thread only. */
class WidgetMirror
{
public:
    virtual ~WidgetMirror() = default;

    /** CC number (0..127) held in entry `index` of the model's CC table. */
    virtual int ccTableEntry (int index) const = 0;
    /** CC number of parameter `parameter` of block `block`; 0 when the pair is unknown. */
    virtual int controlCC (int block, uint8_t parameter) const = 0;
    /** Current preset value of the field the CC table assigns to `cc`; 0 when none. */
    virtual int ccValue (uint8_t cc) const = 0;
    /** Stores the value into every current-preset field assigned to `cc`. */
    virtual void storeCC (uint8_t cc, uint8_t value) = 0;
    /** Stores the master volume of the current preset. */
    virtual void storeMasterVolume (uint8_t value) = 0;
};
} // namespace device
