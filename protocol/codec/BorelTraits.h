#pragma once

#include "catalogue/DeviceId.h"
#include "protocol/codec/FramingB.h"
#include "protocol/codec/RowField.h"
#include "protocol/codec/WriteCheck.h"

/** Borel's model constants, as one row with named fields. The data mirror, the protocol object,
    the device object and the panels read them here; nothing keeps a copy of its own. */
struct BorelTraits : CheckedRow<BorelTraits>
{
    static constexpr const char* rowKind = "Borel";

    RowField<const char*> modelName;
    RowField<int> deviceId;

    RowField<int> userPresetCount;        ///< slots 0 .. userPresetCount - 1 are user presets
    RowField<int> totalPresetCount;       ///< user presets, then factory presets: the preset table's size
    RowField<int> presetNameLength;
    RowField<int> irNameLength;           ///< a longer IR-name length reads as no IR name
    RowField<int> builtInIRSlotEnd;       ///< factory slots from userPresetCount up to here carry a built-in IR cabinet
    RowField<int> bpmMin, bpmMax;
    RowField<int> switchOffValue;         ///< value written for a switch turned off
    RowField<int> switchThreshold;        ///< a switch value of at least this shows on
    RowField<int> switchOnValue;          ///< value written for a switch turned on
    RowField<int> irNameEmptyMarker;      ///< IR-name length written when a preset's own IR is removed
    RowField<int> irLevelDefault;         ///< IR level byte set when an IR is loaded or removed (0 dB)
    RowField<int> cabinetModelCount;      ///< cabinets 1 .. cabinetModelCount - 1 are built in
    RowField<int> customIRCabinetIndex;   ///< cabinet byte of the preset's own IR
    /** Bytes of a stored preset the device may keep in a form of its own, each with its reason:
        a write's read-back does not judge them (writecheck). */
    RowField<const writecheck::OwnForm*> ownForm;
    RowField<size_t> ownFormCount;

    /** Bank flag of a slot: 1 for a user slot, 2 for a factory slot. */
    constexpr int bankFlagOf (int slot) const { return slot < userPresetCount ? 1 : 2; }

    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const;
};

#define LUMEN_BOREL_ROW_FIELDS(X)                                                                  \
    X (modelName) X (deviceId) X (userPresetCount) X (totalPresetCount) X (presetNameLength)       \
    X (irNameLength) X (builtInIRSlotEnd) X (bpmMin) X (bpmMax) X (switchOffValue)                 \
    X (switchThreshold) X (switchOnValue) X (irNameEmptyMarker) X (irLevelDefault)                 \
    X (cabinetModelCount) X (customIRCabinetIndex) X (ownForm) X (ownFormCount)

template <typename Visit>
constexpr void BorelTraits::visitFields (Visit&& visit) const
{
    LUMEN_BOREL_ROW_FIELDS (LUMEN_VISIT_ROW_FIELD)
}

namespace traits
{
/** Byte 0, the block byte of the first block, which has one model only: no control changes it,
    and the device may keep a flag of its own there in what it stores. */
inline constexpr writecheck::OwnForm borelOwnForm[] = { { 0, 0, "the block byte of the first block, which has one model only" } };

constexpr BorelTraits borelRow()
{
    BorelTraits t;
    t.modelName = "Borel";
    t.deviceId = DEVICE_ID_BOREL;
    t.userPresetCount = 36;
    t.totalPresetCount = 72;
    t.presetNameLength = framingB::presetNameLength;
    t.irNameLength = framingB::irNameLength;
    t.builtInIRSlotEnd = 40;
    t.bpmMin = 40;
    t.bpmMax = 240;
    t.switchOffValue = 0;
    t.switchThreshold = 50;
    t.switchOnValue = 99;
    t.irNameEmptyMarker = 20;
    t.irLevelDefault = 20;
    t.cabinetModelCount = 26;
    t.customIRCabinetIndex = 100;
    t.ownForm = borelOwnForm;
    t.ownFormCount = 1;
    return BorelTraits::checked (t);
}

/** Borel's row. */
inline constexpr BorelTraits borel = borelRow();

/** The own-form ranges of a stored preset. */
inline std::vector<writecheck::OwnForm> ownFormOf (const BorelTraits& t)
{
    return { t.ownForm.get(), t.ownForm.get() + t.ownFormCount.get() };
}
} // namespace traits
