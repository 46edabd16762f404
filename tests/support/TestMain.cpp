#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestSupport.h"

#include <X11/Xlib.h>

// A shard run side by side with others first takes its slot of the shared pool (see
// tests/support/side-by-side.sh).
// The test thread is JUCE's message thread: tests post, then pump the loop with a cap.
// Before anything else the process takes a folder of its own and points HOME and TMPDIR into it,
// so test programs running in parallel never share a file or touch the user's folders.
// Device time limits run at the test scale (LUMEN_DEVICE_TIME_SCALE overrides it: 1 runs them
// as the program does).
// --minimal-answers and --longest-answers make every simulated device of the program answer in
// that form (they reach the simulated devices as LUMEN_SIM_ANSWERS).
int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]) == "--minimal-answers" || std::string (argv[i]) == "--longest-answers")
            setenv ("LUMEN_SIM_ANSWERS", std::string (argv[i]) == "--minimal-answers" ? "minimal" : "longest", 1);

    if (! lumen::test::takePoolSlot() || ! lumen::test::isolateProcess())
        return 1;
    lumen::test::applyDeviceTimeScale();

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        // A test display has no window manager, so the window-manager atoms a desktop window is
        // given do not exist until a client names them, and the framework takes the protocols
        // atom as it finds it when it opens its display: a window put on the desktop would end
        // the process with an X error. They are named on a connection held for the whole run
        // (the server forgets its atoms when its last client leaves).
        Display* held = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
        if (held != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE" })
                XInternAtom (held, name, False);
        {
            juce::ScopedJuceInitialiser_GUI juceInit;
            result = RUN_ALL_TESTS();
        }
        if (held != nullptr)
            XCloseDisplay (held);
    }
    lumen::test::removeProcessFolder();
    return result;
}
