/*
 * Checks a meter source that takes audio blocks through process (buffer, sample rate, channel
 * count) and keeps a peak, a held peak and a mean square for each channel, along with running
 * maxima and a two-channel correlation. Each process call derives its decay factors from the
 * sample rate and the block length, so the ballistics must match across rates and block sizes, and
 * settings changed between calls apply from the next call. Cleared buffers, non-finite samples,
 * oversized peaks, channel limits and a hold counter near the int limit are each driven through a
 * fresh source and read back through its getters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/AllocationCounter.h"
#include "ui/widgets/VuMeterSource.h"

using ZaVoz::VuMeterSource;

namespace
{
// Fills every channel with one value through write pointers, so the buffer is not flagged as
// cleared.
juce::AudioBuffer<float> constantBlock (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    return buffer;
}

// An all-zero buffer that also carries JUCE's cleared flag, unlike constantBlock (..., 0.0f).
juce::AudioBuffer<float> silentBlock (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear(); // flagged as cleared
    return buffer;
}
} // namespace

// Rates from 22050 to 192000 Hz and blocks from 1 to 4410 samples must all give the same decay per
// second, so the per-block factors have to scale with each block's duration.
TEST (VuMeterSource, ballisticsAreTheSameForEveryRateAndBlockSize)
{
    struct Case { double sampleRate; int blockSize; };
    const Case cases[] = { { 44100.0, 512 }, { 48000.0, 480 }, { 96000.0, 64 }, { 44100.0, 4410 }, { 192000.0, 32 },
                           { 22050.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.blockSize));
        VuMeterSource source;
        const auto loud = constantBlock (1, c.blockSize, 1.0f);
        const auto silent = silentBlock (1, c.blockSize);

        source.process (loud, c.sampleRate, 1);
        EXPECT_EQ (source.getPeak (0), 1.0f);
        EXPECT_EQ (source.getHold (0), 1.0f);

        // Two seconds of samples, truncated: 96000 at 48 kHz and 88200 at 44.1 kHz.
        const int holdSamples = (int) (2.0 * c.sampleRate);
        EXPECT_EQ (source.getHoldSamples(), holdSamples);
        // Ceiling division: at 44100 Hz and 512 samples, (88200 + 511) / 512 = 173 blocks, since
        // 172 blocks cover only 88064 samples.
        const int blocksUntilHoldFalls = (holdSamples + c.blockSize - 1) / c.blockSize;

        for (int n = 1; n <= blocksUntilHoldFalls; ++n)
        {
            source.process (silent, c.sampleRate, 1);
            // Time elapsed after n silent blocks, not counting the loud first block.
            const double seconds = n * c.blockSize / c.sampleRate;

            // The peak falls to a tenth per second (-20 dB/s).
            if (std::abs (seconds - 1.0) < 0.5 * c.blockSize / c.sampleRate)
            {
                // Checked only at the block closest to 1 s, against 0.1 raised to the exact
                // elapsed time, with a relative tolerance of 0.1%.
                EXPECT_NEAR (source.getPeak (0), std::pow (0.1, seconds), std::pow (0.1, seconds) * 1e-3);
            }

            // The held peak stays for 2 s, then falls once per block.
            if (n < blocksUntilHoldFalls)
            {
                // ASSERT ends the case at the first block where the hold drops too early.
                ASSERT_EQ (source.getHold (0), 1.0f) << "block " << n;
            }
            else
            {
                // On the block that crosses the hold time, the hold falls once from 1.0, which
                // leaves exactly one hold-decay factor.
                EXPECT_FLOAT_EQ (source.getHold (0), source.getHoldDecayPerBlock());
            }
        }

        // After the hold, about -6 dB per second.
        const int blocksPerSecond = (int) std::lround (c.sampleRate / c.blockSize);
        // blocksPerSecond is rounded, so the expected ratio uses the time those blocks really
        // cover: at 44100 Hz and 512 samples, 86 blocks last 0.9985 s and the ratio is about
        // 0.5005.
        const float atHoldEnd = source.getHold (0);
        for (int n = 0; n < blocksPerSecond; ++n)
            source.process (silent, c.sampleRate, 1);
        EXPECT_NEAR (source.getHold (0) / atHoldEnd, std::pow (0.5, blocksPerSecond * c.blockSize / c.sampleRate), 1e-3);
    }
}

// At 48 kHz a 480-sample block lasts 0.01 s. The peak therefore falls by 0.1^0.01 (about 0.977)
// per block and the hold by 0.5^0.01 (about 0.993), the mean square falls by 0.01^(1/48000) per
// sample, and the 2 s hold is 96000 samples.
TEST (VuMeterSource, firstBlockComputesTheCoefficients)
{
    VuMeterSource source;
    source.process (silentBlock (2, 480), 48000.0, 2);
    EXPECT_NEAR (source.getPeakDecayPerBlock(), std::pow (0.1, 0.01), 1e-6);
    EXPECT_NEAR (source.getHoldDecayPerBlock(), std::pow (0.5, 0.01), 1e-6);
    EXPECT_NEAR (source.getMeanSquareCoefficient(), std::pow (0.01, 1.0 / 48000.0), 1e-7);
    EXPECT_EQ (source.getHoldSamples(), 96000);

    // Even a block of the initial rate and no samples at all.
    VuMeterSource other;
    // A zero-length block at 1 Hz still sets the coefficients: zero duration gives a peak factor
    // of 0.1^0 = 1, and 2 s at 1 Hz gives 2 hold samples.
    other.process (juce::AudioBuffer<float> (1, 0), 1.0, 1);
    EXPECT_EQ (other.getPeakDecayPerBlock(), 1.0f);
    EXPECT_EQ (other.getHoldSamples(), 2);
}

TEST (VuMeterSource, equalLevelIsNotARise)
{
    VuMeterSource source;
    const auto block = constantBlock (1, 480, 0.5f);
    source.process (block, 48000.0, 1);
    source.process (block, 48000.0, 1);
    // The second block's 0.5 only equals the stored peak, so the peak takes one decay step instead
    // of being set again.
    EXPECT_FLOAT_EQ (source.getPeak (0), 0.5f * source.getPeakDecayPerBlock());

    // The hold counter runs on under a steady level: the hold falls after 2 s, then rises again.
    for (int n = 2; n < 200; ++n)
        source.process (block, 48000.0, 1);
    // After 200 blocks of 480 samples, the 96000-sample hold has not yet run out.
    EXPECT_EQ (source.getHold (0), 0.5f);
    // The 201st block passes the hold time, so the hold takes one decay step; the 202nd block's
    // 0.5 is then above the decayed hold and sets it back.
    source.process (block, 48000.0, 1);
    EXPECT_LT (source.getHold (0), 0.5f);
    source.process (block, 48000.0, 1);
    EXPECT_EQ (source.getHold (0), 0.5f);
}

// The measured count is the smallest of 16 slots, the buffer's channels and the request, and a
// zero or negative request gives 0: 20 and 20 give 16, 2 and 8 give 2, 4 and 1 give 1, 2 and -3
// give 0.
TEST (VuMeterSource, channelCountIsBoundedBySlotsBufferAndRequest)
{
    struct Case { int bufferChannels, requested, expected; };
    for (const auto& c : { Case { 20, 20, 16 }, Case { 2, 8, 2 }, Case { 4, 1, 1 }, Case { 2, 0, 0 }, Case { 2, -3, 0 } })
    {
        VuMeterSource source;
        auto block = constantBlock (c.bufferChannels, 64, 0.25f);
        source.setMeasureCorrelation (true);
        source.process (block, 48000.0, c.requested);

        EXPECT_EQ (source.getActiveChannels(), c.expected);
        // Every channel past the measured count, including indices 16 to 19, is expected to read
        // 0.
        for (int ch = 0; ch < 20; ++ch)
            EXPECT_EQ (source.getPeak (ch), ch < c.expected ? 0.25f : 0.0f) << ch;
        EXPECT_EQ (source.getMaxPeak(), c.expected > 0 ? 0.25f : 0.0f);
        if (c.expected < 2)
        {
            // With fewer than two measured channels, correlation must read 0 even though it is
            // switched on.
            EXPECT_EQ (source.getCorrelation(), 0.0f);
        }
        EXPECT_EQ (source.getHoldSamples(), 96000); // coefficients follow the stream regardless
    }
}

// After a 0.5 block, a cleared block must act as silence: the peak takes one decay step, the hold
// stays, and the mean square falls by 0.01^(480/48000) = 0.01^0.01, about 0.955.
TEST (VuMeterSource, clearedBufferLetsLevelsFallAndMeanSquaresDecay)
{
    VuMeterSource source;
    source.process (constantBlock (2, 480, 0.5f), 48000.0, 2);
    const float meanSquare = source.getMeanSquare (0);
    ASSERT_GT (meanSquare, 0.0f);

    // Stale data under the cleared flag is not measured as a level.
    auto cleared = constantBlock (2, 480, 0.0f);
    cleared.clear();
    cleared.getWritePointer (0, 0); // a write pointer resets the flag...
    cleared.clear();                // ...so clear again: flagged, all zero

    source.process (cleared, 48000.0, 2);
    EXPECT_FLOAT_EQ (source.getPeak (0), 0.5f * source.getPeakDecayPerBlock());
    EXPECT_EQ (source.getHold (0), 0.5f);
    EXPECT_NEAR (source.getMeanSquare (0), meanSquare * std::pow (0.01, 0.01), meanSquare * 1e-4);
}

// A single sample of -20 is measured by its magnitude: peak and hold stop at 10, while the running
// maximum keeps 20. After the maxima are cleared, a constant 0.5 block sets the maximum peak to
// 0.5 and keeps the maximum mean square at or below 0.25, the square of 0.5.
TEST (VuMeterSource, peaksAreBoundedButTheMaximumIsNot)
{
    VuMeterSource source;
    auto block = constantBlock (1, 64, 0.0f);
    block.setSample (0, 10, -20.0f);
    source.process (block, 44100.0, 1);
    EXPECT_EQ (source.getPeak (0), 10.0f);
    EXPECT_EQ (source.getHold (0), 10.0f);
    EXPECT_EQ (source.getMaxPeak(), 20.0f);

    source.clearMaxPeak();
    source.clearMaxMeanSquare();
    source.process (constantBlock (1, 64, 0.5f), 44100.0, 1);
    EXPECT_EQ (source.getMaxPeak(), 0.5f);
    EXPECT_GT (source.getMaxMeanSquare(), 0.0f);
    EXPECT_LE (source.getMaxMeanSquare(), 0.25f);
}

// With RMS measuring off, the mean squares and their maximum stay 0, while peaks are still
// measured.
TEST (VuMeterSource, meanSquaresOffLeaveTheirLevelsAtZero)
{
    VuMeterSource source;
    source.setMeasureRms (false);
    source.process (constantBlock (2, 480, 0.5f), 48000.0, 2);
    EXPECT_EQ (source.getMeanSquare (0), 0.0f);
    EXPECT_EQ (source.getMaxMeanSquare(), 0.0f);
    EXPECT_EQ (source.getPeak (0), 0.5f);
}

// One NaN or infinite sample per channel leaves the mean square at 0 for that block. The next
// clean block must bring back a positive, finite mean square and a finite correlation, so the bad
// value does not persist.
TEST (VuMeterSource, nonFiniteSamplesDoNotStickInTheMeanSquare)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        VuMeterSource source;
        source.setMeasureCorrelation (true);
        auto block = constantBlock (2, 64, 0.5f);
        block.setSample (0, 3, bad);
        block.setSample (1, 3, bad);
        source.process (block, 48000.0, 2);
        EXPECT_EQ (source.getMeanSquare (0), 0.0f);

        source.process (constantBlock (2, 64, 0.5f), 48000.0, 2);
        EXPECT_GT (source.getMeanSquare (0), 0.0f);
        EXPECT_TRUE (std::isfinite (source.getMeanSquare (0)));
        EXPECT_TRUE (std::isfinite (source.getCorrelation()));
    }
}

TEST (VuMeterSource, holdCounterSaturatesAndTheHoldStillFalls)
{
    VuMeterSource source;
    source.setMeasureRms (false);
    // A hold time past the int range: only a counter that stops at its top ever gets there.
    source.setBallistics (0.1, 0.5, 0.1, 1.0e9f, 10.0f);
    // The hold time set above is 1e9 s, which at 48 kHz is 4.8e13 samples, so getHoldSamples must
    // report the int maximum, 2147483647.
    source.process (constantBlock (1, 1 << 20, 1.0f), 48000.0, 1);
    ASSERT_EQ (source.getHoldSamples(), std::numeric_limits<int>::max());

    // 2048 blocks of 2^20 samples pass the largest int.
    const auto silent = silentBlock (1, 1 << 20);
    // Even counting the loud first block, 2041 blocks of 1048576 samples are 2140143616 samples,
    // still below 2147483647. The next ten blocks pass 2048 blocks, which is 2^31 samples.
    for (int n = 0; n < 2040; ++n)
        source.process (silent, 48000.0, 1);
    EXPECT_EQ (source.getHold (0), 1.0f);

    for (int n = 0; n < 10; ++n)
        source.process (silent, 48000.0, 1);
    EXPECT_LT (source.getHold (0), 1.0f);
    EXPECT_GT (source.getHold (0), 0.0f);
}

// A sine at 0.05 rad per sample on the left and the same sine times +1, -1 or 0 on the right must
// give correlations of +1, -1 and 0, read after twenty 0.1 s blocks.
TEST (VuMeterSource, correlationOfTwoChannels)
{
    struct Case { float right; float expected; };
    for (const auto& c : { Case { 1.0f, 1.0f }, Case { -1.0f, -1.0f }, Case { 0.0f, 0.0f } })
    {
        VuMeterSource source;
        source.setMeasureCorrelation (true);
        juce::AudioBuffer<float> block (2, 4800);
        for (int n = 0; n < block.getNumSamples(); ++n)
        {
            const float x = std::sin ((float) n * 0.05f);
            block.setSample (0, n, x);
            block.setSample (1, n, c.right * x);
        }
        for (int i = 0; i < 20; ++i)
            source.process (block, 48000.0, 2);
        EXPECT_NEAR (source.getCorrelation(), c.expected, 0.02f);
    }
}

TEST (VuMeterSource, newBallisticsApplyFromTheNextBlock)
{
    VuMeterSource source;
    const auto block = silentBlock (1, 480);
    source.process (block, 48000.0, 1);
    // Set between blocks, the new values show only after the next process call: a peak factor of
    // 0.01^0.01 per 0.01 s block, and a one-second hold of 48000 samples.
    source.setBallistics (0.01, 0.5, 0.1, 1.0f, 10.0f);
    source.process (block, 48000.0, 1);
    EXPECT_NEAR (source.getPeakDecayPerBlock(), std::pow (0.01, 0.01), 1e-6);
    EXPECT_EQ (source.getHoldSamples(), 48000);
}

// Counts allocations across two process calls at different rates, so both the first call's
// coefficient setup and a rate change must run without allocating.
TEST (VuMeterSource, processAllocatesNothing)
{
    VuMeterSource source;
    source.setMeasureCorrelation (true);
    auto block = constantBlock (2, 512, 0.5f);
    TestSupport::ScopedAllocationCounter counter;
    for (int sampleRate : { 44100, 48000 })
        source.process (block, sampleRate, 2);
    EXPECT_EQ (counter.getCount(), 0u);
}
