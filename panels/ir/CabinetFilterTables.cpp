/*
 * Turns 0..100 settings into cut-off frequencies, label texts and per-column gains, and hands the
 * gains to a response view. The tables are function-local statics, filled at the first request and
 * only read afterwards, so references to their rows stay good while the program runs. Settings are
 * clamped in the public functions; the table code behind them indexes without a check.
 */
#include "panels/ir/CabinetFilterTables.h"

#include "widgets/KivSpectrumComponent.h"

#include <cmath>

namespace cabinetfilter
{
namespace
{
// Equal steps of v multiply the frequency by equal factors: setting 50 is 141.4 Hz here and 10000
// Hz for the high cut.
double lowCutHz (int v) { return 20.0 * std::pow (50.0, v / 100.0); }
double highCutHz (int v) { return 5000.0 * std::pow (4.0, v / 100.0); }

using Table = std::array<ResponseRow, settingCount>;

/** Gain of a first-order bilinear filter at 48 kHz: the ratio of the two pre-warped tangents. */
double cutDB (double passTangent, double stopTangent)
{
    // At the cut-off both tangents are equal, so r is 1 and the gain is -3.01 dB.
    const double r = stopTangent / passTangent;
    return -10.0 * std::log10 (1.0 + r * r);
}

const Table& table (bool low)
{
    static const auto build = [] (bool lowCut)
    {
        auto t = std::make_unique<Table>();
        for (int v = 0; v < settingCount; ++v)
        {
            const double fc = lowCut ? lowCutHz (v) : highCutHz (v);
            const double tc = std::tan (juce::MathConstants<double>::pi * fc / 48000.0);
            for (int p = 0; p < columnCount; ++p)
            {
                // The last column is 22000 Hz, below the 24000 Hz where the tangent's argument
                // reaches pi / 2, so tf stays finite and positive. Swapping the two arguments of
                // cutDB turns the low-pass into the high-pass.
                const double tf = std::tan (juce::MathConstants<double>::pi * columnHz (p) / 48000.0);
                (*t)[(size_t) v][(size_t) p] = (float) (lowCut ? cutDB (tf, tc) : cutDB (tc, tf));
            }
        }
        return t;
    };
    static const auto lowTable = build (true), highTable = build (false);
    return low ? *lowTable : *highTable;
}

std::array<float, settingCount> hzTable (double (*rule) (int))
{
    std::array<float, settingCount> t {};
    for (int v = 0; v < settingCount; ++v)
        t[(size_t) v] = (float) rule (v);
    return t;
}
} // namespace

int clampSetting (int v) noexcept { return juce::jlimit (0, settingCount - 1, v); }

double columnHz (int p) noexcept { return lowestHz * std::pow (highestHz / lowestHz, p / (double) (columnCount - 1)); }

const std::array<float, settingCount>& lowCutHzTable()
{
    static const auto t = hzTable (lowCutHz);
    return t;
}

const std::array<float, settingCount>& highCutHzTable()
{
    static const auto t = hzTable (highCutHz);
    return t;
}

const ResponseRow& lowCutDBRow (int v) { return table (true)[(size_t) clampSetting (v)]; }
const ResponseRow& highCutDBRow (int v) { return table (false)[(size_t) clampSetting (v)]; }

juce::String levelText (int v)
{
    // The quotient in single precision as the view's level term takes it; 50 gives exactly 0.
    const double db = -12.0 + 24.0 * (double) std::min (1.0f, (float) clampSetting (v) / 100.0f);
    return juce::String::formatted ("%.2fdB", db == 0.0 ? 0.0 : db);
}

// The cast cuts the fraction off: setting 50, 141.4 Hz, reads 141Hz.
juce::String lowCutText (int v) { return juce::String ((int) lowCutHzTable()[(size_t) clampSetting (v)]) + "Hz"; }
juce::String highCutText (int v) { return juce::String ((int) highCutHzTable()[(size_t) clampSetting (v)]) + "Hz"; }

void setOverlay (KivSpectrumComponent& view, int level, int lowCut, int highCut)
{
    // Clamped before the comparison below, so 127 counts as 100 and matches rows already held for
    // 100.
    level = clampSetting (level);
    lowCut = clampSetting (lowCut);
    highCut = clampSetting (highCut);
    view.setLevel (level);
    if (! view.holdsCutRows (lowCut, highCut))
        view.setCutRows (lowCut, highCut, lowCutDBRow (lowCut).data(), highCutDBRow (highCut).data(), columnCount);
}
} // namespace cabinetfilter
