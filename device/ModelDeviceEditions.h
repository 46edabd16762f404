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
/** Destroys Borel's protocol object, or its data mirror (each nothing when absent). */
void destroyBorelProtocol();
void destroyBorelMirror();

/** The facets' editions (each in its own source file). */
std::unique_ptr<SettingsDevice> makeFramingASettings (int deviceId, Operations& ops);
std::unique_ptr<SettingsDevice> makeBorelSettings();
std::unique_ptr<DrumLoopDevice> makeFramingADrumLoop (int deviceId);
std::unique_ptr<BootPictureDevice> makeFramingABootPicture (int deviceId, Operations& ops, SettingsDevice& settings);

/** The port object, or null while the device link does not exist. */
juce::KIV_MIDI_IO* port();
} // namespace device
