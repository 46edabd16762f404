/*
 * Feeds the device's log observer into a file stream that is opened before the observer is set and
 * outlives it.
 */
#include "tests/sim/SimMidiLogFile.h"

namespace lumen::sim
{
SimMidiLogFile::SimMidiLogFile (SimulatedDevice& d, const juce::File& file) : device (d)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old log must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // Returning here leaves out null and no observer set, so the callback can use out unchecked.
    if (stream->failedToOpen())
        return;
    out = std::move (stream);
    device.setLogObserver ([this] (const SimulatedDevice::LogEntry& entry)
    {
        const std::lock_guard<std::mutex> l (writing);
        out->writeText (SimulatedDevice::logLine (entry) + "\n", false, false, nullptr);
        out->flush();
    });
}

SimMidiLogFile::~SimMidiLogFile()
{
    device.setLogObserver (nullptr);
}
} // namespace lumen::sim
