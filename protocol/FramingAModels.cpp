/*
 * Maps a device id through one constant table to that model's singleton protocol object or data
 * mirror, handed out as base-class pointers, and tears both kinds down in two passes.
 */
#include "protocol/FramingAModels.h"

#include "catalogue/DeviceId.h"
#include "protocol/KivMidiTransmissionBorelPlus.h"
#include "protocol/KivMidiTransmissionCindra.h"
#include "protocol/KivMidiTransmissionElvar.h"
#include "protocol/KivMidiTransmissionOstra.h"
#include "protocol/KivMidiTransmissionOstraPlus.h"

namespace framingA
{
namespace
{
/** One row per framing-A model: its editions' singleton getters and destroyers. */
struct Editions
{
    int deviceId;
    KivMidiTransmissionFramingA* (*object)();
    UserDataFramingA* (*mirror)();
    void (*destroyObject)();
    void (*destroyMirror)();
};

template <typename Object, typename Mirror>
constexpr Editions editions (int deviceId)
{
    // Lambdas without captures convert to the plain function pointers of the row; the spelled-out
    // return types make the derived-to-base conversion happen inside each getter, as a pointer to
    // a function returning the derived type would not fit the field.
    return { deviceId,
             [] () -> KivMidiTransmissionFramingA* { return Object::GetInstancePtr(); },
             [] () -> UserDataFramingA* { return Mirror::GetInstancePtr(); },
             [] { Object::DestroyInstance(); },
             [] { Mirror::DestroyInstance(); } };
}

// Filling the table only stores function addresses, so no singleton is created here. A model
// without a row gets null from both lookups and is passed over by destroyInstances.
const Editions rows[] = {
    editions<KivMidiTransmissionOstra, UserDataOstra> (DEVICE_ID_OSTRA),
    editions<KivMidiTransmissionOstraPlus, UserDataOstraPlus> (DEVICE_ID_OSTRAPLUS),
    editions<KivMidiTransmissionCindra, UserDataCindra> (DEVICE_ID_CINDRA),
    editions<KivMidiTransmissionBorelPlus, UserDataBorelPlus> (DEVICE_ID_BORELPLUS),
    editions<KivMidiTransmissionElvar, UserDataElvar> (DEVICE_ID_ELVAR),
};

const Editions* rowOf (int deviceId)
{
    for (const auto& r : rows)
        if (r.deviceId == deviceId)
            return &r;
    return nullptr;
}
} // namespace

KivMidiTransmissionFramingA* protocolObject (int deviceId)
{
    auto* r = rowOf (deviceId);
    return r != nullptr ? r->object() : nullptr;
}

UserDataFramingA* dataMirror (int deviceId)
{
    auto* r = rowOf (deviceId);
    return r != nullptr ? r->mirror() : nullptr;
}

void destroyInstances()
{
    for (const auto& r : rows)
        r.destroyObject();
    // A separate loop, because destroying row by row would remove the first model's mirror while
    // later models' protocol objects still exist.
    for (const auto& r : rows)
        r.destroyMirror();
}
} // namespace framingA
