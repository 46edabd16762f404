#include "KivSidePanelBorel.h"

#include "catalogue/DeviceId.h"
#include "device/ModelDevice.h"

KivSidePanelBorel::KivSidePanelBorel() : KivSidePanelShared (device::forId (DEVICE_ID_BOREL)->sideList()) {}
