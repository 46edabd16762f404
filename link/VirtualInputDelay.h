#pragma once

namespace juce
{
/** The longest a message took in a VirtualMidiPortBackend from sendToInput until the open input's
    callback was through with it, since the last call, ms (every virtual backend of the process);
    the call starts the count again. On a loaded machine the program may take a device's answer
    only after its wait for it ended. Test helper; any thread. */
double takeLongestVirtualInputDelayMs();
} // namespace juce
