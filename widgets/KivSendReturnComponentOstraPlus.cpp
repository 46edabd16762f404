/*
 * Sets up the shared send/return editor for the OstraPlus device id.
 */
#include "widgets/KivSendReturnComponentOstraPlus.h"
#include "widgets/WidgetServices.h"

KivSendReturnComponentOstraPlus::KivSendReturnComponentOstraPlus() : KivSendReturnComponent (ostraLayout (WidgetDeviceIds::ostraPlus)) {}
