#pragma once

#include "protocol/codec/FramingATraits.h"

#include <juce_core/juce_core.h>

namespace device
{
/** The text of the value bubble of a control change: its value in the current preset, or on
    equaliser controls the gain in dB (Ostra's low cut: its frequency). Message thread. */
class ValueTips
{
public:
    virtual ~ValueTips() = default;
    /** Empty when there is nothing to show. */
    virtual juce::String tipText (int cc) const = 0;
};

namespace tips
{
/** What a framing-A control tip reads from the model's data mirror. */
struct ControlState
{
    int value = 0;            ///< the stored value of the control change, 0..255
    int selectedBlock = 0;    ///< byte 1 of the device state block (4: the equaliser)
    int equaliserModel = 0;   ///< block byte of the equaliser with bit 0x40 cleared
    int firstEqCC = -1;       ///< CC of the equaliser's first parameter (the row's cc.eqFirstEntry)
    int lastEqCC = -1;        ///< CC of the equaliser's last parameter (the row's cc.eqLastEntry)
};

/** The tip of a framing-A control change under the model's equaliser rule. */
juce::String controlText (const EqTipRule& rule, int cc, const ControlState& state);

/** What Borel's tip reads from its data mirror. */
struct BorelState
{
    int value = 0;            ///< the stored value of the control change
    int selectedBlock = 0;    ///< byte 3 of the global parameters (4: the equaliser)
    int equaliserModel = 0;   ///< byte 4 of the current preset record
};

/** Borel's tip: the value, or on its equaliser's first model the gain from 0..99 to -15..15 dB. */
juce::String borelText (const BorelState& state);

/** "%.2fdB" of low + (high - low) * clamp (value / span, 0, 1), in single precision. */
juce::String gainText (int value, float low, float high, float span);
} // namespace tips
} // namespace device
