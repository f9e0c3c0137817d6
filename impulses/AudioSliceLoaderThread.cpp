/*
 * Runs the loading on its own thread. run opens the reader by calling handleAsyncUpdate directly,
 * copies the file facts under the lock, then loads the parts in order through a raw pointer held
 * outside the lock. At the end it frees the reader and signals finished. runAndWait starts the
 * thread and waits for that signal, the time budget or the parent's exit. The destructor clears
 * readerWanted and cancels any pending update before stopping the thread, so no new reader is
 * opened during teardown.
 */
#include "impulses/AudioSliceLoaderThread.h"

namespace ZaVoz
{

// The slice size is raised to at least 1.
AudioSliceLoaderThread::AudioSliceLoaderThread (const juce::String& filePath, int slice,
                                                juce::Array<CachedAudioPart*> partsToLoad,
                                                juce::Thread* parent, int maximum)
    : juce::Thread ("AudioSliceLoaderThread"),
      path (filePath),
      sliceSize (juce::jmax (1, slice)),
      parts (std::move (partsToLoad)),
      parentThread (parent),
      maximumParts (maximum)
{
}

AudioSliceLoaderThread::~AudioSliceLoaderThread()
{
    {
        const juce::ScopedLock sl (lock);
        readerWanted = false;
        cancelPendingUpdate();
    }

    // The thread goes before the reader it may be reading from.
    stopThread (10000);

    const juce::ScopedLock sl (lock);
    reader.reset();
}

void AudioSliceLoaderThread::handleAsyncUpdate()
{
    const juce::ScopedLock sl (lock);

    // Never replaces a reader: a run may be reading from it.
    if (threadShouldExit() || ! readerWanted || reader != nullptr)
        return;

    reader = openCachedAudioReader (path, sliceSize);
    // Set even when opening failed; run also checks that the reader exists and isOk.
    readerMade = true;
}

void AudioSliceLoaderThread::run()
{
    // Called on this thread itself, not through the message loop, so the reader is ready before
    // loading starts.
    handleAsyncUpdate();

    AudioSliceReader* source = nullptr;

    {
        const juce::ScopedLock sl (lock);

        if (readerMade && reader != nullptr && reader->isOk())
        {
            ok = true;
            // The facts are copied while the lock is held, so the getters answer without touching
            // the reader.
            length = reader->getLength();
            channels = reader->getNumChannels();
            sampleRate = reader->getSampleRate();
            source = reader.get();
        }
        else
        {
            ok = false;
        }
    }

    int loadedThisRun = 0;

    // Only this thread frees the reader while it runs (the destructor stops the thread first).
    for (int i = 0; source != nullptr && i < parts.size(); ++i)
    {
        if (threadShouldExit() || (parentThread != nullptr && parentThread->threadShouldExit()))
            break;

        // Only successful loads count toward the cap, so with a maximum of 2 a run ends after the
        // second part that loads.
        if (maximumParts >= 0 && loadedThisRun >= maximumParts)
            break;

        auto* part = parts.getUnchecked (i);

        if (part->needsLoading() > 0 && part->load (*source))
        {
            ++loadedThisRun;
            loadedCount.fetch_add (1);
        }
    }

    {
        const juce::ScopedLock sl (lock);
        // The reader is freed at the end of each run, so every run reopens the file.
        reader.reset();
        readerMade = false;
    }

    finished.signal();
}

void AudioSliceLoaderThread::runAndWait (int timeBudgetMs, int stopTimeoutMs)
{
    // Cleared before starting, so a signal left over from an earlier run cannot end this wait at
    // once.
    finished.reset();
    startThread();

    const auto began = juce::Time::getMillisecondCounterHiRes();

    for (;;)
    {
        // The run has ended, or the thread never started.
        if (! isThreadRunning())
            return;

        if (juce::Time::getMillisecondCounterHiRes() - began > (double) timeBudgetMs
             || (parentThread != nullptr && parentThread->threadShouldExit()))
        {
            // Asks the thread to exit; it checks between parts, so the part in progress finishes
            // within stopTimeoutMs if it can.
            stopThread (stopTimeoutMs);
            return;
        }

        // Wakes as soon as the run ends; otherwise looks again after 3 ms.
        finished.wait (3);
    }
}

// These getters lock because run writes the facts on the loader thread.
bool AudioSliceLoaderThread::isOk() const           { const juce::ScopedLock sl (lock); return ok; }
int AudioSliceLoaderThread::getLength() const       { const juce::ScopedLock sl (lock); return length; }
int AudioSliceLoaderThread::getNumChannels() const  { const juce::ScopedLock sl (lock); return channels; }
double AudioSliceLoaderThread::getSampleRate() const { const juce::ScopedLock sl (lock); return sampleRate; }

} // namespace ZaVoz
