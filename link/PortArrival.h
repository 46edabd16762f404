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

/** Whether the port received `message` before the moment the millisecond counter
    (Time::getMillisecondCounterHiRes) read `counterMs`. Compared on the counter the port stamps
    with, so the order of the two moments is exact, however late a thread got round to the
    message. A message without a stamp, or with one the counter cannot have given before
    `counterMs` (later, or more than a minute older), was not received before. Any thread. */
bool portReceivedBefore (const MidiMessage& message, double counterMs);
} // namespace juce
