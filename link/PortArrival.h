#pragma once

#include <chrono>
#include <juce_audio_devices/juce_audio_devices.h>

namespace juce
{
/** When the port received `message`, on the steady clock: from its time stamp, which the port
    sets on reception (seconds of the millisecond counter), not from when a thread got round to
    it, which a loaded machine may delay past a change the program sent meanwhile. A message
    without a stamp, or with one the counter cannot have given (ahead of it, or older than a
    minute), arrived now. Any thread. */
std::chrono::steady_clock::time_point portArrivalOf (const MidiMessage& message);
} // namespace juce
