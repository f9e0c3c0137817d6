/*
 * Checks AudioSampleBufferZn and the free functions that come with it. The constructors set the
 * channel count, rate, tag and name, and storage that cannot be allocated throws MemoryException.
 * The value-tree form takes float data one channel after another, and a size rule accepts a tree
 * only when the binary block holds exactly channels × samples × 4 bytes. estimateAutoGain gets a
 * few worked cases. The scalar, vector and dispatching dot products are checked against a double
 * reference and must not allocate. makeAudioData builds the trees used by several tests and never
 * sets a sample rate.
 */
#include <gtest/gtest.h>

#include "engine/AudioSampleBufferZn.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace ZaVoz;

namespace
{
// blockBytes is independent of numChannels × numSamples, so a test can make a block that is too
// big or too small. The block is zero-filled and no rate property is set.
juce::ValueTree makeAudioData (int numChannels, int numSamples, size_t blockBytes)
{
    juce::ValueTree tree (audioDataIdentifier());
    tree.setProperty (numChannelsIdentifier, numChannels, nullptr);
    tree.setProperty (numSamplesIdentifier, numSamples, nullptr);
    juce::MemoryBlock block (blockBytes, true);
    tree.setProperty (sampleDataIdentifier, block, nullptr);
    return tree;
}
}

