/*
 * Checks CrossfadeRamp and CachedAudioLoopSource, which plays a CachedAudioBuffer through
 * getNextAudioBlock with optional looping and a linear or equal-power crossfade into the material
 * just before the loop start. The fixture loads every part through AudioSliceLoaderThread before
 * any source is built, so that rendered output can be compared sample by sample against sampleAt.
 * Further cases cover shortening the crossfade, silence for an empty loop or after the end,
 * clamping of positions and ratios, rendering without allocation while parts are missing, and
 * parts reloaded on another thread during playback.
 */
#include <gtest/gtest.h>

#include "impulses/AudioSliceLoaderThread.h"
#include "impulses/CachedAudioLoopSource.h"
#include "support/AllocationCounter.h"
#include "tests/impulses/CachedAudioTestSupport.h"

#include <thread>

using namespace ZaVoz;
using CachedAudioTest::sampleAt;

namespace
{
/** A counting file cut into parts, every part loaded. */
struct CachedLoopFixture
{
    // The members are built in declaration order, so stats exists before the buffer's initializer
    // takes it.
    CachedLoopFixture (int numChannels, int numSamples, double rate, int partLength)
        : file (numChannels, numSamples, rate), buffer (file.getPath(), partLength, stats)
    {
        // Without a request or a wanted thumbnail a part needs no loading, so each part is asked
        // for before the loader runs.
        for (auto* part : buffer.getParts())
            part->requestLoad();

        AudioSliceLoaderThread loader (file.getPath(), 4096, buffer.getParts());
        loader.runAndWait (60000, 10000);
    }

    CachedAudioTest::CountingFile file;
    CachedAudioStats stats;
    CachedAudioBuffer buffer;
};

juce::AudioBuffer<float> renderCachedLoop (CachedAudioLoopSource& source, int numChannels, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    // Only channel 0 is prefilled with 7; any of its samples the source fails to overwrite would
    // keep that value.
    juce::FloatVectorOperations::fill (out.getWritePointer (0), 7.0f, numSamples);   // stale content must go

    for (int done = 0; done < numSamples; done += blockSize)
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, done, juce::jmin (blockSize, numSamples - done)));

    return out;
}

/** Checks a looping render against the linear crossfade: in the last cf samples before the loop
    end, the loop-end material x (1 - j / cf) + the material cf samples before the loop start x j / cf. */
void expectLinearCachedLoop (const juce::AudioBuffer<float>& out, int channel, int firstPosition, int loopStart, int loopEnd, int cf)
{
    int position = firstPosition;

    for (int n = 0; n < out.getNumSamples(); ++n)
    {
        float expected = sampleAt (channel, position);

        if (position >= loopEnd - cf)
        {
            const int j = position - (loopEnd - cf);
            const double x = (double) j / cf;
            // For example, with cf = 24,000 and position 84,000: j = 12,000 and x = 0.5. The
            // expected value is half of sample 84,000 plus half of sample 48,000 - 24,000 + 12,000
            // = 36,000.
            expected = (float) (sampleAt (channel, position) * (1.0 - x) + sampleAt (channel, loopStart - cf + j) * x);
        }

        ASSERT_NEAR (out.getSample (channel, n), expected, 2.0e-4) << "output sample " << n << ", file position " << position;

        // The loop end is exclusive: after loopEnd - 1 the position returns to loopStart.
        if (++position >= loopEnd)
            position = loopStart;
    }
}
}

