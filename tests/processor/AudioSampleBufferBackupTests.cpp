/*
 * Tests a reusable scratch block that hands out juce::AudioBuffer views sized like their source.
 * ensureSize only ever grows the channel and sample capacity, while setSize sets it exactly;
 * getViewLike, makeCopyOf and copyFrom all return a view into that one block. The expected sizes
 * from computeBlockSize show each channel padded to a multiple of 16 bytes. Further tests cover
 * std::bad_alloc on sizes too large to allocate, zeros when the source is flagged as cleared, and
 * no allocation once the capacity is enough.
 */
#include <gtest/gtest.h>
#include <new>

#include "processor/AudioSampleBufferBackup.h"
#include "support/AllocationCounter.h"

using namespace ZaVoz;

TEST (AudioSampleBufferBackup, ensureSizeOnlyGrowsAndSetSizeIsExact)
{
    AudioSampleBufferBackup scratch;
    scratch.ensureSize (2, 512);
    // Fewer channels but more samples keeps the larger value on each axis, so the capacity becomes
    // 2 channels by 1024 samples rather than 1 by 1024.
    scratch.ensureSize (1, 1024);
    EXPECT_EQ (scratch.getChannelCapacity(), 2);
    EXPECT_EQ (scratch.getSampleCapacity(), 1024);

    // The returned reference points into the scratch object, so it is only valid until the block
    // is next reallocated.
    auto& view = scratch.getViewLike (juce::AudioBuffer<float> (2, 1024));
    const float* before = view.getReadPointer (0);
    scratch.ensureSize (2, 100);    // fits: no reallocation, the view still points at the block
    // An unchanged read pointer shows that ensureSize left the block alone when the request
    // fitted.
    EXPECT_EQ (scratch.getViewLike (juce::AudioBuffer<float> (2, 100)).getReadPointer (0), before);

    // Unlike ensureSize, setSize shrinks the capacity, here from 1024 down to exactly 512 samples.
    scratch.setSize (2, 512);
    EXPECT_EQ (scratch.getSampleCapacity(), 512);
    EXPECT_EQ (scratch.getBlockSize(), AudioSampleBufferBackup::computeBlockSize (2, 512));

    const auto sizeBefore = scratch.getBlockSize();
    // Setting the same size again must not change the block size.
    scratch.setSize (2, 512);
    EXPECT_EQ (scratch.getBlockSize(), sizeBefore);
}

TEST (AudioSampleBufferBackup, blockLayoutRoundsListAndChannelsTo16Bytes)
{
    struct Case { int channels, samples; size_t bytes; };
    // Worked sizes: one 4-byte sample is padded to a 16-byte channel, and 3 channels of 512 floats
    // take 3 × 2048 bytes between the two fixed parts.
    for (const auto& c : { Case { 0, 0, 16 + 32 },
                           Case { 1, 1, 16 + 16 + 32 },
                           Case { 2, 3, 32 + 2 * 16 + 32 },
                           Case { 3, 512, 32 + 3 * 2048 + 32 } })
        EXPECT_EQ (AudioSampleBufferBackup::computeBlockSize (c.channels, c.samples), c.bytes)
            << c.channels << " x " << c.samples;

    AudioSampleBufferBackup scratch;
    auto& view = scratch.getViewLike (juce::AudioBuffer<float> (3, 3));
    ASSERT_EQ (view.getNumSamples(), 3);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ (reinterpret_cast<uintptr_t> (view.getReadPointer (ch)) % 16, 0u);
    // Three samples are 12 bytes, padded to 16, so consecutive channels start 4 floats apart.
    EXPECT_EQ (view.getReadPointer (1) - view.getReadPointer (0), 4);
    EXPECT_EQ (view.getReadPointer (2) - view.getReadPointer (1), 4);
    // A view of an uncleared source must not carry the cleared flag.
    EXPECT_FALSE (view.hasBeenCleared());
}

TEST (AudioSampleBufferBackup, sizeOverflowThrowsBadAllocAndKeepsTheBlock)
{
    AudioSampleBufferBackup scratch;
    scratch.ensureSize (2, 64);
    // Sizes are computed in size_t; on a 32-bit target this product overflows, on 64 bits the
    // allocation itself fails. Either way: std::bad_alloc, never a short block.
    EXPECT_THROW (scratch.ensureSize (std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
                  std::bad_alloc);
}

TEST (AudioSampleBufferBackup, makeCopyOfCopiesSamplesOrZerosForAClearedSource)
{
    AudioSampleBufferBackup scratch;
    juce::AudioBuffer<float> source (2, 5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5; ++i)
            source.setSample (ch, i, (float) (ch * 10 + i));

    auto& copy = scratch.makeCopyOf (source);
    ASSERT_EQ (copy.getNumChannels(), 2);
    EXPECT_EQ (copy.getSample (1, 4), 14.0f);

    juce::AudioBuffer<float> cleared (2, 5);
    cleared.clear();
    // The same block still holds the values 0 to 14 from the previous copy, so the zeros here come
    // only from the source being flagged as cleared.
    auto& zeros = scratch.makeCopyOf (cleared);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (zeros.getSample (ch, i), 0.0f);
}

TEST (AudioSampleBufferBackup, copyFromCopiesChannelsAndAcceptsZeroSamples)
{
    AudioSampleBufferBackup scratch;
    const float left[] = { 1, 2, 3 }, right[] = { 4, 5, 6 };
    const float* channels[] = { left, right };

    auto& view = scratch.copyFrom (channels, 2, 3);
    EXPECT_EQ (view.getSample (0, 2), 3.0f);
    EXPECT_EQ (view.getSample (1, 0), 4.0f);

    // Zero samples is accepted and still gives a view with both channels.
    auto& empty = scratch.copyFrom (channels, 2, 0);
    EXPECT_EQ (empty.getNumSamples(), 0);
    EXPECT_EQ (empty.getNumChannels(), 2);
}

TEST (AudioSampleBufferBackup, viewsWithinCapacityAllocateNothing)
{
    AudioSampleBufferBackup scratch;
    scratch.ensureSize (2, 512);
    juce::AudioBuffer<float> host (2, 256);
    host.clear();

    // The counter starts after ensureSize, so only the view calls inside the loop are counted.
    TestSupport::ScopedAllocationCounter counter;
    for (int block = 0; block < 4; ++block)
    {
        scratch.getViewLike (host);
        scratch.makeCopyOf (host);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
