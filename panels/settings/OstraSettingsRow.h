#pragma once

#include "protocol/codec/RowField.h"

/** What the device-settings panels of the two Ostra models (system settings, pedals, boot
    picture, custom MIDI map) take from their model: which it is, and where its pedal panel
    differs (they reach the device through its settings and boot picture facets). Every field
    is a RowField: a row that leaves one unset is refused by `checked`. */
struct OstraSettingsRow : CheckedRow<OstraSettingsRow>
{
    static constexpr const char* rowKind = "Ostra settings panels";

    RowField<const char*> modelName;
    RowField<int> deviceId;

    /** The pedal panel's mode row (the mode switch byte of the pedal settings). */
    RowField<bool> pedalModeRow;
    /** The pedal name table's six further amp models (OstraPlus's longer amp list). */
    RowField<bool> pedalAmpExtra;
    /** Top edges of the pedal panel's device drawing and pedal-state picture. */
    RowField<int> pedalDeviceY, pedalStateY;

    /** Calls visit ("name", field) for every field (CheckedRow). */
    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName), visit ("deviceId", deviceId);
        visit ("pedalModeRow", pedalModeRow), visit ("pedalAmpExtra", pedalAmpExtra);
        visit ("pedalDeviceY", pedalDeviceY), visit ("pedalStateY", pedalStateY);
    }
};

namespace ostraSettingsRows
{
extern const OstraSettingsRow ostra, ostraPlus;
/** The row of a device id, or null for a model without these panels. */
const OstraSettingsRow* forDevice (int deviceId);
} // namespace ostraSettingsRows
