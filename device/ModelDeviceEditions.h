#pragma once

#include "device/ModelDevice.h"

/** The editions of ModelDevice, made by ModelDevice.cpp's table (not for other callers). */
namespace device
{
/** The framing-A edition of a device id, or null for an id of another framing. */
std::unique_ptr<ModelDevice> makeFramingADevice (int deviceId);
/** Borel's edition. */
std::unique_ptr<ModelDevice> makeBorelDevice();
} // namespace device
