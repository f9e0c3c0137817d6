/*
 * Builds waveform summaries, one {minimum, maximum} pair per block of samples per channel, and
 * draws them one pixel column at a time. A worker thread recomputes a summary for the latest
 * requested range of a shared buffer. Both thumbnail constructors feed raw channel pointers into
 * build, which adds the summary's bytes to the shared stats; the destructor takes the same amount
 * back out. On the worker, setSource stores a request under the lock and wakes the thread, and run
 * repeats computeOnce. computeOnce copies the request under the lock, summarises without it, and
 * publishes the result under the lock again.
 */
#include "impulses/AudioThumbnailZn.h"

#include <cmath>

namespace ZaVoz
{

// samplesPerPoint is clamped to at least 1 here and in the other constructor, so the division and
// remainder in build never see zero.
AudioThumbnailZn::AudioThumbnailZn (const juce::AudioBuffer<float>& buffer, int spp, CachedAudioStats* statsToUse)
    : samplesPerPoint (juce::jmax (1, spp)), stats (statsToUse)
{
    build (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(), buffer.hasBeenCleared());
}

AudioThumbnailZn::AudioThumbnailZn (const float* const* channelData, int numChannels, int numSamples, bool markedClear,
                                    int spp, CachedAudioStats* statsToUse)
    : samplesPerPoint (juce::jmax (1, spp)), stats (statsToUse)
{
    build (channelData, numChannels, numSamples, markedClear);
}

void AudioThumbnailZn::build (const float* const* channelData, int numChannels, int numSamples, bool markedClear)
{
    numChannels = juce::jmax (0, numChannels);
    numSamples = juce::jmax (0, numSamples);

    // For 1000 samples at 256 per point: 3 full points, a remainder of 232, and 4 points in all,
    // the last covering samples 768..999.
    const int fullPoints = numSamples / samplesPerPoint;
    const int remainder = numSamples % samplesPerPoint;
    const int numPoints = fullPoints + (remainder > 0 ? 1 : 0);

    channels.resize ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& points = channels[(size_t) c];
        // Every channel is sized before any is filled, so all channels have the same point count
        // even when some are skipped below.
        points.resize ((size_t) numPoints);   // {0, 0} each

        // A cleared buffer or a missing channel pointer keeps its zeroed points rather than
        // reading memory that may hold stale data.
        if (markedClear || channelData == nullptr || channelData[c] == nullptr)
            continue;

        const float* samples = channelData[c];

        for (int p = 0; p < numPoints; ++p)
        {
            const int count = p < fullPoints ? samplesPerPoint : remainder;
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples + (size_t) p * (size_t) samplesPerPoint, count);
            points[(size_t) p] = { range.getStart(), range.getEnd() };
        }
    }

    // The bytes added here are taken back in the destructor; channels never change after build, so
    // both sides see the same size.
    if (stats != nullptr)
        stats->thumbnailBytes.fetch_add (getSizeInBytes(), std::memory_order_relaxed);
}

AudioThumbnailZn::~AudioThumbnailZn()
{
    if (stats != nullptr)
        stats->thumbnailBytes.fetch_sub (getSizeInBytes(), std::memory_order_relaxed);
}

int AudioThumbnailZn::getPointCount() const noexcept
{
    return channels.empty() ? 0 : (int) channels.front().size();
}

std::int64_t AudioThumbnailZn::getSizeInBytes() const noexcept
{
    std::int64_t bytes = 0;

    for (auto& points : channels)
        bytes += (std::int64_t) points.size() * (std::int64_t) sizeof (Point);

    return bytes;
}

const std::vector<AudioThumbnailZn::Point>& AudioThumbnailZn::getPoints (int channel) const noexcept
{
    // A shared empty vector lets a bad channel index return a valid reference instead of failing.
    static const std::vector<Point> none;
    return juce::isPositiveAndBelow (channel, (int) channels.size()) ? channels[(size_t) channel] : none;
}

