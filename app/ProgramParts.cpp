/*
 * Calls the registration function of each panel subsystem whose wiring header the build can find.
 * The __has_include probes set a macro to 1 or 0, so a program without one of these headers still
 * builds, just without that call.
 */
#include "ProgramParts.h"

#if __has_include("panels/common/PanelWiring.h")
 #include "panels/common/PanelWiring.h"
 #define LUMEN_HAVE_PANELS 1
#else
 #define LUMEN_HAVE_PANELS 0
#endif
#if __has_include("panels/capture/CapturePanelWiring.h")
 #include "panels/capture/CapturePanelWiring.h"
 #define LUMEN_HAVE_CAPTURE_PANELS 1
#else
 #define LUMEN_HAVE_CAPTURE_PANELS 0
#endif
#if __has_include("panels/drumloop/DrumLoopWiring.h")
 #include "panels/drumloop/DrumLoopWiring.h"
 #define LUMEN_HAVE_DRUMLOOP_PANELS 1
#else
 #define LUMEN_HAVE_DRUMLOOP_PANELS 0
#endif

void registerProgramParts()
{
   #if LUMEN_HAVE_PANELS
    registerEditingPanels();
   #endif
   #if LUMEN_HAVE_CAPTURE_PANELS
    registerCapturePanels();
   #endif
   #if LUMEN_HAVE_DRUMLOOP_PANELS
    registerDrumLoopPanels();
   #endif
}
