#pragma once

// Waveform summaries: AudioThumbnailZn keeps, per channel, one {minimum, maximum} pair per fixed
// number of samples and draws them as a column per pixel. ThumbnailWorker computes one for a
// chosen range of a buffer on its own thread, so that views on the message thread only draw.

#include "engine/AudioSampleBufferZn.h"
#include "impulses/CachedAudioStats.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ZaVoz
{

/** Immutable once made. Any thread may make one; drawing is for the message thread. */
class AudioThumbnailZn
{
public:
    struct Point
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
    };

    /** Summarises every channel of the buffer: length / samplesPerPoint full points and one more
        for a remainder; all points {0, 0} when the buffer is marked clear. samplesPerPoint below
        1 counts as 1. With stats, their thumbnail bytes grow by getSizeInBytes(). */
    AudioThumbnailZn (const juce::AudioBuffer<float>& buffer, int samplesPerPoint, CachedAudioStats* stats = nullptr);

    /** The same over raw channel pointers (numSamples each), for views into a buffer that
        another thread may be reading too. */
    AudioThumbnailZn (const float* const* channels, int numChannels, int numSamples, bool markedClear,
                      int samplesPerPoint, CachedAudioStats* stats = nullptr);

    /** Takes getSizeInBytes() back out of the stats. */
    ~AudioThumbnailZn();

    AudioThumbnailZn (const AudioThumbnailZn&) = delete;
    AudioThumbnailZn& operator= (const AudioThumbnailZn&) = delete;

    /** Points of the first channel; 0 without channels. Every channel has as many. */
    int getPointCount() const noexcept;
    int getNumChannels() const noexcept              { return (int) channels.size(); }
    int getSamplesPerPoint() const noexcept          { return samplesPerPoint; }

    /** 8 x points summed over channels. */
    std::int64_t getSizeInBytes() const noexcept;

    /** The points of one channel (empty for a channel that does not exist). */
    const std::vector<Point>& getPoints (int channel) const noexcept;

    /** Draws every channel in a band of height / channels, one column per pixel of the width
        inside g's clip (widened by a column each side), covering the fraction startFraction ..
        endFraction of the points, in g's current colour. Nothing when there is no channel, no
        point, width < 1 or startFraction > endFraction. */
    void draw (juce::Graphics& g, int width, int height, float verticalScale,
               double startFraction, double endFraction) const;

private:
    void build (const float* const* channelData, int numChannels, int numSamples, bool markedClear);

    std::vector<std::vector<Point>> channels;   // per channel, one point per samplesPerPoint samples
    int samplesPerPoint = 1;                    // fixed at construction
    CachedAudioStats* stats = nullptr;          // where thumbnail bytes are counted; may be null

    JUCE_LEAK_DETECTOR (AudioThumbnailZn)
};

/** Computes the thumbnail of a range of a buffer on its own thread ("ThumbnailWorker") and keeps
    the latest one. Requests and results cross threads under one lock; the computation itself
    holds no lock. */
class ThumbnailWorker : public juce::Thread
{
public:
    ThumbnailWorker();

    /** Stops the thread, waiting for a computation under way to finish. */
    ~ThumbnailWorker() override;

    /** Any thread: replaces the request and wakes the worker. The ratios are fractions of the
        source's length; samplesPerPoint below 1 counts as 1. */
    void setSource (std::shared_ptr<AudioSampleBufferZn> source, double startRatio, double endRatio,
                    int samplesPerPoint);

    /** Any thread: the latest thumbnail, or null. */
    std::shared_ptr<AudioThumbnailZn> getResult() const;

    /** Source length in seconds and channel count recorded at the last round. */
    double getDuration() const;
    int getNumChannels() const;

    /** One round of the worker: summarises the current request into the result (or drops the
        result when the source is empty). Runs on the worker's thread; tests call it directly. */
    void computeOnce();

    void run() override;

private:
    mutable juce::CriticalSection lock;             // guards every member below
    std::shared_ptr<AudioSampleBufferZn> source;    // the buffer to summarise
    double startRatio = 0.0, endRatio = 1.0;        // range of the source, fractions of its length
    int samplesPerPoint = 256;                      // for the thumbnail
    double duration = 0.0;                          // seconds, recorded at each round
    int channels = 0;                               // recorded at each round
    std::shared_ptr<AudioThumbnailZn> result;       // the latest thumbnail, or null
};

} // namespace ZaVoz
