/*
 * Exercises MultiChannelAudioFifo with counting buffers whose values encode channel and position,
 * so any misplaced or wrongly wrapped sample shows up as a wrong value. The first test cycles data
 * around the ring to check wrap-around, all-or-nothing writes and skip. The second mixes channel
 * counts and reads into a buffer larger than the stored data.
 */
#include <gtest/gtest.h>

#include "processor/MultiChannelAudioFifo.h"

using ZaVoz::MultiChannelAudioFifo;

namespace
{
juce::AudioBuffer<float> counting (int numChannels, int first, int n)
{
    juce::AudioBuffer<float> b (numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, (float) ((ch + 1) * 1000 + first + i));
    return b;
}
}

TEST (MultiChannelAudioFifo, wrapsAroundAndRefusesWhatDoesNotFitWhole)
{
    MultiChannelAudioFifo fifo (2, 10); // holds at most 9 samples

    int next = 0, expected = 0;
    for (int round = 0; round < 5; ++round) // 5 × 7 samples through a ring of 10: wraps
    {
        ASSERT_TRUE (fifo.write (counting (2, next, 7)));
        next += 7;
        // The refused write stores nothing at all, so the stored count stays 7.
        EXPECT_FALSE (fifo.write (counting (2, next, 3))) << "7 stored + 3 > 9";
        EXPECT_EQ (fifo.getNumStored(), 7);

        juce::AudioBuffer<float> out (2, 7);
        // read returns the number of samples read. expected advances with next, so the values must
        // still line up after the ring wraps.
        ASSERT_EQ (fifo.read (out), 7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 7; ++i)
                ASSERT_EQ (out.getSample (ch, i), (float) ((ch + 1) * 1000 + expected + i));
        expected += 7;
    }

    ASSERT_TRUE (fifo.write (counting (2, 0, 9)));
    EXPECT_EQ (fifo.getFreeSpace(), 0);
    // skip drops samples from the read side and returns how many it dropped: 9 − 4 leaves 5.
    EXPECT_EQ (fifo.skip (4), 4);
    EXPECT_EQ (fifo.getNumStored(), 5);
}

TEST (MultiChannelAudioFifo, channelCountsMayDifferAndShortReadsLeaveTheRest)
{
    MultiChannelAudioFifo fifo (2, 16);
    ASSERT_TRUE (fifo.write (counting (1, 0, 4))); // a mono source: the second ring channel gets silence
    ASSERT_TRUE (fifo.writeSilence (2));

    juce::AudioBuffer<float> out (3, 10);
    out.clear();
    for (int i = 0; i < 10; ++i)
        out.setSample (2, i, -1.0f);
    out.setSample (0, 9, 7.0f);

    // Four mono samples plus two of silence gives 6 read into a buffer of 10.
    EXPECT_EQ (fifo.read (out), 6);
    EXPECT_EQ (out.getSample (0, 3), 1003.0f);
    // Sample 4 is the first of the written silence.
    EXPECT_EQ (out.getSample (0, 4), 0.0f);
    // The ring's second channel had no source data, so it holds silence.
    EXPECT_EQ (out.getSample (1, 0), 0.0f);
    EXPECT_EQ (out.getSample (2, 0), -1.0f) << "a channel the ring lacks is left alone";
    EXPECT_EQ (out.getSample (0, 9), 7.0f) << "samples past what was stored are left alone";
    EXPECT_EQ (fifo.getNumStored(), 0);
}
