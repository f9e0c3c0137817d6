#include "processor/ZNAudioProcessor.h"

#include <cmath>
#include <limits>
#include <utility>

#include "processor/CpuDispatch.h"

namespace ZaVoz
{
namespace
{
/** Seconds to a sample count as jobs count them (truncated); nonsense becomes 0. */
int secondsToSamples (double seconds, double sampleRate) noexcept
{
    const double samples = seconds * sampleRate;

    if (! (samples > 0.0))
        return 0;

    return samples >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) samples;
}
}

//==============================================================================
/** Runs queued jobs itself when no audio has been processed for more than ten rounds of 100 ms,
    so jobs never pile up while the host is stopped or bypassing; deletes the jobs the audio
    thread has finished with. */
class ZNAudioProcessor::QueueControlThread : public juce::Thread
{
public:
    explicit QueueControlThread (ZNAudioProcessor& p) : juce::Thread ("QueueControlThread"), owner (p) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            if (owner.audioRan.exchange (false))
                idleRounds = 0;
            else
                ++idleRounds;

            if (idleRounds > 10)
            {
                idleRounds = 0;
                owner.runPendingJobs();
            }

            owner.deleteRetiredJobs();
            wait (100);
        }
    }

private:
    ZNAudioProcessor& owner;
    int idleRounds = 0; // rounds in a row without processed audio
};

/** Every parameter change reported to the processor's listeners marks the active preset as
    modified, on whatever thread it is reported. */
class ZNAudioProcessor::InternalCallbacks : public juce::AudioProcessorListener
{
public:
    explicit InternalCallbacks (ZNAudioProcessor& p) : owner (p) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        owner.activePresetModified.store (true);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    ZNAudioProcessor& owner;
};

/** Carries a re-preparation asked for by the real-time switch to the message thread: the switch
    may be called on the audio thread with the callback lock held, where a re-preparation would
    take `suspendLock` after the callback lock (the reverse of the suspension order) and wait. */
class ZNAudioProcessor::ReprepareRequest : public juce::AsyncUpdater
{
public:
    explicit ReprepareRequest (ZNAudioProcessor& p) : owner (p) {}
    ~ReprepareRequest() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override { owner.reprepareIfNeeded(); }

private:
    ZNAudioProcessor& owner;
};

void ZNAudioProcessor::FadeLevelJob::execute()
{
    owner.fadeRamp.startFade (target, seconds, owner.getSampleRate());
}

//==============================================================================
ZNAudioProcessor::HostDescription ZNAudioProcessor::HostDescription::current()
{
    HostDescription d;
    d.type = juce::PluginHostType().type;
    d.applicationPath = juce::PluginHostType::getHostPath();
    return d;
}

ZNAudioProcessor::ZNAudioProcessor (const BusesProperties& buses, double overSamplingCutOffNyquist, HostDescription host)
    : juce::AudioPluginInstance (buses),
      hostDescription (std::move (host)),
      oversamplingConfiguration (overSamplingCutOffNyquist),
      permanentData (juce::Identifier ("PermanentData"))
{
    queueControlThread = std::make_unique<QueueControlThread> (*this);
    queueControlThread->startThread();

    internalCallbacks = std::make_unique<InternalCallbacks> (*this);
    juce::AudioProcessor::addListener (internalCallbacks.get());

    reprepareRequest = std::make_unique<ReprepareRequest> (*this);

    CpuDispatch::initialiseOnce();
}

ZNAudioProcessor::~ZNAudioProcessor()
{
    sendDeletionMessage();

    reprepareRequest.reset();

    juce::AudioProcessor::removeListener (internalCallbacks.get());
    internalCallbacks.reset();

    queueControlThread->stopThread (3000);
    parameterChangeTimer.stopTimer();

    exchangeAuxSends (nullptr, nullptr);

    delete currentJob.exchange (nullptr);
}

//==============================================================================
bool ZNAudioProcessor::isPrepared() const
{
    const juce::ScopedLock sl (setupLock);
    return prepared;
}

bool ZNAudioProcessor::hostKeepsChannelCountUndecided() const
{
    using HT = juce::PluginHostType;
    const auto type = hostDescription.type;

    return type == HT::AppleLogic
        || (type >= HT::SteinbergCubase4 && type <= HT::SteinbergTestHost)
        || hostDescription.applicationPath.contains ("Garage")
        || hostDescription.applicationPath.contains ("MainStage");
}

