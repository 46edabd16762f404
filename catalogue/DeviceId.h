#pragma once

/** Ids of the supported models, as ModelerConfig::getDeviceID() returns them. 4 names no model;
    -1 means no model has been recognised yet. */
enum DeviceId : int
{
    DEVICE_ID_NONE = -1,
    DEVICE_ID_OSTRA = 1,
    DEVICE_ID_BOREL = 2,
    DEVICE_ID_ELVAR = 3,
    DEVICE_ID_CINDRA = 5,
    DEVICE_ID_BORELPLUS = 6,
    DEVICE_ID_OSTRAPLUS = 7,
};