void AudioThumbnailZn::draw (juce::Graphics& g, int width, int height, float verticalScale,
                             double startFraction, double endFraction) const
{
    const int numPoints = getPointCount();
    const int numChannels = getNumChannels();

    if (numChannels == 0 || numPoints == 0 || width < 1 || startFraction > endFraction
         || ! std::isfinite (startFraction) || ! std::isfinite (endFraction) || ! std::isfinite (verticalScale))
        return;

    const auto clip = g.getClipBounds();

    if (clip.isEmpty())
        return;

    // The clip is widened by one column on each side and clamped to the width, so edge columns of
    // a partial repaint join their neighbours.
    const int firstColumn = juce::jlimit (0, width - 1, clip.getX() - 1);
    const int lastColumn = juce::jlimit (0, width - 1, clip.getRight());
    const double span = endFraction - startFraction;
    const double lastIndex = (double) (numPoints - 1);

    // Clamped as doubles before the cast, so that no fraction can overflow an int.
    auto pointAt = [&] (int column)
    {
        // Maps a pixel column to a point index. With width 100, 400 points and the full range,
        // column 10 gives 0.1 × 400 = 40 and column 11 gives 44.
        const double index = ((double) column / (double) width * span + startFraction) * (double) numPoints;
        return (int) juce::jlimit (0.0, lastIndex, index);
    };

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& points = channels[(size_t) c];
        // With height 200 and 2 channels, the bands are centred at 50 and 150. halfSpan is the
        // full band height of 100, which the 0.5 factors below halve, so a full-scale ±1 column
        // spans 0..100.
        const int centre = (int) ((c + 0.5) * (double) height / (double) numChannels);
        const int halfSpan = height / numChannels;
        juce::RectangleList<float> columns;
        int previousLast = -1;

        for (int x = firstColumn; x <= lastColumn; ++x)
        {
            const int first = pointAt (x);
            const int last = pointAt (x + 1);
            // A column's range starts at the previous column's last point when that is lower. When
            // zoomed in, with fewer points than columns, first and last are often equal and the
            // column draws that single point.
            const int from = previousLast < 0 ? first : juce::jmin (previousLast, first);
            previousLast = last;

            // Neighbouring columns share a point, so the waveform shows no gaps.
            float low = points[(size_t) from].minimum, high = points[(size_t) from].maximum;
            for (int p = from + 1; p <= last; ++p)
            {
                low = juce::jmin (low, points[(size_t) p].minimum);
                high = juce::jmax (high, points[(size_t) p].maximum);
            }

            const float top = (float) centre - (float) halfSpan * high * 0.5f * verticalScale;
            // A minimum height of one pixel keeps silence visible as a line.
            const float tall = juce::jmax (1.0f, (float) halfSpan * (high - low) * 0.5f * verticalScale);

            // Samples from a file may be huge or not numbers: keep every rectangle on the view.
            const float y1 = juce::jlimit (-1.0f, (float) height + 1.0f, top);
            const float y2 = juce::jlimit (-1.0f, (float) height + 1.0f, top + tall);

            // A NaN or infinite sample makes top or tall non-finite; that column is skipped
            // instead of producing an invalid rectangle.
            if (std::isfinite (top) && std::isfinite (tall) && y2 > y1)
                columns.addWithoutMerging ({ (float) x, y1, 1.0f, y2 - y1 });
        }

        g.fillRectList (columns);
    }
}

//==============================================================================
ThumbnailWorker::ThumbnailWorker() : juce::Thread ("ThumbnailWorker")
{
}

ThumbnailWorker::~ThumbnailWorker()
{
    // stopThread notifies, which wakes the worker's wait; a computation under way finishes first.
    stopThread (10000);
}

// Only the latest request is kept; a request that replaces another before the worker wakes is
// never computed on its own.
void ThumbnailWorker::setSource (std::shared_ptr<AudioSampleBufferZn> newSource, double start, double end, int spp)
{
    {
        const juce::ScopedLock sl (lock);
        source = std::move (newSource);
        startRatio = start;
        endRatio = end;
        samplesPerPoint = juce::jmax (1, spp);
    }

    notify();
}

std::shared_ptr<AudioThumbnailZn> ThumbnailWorker::getResult() const
{
    const juce::ScopedLock sl (lock);
    return result;
}

double ThumbnailWorker::getDuration() const
{
    const juce::ScopedLock sl (lock);
    return duration;
}

int ThumbnailWorker::getNumChannels() const
{
    const juce::ScopedLock sl (lock);
    return channels;
}

// Works on a copy of the request and a shared reference to the source, so setSource may replace
// the source mid-round without freeing the buffer being read.
void ThumbnailWorker::computeOnce()
{
    std::shared_ptr<AudioSampleBufferZn> src;
    double start = 0.0, end = 1.0;
    int spp = 1;

    {
        const juce::ScopedLock sl (lock);
        src = source;
        start = startRatio;
        end = endRatio;
        spp = samplesPerPoint;
        duration = src != nullptr ? src->getLengthInSeconds() : 0.0;
        channels = src != nullptr ? src->getNumChannels() : 0;
    }

    const int length = src != nullptr ? src->getNumSamples() : 0;
    const int numChannels = src != nullptr ? src->getNumChannels() : 0;

    // The old result is moved into a local declared before the lock guard, so it is released after
    // the lock is left.
    if (length < 1 || numChannels < 1)
    {
        std::shared_ptr<AudioThumbnailZn> old;
        const juce::ScopedLock sl (lock);
        std::swap (old, result);
        return;
    }

    // A non-finite ratio falls back to the lower bound. With length 48000, start 0.25 and end 0.5,
    // first is 12000 and last 24000, giving 12000 samples. last is at least first, so the count is
    // never negative.
    auto sampleAt = [length] (double ratio, double low, double high)
    {
        const double value = std::isfinite (ratio) ? (double) length * ratio : low;
        return (int) juce::jlimit (low, high, value);
    };

    const int first = sampleAt (start, 0.0, (double) (length - 1));
    const int last = sampleAt (end, (double) first, (double) length);

    // Pointers into the source, read only: no copy, and the source's clear flag stays untouched
    // for the other threads that read it.
    const auto* const* sourceChannels = src->audio.getArrayOfReadPointers();
    juce::HeapBlock<const float*> from ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
        from[c] = sourceChannels[c] + first;

    // No stats are passed, so worker thumbnails are not counted in any cache totals.
    auto thumbnail = std::make_shared<AudioThumbnailZn> (from.get(), numChannels, last - first,
                                                         src->audio.hasBeenCleared(), spp);
    // The previous thumbnail is moved into this local under the lock and released at the
    // function's end, outside it.
    std::shared_ptr<AudioThumbnailZn> old;

    {
        const juce::ScopedLock sl (lock);
        old = std::move (result);
        result = std::move (thumbnail);
    }
}

void ThumbnailWorker::run()
{
    while (! threadShouldExit())
    {
        // The first round runs before any request and only clears the result. A notify arriving
        // during a round leaves the thread's event signalled, so the following wait returns at
        // once and the new request is computed.
        computeOnce();
        wait (-1);   // until a new request or a stop
    }
}

} // namespace ZaVoz
