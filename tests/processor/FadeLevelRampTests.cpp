/*
 * Measures FadeLevelRamp's gain over time by running it on buffers of ones, so that each output
 * sample equals the gain applied. gainsOver feeds stereo pieces of the given sizes through one
 * ramp, checks that both channels match and concatenates the gains. expectGains compares these to
 * a per-sample list within 1e-6. Splitting one run across pieces shows that the ramp keeps its
 * position between process calls.
 */
#include <gtest/gtest.h>

#include "processor/FadeLevelRamp.h"

using ZaVoz::FadeLevelRamp;

namespace
{
/** Runs the ramp over pieces of ones and returns every gain it applied. */
std::vector<float> gainsOver (FadeLevelRamp& ramp, std::initializer_list<int> pieceSizes)
{
    std::vector<float> gains;

    for (int n : pieceSizes)
    {
        juce::AudioBuffer<float> piece (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (piece.getWritePointer (ch), 1.0f, n);

        ramp.process (piece);

        for (int i = 0; i < n; ++i)
        {
            // Both channels must receive identical gains, so only channel 0 is recorded.
            EXPECT_EQ (piece.getSample (0, i), piece.getSample (1, i)) << "channels differ";
            gains.push_back (piece.getSample (0, i));
        }
    }

    return gains;
}

void expectGains (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // ASSERT stops the test on a size mismatch before the loop indexes past either vector.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "sample " << i;
}
}

TEST (FadeLevelRamp, linearFadeReachesItsTargetAndStays)
{
    FadeLevelRamp ramp (1.0f);
    // The first output is still the starting level of 1, and each later sample steps down by 0.25.
    ramp.startFade (0.0f, 4.0f, 1.0); // 4 samples at a rate of 1 Hz
    // Split across pieces: the ramp carries on where the last piece ended.
    expectGains (gainsOver (ramp, { 3, 3, 2 }), { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_FALSE (ramp.isFading());
}

TEST (FadeLevelRamp, newTargetMidFadeStartsFromTheLevelReachedWithTheFullLength)
{
    FadeLevelRamp ramp (1.0f);
    ramp.startFade (0.0f, 4.0f, 1.0);
    expectGains (gainsOver (ramp, { 2 }), { 1.0f, 0.75f });

    // The fade runs from 0.5 toward 1 over the full 4 samples, in steps of 0.125, and the first
    // sample is still 0.5.
    ramp.startFade (1.0f, 4.0f, 1.0); // reached 0.5
    expectGains (gainsOver (ramp, { 6 }), { 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.0f });
}

TEST (FadeLevelRamp, fadeToTheTargetAlreadySetIsIgnored)
{
    FadeLevelRamp ramp (1.0f);
    ramp.startFade (0.0f, 4.0f, 1.0);
    expectGains (gainsOver (ramp, { 1 }), { 1.0f });

    // Because the 100 s length is ignored, the gain carries on from 0.75 in the old 0.25 steps.
    ramp.startFade (0.0f, 100.0f, 1.0); // same target: the running fade continues unchanged
    expectGains (gainsOver (ramp, { 4 }), { 0.75f, 0.5f, 0.25f, 0.0f });
}

TEST (FadeLevelRamp, fadeShorterThanOneSampleLastsExactlyOneSample)
{
    // Each of these lengths is under one sample at 1 Hz, yet each gives one step: 1, then 0.
    for (float seconds : { 0.0f, 0.4f, 0.999f })
    {
        FadeLevelRamp ramp (1.0f);
        ramp.startFade (0.0f, seconds, 1.0);
        expectGains (gainsOver (ramp, { 3 }), { 1.0f, 0.0f, 0.0f });
    }
}

TEST (FadeLevelRamp, steadyLevelsScaleOrClear)
{
    // With no fade started, the constructor's level is applied as a constant gain.
    FadeLevelRamp half (0.5f), silent (0.0f), unity (1.0f);
    expectGains (gainsOver (half, { 2 }), { 0.5f, 0.5f });
    expectGains (gainsOver (silent, { 2 }), { 0.0f, 0.0f });
    expectGains (gainsOver (unity, { 2 }), { 1.0f, 1.0f });
}
