#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumen
{
/** The native window of a top-level component, for Component::createNewPeer overrides.

    On Linux the framework's window drives its repaints from a timer at the display's refresh
    rate that never stops, so an open window wakes the program 60 to 100 times a second while
    nothing changes. The window made here stops that timer once nothing has asked for a repaint
    for `idleStopMs`, and starts it again with the next repaint request (every change on screen
    asks for one). On other platforms it is the framework's own window.

    Compiled into the framework library itself (it needs the Linux window class). Message thread. */
juce::ComponentPeer* createIdleWindowPeer (juce::Component& component, int styleFlags, void* nativeWindowToAttachTo);

/** How long a window keeps its repaint timer after the last repaint request. */
constexpr int idleStopMs = 1500;

/** True while the window of `component` has its repaint timer running; on other platforms (or
    without a window made by createIdleWindowPeer) always true. Message thread. */
bool isRepaintTimerRunning (juce::Component& component);
} // namespace lumen
