/*
 * Looks up Borel's device by ID and builds the shared side list from that device's own side-list
 * data.
 */
#include "KivSidePanelBorel.h"

#include "catalogue/DeviceId.h"
#include "device/ModelDevice.h"

KivSidePanelBorel::KivSidePanelBorel() : KivSidePanelShared (device::forId (modelId())->sideList()) {}

int KivSidePanelBorel::modelId() { return DEVICE_ID_BOREL; }