TEST (CrossfadeRamp, cutsARampIntoBlocksOf32)
{
    // 70 samples from 0.25 to 0.75 give 2 full blocks of 32 and a remainder of 6, so 3 blocks. The
    // value at sample k is 0.25 + k / 70 × 0.5.
    const CrossfadeRamp ramp (70, 0.25, 0.75);
    EXPECT_EQ (ramp.fullBlocks, 2);
    EXPECT_EQ (ramp.blockCount, 3);
    EXPECT_EQ (ramp.remainder, 6);

    struct Case { int block, size; double startValue, endValue; };

    for (auto c : { Case { 0, 32, 0.25, 0.25 + 32.0 / 70 * 0.5 },
                    Case { 1, 32, 0.25 + 32.0 / 70 * 0.5, 0.25 + 64.0 / 70 * 0.5 },
                    Case { 2, 6, 0.25 + 64.0 / 70 * 0.5, 0.75 },
                    Case { 3, 0, 0.25 + 96.0 / 70 * 0.5, 0.25 + 96.0 / 70 * 0.5 } })
    {
        SCOPED_TRACE (c.block);
        EXPECT_EQ (ramp.getBlockSize (c.block), c.size);
        EXPECT_DOUBLE_EQ (ramp.getBlockStartValue (c.block), c.startValue);
        EXPECT_DOUBLE_EQ (ramp.getBlockEndValue (c.block), c.endValue);
    }

    // Exactly 64 samples give 2 full blocks, no remainder, and size 0 at block 2.
    EXPECT_EQ (CrossfadeRamp (64, 0, 1).blockCount, 2);
    EXPECT_EQ (CrossfadeRamp (64, 0, 1).getBlockSize (2), 0);
}

TEST (CachedAudioLoopSource, linearCrossfadeBlendsTheLoopEndIntoThePreLoopMaterialAndWraps)
{
    // A loop from 48,000 to 96,000 with a 0.5 s crossfade at 48 kHz: samples 72,000..95,999 blend
    // into 24,000..47,999, then the position wraps to 48,000.
    CachedLoopFixture fixture (2, 120000, 48000.0, 4096);
    CachedAudioLoopSource source (&fixture.buffer);
    source.setLooping (true);
    source.setLoopStartRatio (0.4);
    source.setLoopEndRatio (0.8);
    source.setCrossfadeSeconds (0.5);
    // Ratios scale the 120,000-sample length: 0.4 gives 48,000, 0.8 gives 96,000 and 0.5 gives
    // 60,000. 0.5 s at 48 kHz gives 24,000 samples.
    source.setPositionRatio (0.5);
    ASSERT_EQ (source.getLoopStart(), 48000);
    ASSERT_EQ (source.getLoopEnd(), 96000);
    ASSERT_EQ (source.getCrossfadeSamples(), 24000);
    ASSERT_EQ (source.getPosition(), 60000);

    // Blocks of 997 divide neither the loop nor the fade. From 60,000 it is 36,000 samples to the
    // loop end, and the remaining 4,000 leave the position at 52,000.
    const auto out = renderCachedLoop (source, 2, 40000, 997);
    expectLinearCachedLoop (out, 0, 60000, 48000, 96000, 24000);
    expectLinearCachedLoop (out, 1, 60000, 48000, 96000, 24000);
    EXPECT_EQ (source.getPosition(), 48000 + 4000);
    EXPECT_EQ (fixture.stats.misses.load(), 0);
}

TEST (CachedAudioLoopSource, crossfadeIsShortenedToTheLoopStartOrTheLoopLength)
{
    // A 1 kHz file keeps seconds and samples exact.
    CachedLoopFixture fixture (1, 10000, 1000.0, 512);

    struct Case { double startRatio, endRatio, fadeSeconds; int loopStart, loopEnd, effectiveFade; };

    // At 1 kHz, 2 s is 2,000 samples, so the fade is cut to the 500-sample loop. 0.03125 × 10,000
    // = 312.5, which becomes 312; a 1,000-sample fade would need material before sample 0, so it
    // is cut to 312. The third case needs no cut.
    for (auto c : { Case { 0.1, 0.15, 2.0, 1000, 1500, 500 },    // longer than the loop
                    Case { 0.03125, 0.5, 1.0, 312, 5000, 312 },  // longer than the loop start
                    Case { 0.25, 0.75, 0.5, 2500, 7500, 500 } }) // fits
    {
        SCOPED_TRACE (c.loopStart);
        CachedAudioLoopSource source (&fixture.buffer);
        source.setLooping (true);
        source.setLoopStartRatio (c.startRatio);
        source.setLoopEndRatio (c.endRatio);
        source.setCrossfadeSeconds (c.fadeSeconds);
        source.setPositionRatio (c.startRatio);
        ASSERT_EQ (source.getLoopStart(), c.loopStart);
        ASSERT_EQ (source.getLoopEnd(), c.loopEnd);
        ASSERT_EQ (source.getPosition(), c.loopStart);

        // Two loop lengths plus 100 samples cover the fade zone and at least one wrap.
        const auto out = renderCachedLoop (source, 1, 2 * (c.loopEnd - c.loopStart) + 100, 256);
        expectLinearCachedLoop (out, 0, c.loopStart, c.loopStart, c.loopEnd, c.effectiveFade);
    }
}

