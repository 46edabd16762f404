#pragma once

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

/** The framing-A protocol objects and data mirrors behind the model devices, each made on first
    use: for the editions in device/, and for the tests and the harness that set up what a device
    holds. The panels and the shell reach a model only through its ModelDevice. */
namespace device
{
/** The framing-A model's protocol object and data mirror, or null for an id of another
    framing. */
KivMidiTransmissionFramingA* framingAProtocol (int deviceId);
UserDataFramingA* framingAMirror (int deviceId);
} // namespace device
