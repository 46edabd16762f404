#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/IRResponse.h"
#include "dsp/KivFFT.h"

namespace
{
std::vector<float> impulseAt (int index, float height = 1.0f)
{
    std::vector<float> block (2048, 0.0f);
    block[(size_t) index] = height;
    return block;
}
} // namespace

TEST (IRResponse, AnalysedBlockLevelsAndPeak)
{
    KivFFT fft;
    IRResponse response;
    for (auto v : response.magnitudes())
        ASSERT_EQ (v, IRResponse::floorDb);

    // A unit impulse is 0 dB everywhere; ten times louder is 20 dB.
    const auto unit = impulseAt (2047);
    response.analyse (unit.data(), fft);
    for (int i = 0; i < IRResponse::binCount; i += 511)
        EXPECT_NEAR (response.magnitudes()[(size_t) i], 0.0f, 1e-4);
    EXPECT_NEAR (response.peakDb(), 0.0f, 1e-4);
    const auto loud = impulseAt (2047, 10.0f);
    response.analyse (loud.data(), fft);
    EXPECT_NEAR (response.peakDb(), 20.0f, 1e-4);

    // A silent block: every bin at the floor, no peak, a flat display curve.
    const std::vector<float> silent (2048, 0.0f);
    response.analyse (silent.data(), fft);
    EXPECT_EQ (std::count (response.magnitudes().begin(), response.magnitudes().end(), IRResponse::floorDb), IRResponse::binCount);
    EXPECT_LT (response.peakDb(), -1e8f);
    for (auto h : response.displayCurve (600))
        ASSERT_EQ (h, 0);
}

TEST (IRResponse, DisplayCurveBandsAndHeights)
{
    IRResponse response;
    // A falling response: bin i at -i/100 dB.
    std::vector<float> falling (IRResponse::binCount);
    for (int i = 0; i < IRResponse::binCount; ++i)
        falling[(size_t) i] = -(float) i / 100.0f;
    response.setMagnitudes (falling);
    const auto bands = response.bandValues (600);
    EXPECT_EQ (bands[0], falling[6]);                   // band 0 is bin 6 alone
    EXPECT_EQ (bands[1], IRResponse::emptyBand);        // bands 1 and 2 hold no bin
    EXPECT_EQ (bands[2], IRResponse::emptyBand);
    EXPECT_NE (bands[3], IRResponse::emptyBand);
    EXPECT_EQ (std::count (bands.begin(), bands.end(), IRResponse::emptyBand), 138);

    const auto curve = response.displayCurve (600);
    ASSERT_EQ (curve.size(), 600u);
    // Everything below 0 dB: the highest point stays below 305, the lowest is 0; empty bands 1, 2
    // lie on the line from band 0 to band 3.
    EXPECT_LT (curve[0], IRResponse::displayCurveHeight);
    EXPECT_EQ (curve[599], 0);
    EXPECT_GE (curve[1], curve[3]);
    EXPECT_LE (curve[1], curve[0]);

    // All bins silent: a flat curve, not garbage.
    response.setMagnitudes (std::vector<float> (IRResponse::binCount, -std::numeric_limits<float>::infinity()));
    for (auto h : response.displayCurve (600))
        ASSERT_EQ (h, 0);

    // Silent high bins: the trailing empty bands keep the last value.
    std::vector<float> trailingSilent (IRResponse::binCount);
    for (int i = 0; i < IRResponse::binCount; ++i)
        trailingSilent[(size_t) i] = i < 4000 ? -10.0f + (float) i / 1000.0f : -std::numeric_limits<float>::infinity();
    response.setMagnitudes (trailingSilent);
    const auto trailing = response.displayCurve (600);
    EXPECT_EQ (trailing[599], trailing[560]);
    EXPECT_TRUE (response.displayCurve (0).empty());
    EXPECT_TRUE (response.bandValues (-1).empty());
}