TEST (AudioSampleBufferZn, constructorsSetRateNameAndTag)
{
    AudioSampleBufferZn empty;
    EXPECT_EQ (empty.getNumChannels(), 0);
    // The default rate is 1.0, not 0, so a default buffer never divides its length by zero.
    EXPECT_EQ (empty.getSampleRate(), 1.0);
    EXPECT_EQ (empty.tag, -1);
    EXPECT_TRUE (empty.name.isEmpty());

    juce::AudioBuffer<float> source (2, 3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            source.setSample (c, i, (float) (c * 10 + i));

    AudioSampleBufferZn copy (source, 44100.0);
    EXPECT_EQ (copy.getNumChannels(), 2);
    EXPECT_EQ (copy.audio.getSample (1, 2), 12.0f);
    // 2 channels × 3 samples × 4 bytes per float = 24.
    EXPECT_EQ (copy.getSizeInBytes(), 24);
    EXPECT_DOUBLE_EQ (copy.getLengthInSeconds(), 3.0 / 44100.0);
    EXPECT_EQ (copy.tag, -1);

    AudioSampleBufferZn sized (4, 96022, 192000.0);
    // 4 × 96022 × 4 = 1,536,352, the same figure the tree size rule accepts below.
    EXPECT_EQ (sized.getSizeInBytes(), 1536352);
}

TEST (AudioSampleBufferZn, storageThatCannotBeAllocatedThrowsMemoryException)
{
    // 8 TB of samples: no allocator hands that out, and JUCE must not be left to find out.
    EXPECT_THROW (AudioSampleBufferZn (1024, std::numeric_limits<int>::max(), 48000.0), MemoryException);
}

TEST (AudioSampleBufferZn, treeFormReadsChannelAfterChannelLittleEndian)
{
    juce::ValueTree tree (audioDataIdentifier());
    tree.setProperty (numChannelsIdentifier, 2, nullptr);
    tree.setProperty (numSamplesIdentifier, 3, nullptr);
    tree.setProperty (sampleRateIdentifier(), 48000.0, nullptr);

    juce::MemoryOutputStream out;
    // Channel 0 gets 1, 2, 3 and channel 1 gets -1, -2, 0.5, which gives the three samples checked
    // below.
    for (float v : { 1.0f, 2.0f, 3.0f, -1.0f, -2.0f, 0.5f })
        out.writeFloat (v);   // JUCE streams write little-endian
    tree.setProperty (sampleDataIdentifier, out.getMemoryBlock(), nullptr);

    AudioSampleBufferZn buffer (tree);
    ASSERT_EQ (buffer.getNumChannels(), 2);
    ASSERT_EQ (buffer.getNumSamples(), 3);
    EXPECT_EQ (buffer.getSampleRate(), 48000.0);
    EXPECT_EQ (buffer.audio.getSample (0, 2), 3.0f);
    EXPECT_EQ (buffer.audio.getSample (1, 0), -1.0f);
    EXPECT_EQ (buffer.audio.getSample (1, 2), 0.5f);
}

TEST (AudioSampleBufferZn, treeFormSizeRule)
{
    struct Case { int channels; int samples; size_t bytes; bool reads; };
    // The block must match channels × samples × 4 exactly: one byte more or less is refused. Zero
    // channels is refused even though 0 bytes matches, and a negative count is refused even when
    // its magnitude matches.
    const Case cases[] = {
        { 4, 96022, 1536352, true },
        { 4, 96022, 1536353, false },
        { 4, 96022, 1536351, false },
        { 0, 96022, 0, false },
        { -4, 96022, 1536352, false },
        { 4, -96022, 1536352, false },
        // 4 x 65536 x 16385 wraps to 262,144 in 32 bits: refused, nothing huge allocated.
        { 65536, 16385, 262144, false },
        // Within 32 bits but above the cap.
        { 1, 300000000, 16, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " x " + juce::String (c.samples) + ", " + juce::String ((juce::int64) c.bytes));
        auto tree = makeAudioData (c.channels, c.samples, c.bytes);
        // audioBufferFromValueTree returns a heap buffer or null, and unique_ptr takes ownership
        // of it.
        std::unique_ptr<juce::AudioBuffer<float>> read (audioBufferFromValueTree (tree));
        EXPECT_EQ (read != nullptr, c.reads);

        // When the free function refuses a tree, the constructor yields zero channels rather than
        // throwing.
        AudioSampleBufferZn buffer (tree);
        EXPECT_EQ (buffer.getNumChannels(), c.reads ? c.channels : 0);
    }

    // No binary block, or an invalid tree.
    auto tree = makeAudioData (1, 4, 16);
    // A string property is refused even though its 16 characters match 1 × 4 × 4 bytes: only a
    // binary block counts.
    tree.setProperty (sampleDataIdentifier, "0123456789abcdef", nullptr);
    EXPECT_EQ (audioBufferFromValueTree (tree), nullptr);
    EXPECT_EQ (audioBufferFromValueTree (juce::ValueTree()), nullptr);
}

TEST (AudioSampleBufferZn, missingRateGivesZeroLength)
{
    // makeAudioData sets no rate, so the rate reads 0 and the length is reported as 0 instead of
    // being divided by zero.
    AudioSampleBufferZn buffer (makeAudioData (1, 8, 32));
    EXPECT_EQ (buffer.getNumSamples(), 8);
    EXPECT_EQ (buffer.getSampleRate(), 0.0);
    EXPECT_EQ (buffer.getLengthInSeconds(), 0.0);
}

TEST (AudioSampleBufferZn, estimateAutoGain)
{
    AudioSampleBufferZn quiet (2, 100, 48000.0);
    quiet.audio.clear();
    quiet.audio.setSample (0, 5, 0.0009f);
    quiet.audio.setSample (1, 7, -0.0005f);
    // Both peaks are too small for either channel to be counted, and with no channel counted the
    // gain stays 1.
    EXPECT_EQ (estimateAutoGain (quiet), 1.0f);

    EXPECT_EQ (estimateAutoGain (AudioSampleBufferZn()), 1.0f);

    AudioSampleBufferZn single (1, 100, 48000.0);
    single.audio.clear();
    single.audio.setSample (0, 10, 0.5f);
    // 3.4 is 1.7 divided by the 0.5 peak.
    EXPECT_NEAR (estimateAutoGain (single), 3.4f, 1.0e-6f);

    // Two counted channels average; the quiet third one is skipped.
    AudioSampleBufferZn mixed (3, 4, 48000.0);
    mixed.audio.clear();
    mixed.audio.setSample (0, 0, 0.5f);
    for (int i = 0; i < 4; ++i)
        mixed.audio.setSample (1, i, -0.25f);
    mixed.audio.setSample (2, 0, 0.0001f);
    // This is the expected gain for channel 1, which holds a constant 0.25. Channel 0 has the same
    // 0.5 peak as the single case and gives 3.4.
    const float second = 1.7f * std::pow (0.25f, 0.41666666f) / 0.25f;
    EXPECT_NEAR (estimateAutoGain (mixed), (3.4f + second) / 2.0f, 1.0e-5f);
}

TEST (AudioSampleBufferZn, dotProductVectorMatchesScalarAndReference)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> a (1003), b (1003);
    for (size_t i = 0; i < a.size(); ++i) { a[i] = dist (rng); b[i] = dist (rng); }

    // Counts sit on and beside multiples of 8 and 32, plus 0 and odd lengths, so full blocks and
    // leftover tails are both exercised.
    for (int count : { 0, 1, 7, 8, 31, 32, 33, 40, 71, 1003 })
    {
        SCOPED_TRACE (count);
        double reference = 0.0, magnitude = 0.0;
        for (int i = 0; i < count; ++i)
        {
            reference += (double) a[(size_t) i] * (double) b[(size_t) i];
            magnitude += std::abs ((double) a[(size_t) i] * (double) b[(size_t) i]);
        }

        // The tolerance scales with the sum of |a·b|, so cancelling terms do not make it too
        // tight. The 1e-30 keeps it above zero when count is 0.
        const double tolerance = 1.0e-6 * (magnitude + 1.0e-30);
        EXPECT_NEAR (dotProductScalar (a.data(), b.data(), count), reference, tolerance);
        EXPECT_NEAR (dotProductVector (a.data(), b.data(), count), reference, tolerance);
        EXPECT_NEAR (dotProduct (a.data(), b.data(), count), reference, tolerance);
    }

    // Unaligned starts take the same path.
    EXPECT_NEAR (dotProductVector (a.data() + 1, b.data() + 3, 40),
                 dotProductScalar (a.data() + 1, b.data() + 3, 40), 1.0e-5);

    TestSupport::ScopedAllocationCounter counter;
    // volatile keeps the call from being dropped, so the counter really observes one call over
    // 1003 floats.
    volatile float sink = dotProduct (a.data(), b.data(), 1003);
    (void) sink;
    EXPECT_EQ (counter.getCount(), 0u);
}
