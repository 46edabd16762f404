#pragma once

#include <juce_core/juce_core.h>

namespace device
{
/** What the side preset list reads and asks of the connected model: the slots it lists, their
    labels and names, the current slot and bank, making a slot current and exchanging two stored
    presets. Each model's device owns one (device::ModelDevice::sideList()), of its protocol family;
    the list never asks which one it talks to. Message thread only. */
class SideListSource
{
public:
    virtual ~SideListSource() = default;

    /** Rows of the list; with tabs, row i shows slot i or userPresetCount() + i. */
    virtual int rowCount() const = 0;
    /** USER and FACTORY tabs above the list. */
    virtual bool hasTabs() const = 0;
    virtual int userPresetCount() const = 0;
    /** The current slot; -1 when none. */
    virtual int currentSlot() const = 0;
    /** 1 user bank, 2 factory bank. */
    virtual int bankFlag() const = 0;
    virtual juce::String slotLabel (int slot) const = 0;
    virtual juce::String presetName (int slot) const = 0;
    /** Recalls `slot` (PresetLibrary::recall, as the side list's recall): current in the mirror
        and on the device, and announced; false when nothing changed (with the "Transfer Busy"
        hint while a device-changing operation runs). */
    virtual bool select (int slot) = 0;
    /** Whether a device-changing operation runs (a selection or a swap is then refused). */
    virtual bool busy() const = 0;
    /** Exchanges two stored presets on the device (and in the mirror, when the model does so at once). */
    virtual void swap (int source, int target) = 0;
};
} // namespace device
