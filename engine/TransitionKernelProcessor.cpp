#include "engine/TransitionKernelProcessor.h"

namespace ZaVoz
{
namespace
{
/** A view of part of a buffer; uses the buffer's own channel-pointer space (up to 31 channels),
    so making one allocates nothing. */
juce::AudioBuffer<float> pieceOf (float* const* channels, int numChannels, int startSample, int numSamples) noexcept
{
    return juce::AudioBuffer<float> (channels, numChannels, startSample, numSamples);
}

juce::AudioBuffer<float> pieceOf (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // The view is only read from; AudioBuffer has no read-only view type.
    return pieceOf (const_cast<float* const*> (buffer.getArrayOfReadPointers()),
                    buffer.getNumChannels(), startSample, numSamples);
}
} // namespace

//==============================================================================
void TransitionKernelProcessor::Kernel::processBlock (juce::AudioBuffer<float>& out,
                                                      const juce::AudioBuffer<float>* in, bool)
{
    processKernel (out, in != nullptr ? *in : out);
    warmUpRemaining = juce::jmax (0, warmUpRemaining - out.getNumSamples());
}

bool TransitionKernelProcessor::Kernel::setUp (int, int warmUp)
{
    warmUpRemaining = warmUp;
    return false;
}

int TransitionKernelProcessor::Kernel::getRemainingDelay() const noexcept
{
    return juce::jmax (0, warmUpRemaining);
}

void TransitionKernelProcessor::Kernel::skipDelay() noexcept
{
    warmUpRemaining = 0;
}

//==============================================================================
TransitionKernelProcessor::KernelWithThreadInit::KernelWithThreadInit() = default;

TransitionKernelProcessor::KernelWithThreadInit::~KernelWithThreadInit()
{
    stopBuildThread();
}

void TransitionKernelProcessor::KernelWithThreadInit::stopBuildThread()
{
    requestStop();
    buildThread.stopThread (50000);
}

bool TransitionKernelProcessor::KernelWithThreadInit::shouldStopBuilding() const noexcept
{
    return stopRequested.load (std::memory_order_acquire) || buildThread.threadShouldExit();
}

bool TransitionKernelProcessor::KernelWithThreadInit::isBuildRunning() const noexcept
{
    return threadStarted.load (std::memory_order_acquire) && ! isBuilt();
}

void TransitionKernelProcessor::KernelWithThreadInit::processBlock (juce::AudioBuffer<float>& out,
                                                                    const juce::AudioBuffer<float>* in, bool)
{
    const int numSamples = out.getNumSamples();
    const bool isReady = isBuilt();

    if (useWhenBuilt && isReady && waitRemaining > 0)
        waitRemaining = 0;
    else
        waitRemaining = juce::jmax (0, waitRemaining - numSamples);

    // Never wait for the build here: a kernel that cannot render yet gives silence.
    if (waitRemaining > 0 || ! isReady)
    {
        out.clear();
        return;
    }

    warmUpRemaining = juce::jmax (0, warmUpRemaining - numSamples);
    processKernel (out, in != nullptr ? *in : out);
}

bool TransitionKernelProcessor::KernelWithThreadInit::setUp (int wait, int warmUp)
{
    waitRemaining = lastWaitSamples = wait;
    warmUpRemaining = lastWarmUpSamples = warmUp;

    if (wait != 0)
        return true;

    if (owner != nullptr)
        owner->runningBuilds.fetch_add (1, std::memory_order_acq_rel);

    runBuild();
    return false;
}

void TransitionKernelProcessor::KernelWithThreadInit::startInitThread()
{
    if (threadStarted.exchange (true, std::memory_order_acq_rel))
        return;

    // Counted before the thread exists, so that nobody sees a started build as finished.
    if (owner != nullptr)
        owner->runningBuilds.fetch_add (1, std::memory_order_acq_rel);

    // Without a thread the kernel would never be built and never taken over: build it here.
    if (! buildThread.startThread())
        runBuild();
}

int TransitionKernelProcessor::KernelWithThreadInit::getRemainingDelay() const noexcept
{
    return juce::jmax (0, waitRemaining) + juce::jmax (0, warmUpRemaining);
}

void TransitionKernelProcessor::KernelWithThreadInit::skipDelay() noexcept
{
    waitRemaining = 0;
    warmUpRemaining = 0;
}

void TransitionKernelProcessor::KernelWithThreadInit::runBuild()
{
    if (! isBuilt() && ! shouldStopBuilding())
    {
        const juce::ScopedNoDenormals noDenormals;
        buildKernel();
    }

    auto* processor = owner;

    // Release: whoever sees built also sees everything the build wrote.
    built.store (true, std::memory_order_release);

    // The last touch of the owner: its destructor waits for this count to reach 0.
    if (processor != nullptr)
        processor->runningBuilds.fetch_sub (1, std::memory_order_acq_rel);
}

//==============================================================================
TransitionKernelProcessor::TransitionKernelProcessor (juce::CriticalSection* callbackLock, int,
                                                      TransitionKernelProcessorCallback* kernelSource)
    : juce::Thread ("ThreadStarter"),
      lock (callbackLock != nullptr ? callbackLock : &ownLock),
      callback (kernelSource)
{
    clearKernels();
    startThread();
}

TransitionKernelProcessor::~TransitionKernelProcessor()
{
    stopThread (50000);

    juce::Array<Kernel*> kernels;

    {
        const juce::ScopedLock sl (*lock);
        takeAllKernelsLocked (kernels);
    }

    while (startRing.getNumQueued() > 0)
        if (auto* k = startRing.pop())
            kernels.add (k);

    while (overflowRing.getNumQueued() > 0)
        if (auto* k = overflowRing.pop())
            kernels.add (k);

    {
        const juce::ScopedLock sl (abandonedLock);
        kernels.addArray (abandoned);
        abandoned.clear();
    }

    // Ask every build to stop first, so that the joins below overlap.
    for (auto* k : kernels)
        k->requestStop();

    for (auto* k : kernels)
        delete k;

    // Kernels retired earlier may still be building inside the shared deletion queue; they were
    // asked to stop when retired, and counting down runningBuilds is their last touch of this
    // object (and the last read of the callback's data).
    while (runningBuilds.load (std::memory_order_acquire) > 0)
        juce::Thread::sleep (1);
}

void TransitionKernelProcessor::prepare (int numChannels, int blockSize, int transition, int wait, int warmUp)
{
    const juce::ScopedLock sl (*lock);
    scratch.setSize (numChannels, blockSize);
    transitionSamples.store (juce::jmax (1, transition), std::memory_order_release);
    waitSamples.store (wait, std::memory_order_release);
    warmUpSamples.store (warmUp, std::memory_order_release);
}

bool TransitionKernelProcessor::armRebuildCountdown() noexcept
{
    int idle = -1;
    return rebuildCountdown.compare_exchange_strong (idle, transitionSamples.load (std::memory_order_acquire),
                                                     std::memory_order_acq_rel);
}

void TransitionKernelProcessor::updateKernel (bool synchronously)
{
    if (callback == nullptr)
        return;

    if (! synchronously)
    {
        if (armRebuildCountdown())
            submitKernel (callback->createKernel());

        return;
    }

    clearKernels();

    auto* kernel = callback->createKernel();

    if (kernel == nullptr)
        return;

    stamp (kernel);

    // Built without the callback lock: the build takes the data's own locks, and a caller that
    // holds one of those before the callback lock must not meet the opposite order here.
    kernel->setUp (0, 0);

    juce::Array<Kernel*> replaced;

    {
        const juce::ScopedLock sl (*lock);

        for (auto* k : { current, fading, incoming })
            if (k != nullptr)
                replaced.add (k);

        current = kernel;
        fading = nullptr;
        incoming = nullptr;
        incomingSet.store (false, std::memory_order_release);
        crossfadeRemaining = 0;
    }

    dispose (replaced);
}

void TransitionKernelProcessor::stamp (Kernel* kernel) noexcept
{
    kernel->owner = this;
    kernel->generation = generation.load (std::memory_order_acquire);
}

void TransitionKernelProcessor::submitKernel (Kernel* kernel)
{
    if (kernel == nullptr)
        return;

    stamp (kernel);

    if (kernel->setUp (waitSamples.load (std::memory_order_acquire), warmUpSamples.load (std::memory_order_acquire)))
    {
        if (startRing.getFreeSlots() <= 1)
            flushStartQueue();

        if (! startRing.push (kernel))
            discardKernel (kernel);
    }
    else
    {
        pushReady (kernel);
    }
}

void TransitionKernelProcessor::pushReady (Kernel* kernel)
{
    if (readyRing.getFreeSlots() <= 1)
        flushReadyQueue();

    if (! readyRing.push (kernel))
        discardKernel (kernel);
}

void TransitionKernelProcessor::discardKernel (Kernel* kernel)
{
    if (kernel == nullptr)
        return;

    kernel->requestStop();

    if (! deleteQueue->push (kernel))
        delete kernel;
}

void TransitionKernelProcessor::flushStartQueue()
{
    while (startRing.getNumQueued() > 0)
        discardKernel (startRing.pop());
}

void TransitionKernelProcessor::flushReadyQueue()
{
    // Popped under the callback lock, discarded after it: a discard may have to delete a kernel
    // and so join its build, which must never happen while the audio callback is held off.
    Kernel* popped[8] = {};
    int numPopped = 0;

    {
        const juce::ScopedLock sl (*lock);

        while (readyRing.getNumQueued() > 0 && numPopped < (int) juce::numElementsInArray (popped))
            popped[numPopped++] = readyRing.pop();
    }

    for (int i = 0; i < numPopped; ++i)
        discardKernel (popped[i]);
}

void TransitionKernelProcessor::takeAllKernelsLocked (juce::Array<Kernel*>& into)
{
    while (readyRing.getNumQueued() > 0)
        if (auto* k = readyRing.pop())
            into.add (k);

    for (auto** slot : { &current, &fading, &incoming })
    {
        if (*slot != nullptr)
            into.add (*slot);

        *slot = nullptr;
    }

    incomingSet.store (false, std::memory_order_release);
    crossfadeRemaining = 0;
}

void TransitionKernelProcessor::clearKernels()
{
    juce::Array<Kernel*> kernels;

    {
        const juce::ScopedLock sl (*lock);

        // A kernel that "ThreadStarter" holds right now reaches the ready ring after this; the
        // new generation marks it stale, so the audio thread drops it instead of fading back
        // to old data.
        generation.fetch_add (1, std::memory_order_acq_rel);
        takeAllKernelsLocked (kernels);
        rebuildCountdown.store (-1, std::memory_order_release);
    }

    while (startRing.getNumQueued() > 0)
        if (auto* k = startRing.pop())
            kernels.add (k);

    dispose (kernels);
}

void TransitionKernelProcessor::dispose (juce::Array<Kernel*>& kernels)
{
    for (auto* k : kernels)
    {
        if (k->isBuildRunning())
        {
            // Joined later by "ThreadStarter" or the destructor: the caller may hold a lock the
            // build is waiting for (a state restore holds the data's lock).
            k->requestStop();
            const juce::ScopedLock sl (abandonedLock);
            abandoned.add (k);
        }
        else
        {
            delete k;
        }
    }

    kernels.clearQuick();
}

void TransitionKernelProcessor::deleteFinishedAbandoned()
{
    juce::Array<Kernel*> finished;

    {
        const juce::ScopedLock sl (abandonedLock);

        for (int i = abandoned.size(); --i >= 0;)
        {
            if (! abandoned.getUnchecked (i)->isBuildRunning())
            {
                finished.add (abandoned.getUnchecked (i));
                abandoned.remove (i);
            }
        }
    }

    for (auto* k : finished)
        delete k;
}

void TransitionKernelProcessor::moveOverflowToDeletionQueue()
{
    while (overflowRing.getNumQueued() > 0)
        if (auto* k = overflowRing.pop())
            if (! deleteQueue->push (k))
                delete k;
}

void TransitionKernelProcessor::run()
{
    while (! threadShouldExit())
    {
        deleteFinishedAbandoned();
        moveOverflowToDeletionQueue();

        auto* kernel = startRing.getNumQueued() > 0 ? startRing.pop() : nullptr;

        if (kernel == nullptr)
        {
            wait (5);
            continue;
        }

        kernel->startInitThread();
        pushReady (kernel);
    }
}

bool TransitionKernelProcessor::isKernelWorkPending() const noexcept
{
    return getNumRunningBuilds() > 0 || hasIncomingKernel()
        || getNumReadyKernels() + getNumStartingKernels() > 0;
}

//==============================================================================
void TransitionKernelProcessor::reset()
{
    const juce::ScopedLock sl (*lock);

    // Only a built kernel can take over; one still building stays incoming.
    if (incoming != nullptr && incoming->isBuilt())
    {
        retireFromAudioThread (current);
        current = incoming;
        current->skipDelay();
        incoming = nullptr;
        incomingSet.store (false, std::memory_order_release);
    }

    if (current != nullptr)
        current->resetKernel();

    crossfadeRemaining = 0;
}

void TransitionKernelProcessor::retireFromAudioThread (Kernel* kernel) noexcept
{
    if (kernel == nullptr)
        return;

    kernel->requestStop();

    if (deleteQueue->push (kernel))
        return;

    // "ThreadStarter" passes these on; deleting here could wait for a build thread.
    if (overflowRing.push (kernel))
        return;

    deletedOnAudioThread.fetch_add (1, std::memory_order_relaxed);
    delete kernel;
}

void TransitionKernelProcessor::submitFromAudioThread (Kernel* kernel) noexcept
{
    stamp (kernel);

    // A wait of at least 1 sample: a wait of 0 would build right here on the audio thread.
    const bool needsThread = kernel->setUp (juce::jmax (1, waitSamples.load (std::memory_order_acquire)),
                                            warmUpSamples.load (std::memory_order_acquire));

    if (! needsThread)
    {
        if (! readyRing.push (kernel))
            retireFromAudioThread (kernel);

        return;
    }

    if (startRing.getFreeSlots() <= 1)
        while (startRing.getNumQueued() > 0)
            retireFromAudioThread (startRing.pop());

    if (! startRing.push (kernel))
        retireFromAudioThread (kernel);
}

void TransitionKernelProcessor::requestFollowUpKernel (int blockLength) noexcept
{
    if (callback == nullptr)
        return;

    int remaining = rebuildCountdown.load (std::memory_order_acquire);

    if (remaining < 0)
        return;

    // Only this thread moves a running countdown (the message side only arms an idle one, and
    // clearKernels holds the callback lock), so plain stores suffice.
    remaining -= blockLength;

    if (remaining > 0)
    {
        rebuildCountdown.store (remaining, std::memory_order_release);
        return;
    }

    auto* kernel = callback->createKernelWithoutAllocation();

    if (kernel == nullptr)
    {
        // None in stock: stay armed and ask again on the next block.
        rebuildCountdown.store (0, std::memory_order_release);
        return;
    }

    rebuildCountdown.store (-1, std::memory_order_release);

    const Kernel* reference = incoming != nullptr ? incoming : current;

    if (reference != nullptr && kernel->isEqual (*reference))
        retireFromAudioThread (kernel);
    else
        submitFromAudioThread (kernel);
}

void TransitionKernelProcessor::takeFromReadyRing() noexcept
{
    bool metNull = false;

    if (incoming == nullptr)
    {
        const auto currentGeneration = generation.load (std::memory_order_acquire);
        Kernel* newest = nullptr;

        while (readyRing.getNumQueued() > 0)
        {
            auto* k = readyRing.pop();

            if (k == nullptr)
            {
                metNull = true;
            }
            else if (k->generation != currentGeneration)
            {
                retireFromAudioThread (k);
            }
            else
            {
                retireFromAudioThread (newest);
                newest = k;
            }
        }

        if (newest != nullptr)
        {
            if (current != nullptr && newest->isEqual (*current))
            {
                retireFromAudioThread (newest);
            }
            else
            {
                incoming = newest;
                incomingSet.store (true, std::memory_order_release);

                if (current == nullptr)
                    incoming->skipDelay();
            }
        }
    }

    if (metNull)
        if (auto* k = incoming != nullptr ? incoming : current)
            k->notifyKernel();
}

void TransitionKernelProcessor::makeCurrent (Kernel* kernel) noexcept
{
    if (current == nullptr)
    {
        current = kernel;
        crossfadeRemaining = 0;
        return;
    }

    retireFromAudioThread (fading);
    fading = current;
    current = kernel;
    crossfadeLength = transitionSamples.load (std::memory_order_acquire);
    crossfadeRemaining = crossfadeLength;
}

void TransitionKernelProcessor::process (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in) noexcept
{
    const int numSamples = out.getNumSamples();

    if (numSamples <= 0)
        return;

    requestFollowUpKernel (numSamples);
    takeFromReadyRing();

    if (incoming != nullptr)
    {
        // Fed every block until it may take over; its output is thrown away.
        if (incoming->getRemainingDelay() > 0 || crossfadeRemaining > 0 || ! incoming->isBuilt())
        {
            auto& warmUpOut = scratch.makeCopyOf (out);
            incoming->processBlock (warmUpOut, in, true);
        }
        else
        {
            // Take-over happens only here, at the start of a block.
            makeCurrent (incoming);
            incoming = nullptr;
            incomingSet.store (false, std::memory_order_release);
        }
    }

    for (int done = 0; done < numSamples;)
        done += processTransition (out, in, done, numSamples - done);
}

int TransitionKernelProcessor::processTransition (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in,
                                                  int startSample, int numSamples) noexcept
{
    // Writing through the pointer array also marks out as not cleared.
    auto* const* outChannels = out.getArrayOfWritePointers();
    const int numOutChannels = out.getNumChannels();

    if (crossfadeRemaining <= 0)
    {
        if (current == nullptr)
        {
            out.clear (startSample, numSamples);
            return numSamples;
        }

        auto outPiece = pieceOf (outChannels, numOutChannels, startSample, numSamples);

        if (in != nullptr)
        {
            const auto inPiece = pieceOf (*in, startSample, numSamples);
            current->processBlock (outPiece, &inPiece, false);
        }
        else
        {
            current->processBlock (outPiece, nullptr, false);
        }

        return numSamples;
    }

    const int remaining = crossfadeRemaining;
    const int length = juce::jmin (numSamples, remaining);
    auto outPiece = pieceOf (outChannels, numOutChannels, startSample, length);

    // The fading kernel renders from a copy first: with in null, outPiece still holds the input.
    auto& old = scratch.makeCopyOf (outPiece);

    if (in != nullptr)
    {
        const auto inPiece = pieceOf (*in, startSample, length);
        fading->processBlock (old, &inPiece, false);
        current->processBlock (outPiece, &inPiece, false);
    }
    else
    {
        fading->processBlock (old, nullptr, false);
        current->processBlock (outPiece, nullptr, false);
    }

    const double total = (double) crossfadeLength;
    const auto oldStart = (float) (remaining / total);
    const auto oldEnd = (float) ((remaining - length) / total);
    const auto newStart = (float) (1.0 - remaining / total);
    const auto newEnd = (float) (1.0 - (remaining - length) / total);

    outPiece.applyGainRamp (0, length, newStart, newEnd);

    for (int ch = juce::jmin (numOutChannels, old.getNumChannels()); --ch >= 0;)
        outPiece.addFromWithRamp (ch, 0, old.getReadPointer (ch), length, oldStart, oldEnd);

    crossfadeRemaining -= length;
    return length;
}
} // namespace ZaVoz
