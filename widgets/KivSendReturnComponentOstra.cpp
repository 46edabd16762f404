/*
 * Sets up the shared send/return editor for the Ostra device id.
 */
#include "widgets/KivSendReturnComponentOstra.h"
#include "widgets/WidgetServices.h"

KivSendReturnComponentOstra::KivSendReturnComponentOstra() : KivSendReturnComponent (ostraLayout (WidgetDeviceIds::ostra)) {}
