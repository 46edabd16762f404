#pragma once

#include "protocol/codec/RowField.h"

#include <juce_graphics/juce_graphics.h>
#include <vector>

/** The controls a device-settings panel of Cindra, BorelPlus, Elvar or Borel can have. Which of
    them a model shows, and where, is its edition's placement list. */
enum class SettingsControl
{
    recordValue, playbackValue, routingPicture,
    reampToggle, normalToggle, dryOutToggle, straightToggle, roundToggle,
    title, usbHeading, recordCaption, playbackCaption, routingHeading, normalCaption, reampCaption, dryOutCaption,
    knobHeading, straightCaption, roundCaption, resetLink,
    recordFader, playbackFader, resetIcon,
    version, firmware, cpu1, cpu2,
    loopbackToggle, loopbackCaption, languageHeading, languageBox,
    cancelButton, okButton, midiButton, midiHeading,
    micVolumeKnob, micThresholdKnob, micDecayKnob, micVolumeCaption, micThresholdCaption, micDecayCaption, noiseGateCaption,
    auxVolumeKnob, auxVolumeCaption, microphoneHeading, auxInHeading,
    count_
};

/** How a model's device settings travel. */
enum class SettingsLink
{
    ccAndBlock,        ///< levels and knobs as control changes of CC-table entries 86..91, switches as the whole block
    wholeBlock,        ///< every change as the whole system settings block
    fixedControllers   ///< framing B: routing and levels as controllers 67, 68, 69, stored on OK
};

/** A control of an edition at its place; `key` and `bold` replace the control's usual text key
    and weight where a model words or weighs it otherwise (a label weighed otherwise takes the
    size of that weight: plain 16, bold 17). */
struct SettingsPlacement
{
    SettingsControl control;
    juce::Rectangle<int> bounds;
    const char* key = nullptr;
    int bold = -1;   ///< -1 the control's usual weight, 0 plain, 1 bold
};

/** One model's settings panel as data: what it sends how, its card, separator lines and
    controls. The placement list is in creation (and so painting) order. Each row names every
    field; a row that leaves one unset is refused when it is made (CheckedRow::checked). */
struct DeviceSettingsEdition : CheckedRow<DeviceSettingsEdition>
{
    static constexpr const char* rowKind = "device settings";

    RowField<const char*> modelName;
    RowField<int> deviceId;
    RowField<SettingsLink> link;
    RowField<int> levelMax;                        ///< 100, or 24 on framing B
    RowField<juce::Rectangle<int>> card;           ///< the drawn card
    RowField<juce::Rectangle<int>> cardArea;       ///< the card's hit area (a release outside cancels)
    RowField<int> separatorX;                      ///< -1: centred on the panel
    RowField<int> separatorWidth;
    RowField<std::vector<int>> separatorYs;
    RowField<std::vector<SettingsPlacement>> placements;

    const SettingsPlacement* find (SettingsControl c) const;

    template <typename Visit>
    void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName);
        visit ("deviceId", deviceId);
        visit ("link", link);
        visit ("levelMax", levelMax);
        visit ("card", card);
        visit ("cardArea", cardArea);
        visit ("separatorX", separatorX);
        visit ("separatorWidth", separatorWidth);
        visit ("separatorYs", separatorYs);
        visit ("placements", placements);
    }
};

namespace settingsEditions
{
extern const DeviceSettingsEdition cindra;
extern const DeviceSettingsEdition borelPlus;
extern const DeviceSettingsEdition elvar;
extern const DeviceSettingsEdition borel;
} // namespace settingsEditions
