#pragma once

// Loads the parts of a cached audio buffer on a thread of its own: opens the file through an
// AudioSliceReader, walks the given parts in order and loads each one that needs it, until all
// are done, a maximum is reached, or it (or the thread it works for) is asked to stop.

#include "impulses/CachedAudioBuffer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace ZaVoz
{

/** A loader that can be run for a time budget. */
class AudioSliceLoaderParalellPrototyp
{
public:
    virtual ~AudioSliceLoaderParalellPrototyp() = default;

    /** Starts loading and returns when the loading is done, when more than the budget has passed
        or when the parent thread is asked to exit (the loader is then stopped, allowing it
        stopTimeoutMs). Blocks the calling thread: never the message or audio thread. */
    virtual void runAndWait (int timeBudgetMs, int stopTimeoutMs) = 0;
};

class AudioSliceLoaderThread : public AudioSliceLoaderParalellPrototyp,
                               public juce::Thread,
                               private juce::AsyncUpdater
{
public:
    /** The parts are not owned and must outlive the loader (destroy or stop the loader before
        their buffer). parentThread may be null; the loader stops when it is asked to exit.
        maximumParts: parts to load per run, -1 for all. */
    AudioSliceLoaderThread (const juce::String& path, int sliceSize, juce::Array<CachedAudioPart*> parts,
                            juce::Thread* parentThread = nullptr, int maximumParts = -1);

    /** Stops the thread (a part being read is finished first), then frees the reader. */
    ~AudioSliceLoaderThread() override;

    void runAndWait (int timeBudgetMs, int stopTimeoutMs) override;

    /** Makes the slice reader when it is wanted and none exists. The thread calls it itself
        before loading. */
    void handleAsyncUpdate() override;

    void run() override;

    /** Parts loaded by this loader, over all its runs. */
    int getLoadedCount() const noexcept     { return loadedCount.load(); }

    /** The file as the last run's reader saw it. */
    bool isOk() const;
    int getLength() const;
    int getNumChannels() const;
    double getSampleRate() const;

private:
    mutable juce::CriticalSection lock;           // guards making and freeing the reader, and the file facts
    bool ok = false;                              // copied from the reader once it is made
    int length = 0;
    int channels = 0;
    double sampleRate = 0.0;
    const juce::String path;                      // the file
    const int sliceSize;                          // for the slice reader
    const juce::Array<CachedAudioPart*> parts;    // not owned; loaded in this order
    std::atomic<int> loadedCount { 0 };           // parts loaded by this loader
    juce::Thread* const parentThread;             // may be null
    const int maximumParts;                       // per run; -1 for all
    bool readerWanted = true;                     // cleared when the loader is destroyed
    bool readerMade = false;
    std::unique_ptr<AudioSliceReader> reader;     // while a run uses it
    juce::WaitableEvent finished;                 // signalled when a run ends, so runAndWait wakes at once

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSliceLoaderThread)
};

} // namespace ZaVoz
