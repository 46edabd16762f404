#pragma once

#include "tests/sim/SimulatedDevice.h"

#include <memory>
#include <mutex>

namespace lumen::sim
{
/** Writes a device's log to a file as it happens: every message that crosses the port becomes
    one line (SimulatedDevice::logLine), written and flushed at once, so a running session can
    be watched. The file is replaced when the writer opens it. Detaches from the device when
    destroyed; destroy it before the device. */
class SimMidiLogFile
{
public:
    SimMidiLogFile (SimulatedDevice& device, const juce::File& file);
    ~SimMidiLogFile();

    /** False when the file could not be opened (nothing is written then). */
    bool isOpen() const { return out != nullptr; }

private:
    SimulatedDevice& device;
    std::mutex writing;
    std::unique_ptr<juce::FileOutputStream> out;
};
} // namespace lumen::sim
