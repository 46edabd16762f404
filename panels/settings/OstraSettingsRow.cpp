/*
 * Builds one constant row per Ostra model and finds a row by device id. Both rows pass through
 * checked() before they are published, and forDevice() hands out pointers to these shared objects,
 * so callers don't own them.
 */
#include "panels/settings/OstraSettingsRow.h"

#include "catalogue/DeviceId.h"

namespace
{
constexpr OstraSettingsRow ostraRow()
{
    // Starts with no field set, so a field added to the struct but forgotten here is refused by
    // checked().
    OstraSettingsRow r {};
    r.modelName = "Ostra";
    r.deviceId = DEVICE_ID_OSTRA;
    r.pedalModeRow = true;       // a mode row, 133 names
    r.pedalAmpExtra = false;
    r.pedalDeviceY = 165;
    r.pedalStateY = 173;
    return OstraSettingsRow::checked (r);
}

constexpr OstraSettingsRow ostraPlusRow()
{
    OstraSettingsRow r {};
    r.modelName = "OstraPlus";
    r.deviceId = DEVICE_ID_OSTRAPLUS;
    r.pedalModeRow = false;      // no mode row, 139 names
    r.pedalAmpExtra = true;
    r.pedalDeviceY = 151;
    r.pedalStateY = 159;
    return OstraSettingsRow::checked (r);
}
} // namespace

namespace ostraSettingsRows
{
const OstraSettingsRow ostra = ostraRow();
const OstraSettingsRow ostraPlus = ostraPlusRow();

const OstraSettingsRow* forDevice (int deviceId)
{
    for (auto* r : { &ostra, &ostraPlus })
        if (r->deviceId == deviceId)
            return r;
    return nullptr;
}
} // namespace ostraSettingsRows
