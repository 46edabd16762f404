/*
 * Builds the shared multi-thumb slider with the three-thumb layout for BorelPlus.
 */
#include "widgets/KivPatchLevelComponentBorelPlus.h"
#include "widgets/WidgetServices.h"

KivPatchLevelComponentBorelPlus::KivPatchLevelComponentBorelPlus() : KivMultiPatchLevelComponent (threeThumbLayout (WidgetDeviceIds::borelPlus, false)) {}
