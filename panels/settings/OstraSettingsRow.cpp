#include "panels/settings/OstraSettingsRow.h"

#include "catalogue/DeviceId.h"
#include "protocol/framingA/KivMidiTransmissionOstra.h"
#include "protocol/framingA/KivMidiTransmissionOstraPlus.h"

namespace
{
template <typename Mirror>
UserDataFramingA& mirrorOf() { return *Singleton<Mirror>::GetInstancePtr(); }
template <typename Protocol>
KivMidiTransmissionFramingA& protocolOf() { return *Singleton<Protocol>::GetInstancePtr(); }

constexpr OstraSettingsRow ostraRow()
{
    OstraSettingsRow r {};
    r.modelName = "Ostra";
    r.deviceId = DEVICE_ID_OSTRA;
    r.mirror = mirrorOf<UserDataOstra>;
    r.protocol = protocolOf<KivMidiTransmissionOstra>;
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
    r.mirror = mirrorOf<UserDataOstraPlus>;
    r.protocol = protocolOf<KivMidiTransmissionOstraPlus>;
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
