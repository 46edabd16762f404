#pragma once

#include <cstdint>
#include <optional>

namespace device
{
/** What the drum machine and looper panel reads of and sends to the device: the drum and loop
    blocks and their control changes. Message thread. */
class DrumLoopDevice
{
public:
    virtual ~DrumLoopDevice() = default;

    /** The controls the panel sends as control changes. */
    enum class Control { drumOn, drumStyle, drumLevel, loopState, loopLevel };

    /** Byte `index` of the drum or loop block; -1 outside it. */
    virtual int drumByte (int index) const = 0;
    virtual int loopByte (int index) const = 0;
    /** Changes a byte of the block; false (nothing changed) outside it. */
    virtual bool setDrumByte (int index, uint8_t value) = 0;
    virtual bool setLoopByte (int index, uint8_t value) = 0;
    /** Sends the drum or loop block as it is now. */
    virtual void writeDrum() = 0;
    virtual void writeLoop() = 0;

    /** Queues the control change of `control`, followed by a pause of `waitMs`; nothing where
        the CC table gives it no controller. */
    virtual void send (Control control, int value, int waitMs) = 0;
    /** The control a controller the device sent stands for, if any. */
    virtual std::optional<Control> controlOf (int controller) const = 0;
};
} // namespace device