int ZNAudioProcessor::computeProcessingChannels() const
{
    int n = juce::jmin (getTotalNumOutputChannels(), getTotalNumInputChannels());
    const int active = activeAudioChannels.load();

    if (active != -1)
        n = juce::jmin (n, active);

    return n;
}

OversamplingManager::ProcessorSetup ZNAudioProcessor::makeOversamplingSetup (double sampleRate) const
{
    OversamplingManager::ProcessorSetup setup;
    setup.numProcessingChannels = numProcessingChannels.load();
    setup.sampleRate = sampleRate;
    setup.nonRealtime = isNonRealtime();
    return setup;
}

void ZNAudioProcessor::rebuildChannelNames()
{
    auto namesFor = [this] (bool isInput)
    {
        juce::StringArray names;
        const int total = isInput ? getTotalNumInputChannels() : getTotalNumOutputChannels();

        for (int i = 0; i < total; ++i)
        {
            int busIndex = -1;
            const int offset = getOffsetInBusBufferForAbsoluteChannelIndex (isInput, i, busIndex);
            const auto* bus = offset >= 0 ? getBus (isInput, busIndex) : nullptr;

            if (bus == nullptr)
            {
                names.add (juce::String (i + 1));
                continue;
            }

            const auto type = bus->getCurrentLayout().getTypeOfChannel (offset);
            const auto name = juce::AudioChannelSet::getAbbreviatedChannelTypeName (type);
            names.add (busIndex > 0 ? "SC:" + name : name);
        }

        return names;
    };

    inputChannelNames = namesFor (true);
    outputChannelNames = namesFor (false);
}

void ZNAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (setupLock);

    // Hosts set these before preparing; re-preparation and direct callers may not have.
    setRateAndBufferSizeDetails (sampleRate, blockSize);

    rebuildChannelNames();

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int m = juce::jmin (numInputs, numOutputs, 2);

    if (activeChannelsChosenAutomatically.load() && activeAudioChannels.load() == 1 && ! audioRan.load() && m != 1)
    {
        activeAudioChannels.store (m);
    }
    else if (activeAudioChannels.load() == -1 && ! hostKeepsChannelCountUndecided())
    {
        activeAudioChannels.store (m);
        activeChannelsChosenAutomatically.store (true);
    }

    numProcessingChannels.store (computeProcessingChannels());

    // Oversampling: rebuilt from scratch by every preparation.
    oversamplingManager.getScratchBuffer().ensureSize (juce::jmin (numInputs, numOutputs), 4 * blockSize);
    oversamplingManager.invalidate();
    oversamplingManager.reset();
    oversamplingManager.configure (oversamplingConfiguration, makeOversamplingSetup (sampleRate));
    appliedOversamplingFactor.store (oversamplingManager.getAppliedFactor(), std::memory_order_relaxed);

    const int latency = oversamplingManager.getLatency();

    if (latency != getLatencySamples())
        setLatencySamples (latency);

    // Bypass delay line: built here, swapped in under the callback lock so that a block running
    // meanwhile never sees it half made; the old one is freed outside the lock.
    {
        std::unique_ptr<MultiChannelAudioFifo> replacement;
        bool replace = false;

        if (latency <= 0)
        {
            replace = latencyFifo != nullptr;
        }
        else
        {
            const int channels = juce::jmax (numInputs, numOutputs);
            const int capacity = latency + blockSize + 10;

            if (latencyFifo == nullptr || latencyFifo->getNumChannels() != channels || latencyFifo->getCapacity() != capacity)
            {
                replacement = std::make_unique<MultiChannelAudioFifo> (channels, capacity);
                replacement->writeSilence (latency);
                replace = true;
            }
        }

        if (replace)
        {
            const juce::ScopedLock cl (getCallbackLock());
            std::swap (latencyFifo, replacement);
        }
    }

    // Aux sends: sized for the input; the sends lock their receivers themselves.
    {
        AuxSend::Ptr active, kept;
        {
            const juce::ScopedLock cl (getCallbackLock());
            active = activeAuxSend;
            kept = keptAuxSend;
        }

        const int capacity = juce::jmax (3 * blockSize, 512);

        for (auto* send : { active.get(), kept.get() })
            if (send != nullptr)
                send->prepare (numInputs, capacity, inputChannelNames);
    }

    pieceMidi.ensureSize (2048);

    prepareInternal (sampleRate, blockSize);
    resetInternal();

    prepared = true;
    preparedBroadcaster.sendChangeMessage();
}

void ZNAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (setupLock);
    prepared = false;
    releaseInternal();
}

