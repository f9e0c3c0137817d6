#include <gtest/gtest.h>

#include "processor/TestProductProcessor.h"

using TestSupport::TestProductProcessor;

namespace
{
/** Latency forced through the oversampling stage: an up-sampling FIR at factor 2 with 64 taps
    per unit of factor adds 128 / 2 / 2 = 32 samples at the base rate. */
void forceLatency (TestProductProcessor& p)
{
    p.getOversamplingManager().upSamplingFilterEnabled = true;
    juce::ValueTree tree ("ZNAudioProcessorData");
    tree.setProperty (ZaVoz::OverSamplingConfiguration::factorId, 2, nullptr);
    p.getOverSamplingConfiguration().readFromTree (tree);
}

/** Channel 0 counts samples from first on, channel 1 is the negated count. */
juce::AudioBuffer<float> countingBlock (int first, int n)
{
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample (0, i, (float) (first + i));
        b.setSample (1, i, (float) -(first + i));
    }
    return b;
}
}

TEST (BypassLatency, bypassDelaysTheDryInputByTheReportedLatency)
{
    TestProductProcessor p;
    forceLatency (p);
    p.prepare (48000.0, 64);
    ASSERT_EQ (p.getLatencySamples(), 32);

    // Right after preparation the delay line holds silence.
    auto first = countingBlock (1, 64);
    p.runBypassedBlock (first);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (first.getSample (0, i), 0.0f) << i;
    for (int i = 32; i < 64; ++i)
        ASSERT_EQ (first.getSample (0, i), (float) (i - 31)) << i;

    // Processed blocks keep the line filled with the newest input without delaying the audio.
    int next = 65;
    for (int b = 0; b < 3; ++b, next += 64)
    {
        auto block = countingBlock (next, 64);
        p.runBlock (block);
        ASSERT_EQ (block.getSample (0, 0), (float) next) << "processing is not delayed";
    }

    auto bypassed = countingBlock (next, 64);
    p.runBypassedBlock (bypassed);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (bypassed.getSample (0, i), (float) (next + i - 32)) << i;
        ASSERT_EQ (bypassed.getSample (1, i), (float) -(next + i - 32)) << i;
    }
}

TEST (BypassLatency, withoutLatencyBypassLeavesTheBufferUntouched)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);
    ASSERT_EQ (p.getLatencySamples(), 0);

    auto block = countingBlock (1, 64);
    p.runBypassedBlock (block);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (block.getSample (0, i), (float) (i + 1));
}

TEST (BypassLatency, aBlockLargerThanPreparedSkipsTheDelayLine)
{
    TestProductProcessor p;
    forceLatency (p);
    p.prepare (48000.0, 64);

    // Capacity is latency + block size + 10: a block of 74 samples no longer fits.
    auto large = countingBlock (1, 74);
    p.runBypassedBlock (large);
    EXPECT_EQ (large.getSample (0, 0), 1.0f);

    auto fits = countingBlock (1, 73);
    p.runBypassedBlock (fits);
    EXPECT_EQ (fits.getSample (0, 0), 0.0f);
}
