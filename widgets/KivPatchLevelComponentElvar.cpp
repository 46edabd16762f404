/*
 * Gives the shared multi-thumb slider its three-thumb layout for Elvar.
 */
#include "widgets/KivPatchLevelComponentElvar.h"
#include "widgets/WidgetServices.h"

KivPatchLevelComponentElvar::KivPatchLevelComponentElvar() : KivMultiPatchLevelComponent (threeThumbLayout (WidgetDeviceIds::elvar, false)) {}