TEST (CachedAudioLoopSource, equalPowerFadeFollowsItsCurveAtEveryBlockStartWhateverTheHostBlockSize)
{
    CachedLoopFixture fixture (1, 120000, 48000.0, 4096);

    auto render = [&] (int blockSize)
    {
        CachedAudioLoopSource source (&fixture.buffer);
        source.setLooping (true);
        source.setEqualPower (true);
        source.setLoopStartRatio (0.4);
        source.setLoopEndRatio (0.8);
        source.setCrossfadeSeconds (0.5);
        source.setPositionRatio (0.5);
        return renderCachedLoop (source, 1, 40000, blockSize);
    };

    // One block holds the whole fade zone (output 12,000..35,999): the ramp starts a 32-sample
    // block at every 32nd sample of it, where the gain is exactly the curve's.
    const auto whole = render (40000);
    for (int j = 0; j < 24000; j += 32)
    {
        const double x = j / 24000.0;
        const double w = CachedAudioLoopSource::equalPowerWeight (x);
        const double expected = CachedAudioLoopSource::equalPowerCorrection (x)
                                  * (sampleAt (0, 72000 + j) * (1.0 - w) + sampleAt (0, 24000 + j) * w);
        ASSERT_NEAR (whole.getSample (0, 12000 + j), expected, 1.0e-5) << "fade sample " << j;
    }

    EXPECT_NEAR (CachedAudioLoopSource::equalPowerCorrection (0.5), std::sqrt (2.0), 1.0e-12);
    EXPECT_EQ (CachedAudioLoopSource::equalPowerWeight (0.0), 0.0);
    EXPECT_EQ (CachedAudioLoopSource::equalPowerWeight (1.0), 1.0);

    // Other block sizes only move the 32-sample knots: the same curve, and the same audio
    // outside the fade zone.
    for (int blockSize : { 997, 64, 1 })
    {
        SCOPED_TRACE (blockSize);
        const auto split = render (blockSize);
        for (int n = 0; n < 40000; ++n)
            ASSERT_NEAR (split.getSample (0, n), whole.getSample (0, n), n < 12000 || n >= 36000 ? 1.0e-6 : 3.0e-2) << "sample " << n;
    }
}

TEST (CachedAudioLoopSource, emptyLoopIsSilentAndPlaybackWithoutLoopEndsInSilence)
{
    CachedLoopFixture fixture (2, 1000, 48000.0, 100);

    // A loop end before its start, and one equal to it, both leave an empty loop.
    for (auto ratios : { std::pair<double, double> (0.6, 0.4), std::pair<double, double> (0.5, 0.5) })
    {
        CachedAudioLoopSource source (&fixture.buffer);
        source.setLooping (true);
        source.setLoopStartRatio (ratios.first);
        source.setLoopEndRatio (ratios.second);
        const auto out = renderCachedLoop (source, 2, 300, 128);
        EXPECT_EQ (out.getMagnitude (0, 0, 300), 0.0f);
    }

    // Three output channels from a stereo file: the third repeats the last file channel.
    CachedAudioLoopSource source (&fixture.buffer);
    // No looping is set: 0.9 gives position 900, so 100 samples play and the rest is silence, with
    // the position ratio left at 1.0.
    source.setPositionRatio (0.9);
    const auto out = renderCachedLoop (source, 3, 300, 64);
    for (int n = 0; n < 100; ++n)
    {
        ASSERT_EQ (out.getSample (0, n), sampleAt (0, 900 + n));
        ASSERT_EQ (out.getSample (2, n), sampleAt (1, 900 + n));
    }
    EXPECT_EQ (out.getMagnitude (0, 100, 200), 0.0f);
    EXPECT_EQ (source.getPositionRatio(), 1.0);

    // Positions and loop ratios are clamped to the file.
    source.setPositionRatio (2.0);
    // The position clamps to the last sample, 999. The loop end clamps to 1000, the exclusive end.
    EXPECT_EQ (source.getPosition(), 999);
    source.setPositionRatio (-1.0);
    EXPECT_EQ (source.getPosition(), 0);
    source.setLoopEndRatio (7.0);
    EXPECT_EQ (source.getLoopEnd(), 1000);
    source.setCrossfadeSeconds (-1.0);
    EXPECT_EQ (source.getCrossfadeSamples(), 0);
}

