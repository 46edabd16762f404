#pragma once

namespace juce
{
/** The longest a message took in a VirtualMidiPortBackend from sendToInput until the open input's
    callback was through with it, since the last call, ms (every virtual backend of the process);
    the call starts the count again. On a loaded machine the program may take a device's answer
    only after its wait for it ended. Test helper; any thread. */
double takeLongestVirtualInputDelayMs();

/** Makes the input thread of every virtual backend of the process take `ms` over each message
    before its callback gets it, as a loaded machine's input thread falls behind the port: the
    message keeps the stamp of its arrival. 0 (the default) delivers at once. Test helper; any
    thread. */
void setVirtualInputLagMs (double ms);
} // namespace juce
