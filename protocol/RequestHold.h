#pragma once

#include "link/KIV_MIDI_IO.h"

/** While it lives, every request queued on the constructing thread keeps `hold` until the
    request has left the link's queue, and so does every request its answer or its failure
    queues in turn (see juce::KIV_MIDI_IO::ScopedHold). A device-changing operation keeps its
    ticket this way: it runs until the device has answered the last read that settles its
    result. Holds nest; keep one on the stack.

    A step handed to the message thread carries RequestHold::current() and opens it there. */
using RequestHold = juce::KIV_MIDI_IO::ScopedHold;
