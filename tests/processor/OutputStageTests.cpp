/*
 * Exercises parts of the output stage: ExponentialGainRamp's dB-linear ramps and its floor,
 * LimiterEnvelope's instant-attack peak follower checked against a reference loop, and the
 * convolver library callback's lookup of the built-in impulse. runRamp applies a ramp to stereo
 * ones so each output sample is the gain itself, and checks that the channels end equal. The long
 * limiter test requires block processing of a mixed signal to match sample-by-sample processing
 * bit for bit.
 */
#include "processor/OutputStage.h"
#include "processor/VLConvolverContentLibraryCallback.h"
#include "impulses/BuiltInImpulse.h"

#include <cmath>
#include <cstring>
#include <random>
#include <gtest/gtest.h>

namespace
{
std::vector<float> runRamp (ExponentialGainRamp& ramp, int numSamples)
{
    juce::AudioBuffer<float> ones (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, numSamples);

    ramp.process (ones);
    EXPECT_EQ (ones.getSample (0, numSamples - 1), ones.getSample (1, numSamples - 1));
    return { ones.getReadPointer (0), ones.getReadPointer (0) + numSamples };
}
}

TEST (ExponentialGainRamp, reachesItsTargetExponentiallyAfterExactlyTheRampLength)
{
    ExponentialGainRamp ramp;
    ramp.setTarget (1.0f);
    // After this call a target change ramps over 100 samples, as the per-sample check below shows.
    ramp.snapToTarget (100);
    // An unchanged target returns false, since there is nothing to ramp.
    EXPECT_FALSE (ramp.setTarget (1.0f));
    ASSERT_TRUE (ramp.setTarget (0.01f)); // -40 dB over 100 samples: -0.4 dB per sample

    const auto g = runRamp (ramp, 150);

    // Sample i sits at −0.4 × (i + 1) dB, so the first output already includes one step and sample
    // 99 reaches −40 dB.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR (std::log10 (g[(size_t) i]) * 20.0, -0.4 * (i + 1), 1e-3) << i;

    // After the ramp the gain is held exactly at the target.
    for (int i = 100; i < 150; ++i)
        EXPECT_EQ (g[(size_t) i], 0.01f);
}

TEST (ExponentialGainRamp, aChangeDuringARampStartsFromTheGainReached)
{
    ExponentialGainRamp ramp;
    ramp.setTarget (1.0f);
    ramp.snapToTarget (100);
    ramp.setTarget (0.01f);
    runRamp (ramp, 50);
    const float reached = ramp.getCurrent();
    // Half of a −40 dB ramp is −20 dB, which is a gain of 0.1.
    EXPECT_NEAR (reached, 0.1f, 1e-4f);

    ramp.setTarget (1.0f);
    const auto g = runRamp (ramp, 100);
    // The new ramp takes the full 100 samples from the reached gain, so its first step multiplies
    // by (1 / 0.1)^(1/100).
    EXPECT_NEAR (g[0], reached * std::pow (1.0f / reached, 1.0f / 100.0f), 1e-5f);
    EXPECT_EQ (g[99], 1.0f);
}

TEST (ExponentialGainRamp, zeroIsHeldAtTheFloorAndNoRampMeansAJump)
{
    ExponentialGainRamp ramp;
    EXPECT_TRUE (ramp.setTarget (0.5f)); // no ramp length yet: jumps
    EXPECT_EQ (runRamp (ramp, 4)[0], 0.5f);

    ramp.setTarget (0.0f);
    // A zero target is replaced by floorGain, since repeated multiplication can never reach zero.
    // The jump shows 0.00001 as output.
    EXPECT_EQ (ramp.getTarget(), ExponentialGainRamp::floorGain);
    EXPECT_EQ (runRamp (ramp, 4)[3], 0.00001f);
}

TEST (LimiterEnvelope, halvesAPeakAtOnceAndStaysActiveWhileItDecays)
{
    constexpr double rate = 48000.0;
    LimiterEnvelope limiter;
    // An attack time of 0 gives a coefficient of 0, so a louder sample sets the envelope at once.
    limiter.attackCoefficient = LimiterEnvelope::computeEnvelopeCoefficient (0.0, rate);
    limiter.releaseCoefficient = LimiterEnvelope::computeEnvelopeCoefficient (500.0, rate);
    EXPECT_EQ (limiter.attackCoefficient, 0.0);
    // The release coefficient raised to the power of 24000 samples (0.5 s) equals 0.01, so the
    // envelope decays to 1 % of its starting value in 500 ms.
    EXPECT_NEAR (std::pow (limiter.releaseCoefficient, 0.5 * rate), 0.01, 1e-9); // to 1 % in 500 ms

    std::vector<float> x ((size_t) rate, 0.0f);
    x[0] = 2.0f;
    x[1] = 0.5f;
    int activeSamples = 0;

    // The peak of 2.0 sets the envelope to 2, and the sample is divided by it to give 1.0. The
    // true return means limiting is active.
    ASSERT_TRUE (limiter.process (x.data(), 1));
    EXPECT_FLOAT_EQ (x[0], 1.0f);

    for (int i = 1; i < (int) x.size(); ++i)
    {
        // The loop stops at the first sample after which the envelope is no longer above 1.
        if (! limiter.process (x.data() + i, 1))
            break;
        ++activeSamples;
    }

    // 2.0 falls below 1.0 after ln 2 / ln 100 × 500 ms ≈ 75 ms.
    EXPECT_NEAR (activeSamples / rate, 0.0753, 0.001);
    EXPECT_LT (x[1], 0.5f); // the quiet sample after the peak is scaled down too
}