void ZNAudioProcessor::reset()
{
    // Only the callback lock: VST3 hosts may call this on the audio thread (setProcessing).
    const juce::ScopedLock cl (getCallbackLock());
    oversamplingManager.reset();
    resetInternal();
}

void ZNAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    if (isNonRealtime == juce::AudioPluginInstance::isNonRealtime())
        return;

    juce::AudioPluginInstance::setNonRealtime (isNonRealtime);

    // Never re-prepared here: this may be the audio thread holding the callback lock.
    reprepareRequest->triggerAsyncUpdate();
}

void ZNAudioProcessor::reprepareIfNeeded()
{
    bool changed = false;
    {
        const juce::ScopedLock sl (setupLock);
        const int channels = computeProcessingChannels();
        auto setup = makeOversamplingSetup (getSampleRate());
        setup.numProcessingChannels = channels;

        changed = oversamplingManager.needsConfigure (oversamplingConfiguration, setup)
               || channels != numProcessingChannels.load();
    }

    if (changed)
        reprepare();
}

void ZNAudioProcessor::reprepare()
{
    if (! isPrepared())
        return;

    const ScopedSuspend suspension (*this, false);
    const juce::ScopedLock sl (setupLock);

    if (prepared)
    {
        const double sampleRate = getSampleRate();
        const int blockSize = getBlockSize();
        releaseResources();
        prepareToPlay (sampleRate, blockSize);
    }
}

//==============================================================================
juce::String ZNAudioProcessor::formatChannelName (const juce::String& storedName, int index, bool shortForm)
{
    juce::String name = storedName;
    juce::String prefix;

    if (name.startsWith ("SC:"))
    {
        prefix = shortForm ? "SC:" : "Sidechain ";
        name = name.substring (3);
    }

    juce::String body;

    if (name.equalsIgnoreCase ("l"))
        body = shortForm ? "L" : "Left";
    else if (name.equalsIgnoreCase ("r"))
        body = shortForm ? "R" : "Right";
    else if (name.equalsIgnoreCase ("m"))
        body = shortForm ? "M" : "Mono";
    else if (name.equalsIgnoreCase ("c"))
        body = shortForm ? "C" : "Center";
    else if (name.isNotEmpty())
        body = shortForm ? name : name + " (" + juce::String (index + 1) + ")";
    else if (index == 0)
        body = shortForm ? "L" : "Left";
    else if (index == 1)
        body = shortForm ? "R" : "Right";
    else
        body = shortForm ? juce::String (index + 1) : "Channel " + juce::String (index + 1);

    return prefix + body;
}

juce::String ZNAudioProcessor::getInputChannelName (int index, bool shortForm) const
{
    const juce::ScopedLock sl (setupLock);
    return formatChannelName (inputChannelNames[index], index, shortForm);
}

juce::String ZNAudioProcessor::getOutputChannelName (int index, bool shortForm) const
{
    const juce::ScopedLock sl (setupLock);
    return formatChannelName (outputChannelNames[index], index, shortForm);
}

bool ZNAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int in = layouts.getMainInputChannelSet().size();
    const int out = layouts.getMainOutputChannelSet().size();

    if (in == 0 || in > getMaxNumInputChannels() || out > getMaxNumOutputChannels())
        return false;

    // Every Live version JUCE tells apart counts, as the generic Live of older clients did.
    using HT = juce::PluginHostType;
    const bool isLive = hostDescription.type >= HT::AbletonLive6 && hostDescription.type <= HT::AbletonLiveGeneric;

    if (restrictToStereoInLive() && isLive && (in > 2 || out > 2))
        return false;

    if (layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet())
        return true;

    return allowsMonoToStereo() && in == 1 && out == 2;
}

//==============================================================================
void ZNAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // The delay line only keeps the newest input ready for the bypass path.
    if (auto* fifo = latencyFifo.get())
    {
        if (fifo->getFreeSpace() >= numSamples)
        {
            fifo->write (buffer);
            fifo->skip (juce::jmin (fifo->getNumStored(), numSamples));
        }
    }

    if (auto* send = activeAuxSend.get())
        send->pushAudio (buffer);

    // An empty block (a VST3 host may flush parameters with one while stopped) processes no
    // audio: it can neither carry a fade on nor run a job, so the queue thread must still drain.
    if (numSamples > 0)
        audioRan.store (true, std::memory_order_relaxed);

    int remaining = numSamples;
    int start = 0;
    Job* job = currentJob.load (std::memory_order_relaxed);

    if (job == nullptr)
    {
        job = jobs.pop();
        currentJob.store (job, std::memory_order_relaxed);
    }

    while (job != nullptr && remaining > 0)
    {
        while (job->delay > 0 && remaining > 0)
        {
            const int n = juce::jmin (job->delay, remaining);
            processPiece (buffer, midi, start, n);
            start += n;
            remaining -= n;
            job->delay -= n;
        }

        if (job->delay <= 0)
        {
            job->execute();
            lastJobRun = job->sequence;
            Job* next = jobs.pop();
            currentJob.store (next, std::memory_order_relaxed);
            retireJob (job);
            job = next;
        }
    }

    if (remaining > 0)
        processPiece (buffer, midi, start, remaining);

    publishSettledJobs();

    // Only processed samples carry a fade on; a suspended or empty block does not.
    if (numSamples > 0 && ! isSuspended())
        lastAudioBlockMs.store (readMillisecondClock(), std::memory_order_release);
}

void ZNAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int numSamples) noexcept
{
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples);
    juce::MidiBuffer* pieceMidiBuffer = &midi;

    if (! midi.isEmpty())
    {
        pieceMidi.clear();
        pieceMidi.addEvents (midi, start, numSamples, -start);
        pieceMidiBuffer = &pieceMidi;
    }

    if (isSuspended())
    {
        piece.clear();
        return;
    }

    processBlockInternal (piece, *pieceMidiBuffer);
    fadeRamp.process (piece);
}

void ZNAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    if (auto* fifo = latencyFifo.get())
    {
        if (fifo->getFreeSpace() >= buffer.getNumSamples())
        {
            fifo->write (buffer);
            fifo->read (buffer);
        }
    }
}

//==============================================================================
void ZNAudioProcessor::retireJob (Job* job) noexcept
{
    // Freed by the queue thread, not here: the audio thread does no heap work. Only when that
    // ring is full (the queue thread stalled) is the job freed at once.
    if (! retiredJobs.push (job))
        delete job;
}

void ZNAudioProcessor::deleteRetiredJobs()
{
    while (retiredJobs.getNumQueued() > 0)
        delete retiredJobs.pop();
}

bool ZNAudioProcessor::addFadeLevelJob (float delaySeconds, float fadeSeconds, float targetLevel)
{
    return addJob (std::make_unique<FadeLevelJob> (*this, secondsToSamples (delaySeconds, getSampleRate()),
                                                   targetLevel, fadeSeconds));
}

bool ZNAudioProcessor::addJob (std::unique_ptr<Job> job)
{
    return queueJob (std::move (job)) != 0;
}

std::uint64_t ZNAudioProcessor::queueJob (std::unique_ptr<Job> job)
{
    if (job == nullptr)
        return 0;

    if (jobs.getFreeSlots() <= 1)
        runPendingJobs();

    // Numbered and pushed in one step, so that sequences follow the ring's order across writers.
    const juce::ScopedLock ol (jobOrderLock);
    const auto sequence = jobsQueued + 1;
    job->sequence = sequence;

    if (! jobs.push (job.get()))
        return 0; // still ours: deleted here

    // Owned by the ring from here on: the audio thread may run it and the queue thread delete it
    // at once, so it is never touched again.
    job.release();
    jobsQueued = sequence;
    return sequence;
}

void ZNAudioProcessor::publishSettledJobs() noexcept
{
    if (! fadeRamp.isFading())
        settledJob.store (lastJobRun, std::memory_order_release);
}

void ZNAudioProcessor::runPendingJobs()
{
    if (jobs.getNumQueued() == 0 && currentJob.load() == nullptr)
        return;

    const juce::ScopedLock cl (getCallbackLock());

    // The parked job was queued before everything still in the ring, so it runs first; run
    // after them, a parked fade-out would silence the output after a later fade-in.
    if (std::unique_ptr<Job> parked { currentJob.exchange (nullptr) })
    {
        parked->execute();
        lastJobRun = parked->sequence;
    }

    while (jobs.getNumQueued() > 0)
    {
        if (std::unique_ptr<Job> job { jobs.pop() })
        {
            job->execute();
            lastJobRun = job->sequence;
        }
    }

    publishSettledJobs();
}

int ZNAudioProcessor::getNumPendingJobs() const noexcept
{
    return jobs.getNumQueued() + (currentJob.load() != nullptr ? 1 : 0);
}

//==============================================================================
void ZNAudioProcessor::suspendProcessingFaded (bool fade)
{
    const juce::ScopedLock sl (suspendLock);

    if (suspendCount == 0)
    {
        // Only the message thread fades; whoever resumes last must know the level went down.
        if (fade && fadeOutAndWait (0.2f))
            fadedOutWhileSuspended = true;

        suspendProcessing (true); // takes the callback lock
    }

    ++suspendCount;
}