TEST (CachedAudioLoopSource, renderingAllocatesNothingEvenWhenPartsAreMissing)
{
    CachedLoopFixture fixture (2, 20000, 1000.0, 1000);
    // With 1000-sample parts, the loop is 5,000 to 15,000 with a 2,000-sample fade. Part 12
    // (12,000 to 12,999) is inside the loop, and part 3 (3,000 to 3,999) is inside the pre-loop
    // material the fade reads (3,000 to 4,999).
    fixture.buffer.getPart (3)->unload();
    fixture.buffer.getPart (12)->unload();
    juce::AudioBuffer<float> out (2, 512);

    for (bool equalPower : { false, true })
    {
        CachedAudioLoopSource source (&fixture.buffer);
        source.setLooping (true);
        source.setEqualPower (equalPower);
        source.setLoopStartRatio (0.25);
        source.setLoopEndRatio (0.75);
        source.setCrossfadeSeconds (2.0);

        TestSupport::ScopedAllocationCounter counter;
        // 100 blocks of 512 samples make 51,200 samples, about five laps of the 10,000-sample
        // loop.
        for (int block = 0; block < 100; ++block)   // several times round the loop
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));
        EXPECT_EQ (counter.getCount(), 0u);
    }

    // Confirms the render really met the unloaded parts.
    EXPECT_GT (fixture.stats.misses.load(), 0);
}

TEST (CachedAudioLoopSourceStress, partsReloadedWhileAudioRunsReadWholeOrAsSilenceNeverTorn)
{
    CachedLoopFixture fixture (1, 20000, 48000.0, 500);
    CachedAudioLoopSource source (&fixture.buffer);
    source.setLooping (true);

    std::atomic<bool> stop { false };
    std::atomic<int> reloads { 0 };
    // Walks the 40 parts of 500 samples round and round, dropping each one and loading it again
    // while the audio loop reads.
    std::thread churn ([&]
    {
        auto reader = openCachedAudioReader (fixture.buffer.getPath(), 512);
        for (int i = 0; ! stop.load(); ++i)
        {
            auto* part = fixture.buffer.getPart (i % fixture.buffer.getNumParts());
            part->unload();
            part->requestLoad();
            part->load (*reader);
            reloads.fetch_add (1);
        }
    });

    juce::AudioBuffer<float> out (1, 256);
    int position = 0, torn = 0, silent = 0, blocks = 0;

    // Until every part has been swapped several times under the reader (with a cap in blocks).
    for (; blocks < 2000 || (reloads.load() < 400 && blocks < 400000); ++blocks)
    {
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));

        for (int n = 0; n < 256; ++n, position = (position + 1) % 20000)
        {
            const float value = out.getSample (0, n);
            silent += value == 0.0f ? 1 : 0;
            // A sample counts as torn unless it is zero (a part read as silence) or exactly the
            // file's value at the tracked position.
            torn += value == 0.0f || value == sampleAt (0, position) ? 0 : 1;
        }
    }

    stop.store (true);
    churn.join();
    EXPECT_EQ (torn, 0);
    EXPECT_GE (reloads.load(), 400);
    // Shows that not all the audio was silence, so real samples were compared.
    EXPECT_LT (silent, blocks * 256);
}
