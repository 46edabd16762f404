/*
 * Builds the shared multi-thumb slider with the two-thumb layout for OstraPlus.
 */
#include "widgets/KivPatchLevelComponentOstraPlus.h"
#include "widgets/WidgetServices.h"

KivPatchLevelComponentOstraPlus::KivPatchLevelComponentOstraPlus() : KivMultiPatchLevelComponent (twoThumbLayout (WidgetDeviceIds::ostraPlus)) {}
