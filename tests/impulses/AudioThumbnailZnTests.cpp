/*
 * Checks AudioThumbnailZn's per-channel minimum/maximum points, its byte accounting in
 * CachedAudioStats, and its drawing into a JUCE image. It also checks ThumbnailWorker, which
 * summarises a time range of a shared source buffer. The worker can do this synchronously through
 * computeOnce, or on its own thread after setSource; getResult returns the latest summary, or null
 * when the source is empty.
 */
#include <gtest/gtest.h>

#include "impulses/AudioThumbnailZn.h"
#include "support/MessageLoop.h"

using namespace ZaVoz;

namespace
{
/** Channel c, sample i: a ramp that makes every point's minimum and maximum predictable. */
juce::AudioBuffer<float> makeThumbnailRamp (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, (c == 0 ? 1.0f : -1.0f) * (float) i / (float) numSamples);
    return audio;
}
}

TEST (AudioThumbnailZn, pointsSummariseFixedRunsOfSamplesWithAShorterLastOne)
{
    const auto audio = makeThumbnailRamp (2, 1000);
    CachedAudioStats stats;

    {
        const AudioThumbnailZn thumbnail (audio, 256, &stats);
        // 1000 / 256 gives 3 full points (768 samples) and a last one of 232 samples.
        ASSERT_EQ (thumbnail.getPointCount(), 4);   // 3 full points and one of 232 samples
        // 2 channels × 4 points × 8 bytes per point (a float minimum and maximum) = 64 bytes, and
        // the stats receive the same amount.
        EXPECT_EQ (thumbnail.getSizeInBytes(), 2 * 32);
        EXPECT_EQ (stats.thumbnailBytes.load(), 2 * 32);

        const auto& rising = thumbnail.getPoints (0);
        EXPECT_FLOAT_EQ (rising[1].minimum, 256.0f / 1000.0f);
        EXPECT_FLOAT_EQ (rising[1].maximum, 511.0f / 1000.0f);
        EXPECT_FLOAT_EQ (rising[3].minimum, 768.0f / 1000.0f);
        EXPECT_FLOAT_EQ (rising[3].maximum, 999.0f / 1000.0f);
        EXPECT_FLOAT_EQ (thumbnail.getPoints (1)[3].minimum, -999.0f / 1000.0f);
        EXPECT_TRUE (thumbnail.getPoints (2).empty());
    }

    // Once the thumbnail is destroyed its bytes are taken back out of the stats.
    EXPECT_EQ (stats.thumbnailBytes.load(), 0);

    struct Case { int numSamples, samplesPerPoint, points; };
    // A run of zero or a negative run gives one point per sample. 1024 at 256 divides exactly into
    // 4 points, 1 sample still makes a point, and 0 samples make none.
    for (auto c : { Case { 1024, 256, 4 }, Case { 1, 256, 1 }, Case { 0, 256, 0 }, Case { 10, 0, 10 }, Case { 10, -5, 10 } })
    {
        SCOPED_TRACE (juce::String (c.numSamples) + " at " + juce::String (c.samplesPerPoint));
        EXPECT_EQ (AudioThumbnailZn (makeThumbnailRamp (1, c.numSamples), c.samplesPerPoint).getPointCount(), c.points);
    }

    EXPECT_EQ (AudioThumbnailZn (juce::AudioBuffer<float>(), 16).getPointCount(), 0);

    // A buffer marked clear summarises to zeros, whatever its memory holds.
    auto cleared = makeThumbnailRamp (1, 100);
    cleared.clear();
    const AudioThumbnailZn silent (cleared, 16);
    // 100 / 16 gives 6 full points and one of 4 samples.
    ASSERT_EQ (silent.getPointCount(), 7);
    for (auto point : silent.getPoints (0))
        EXPECT_TRUE (point.minimum == 0.0f && point.maximum == 0.0f);
}