TEST (LimiterEnvelope, silenceReleasesExactlyAsZerosDo)
{
    LimiterEnvelope onZeros, onSilence;
    onZeros.releaseCoefficient = onSilence.releaseCoefficient = LimiterEnvelope::computeEnvelopeCoefficient (500.0, 48000.0);
    // Both followers start mid-release from an envelope of 2.0.
    onZeros.envelope = onSilence.envelope = 2.0;

    std::vector<float> zeros (4000, 0.0f);
    const bool zerosActive = onZeros.process (zeros.data(), 4000);
    EXPECT_FALSE (zerosActive); // 2.0 falls below 1.0 after about 3,600 samples
    // processSilence must match processing 4000 zeros exactly, in both the active flag and the
    // envelope.
    EXPECT_EQ (onSilence.processSilence (4000), zerosActive);
    EXPECT_EQ (onSilence.envelope, onZeros.envelope);
}

TEST (LimiterEnvelope, nonFiniteSamplesLeaveAsSilenceAndDoNotStick)
{
    LimiterEnvelope limiter;
    limiter.releaseCoefficient = 0.9;
    float x[4] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.5f, -0.25f };
    // NaN and infinity are zeroed before they reach the envelope, so it stays finite and the later
    // quiet samples pass unscaled.
    EXPECT_FALSE (limiter.process (x, 4));
    EXPECT_EQ (x[0], 0.0f);
    EXPECT_EQ (x[1], 0.0f);
    EXPECT_EQ (x[2], 0.5f);
    EXPECT_EQ (x[3], -0.25f);
    EXPECT_TRUE (std::isfinite (limiter.envelope));
}

TEST (LimiterEnvelope, blocksBelowFullScaleSoundExactlyLikeTheSampleBySampleFollower)
{
    // Quiet noise, loud bursts, silence, samples at exactly full scale and one NaN, in every
    // block pattern: the audio and the active flag after each block equal those of the plain
    // follower run sample by sample (a = |x|; level = a + (level - a) x coefficient; x / level
    // above full scale), bit for bit.
    constexpr int length = 30000;
    // The fixed seed makes the signal and the random block sizes the same on every run.
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        // Every 10000 samples the signal cycles through quiet noise, noise up to 1.7 that needs
        // limiting, silence, and noise under 0.9.
        const int part = (i / 2500) % 4;
        x[(size_t) i] = part == 0 ? 0.6f * noise (rng) : part == 1 ? 1.7f * noise (rng) : part == 2 ? 0.0f : 0.9f * noise (rng);
    }

    // At exactly full scale the level is 1.0, which is not above 1, so these samples pass
    // unscaled.
    x[9000] = 1.0f;
    x[9001] = -1.0f;
    x[21000] = std::numeric_limits<float>::quiet_NaN();

    const double release = LimiterEnvelope::computeEnvelopeCoefficient (500.0, 48000.0);
    std::vector<float> expected = x;
    std::vector<bool> expectedActive ((size_t) length);
    double level = 0.0;

    for (int i = 0; i < length; ++i)
    {
        float& s = expected[(size_t) i];
        if (! std::isfinite (s))
            s = 0.0f;

        const double a = std::abs (s);
        // A coefficient of 0 when the input rises above the level gives instant attack; otherwise
        // the release coefficient applies.
        level = a + (level - a) * (a > level ? 0.0 : release);

        if (level > 1.0)
            s = s / (float) level;

        // Active means that the level is still above 1 after this sample.
        expectedActive[(size_t) i] = level > 1.0;
    }

    std::vector<int> randomBlocks;
    std::uniform_int_distribution<int> blockSize (1, 5000);
    for (int i = 0; i < 50; ++i)
        randomBlocks.push_back (blockSize (rng));

    for (const auto& blocks : { std::vector<int> { 1 }, std::vector<int> { 64 }, std::vector<int> { 4096 }, randomBlocks })
    {
        SCOPED_TRACE ("first block " + std::to_string (blocks[0]));
        LimiterEnvelope limiter;
        limiter.releaseCoefficient = release;
        std::vector<float> y = x;

        // Block sizes cycle through the pattern until the signal ends, and the last block is
        // trimmed to what remains.
        for (int offset = 0, next = 0; offset < length; next = (next + 1) % (int) blocks.size())
        {
            const int n = std::min (blocks[(size_t) next], length - offset);
            // The flag a block returns must equal the reference flag at its last sample.
            ASSERT_EQ (limiter.process (y.data() + offset, n), expectedActive[(size_t) (offset + n - 1)]) << offset;
            offset += n;
        }

        // memcmp demands bit-identical floats, which is stricter than a near comparison; the
        // zeroed NaN keeps this well defined.
        EXPECT_EQ (std::memcmp (y.data(), expected.data(), sizeof (float) * (size_t) length), 0);
    }
}

TEST (VLConvolverContentLibraryCallback, answersOnlyTheBuiltInIdentifier)
{
    VLConvolverContentLibraryCallback callback;
    // The built-in identifier maps to the embedded impulse's own memory, and the pointer is the
    // same one.
    const auto data = callback.getMemoryAccessData ("ZEP2_20171130");
    EXPECT_EQ (data.size, ZaVoz::BuiltInImpulse::getSize());
    EXPECT_EQ (data.data, ZaVoz::BuiltInImpulse::getData());
    EXPECT_GT (data.size, 1000000);

    // A trailing space, a different case or a prefix all miss, so matching is exact.
    for (const auto* other : { "", "ZEP2_20171130 ", "zep2_20171130", "ZEP2" })
        EXPECT_EQ (callback.getMemoryAccessData (other).size, 0) << other;

    EXPECT_EQ (callback.getReferencePath(), juce::String());
    EXPECT_EQ (callback.getReferencePathType().toString(), "VLConvolverContentLibrary");
}
