#pragma once

#include "device/ModelDevice.h"
#include "link/KIV_MIDI_IO.h"

/** The editions of ModelDevice, made by ModelDevice.cpp's table (not for other callers). */
namespace device
{
/** The framing-A edition of a device id, or null for an id of another framing. */
std::unique_ptr<ModelDevice> makeFramingADevice (int deviceId);
/** Borel's edition. */
std::unique_ptr<ModelDevice> makeBorelDevice();

/** The port object, or null while the device link does not exist. */
juce::KIV_MIDI_IO* port();
} // namespace device
