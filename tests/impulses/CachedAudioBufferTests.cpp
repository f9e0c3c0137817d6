#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "impulses/CachedAudioBuffer.h"
#include "tests/impulses/CachedAudioTestSupport.h"
#include "tests/impulses/CraftedImpulseFiles.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace ZaVoz;
using CachedAudioTest::sampleAt;

namespace
{
/** Loads the parts with the given indices through a reader of the buffer's own file. */
void loadCachedParts (CachedAudioBuffer& buffer, std::initializer_list<int> indices)
{
    auto reader = openCachedAudioReader (buffer.getPath(), 64);
    ASSERT_NE (reader, nullptr);

    for (int i : indices)
    {
        buffer.getPart (i)->requestLoad();
        ASSERT_TRUE (buffer.getPart (i)->load (*reader)) << "part " << i;
    }
}
}

TEST (CachedAudioBuffer, readAcrossPartsFillsAMissingPartWithSilenceAndKeepsLaterPartsInPlace)
{
    CachedAudioTest::CountingFile file (2, 1000);
    CachedAudioStats stats;
    CachedAudioBuffer buffer (file.getPath(), 100, stats);
    ASSERT_TRUE (buffer.isOk());
    ASSERT_EQ (buffer.getNumParts(), 10);
    loadCachedParts (buffer, { 2, 4 });   // part 3 stays out of memory

    // Samples 250..449 of channel 1 span parts 2, 3 and 4; written from 50 in channel 0.
    juce::AudioBuffer<float> destination (2, 300);
    destination.clear();
    juce::FloatVectorOperations::fill (destination.getWritePointer (0), 9.0f, 300);

    EXPECT_FALSE (buffer.read (1, 250, 200, destination, 0, 50, true));
    EXPECT_EQ (stats.misses.load(), 1);

    for (int i = 0; i < 300; ++i)
    {
        const float expected = i < 50 || i >= 250 ? 9.0f
                             : i < 100            ? sampleAt (1, 200 + i)
                             : i < 200            ? 0.0f
                                                  : sampleAt (1, 200 + i);
        ASSERT_EQ (destination.getSample (0, i), expected) << "destination sample " << i;
    }

    // Mixing leaves the missing part's range as it was and adds the others at gain 1.
    juce::FloatVectorOperations::fill (destination.getWritePointer (0), 1.0f, 300);
    EXPECT_FALSE (buffer.read (1, 250, 200, destination, 0, 50, false));
    EXPECT_EQ (stats.misses.load(), 2);
    EXPECT_FLOAT_EQ (destination.getSample (0, 60), 1.0f + sampleAt (1, 260));
    EXPECT_EQ (destination.getSample (0, 150), 1.0f);
    EXPECT_FLOAT_EQ (destination.getSample (0, 249), 1.0f + sampleAt (1, 449));

    // Within loaded parts the read is complete and counts nothing.
    EXPECT_TRUE (buffer.read (0, 200, 100, destination, 1, 0, true));
    EXPECT_TRUE (buffer.read (0, 400, 100, destination, 1, 100, true));
    EXPECT_EQ (destination.getSample (1, 99), sampleAt (0, 299));
    EXPECT_EQ (destination.getSample (1, 100), sampleAt (0, 400));
    EXPECT_EQ (stats.misses.load(), 2);
}

TEST (CachedAudioBuffer, readStampsTheLastUseOfThePartsItTouchesAndTheReadAhead)
{
    CachedAudioTest::CountingFile file (1, 1000);
    CachedAudioStats stats;
    CachedAudioBuffer buffer (file.getPath(), 100, stats);
    juce::AudioBuffer<float> destination (1, 10);

    auto stamped = [&]
    {
        juce::String parts;
        for (int i = 0; i < buffer.getNumParts(); ++i)
            if (buffer.getPart (i)->getLastUse() >= 0)
                parts << i << " ";
        return parts.trim();
    };

    // One sample at the last sample of part 2 touches that part only.
    buffer.read (0, 299, 1, destination, 0, 0, true);
    EXPECT_EQ (stamped(), "2");

    buffer.setReadAhead (2);
    buffer.read (0, 300, 1, destination, 0, 0, true);
    EXPECT_EQ (stamped(), "2 3 4 5");

    // The read-ahead stops at the last part.
    buffer.read (0, 995, 5, destination, 0, 0, true);
    EXPECT_EQ (stamped(), "2 3 4 5 9");
}

