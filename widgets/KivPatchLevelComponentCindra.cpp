/*
 * Gives the shared multi-thumb slider its three-thumb layout for Cindra.
 */
#include "widgets/KivPatchLevelComponentCindra.h"
#include "widgets/WidgetServices.h"

KivPatchLevelComponentCindra::KivPatchLevelComponentCindra() : KivMultiPatchLevelComponent (threeThumbLayout (WidgetDeviceIds::cindra, true)) {}
