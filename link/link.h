/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:               link
  vendor:           KIV
  version:          1.0.0
  name:             Lumenfold device link
  description:      USB-MIDI port pair with automatic connection, outgoing queue with reply
                    checks and its send thread, USB hot-plug watching, the notification bus,
                    the MIDI dispatcher, the settings container and audio-to-WAV conversion.
  dependencies:     juce_core, juce_events, juce_audio_basics, juce_audio_devices, juce_audio_formats
  license:          Proprietary

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/
#pragma once

// What the module declares, all in namespace juce:
#include "link/MidiPortBackend.h"   // MidiPortBackend, SystemMidiPortBackend, VirtualMidiPortBackend
#include "link/NotificationId.h"   // NotificationId and NOTIFY_* ids with payloads (global namespace)
#include "link/KivMessageManagerListener.h"   // KivMessageManagerListener
#include "link/KivMessageManager.h"   // KivMessageManager, the notification bus
#include "link/ConfigLoader.h"   // ConfigLoader, settings containers, application-data root
#include "link/AudioFormatHelper.h"   // AudioFormatHelper, audio-to-WAV conversion
#include "link/Singleton.h"   // Singleton<T> (global namespace)
#include "link/ListenerManager.h"   // ListenerManager<T>
#include "link/HotPlugSource.h"   // HotPlugSource, LibUsbHotPlugSource, FakeHotPlugSource
#include "link/KivLibUSBManager.h"   // KivLibUSBManager, the USB hot-plug watcher
#include "link/KIV_MIDI_IO.h"   // KIV_MIDI_IO (port object, queue, send thread, polling), SEND_CHECK_*, KIV_MIDI_IO_Manager
#include "link/KivMidi.h"   // KivMidi, the MIDI dispatcher (global namespace)
#include "link/DelayedCalls.h"   // KivDelayedCalls, delayed calls freed at shutdown
#include "link/DeviceTime.h"   // KivDeviceTime, the scale of device time limits
#include "link/BackgroundWork.h"   // KivBackgroundWork, file reads off the message thread
