#pragma once

#include "protocol/TransferRun.h"
#include "link/KivMidi.h"

#include <chrono>
#include <cstdint>
#include <functional>

/** A preset chosen on the device crosses the control and program changes the program sends:
    one that reaches the device after the device's choice acts on the preset it chose, while the
    program applied it to the preset before (or chose a preset over the device's choice). The
    protocol objects then read back where the device stands and what it plays. */
namespace controlcrossing
{
/** The port object, when there is one (asking never makes the dispatcher). */
inline juce::KIV_MIDI_IO* port()
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr ? midi->getMidiIO() : nullptr;
}

/** Whether a change of the program's may have crossed a device message that arrived at
    `arrived`. Any thread. */
inline bool crossed (std::chrono::steady_clock::time_point arrived)
{
    auto* io = port();
    return io != nullptr && io->controlMayHaveCrossed (arrived);
}

/** The port's count of queued control and program changes (0 without a port). A read-back of
    the edit buffer that finds this count changed since it was queued is older than an edit
    the mirror already holds: the edit went out after the read's answer. Any thread. */
inline std::uint64_t changesQueued()
{
    auto* io = port();
    return io != nullptr ? io->getControlChangesQueued() : 0;
}
/** What a protocol object does once it followed a preset chosen on the device (message
    thread): when a change of ours crossed the choice (`arrived`: when the choice came), it reads
    back at once; when we send a change in the time the device may still be loading the preset
    it chose, and may drop it, it reads back after that time. `readBack` reads where the device
    stands and what it plays. */
inline void followDeviceChoice (std::chrono::steady_clock::time_point arrived, TransferRuns& runs, std::function<void()> readBack)
{
    if (crossed (arrived))
        readBack();
    const auto changes = changesQueued();
    runs.afterDelay (juce::KIV_MIDI_IO::controlCrossingMs, [changes, readBack = std::move (readBack)] {
        if (changesQueued() != changes)
            readBack();
    });
}
} // namespace controlcrossing
