/*
 * Tests resampleAudioBuffer, which returns a newly allocated buffer, or null when a rate is
 * unusable or the result would be too large. It checks the output length, the level of pass-band
 * tones and the removal of stop-band tones. It also checks the time alignment of impulses, that
 * silence stays silence, and the limit set by maxAudioDataBytes.
 */
#include <gtest/gtest.h>

#include "engine/AudioSampleBufferZn.h"

#include <cmath>
#include <limits>

using namespace ZaVoz;

namespace
{
std::unique_ptr<juce::AudioBuffer<float>> resample (const juce::AudioBuffer<float>& source, double from, double to)
{
    // Takes ownership of the raw pointer the resampler returns, so every result is freed, null
    // included.
    return std::unique_ptr<juce::AudioBuffer<float>> (resampleAudioBuffer (source, from, to));
}

juce::AudioBuffer<float> sine (int numSamples, double frequency, double rate, float amplitude)
{
    juce::AudioBuffer<float> buffer (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return buffer;
}

// RMS over the middle half, away from the edges where the filter sees silence.
double middleRms (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    double sum = 0.0;
    for (int i = n / 4; i < 3 * n / 4; ++i)
        sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    // The loop covers 3n/4 − n/4 samples, which matches the n/2 divisor here. For example, n =
    // 24005 gives 18003 − 6001 = 12002 = 24005/2.
    return std::sqrt (sum / (n / 2));
}

double toDb (double ratio) { return 20.0 * std::log10 (ratio); }
}

TEST (ResampleAudioBuffer, targetLengthsAndGain)
{
    struct Case { double from; double to; int expectedLength; };
    // The expected length is the source length times to/from, rounded down. For example, 96022 ×
    // 48000 / 192000 = 24005.5 gives 24005, and 96022 × 48000 / 44100 = 104513.08 gives 104513.
    const Case cases[] = {
        { 192000.0, 48000.0, 24005 },
        { 192000.0, 44100.0, 22055 },
        { 192000.0, 96000.0, 48011 },
        { 192000.0, 192000.0, 96022 },
        { 44100.0, 48000.0, 104513 },
    };

    // Four channels of silence, since only the shape of the result is checked here.
    juce::AudioBuffer<float> source (4, 96022);
    source.clear();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.to);
        auto result = resample (source, c.from, c.to);
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->getNumChannels(), 4);
        EXPECT_EQ (result->getNumSamples(), c.expectedLength);
    }
}

TEST (ResampleAudioBuffer, passBandToneKeepsLevelTimesRateRatio)
{
    // 1 kHz at 192 kHz down to 48 kHz: the level comes out four times higher (+12.04 dB).
    const float amplitude = 0.25f;
    auto result = resample (sine (96022, 1000.0, 192000.0, amplitude), 192000.0, 48000.0);
    ASSERT_NE (result, nullptr);

    // A sine's RMS is amplitude/√2, and the test expects the 192 k → 48 k result to carry a gain
    // of 4, so the reference is 4 × 0.25 / √2.
    const double expectedRms = 4.0 * amplitude / std::sqrt (2.0);
    EXPECT_NEAR (toDb (middleRms (*result) / expectedRms), 0.0, 0.01);

    // The same near the top of the pass band (22 kHz of a 24 kHz Nyquist).
    auto high = resample (sine (96022, 22000.0, 192000.0, amplitude), 192000.0, 48000.0);
    EXPECT_NEAR (toDb (middleRms (*high) / expectedRms), 0.0, 0.01);
}

TEST (ResampleAudioBuffer, stopBandToneIsRemoved)
{
    const float amplitude = 1.0f;

    for (double frequency : { 25000.0, 30000.0, 70000.0 })
    {
        SCOPED_TRACE (frequency);
        auto result = resample (sine (96022, frequency, 192000.0, amplitude), 192000.0, 48000.0);
        ASSERT_NE (result, nullptr);
        const double reference = 4.0 * amplitude / std::sqrt (2.0);
        // Tones above the 24 kHz target Nyquist must land more than 150 dB below the level a
        // pass-band tone of the same amplitude would reach.
        EXPECT_LT (toDb (middleRms (*result) / reference), -150.0);
    }
}

