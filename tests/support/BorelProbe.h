#pragma once

// What only tests reach of Borel's protocol object: the wait of its IR read, which they shorten,
// and the lock of its chain state.

#include "protocol/borel/KivMidiTransmissionBorel.h"

namespace lumen::test
{
struct BorelProbe
{
    /** Wait of one sending of the IR read, ms. Message thread. */
    static int irReadWaitMs (const KivMidiTransmissionBorel& p) { return p.irReadWait; }
    static void setIRReadWaitMs (KivMidiTransmissionBorel& p, int ms) { p.irReadWait = ms; }
    /** The lock of the chain state (the receive buffer, the pending step). */
    static juce::CriticalSection& stateLock (KivMidiTransmissionBorel& p) { return p.stateLock; }
};
} // namespace lumen::test
