/*
 * Checks AudioSliceLoaderThread against the parts of a CachedAudioBuffer built over a counting
 * test file. The buffer is built first, its parts are handed to the loader, and runAndWait drives
 * the thread to completion. Each result is checked twice: through the loader's own counters, and
 * by asking the parts whether they hold audio. The cases cover the maximum-count argument, a
 * second run, a parent thread already asked to exit, a path that does not exist, and stopping
 * either on the first argument of runAndWait or on destruction mid-run.
 */
#include <gtest/gtest.h>

#include "impulses/AudioSliceLoaderThread.h"
#include "tests/impulses/CachedAudioTestSupport.h"

using namespace ZaVoz;

namespace
{
/** A thread that is never started; asking it to exit is all the loader looks at. */
class LoaderIdleParentThread : public juce::Thread
{
public:
    LoaderIdleParentThread() : juce::Thread ("IdleParent") {}
    void run() override {}
};

// Asks each part directly, so the loader's own getLoadedCount can be cross-checked against what
// the parts actually hold.
int countLoadedCachedParts (const CachedAudioBuffer& buffer)
{
    int loaded = 0;
    for (int i = 0; i < buffer.getNumParts(); ++i)
        loaded += buffer.getPart (i)->hasAudio() ? 1 : 0;
    return loaded;
}
}

TEST (AudioSliceLoaderThread, loadsEveryPartThatWantsAThumbnailInOrderUpToTheMaximum)
{
    CachedAudioTest::CountingFile file (2, 1000);

    struct Case { int maximum; int expectedLoaded; };

    // With parts of 300, the 1000-sample file makes four parts of 300, 300, 300 and 100 samples. A
    // maximum of -1 loads all four, 2 loads the first two, and 0 loads none.
    for (auto c : { Case { -1, 4 }, Case { 2, 2 }, Case { 0, 0 } })
    {
        SCOPED_TRACE (c.maximum);
        CachedAudioStats stats;
        CachedAudioBuffer buffer (file.getPath(), 300, stats, 64);
        AudioSliceLoaderThread loader (file.getPath(), 128, buffer.getParts(), nullptr, c.maximum);

        loader.runAndWait (60000, 10000);

        EXPECT_FALSE (loader.isThreadRunning());
        EXPECT_TRUE (loader.isOk());
        EXPECT_EQ (loader.getLength(), 1000);
        EXPECT_EQ (loader.getNumChannels(), 2);
        EXPECT_EQ (loader.getLoadedCount(), c.expectedLoaded);
        EXPECT_EQ (countLoadedCachedParts (buffer), c.expectedLoaded);

        for (int i = 0; i < c.expectedLoaded; ++i)
        {
            auto* part = buffer.getPart (i);
            EXPECT_TRUE (part->hasAudio()) << "part " << i;   // in file order
            // A part of 300 samples gives (300 + 63) / 64 = 5 points, and the last part of 100
            // samples gives 2.
            EXPECT_EQ (part->getThumbnailPointCount(), (part->getLength() + 63) / 64);
        }
    }

    // Loaded parts read back the file.
    CachedAudioStats stats;
    CachedAudioBuffer buffer (file.getPath(), 300, stats, 64);
    AudioSliceLoaderThread loader (file.getPath(), 128, buffer.getParts());
    loader.runAndWait (60000, 10000);

    juce::AudioBuffer<float> all (1, 1000);
    // Returns true only if every part it touches holds audio. Samples 299 and 300 straddle the
    // first two parts, and 900 and 999 fall in the short last part.
    EXPECT_TRUE (buffer.read (1, 0, 1000, all, 0, 0, true));
    for (int i : { 0, 299, 300, 555, 900, 999 })
        EXPECT_EQ (all.getSample (0, i), CachedAudioTest::sampleAt (1, i)) << "sample " << i;

    // A second run finds nothing left to load.
    loader.runAndWait (60000, 10000);
    EXPECT_EQ (loader.getLoadedCount(), 4);
}

TEST (AudioSliceLoaderThread, stopsBeforeLoadingWhenItsParentIsAskedToExitAndFailsOnUnreadableFiles)
{
    CachedAudioTest::CountingFile file (1, 1000);
    CachedAudioStats stats;
    CachedAudioBuffer buffer (file.getPath(), 100, stats, 64);

    LoaderIdleParentThread parent;
    // The exit request is made before the loader is built, so the loader sees it before its first
    // part and loads nothing.
    parent.signalThreadShouldExit();
    AudioSliceLoaderThread stopped (file.getPath(), 128, buffer.getParts(), &parent);
    stopped.runAndWait (60000, 10000);
    EXPECT_EQ (stopped.getLoadedCount(), 0);
    EXPECT_FALSE (stopped.isThreadRunning());

    AudioSliceLoaderThread missing (file.getPath() + ".missing", 128, buffer.getParts());
    missing.runAndWait (60000, 10000);
    EXPECT_FALSE (missing.isOk());
    EXPECT_EQ (missing.getLoadedCount(), 0);
    EXPECT_EQ (countLoadedCachedParts (buffer), 0);
}

TEST (AudioSliceLoaderThread, destroyingOrRunningOutOfBudgetStopsItBetweenParts)
{
    // 4,096 parts of a 4 M-sample file: far more work than the budget allows.
    juce::TemporaryFile temp (".wav");
    // 1 << 22 = 4,194,304 samples. Cut into parts of 1 << 10 = 1024 samples, that gives exactly
    // 4096 parts.
    juce::AudioBuffer<float> silence (1, 1 << 22);
    silence.clear();
    ImpulseTest::writeWav (temp.getFile(), silence, 48000.0);
    CachedAudioStats stats;
    CachedAudioBuffer buffer (temp.getFile().getFullPathName(), 1 << 10, stats, 16);
    ASSERT_EQ (buffer.getNumParts(), 4096);

    {
        AudioSliceLoaderThread loader (buffer.getPath(), 1024, buffer.getParts());
        // A first argument of 0 leaves the run no budget, so it ends after only some of the parts.
        loader.runAndWait (0, 10000);
        EXPECT_FALSE (loader.isThreadRunning());
        EXPECT_LT (loader.getLoadedCount(), buffer.getNumParts());
    }

    {
        AudioSliceLoaderThread loader (buffer.getPath(), 1024, buffer.getParts());
        loader.startThread();
    }   // destroyed while it runs: the thread stops before its reader goes

    // Counts across both blocks: the budget-limited run and the destroyed one together still left
    // some parts unloaded.
    EXPECT_LT (countLoadedCachedParts (buffer), buffer.getNumParts());
}