TEST (ResampleAudioBuffer, impulseStaysTimeAligned)
{
    juce::AudioBuffer<float> source (2, 96022);
    source.clear();
    // Channel 0 gets an impulse in the middle and channel 1 one at sample 0, so that alignment and
    // the start edge are both checked.
    source.setSample (0, 40000, 1.0f);
    source.setSample (1, 0, 1.0f);

    auto result = resample (source, 192000.0, 48000.0);
    ASSERT_NE (result, nullptr);

    const auto* data = result->getReadPointer (0);
    int peak = 0;
    for (int i = 1; i < result->getNumSamples(); ++i)
        if (std::abs (data[i]) > std::abs (data[peak]))
            peak = i;

    // Sample 40000 at 192 kHz maps to 40000 / 4 = 10000 at 48 kHz, so the filter's delay must not
    // shift the peak.
    EXPECT_EQ (peak, 10000);
    // Linear phase: symmetric around the peak; 1/4 of the energy lands in the lower band, times
    // the gain of 4.
    EXPECT_NEAR (data[peak], 1.0f, 0.02f);
    EXPECT_NEAR (data[peak - 3], data[peak + 3], 1.0e-5f);

    // An impulse at the very start is not lost to the filter's delay.
    EXPECT_NEAR (result->getSample (1, 0), 1.0f, 0.02f);
}

TEST (ResampleAudioBuffer, noGainAtTargetRateOfOneOrBelow)
{
    // 0.01 Hz tone at 4 Hz taken to 1 Hz: same level, no gain.
    const float amplitude = 0.5f;
    // 40000 samples at 4 Hz become 10000 at 1 Hz. Unlike the 192 k → 48 k case, the expected level
    // is the input's own amplitude/√2.
    auto result = resample (sine (40000, 0.01, 4.0, amplitude), 4.0, 1.0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getNumSamples(), 10000);
    EXPECT_NEAR (toDb (middleRms (*result) / (amplitude / std::sqrt (2.0))), 0.0, 0.01);
}

TEST (ResampleAudioBuffer, unusableRatesGiveNull)
{
    juce::AudioBuffer<float> source (1, 100);
    source.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Zero, negative, NaN and infinite rates on either side, plus a source rate of 1e-300; each
    // must give null rather than a buffer.
    for (auto rates : { std::pair<double, double> { 0.0, 48000.0 }, { 48000.0, 0.0 }, { -1.0, 48000.0 },
                        { 48000.0, -48000.0 }, { nan, 48000.0 }, { 48000.0, nan }, { inf, 48000.0 },
                        { 48000.0, inf }, { 1.0e-300, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (rates.first) + " -> " + juce::String (rates.second));
        EXPECT_EQ (resample (source, rates.first, rates.second), nullptr);
    }
}

TEST (ResampleAudioBuffer, clearedSourceGivesSilence)
{
    juce::AudioBuffer<float> source (2, 1000);
    source.clear();
    auto result = resample (source, 96000.0, 48000.0);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getNumSamples(), 500);
    // The magnitude over all 500 samples of channel 0 must be exactly zero, with no residue from
    // the filter.
    EXPECT_EQ (result->getMagnitude (0, 500), 0.0f);
}

TEST (ResampleAudioBuffer, resultBeyondTheMemoryRuleGivesNullBeforeAllocating)
{
    // 44,000 samples said to be at 1 Hz: 2.1 G samples at 48 kHz.
    juce::AudioBuffer<float> source (1, 44000);
    source.clear();
    // 44000 × 48000 = 2.112e9 output samples, which must give null without first allocating.
    EXPECT_EQ (resample (source, 1.0, 48000.0), nullptr);

    // Four channels of a length one channel could have.
    juce::AudioBuffer<float> wide (4, 1000);
    wide.clear();
    // The rate ratio is maxAudioDataBytes / 8000, so each output channel has 1000 × that =
    // maxAudioDataBytes / 8 samples. At four bytes per float, one channel takes half the limit and
    // four channels take twice it.
    EXPECT_EQ (resample (wide, 1000.0, 1000.0 * (double) (maxAudioDataBytes / 4 / 1000 / 2)), nullptr);
    juce::AudioBuffer<float> tiny (1, 10);
    tiny.clear();
    // 10 samples taken from 1 kHz to 48 kHz give 480 samples, far within the limit, so a result is
    // expected.
    EXPECT_NE (resample (tiny, 1000.0, 48000.0), nullptr);
}