TEST (AudioThumbnailZn, drawsOneColumnPerPixelScaledToItsChannelBand)
{
    // One point {-0.5, 0.5} at H = 100 and s = 1: a column 50 pixels tall around y = 50.
    juce::AudioBuffer<float> audio (1, 2);
    audio.setSample (0, 0, -0.5f);
    audio.setSample (0, 1, 0.5f);
    const AudioThumbnailZn single (audio, 2);

    juce::Image image (juce::Image::ARGB, 4, 100, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        // Drawn into width 4 and height 100 with a scale of 1 over the whole range (0 to 1). The
        // band is centred at y = 50, and ±0.5 spans ±25 pixels, which gives rows 25 to 74.
        single.draw (g, 4, 100, 1.0f, 0.0, 1.0);
    }

    for (int y = 0; y < 100; ++y)
        EXPECT_EQ (image.getPixelAt (2, y).getAlpha() != 0, y >= 25 && y < 75) << "row " << y;

    // Two channels share the height: the left alternates +-0.5 in its first half and +-0.25 in
    // its second, the right is silent (a line one pixel tall).
    juce::AudioBuffer<float> stereo (2, 400);
    stereo.clear();
    for (int i = 0; i < 400; ++i)
        stereo.setSample (0, i, (i % 2 == 0 ? 1.0f : -1.0f) * (i < 200 ? 0.5f : 0.25f));
    // Runs of 4 samples give 100 points; each run holds both signs, so a point spans ±0.5 or
    // ±0.25. Each channel gets a 50-pixel band, centred at y = 25 for channel 0 and y = 75 for
    // channel 1. ±0.5 then reaches ±12.5 pixels (row 14 in, row 10 out) and ±0.25 reaches ±6.25
    // pixels (row 17 out).
    const AudioThumbnailZn twoChannels (stereo, 4);

    auto drawRange = [&] (double start, double end)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        twoChannels.draw (g, 100, 100, 1.0f, start, end);
        return image;
    };

    auto covered = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() != 0; };

    // Each half holds 50 points spread over 100 columns, so points are fewer than pixels and the
    // loop below checks that no column is skipped.
    const auto firstHalf = drawRange (0.0, 0.5);
    const auto secondHalf = drawRange (0.5, 1.0);
    for (int x = 0; x < 100; ++x)   // every column drawn: no gaps
    {
        ASSERT_TRUE (covered (firstHalf, x, 25) && covered (firstHalf, x, 14) && ! covered (firstHalf, x, 10)) << "column " << x;
        ASSERT_TRUE (covered (secondHalf, x, 25) && ! covered (secondHalf, x, 17)) << "column " << x;
        ASSERT_TRUE (covered (firstHalf, x, 75) && ! covered (firstHalf, x, 72) && ! covered (firstHalf, x, 78)) << "column " << x;
    }

    // With start after end nothing is drawn; a sparse grid of pixels checks this.
    const auto reversed = drawRange (0.9, 0.1);
    for (int x = 0; x < 100; x += 9)
        for (int y = 0; y < 100; y += 3)
            ASSERT_FALSE (covered (reversed, x, y));
}

TEST (ThumbnailWorker, summarisesTheRequestedRangeAndDropsTheResultForAnEmptySource)
{
    // 1000 samples at 1000 Hz last one second, so the ranges below are in seconds.
    auto source = std::make_shared<AudioSampleBufferZn> (makeThumbnailRamp (2, 1000), 1000.0);
    ThumbnailWorker worker;

    struct Case { double start, end; int points; float firstMinimum; };
    // 0.25 to 0.75 s gives 500 samples, which make 5 points starting at 0.25. -1 to 2 s is clamped
    // to the whole file, giving 10 points. A reversed range gives a non-null result with no
    // points. An empty range at the end gives one point taken from the last sample, 0.999.
    for (auto c : { Case { 0.25, 0.75, 5, 0.25f }, Case { -1.0, 2.0, 10, 0.0f }, Case { 0.5, 0.2, 0, 0.5f }, Case { 1.0, 1.0, 1, 0.999f } })
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end));
        worker.setSource (source, c.start, c.end, 100);
        worker.computeOnce();
        auto result = worker.getResult();
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->getNumChannels(), 2);
        EXPECT_EQ (result->getPointCount(), c.points);
        if (c.points > 0)
            EXPECT_FLOAT_EQ (result->getPoints (0)[0].minimum, c.firstMinimum);
    }

    EXPECT_EQ (worker.getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (worker.getDuration(), 1.0);

    // An empty buffer and a null source both leave no result.
    worker.setSource (std::make_shared<AudioSampleBufferZn>(), 0.0, 1.0, 100);
    worker.computeOnce();
    EXPECT_EQ (worker.getResult(), nullptr);
    worker.setSource (nullptr, 0.0, 1.0, 100);
    worker.computeOnce();
    EXPECT_EQ (worker.getResult(), nullptr);
}

TEST (ThumbnailWorker, computesOnItsOwnThreadWhenNotifiedAndStopsCleanly)
{
    auto worker = std::make_unique<ThumbnailWorker>();
    worker->startThread();

    auto source = std::make_shared<AudioSampleBufferZn> (makeThumbnailRamp (1, 4096), 48000.0);
    worker->setSource (source, 0.0, 1.0, 512);
    // 4096 samples at 512 per point give 8 points; the wait ends once the thread has published
    // them.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { auto r = worker->getResult(); return r != nullptr && r->getPointCount() == 8; }));

    // Half the range gives 2048 samples, which make 4 points, so a second setSource must wake the
    // thread again.
    worker->setSource (source, 0.0, 0.5, 512);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { auto r = worker->getResult(); return r != nullptr && r->getPointCount() == 4; }));

    worker.reset();   // wakes the waiting thread and joins it
}
