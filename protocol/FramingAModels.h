#pragma once

#include "protocol/KivMidiTransmissionFramingA.h"

/** The framing-A models' process-wide protocol objects and data mirrors by device id, for the
    code that serves every model alike (shell, connect targets, widget hooks). Message thread. */
namespace framingA
{
/** The protocol object of a framing-A model (created on first use), or null for another id. */
KivMidiTransmissionFramingA* protocolObject (int deviceId);
/** The data mirror of a framing-A model (created on first use), or null for another id. */
UserDataFramingA* dataMirror (int deviceId);
/** Destroys the protocol objects, then the data mirrors, of every framing-A model. */
void destroyInstances();
} // namespace framingA
