/*
 * Turns a stored control value into the text of its tip: a gain in dB, a low-cut frequency or the
 * plain decimal. controlText and borelText each decide whether the value belongs to the equaliser
 * and hand gains to gainText; what they do not recognise stays decimal.
 */
#include "device/ValueTips.h"

namespace device::tips
{
namespace
{
constexpr int equaliserBlock = 4;
}

juce::String gainText (int value, float low, float high, float span)
{
    // Values beyond the span stop at `high`: with span 100, a stored 255 reads the same as 100.
    auto fraction = juce::jlimit (0.0f, 1.0f, (float) value / span);
    auto gain = low + (high - low) * fraction;
    return juce::String::formatted ("%.2fdB", (double) gain);
}

juce::String controlText (const EqTipRule& rule, int cc, const ControlState& s)
{
    const auto decimal = juce::String (s.value);
    const bool onEqualiser = rule.scope == EqTipRule::Scope::selectedBlock
                               ? s.selectedBlock == equaliserBlock
                               : cc >= s.firstEqCC && cc <= s.lastEqCC;
    // Models count from 1, so this check must come before the `- 1` index below; model 0 gives the
    // decimal.
    if (! onEqualiser || s.equaliserModel < 1 || s.equaliserModel > (int) rule.models.get().size())
        return decimal;

    switch (rule.models.get()[(size_t) (s.equaliserModel - 1)])
    {
        case EqTipRule::Gain::plusMinus15:
            return gainText (s.value, -15.0f, 15.0f, 100.0f);
        case EqTipRule::Gain::plusMinus12:
            return gainText (s.value, -12.0f, 12.0f, 100.0f);
        case EqTipRule::Gain::lowCutThenPlusMinus15:
            // The first parameter is a low-cut switch of three frequencies.
            if (cc == s.firstEqCC)
            {
                static const char* const frequencies[] = { "50", "80", "160" };
                return s.value >= 0 && s.value <= 2 ? juce::String (frequencies[s.value]) : decimal;
            }
            return gainText (s.value, -15.0f, 15.0f, 100.0f);
        case EqTipRule::Gain::value:
            break;
    }
    return decimal;
}

juce::String borelText (const BorelState& s)
{
    // With a span of 99, value 99 gives 15.00dB and 50 gives 0.15dB.
    if (s.selectedBlock == equaliserBlock && s.equaliserModel == 1)
        return gainText (s.value, -15.0f, 15.0f, 99.0f);
    return juce::String (s.value);
}
} // namespace device::tips