void ZNAudioProcessor::resumeProcessingFaded (bool fade)
{
    const juce::ScopedLock sl (suspendLock);

    // A resume without a suspend would leave the count below zero, and the next suspend would
    // then not suspend at all.
    if (suspendCount <= 0)
    {
        jassertfalse;
        return;
    }

    if (--suspendCount == 0)
    {
        suspendProcessing (false);

        // Suspensions overlap across threads (a faded A/B switch on the message thread, an
        // unfaded host restore), and the last resume need not belong to the suspend that faded
        // out. Whichever it is brings the level back: with the usual wait on the message thread,
        // elsewhere by queueing the fade-in alone (jobs run in queue order, so it follows the
        // fade-out).
        const bool levelWentDown = std::exchange (fadedOutWhileSuspended, false);

        const bool fadedIn = fade && fadeInAndWait (0.2f);

        if (! fadedIn && levelWentDown)
            addFadeLevelJob (0.0f, 0.2f, 1.0f);
    }
}

int ZNAudioProcessor::getSuspendCount() const
{
    const juce::ScopedLock sl (suspendLock);
    return suspendCount;
}

bool ZNAudioProcessor::fadeOutAndWait (float seconds)
{
    // Checked without creating a message manager: on a host or worker thread there may be none.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return false;

    waitForFade (queueJob (std::make_unique<FadeLevelJob> (*this, 0, 0.0f, seconds)), seconds, 2.0f);
    return true;
}

bool ZNAudioProcessor::fadeInAndWait (float seconds)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return false;

    waitForFade (queueJob (std::make_unique<FadeLevelJob> (*this, 0, 1.0f, seconds)), seconds, 1.0f);
    return true;
}

void ZNAudioProcessor::waitForFade (std::uint64_t fadeJob, float seconds, float blocksToWait)
{
    // Time for the job to reach the audio thread (blocks, at most 50 ms) plus the fade itself.
    const float blocksMs = blocksToWait * (float) getBlockSize() / (float) getSampleRate() * 1000.0f;
    const float margin = std::isfinite (blocksMs) ? juce::jmin (blocksMs, 50.0f) : 50.0f;
    juce::Thread::sleep ((int) margin + (int) (seconds * 1000.0f));

    // An audio thread that runs late (a busy machine, large host blocks) may not have finished
    // the fade yet, and the caller is about to suspend or restore: cutting in now would click.
    // Wait on while samples are still being processed. Once none have come for a while (two host
    // blocks, at least 250 ms) the host has stopped, bypasses, suspended or sends only empty
    // blocks: nothing is heard, and no fade can move on. The limit keeps the message thread from
    // hanging behind a job queued with a long delay.
    const float twoBlocksMs = 2.0f * (float) getBlockSize() / (float) getSampleRate() * 1000.0f;
    const auto graceMs = (juce::int64) (std::isfinite (twoBlocksMs) ? juce::jmax (250.0f, twoBlocksMs) : 250.0f);
    constexpr juce::int64 waitLimitMs = 10000;
    const auto waitStart = readMillisecondClock();

    for (;;)
    {
        // The audio thread's stamp is read before the clock: a block that ends between the two
        // readings (this thread pre-empted) would stamp a time newer than "now". The difference
        // is signed all the same, so a newer stamp counts as audio still coming, never as audio
        // long gone.
        const auto lastBlock = lastAudioBlockMs.load (std::memory_order_acquire);
        const auto now = readMillisecondClock();

        if (fadeJob == 0 || settledJob.load (std::memory_order_acquire) >= fadeJob
            || now - lastBlock >= graceMs
            || now - waitStart >= waitLimitMs)
            return;

        juce::Thread::sleep (1);
    }
}

//==============================================================================
AuxSend::Ptr ZNAudioProcessor::getActiveAuxSend() const
{
    const juce::ScopedLock cl (getCallbackLock());
    return activeAuxSend;
}

AuxSend::Ptr ZNAudioProcessor::getKeptAuxSend() const
{
    const juce::ScopedLock cl (getCallbackLock());
    return keptAuxSend;
}

void ZNAudioProcessor::exchangeAuxSends (AuxSend::Ptr active, AuxSend::Ptr kept)
{
    {
        const juce::ScopedLock cl (getCallbackLock());
        std::swap (activeAuxSend, active);
        std::swap (keptAuxSend, kept);
    }
    // The replaced sends are released here, outside the lock.
}
}