TEST (CachedAudioBuffer, rangesOutsideTheFileReadAsSilenceAndFail)
{
    CachedAudioTest::CountingFile file (2, 1000);
    CachedAudioStats stats;
    CachedAudioBuffer buffer (file.getPath(), 100, stats);
    loadCachedParts (buffer, { 0, 9 });

    // The destination is a view into a larger block, so that a write beside it shows in the guards.
    constexpr int guard = 256, size = 100;
    std::vector<float> storage (guard + size + guard);
    float* channels[] = { storage.data() + guard };
    juce::AudioBuffer<float> destination (channels, 1, size);

    // The file range that lands in the destination; none when lastInFile is below firstInFile.
    struct Case { int channel, first, count, destStart; int firstInFile, lastInFile; };

    const Case cases[] = {
        { 0, 950, 100, 0, 950, 999 },                    // runs past the end
        { 1, -30, 100, 0, 0, 69 },                       // starts before the start
        { 2, 0, 100, 0, 0, -1 },                         // no such channel
        { -1, 0, 100, 0, 0, -1 },
        { 0, 1100, 10, 20, 0, -1 },                      // wholly after the file
        { 0, 1000, 10, 20, 0, -1 },                      // just after the last sample
        { 1, -100, 10, 20, 0, -1 },                      // wholly before it
        { 1, -10, 10, 20, 0, -1 },                       // just before the first sample
        { 0, -5, 10, 90, 0, 4 },                         // over the start, ending at the destination's end
        { 0, std::numeric_limits<int>::max() - 5, 10, 20, 0, -1 },
        { 1, std::numeric_limits<int>::min(), 10, 20, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channel) + " " + juce::String (c.first) + " " + juce::String (c.count) + " at "
                      + juce::String (c.destStart));
        std::fill (storage.begin(), storage.end(), 5.0f);

        EXPECT_FALSE (buffer.read (c.channel, c.first, c.count, destination, 0, c.destStart, true));

        for (int i = -guard; i < size + guard; ++i)
        {
            const auto source = (std::int64_t) c.first + i - c.destStart;
            const bool inRange = i >= c.destStart && i < c.destStart + c.count;
            const bool inFile = source >= c.firstInFile && source <= c.lastInFile;
            const float expected = ! inRange ? 5.0f : inFile ? sampleAt (c.channel, (int) source) : 0.0f;
            ASSERT_EQ (storage[(size_t) (guard + i)], expected) << "destination sample " << i;
        }
    }

    EXPECT_EQ (stats.misses.load(), 0);   // no part was met without audio
}

TEST (CachedAudioBuffer, partNeedsLoadingFollowsPinsRequestsAndThumbnails)
{
    CachedAudioTest::CountingFile file (1, 300);
    CachedAudioStats stats;
    CachedAudioBuffer plain (file.getPath(), 100, stats);
    CachedAudioBuffer withThumbnails (file.getPath(), 100, stats, 32);
    auto reader = openCachedAudioReader (file.getPath(), 64);

    auto* part = plain.getPart (0);
    EXPECT_EQ (part->needsLoading(), 0);
    EXPECT_FALSE (part->load (*reader));   // nothing asked for: nothing loaded

    part->pin();
    EXPECT_EQ (part->needsLoading(), 2);
    EXPECT_FALSE (part->unload());         // nothing in memory yet
    EXPECT_TRUE (part->load (*reader));
    EXPECT_EQ (part->needsLoading(), 0);
    EXPECT_FALSE (part->unload());         // pinned parts stay
    part->unpin();
    EXPECT_TRUE (part->unload());

    plain.getPart (1)->requestLoad();
    EXPECT_EQ (plain.getPart (1)->needsLoading(), 2);
    EXPECT_TRUE (plain.getPart (1)->load (*reader));
    EXPECT_FALSE (plain.getPart (1)->isLoadPending());

    // Wanted thumbnail: needs loading once; a part whose thumbnail exists but whose audio was
    // dropped again needs nothing.
    auto* thumbnailed = withThumbnails.getPart (2);
    EXPECT_EQ (thumbnailed->needsLoading(), 1);
    EXPECT_TRUE (thumbnailed->load (*reader));
    EXPECT_EQ (thumbnailed->getThumbnailPointCount(), 4);   // 100 samples at 32 per point
    EXPECT_TRUE (thumbnailed->unload());
    EXPECT_EQ (thumbnailed->needsLoading(), 0);
    EXPECT_EQ (thumbnailed->getThumbnailPointCount(), 4);
}

