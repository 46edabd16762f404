/*
 * Gives the shared multi-thumb slider its two-thumb layout for Ostra.
 */
#include "widgets/KivPatchLevelComponentOstra.h"
#include "widgets/WidgetServices.h"

KivPatchLevelComponentOstra::KivPatchLevelComponentOstra() : KivMultiPatchLevelComponent (twoThumbLayout (WidgetDeviceIds::ostra)) {}
