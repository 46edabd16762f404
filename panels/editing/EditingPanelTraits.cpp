#include "EditingPanelTraits.h"
#include "EditingDevice.h"
#include "catalogue/DeviceId.h"
#include "protocol/KivMidiTransmissionOstra.h"
#include "protocol/KivMidiTransmissionOstraPlus.h"

namespace
{
UserDataFramingA& ostraMirror() { return *Singleton<UserDataOstra>::GetInstancePtr(); }
UserDataFramingA& ostraPlusMirror() { return *Singleton<UserDataOstraPlus>::GetInstancePtr(); }
KivMidiTransmissionFramingA& ostraProtocol() { return *Singleton<KivMidiTransmissionOstra>::GetInstancePtr(); }
KivMidiTransmissionFramingA& ostraPlusProtocol() { return *Singleton<KivMidiTransmissionOstraPlus>::GetInstancePtr(); }
} // namespace

namespace panelTraits
{
const EditingPanelTraits ostra {
    "Ostra", DEVICE_ID_OSTRA, ostraMirror, ostraProtocol, editing::makeFramingADevice,
    39,    // amp list entries before the captures
    49,    // 39 amps + 10 capture rows
    54,
    10,
    false,
    false,
    true, false, 165, 173   // pedal panel: mode row, 133 names
};

const EditingPanelTraits ostraPlus {
    "OstraPlus", DEVICE_ID_OSTRAPLUS, ostraPlusMirror, ostraPlusProtocol, editing::makeFramingADevice,
    45,
    55,
    54,
    5,
    true,
    true,
    false, true, 151, 159   // pedal panel: no mode row, 139 names
};

const EditingPanelTraits* forDevice (int deviceId)
{
    if (deviceId == ostra.deviceId)
        return &ostra;
    if (deviceId == ostraPlus.deviceId)
        return &ostraPlus;
    return nullptr;
}
} // namespace panelTraits
