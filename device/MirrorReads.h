#pragma once

#include "protocol/framingA/UserDataFramingA.h"

#include <vector>

/** Reads and writes of a framing-A data mirror that the device objects' facets make, each
    through one of the mirror's own accessors (which hold its lock for their step) and each
    checked against the mirror's table sizes (a device-state byte or index from the device is
    never trusted to lie inside a table). */
namespace device
{
/** Byte `i` of the current scene; 0 outside the scene. */
inline uint8_t sceneByte (UserDataFramingA& m, int i) { return m.getCurrentSceneByte (i); }

/** The whole current scene. */
inline std::vector<uint8_t> sceneBytes (UserDataFramingA& m) { return m.getCurrentSceneBytes(); }

/** Byte `i` of the device state block; -1 outside it. */
inline int deviceStateByte (UserDataFramingA& m, int i)
{
    return m.getDeviceStateByte (i);
}

inline void setDeviceStateByte (UserDataFramingA& m, int i, int value)
{
    m.setDeviceStateByte (i, (uint8_t) value);
}

/** The CC number in CC-table entry `i`; -1 outside the table (matches no controller). */
inline int ccEntry (UserDataFramingA& m, int i)
{
    return m.getCCOfEntry (i);
}

/** The current preset slot when it lies inside the preset tables, else -1. */
inline int currentSlot (UserDataFramingA& m)
{
    const int slot = deviceStateByte (m, 0);
    return slot >= 0 && slot < m.traits.presetCount ? slot : -1;
}

/** The value the current scene holds for a controller (low nibble of flagged bytes). */
inline int ccValue (UserDataFramingA& m, int cc)
{
    return cc < 0 ? 0 : m.getCurrentPresetMidiCCValue ((uint8_t) cc, false);
}
} // namespace device
