#pragma once

#include <cstdint>

/** What a device-aware widget uses of one model's device: control changes by CC-table entry or
    block parameter, the current preset's value of a control change, the master volume, and the
    one road by which a widget sends a control change. Each model's device object gives its own
    (device::ModelDevice::widgetMirror()); the widgets reach it through
    WidgetServices::getDataMirror. Message thread only. */
class WidgetDataMirror
{
public:
    virtual ~WidgetDataMirror() = default;

    /** CC number (0..127) held in entry `index` of the model's CC table. */
    virtual int getCCTableEntry (int index) const = 0;
    /** CC number of parameter `parameter` of block `block`; 0 when the pair is unknown. */
    virtual int getCurrentPresetMidiCC (int block, uint8_t parameter) const = 0;
    /** Current preset value of the field the CC table assigns to `cc`; 0 when none. */
    virtual int getCurrentPresetMidiCCValue (uint8_t cc) const = 0;
    /** Stores the value into every current-preset field assigned to `cc`. */
    virtual void setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value) = 0;
    /** Stores the master volume (Ostra models: byte 89 of the current scene;
        Borel: byte 2 of the global-parameter record). */
    virtual void setCurrentPresetMasterVolume (uint8_t value) = 0;
    /** Queues the control change cc, value on MIDI channel 1 to the model's device, with the
        given pacing (ms); nothing while the device link does not exist. */
    virtual void sendControlChange (int cc, int value, int pacingMs) = 0;
};