TEST (CachedAudioBuffer, statsFollowLoadingPinningAndDestruction)
{
    CachedAudioTest::CountingFile file (2, 1000);
    CachedAudioStats stats;

    {
        CachedAudioBuffer buffer (file.getPath(), 300, stats, 256);   // parts of 300, 300, 300, 100
        ASSERT_EQ (buffer.getNumParts(), 4);
        EXPECT_EQ (stats.bytesRegistered.load(), 2 * 1000 * 4);
        EXPECT_EQ (stats.bytesInMemory.load(), 0);

        loadCachedParts (buffer, { 0, 1, 2, 3 });
        EXPECT_EQ (stats.bytesInMemory.load(), 2 * 1000 * 4);
        // 2 points per channel for a part of 300, 1 for the part of 100; 8 bytes a point.
        EXPECT_EQ (stats.thumbnailBytes.load(), 3 * (2 * 2 * 8) + 2 * 1 * 8);

        buffer.getPart (1)->pin();
        buffer.getPart (1)->pin();
        EXPECT_EQ (stats.pinnedParts.load(), 1);
        EXPECT_EQ (stats.bytesPinned.load(), 2 * 300 * 4);

        EXPECT_TRUE (buffer.getPart (3)->unload());
        EXPECT_EQ (stats.bytesInMemory.load(), 2 * 900 * 4);
    }

    EXPECT_EQ (stats.bytesRegistered.load(), 0);
    EXPECT_EQ (stats.bytesInMemory.load(), 0);
    EXPECT_EQ (stats.bytesPinned.load(), 0);
    EXPECT_EQ (stats.pinnedParts.load(), 0);
    EXPECT_EQ (stats.thumbnailBytes.load(), 0);
}

TEST (CachedAudioBuffer, onlyReadableRegularFilesMakeParts)
{
    const auto folder = juce::File::createTempFile ("cached-audio");
    ASSERT_TRUE (folder.createDirectory());

    juce::StringArray paths { folder.getFullPathName(), folder.getChildFile ("missing.wav").getFullPathName(), "relative.wav" };

    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("not audio");
    paths.add (text.getFullPathName());

#if ! JUCE_WINDOWS
    // Opening a pipe without a writer blocks for ever: it must never be opened at all.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    paths.add (pipe.getFullPathName());
#endif

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        CachedAudioStats stats;
        CachedAudioBuffer buffer (path, 100, stats);
        EXPECT_FALSE (buffer.isOk());
        EXPECT_EQ (buffer.getNumParts(), 0);
        EXPECT_EQ (buffer.getLength(), 0);

        juce::AudioBuffer<float> destination (1, 4);
        destination.setSample (0, 0, 1.0f);
        EXPECT_FALSE (buffer.read (0, 0, 4, destination, 0, 0, true));
        EXPECT_EQ (destination.getSample (0, 0), 0.0f);
    }

    folder.deleteRecursively();
}

TEST (CachedAudioBuffer, aHugeFileMakesBoundedPartsAndAllocatesNothingUpFront)
{
    // A mono float WAV of 200,000,000 samples (800 MB, within the reader's bound), written
    // sparse: only its header and last byte take room on the disk.
    juce::TemporaryFile liar (".wav");
    {
        const auto header = CraftedImpulseFiles::wav (3, 1, 48000, 32, 800000000);
        liar.getFile().replaceWithData (header.getData(), header.getSize());

        // The readers refuse a header that claims more samples than the file holds.
        CachedAudioStats refusedStats;
        EXPECT_FALSE (CachedAudioBuffer (liar.getFile().getFullPathName(), 1, refusedStats).isOk());

        juce::FileOutputStream grow (liar.getFile());
        ASSERT_TRUE (grow.openedOk());
        ASSERT_TRUE (grow.setPosition (44 + 800000000 - 1));
        grow.writeByte (0);
    }

    CachedAudioStats stats;
    CachedAudioBuffer buffer (liar.getFile().getFullPathName(), 1, stats);
    ASSERT_TRUE (buffer.isOk());
    EXPECT_EQ (buffer.getLength(), 200000000);
    EXPECT_LE (buffer.getNumParts(), CachedAudioBuffer::maxParts);
    EXPECT_EQ (buffer.getPartLength(), (200000000 + CachedAudioBuffer::maxParts - 1) / CachedAudioBuffer::maxParts);
    EXPECT_EQ (stats.bytesInMemory.load(), 0);

    // A part of the (zero-filled) file loads as silence.
    auto reader = openCachedAudioReader (buffer.getPath(), 4096);
    ASSERT_NE (reader, nullptr);
    auto* part = buffer.getPart (5);
    part->requestLoad();
    ASSERT_TRUE (part->load (*reader));
    juce::AudioBuffer<float> destination (1, 8);
    destination.setSample (0, 3, 1.0f);
    EXPECT_TRUE (buffer.read (0, part->getStart(), 8, destination, 0, 0, true));
    EXPECT_EQ (destination.getMagnitude (0, 8), 0.0f);
}
