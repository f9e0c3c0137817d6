#pragma once

#include "engine/KernelQueues.h"
#include "engine/TransitionKernelProcessor.h"
#include "engine/ZNKernel.h"
#include "impulses/AudioFileArrangement.h"
#include "impulses/AudioPeakFinder.h"
#include "impulses/MainDataOwner.h"
#include "impulses/MainDataParameters.h"
#include "processor/Settings.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ZaVoz
{
/** The processor's model of the convolution: the impulse arrangement and the parameters (with
    routing and envelopes) that decide which kernel runs, the settings nodes that travel with
    them in the state, and the kernel factory. It owns the kernel processor and answers its
    requests for new kernels, stamping each with what it was built from. Every change of the
    parameters or the arrangement leads to a new kernel (through a cross-fade); preparation and
    a prepared state restore build the kernel at once in the calling thread.

    Threads: the message thread (change callbacks, settings); the thread that saves or restores
    a state; kernel build threads (getImpulseResponse, reads of the parameters); the audio thread
    only through the kernel processor (createKernelWithoutAllocation).

    Locks: the main-data lock (re-entrant) serialises the impulse fetch, state save, state
    restore and preparation. Order: main-data lock, then the arrangement's lock or the callback
    lock; never the other way, and the audio thread never takes the main-data lock. */
class ConvolutionPluginV2_MainData : public juce::ChangeListener,
                                     public TransitionKernelProcessorCallback,
                                     public DebugDeletionBroadcaster
{
public:
    using Parameters = MainDataParameters;

    /** Starts the creation queue's thread and makes the kernel processor with the owner's
        callback lock. The arrangement and the cache each get the callback list. */
    ConvolutionPluginV2_MainData (MainDataOwner& owner, juce::Array<FileAccessCallback*> callbacks);

    /** Stops and joins every kernel build before anything they read goes away. */
    ~ConvolutionPluginV2_MainData() override;

    static const juce::Identifier& getStateType();   // "ConvolutionPluginMainData"

    //==============================================================================
    /** After the owner settled its set-up (its preparation, under its set-up lock): prepares the
        kernel processor (larger of the channel counts, block size, one second of cross-fade,
        20 s wait limit, 0.25 s warm-up, in samples) and builds the first kernel in this thread,
        all under the main-data lock. */
    void prepareToPlay();

    /** From the owner's release: no kernel is made until the next preparation. */
    void releaseResources();

    /** Whether prepareToPlay ran since construction or the last release. */
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_acquire); }

    /** Not on the audio thread: a kernel made ahead (or a new one when none is in stock),
        stamped with the current data, not yet built. */
    TransitionKernelProcessor::Kernel* createKernel() override;

    /** Audio thread: as createKernel, only from the stock; null when it is empty. */
    TransitionKernelProcessor::Kernel* createKernelWithoutAllocation() override;

    /** Message thread: a change of the parameters or the arrangement requests a new kernel
        while prepared (one now, one more when the kernel processor's countdown runs out). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Kernel build threads: under the main-data lock, the analysis when enabled, then the
        arrangement's audio at sampleRate from the cache. Empty when nothing renders. With the
        analysis off, autoGainOut and peaksOut are left as they were. */
    std::shared_ptr<AudioSampleBufferZn> getImpulseResponse (double sampleRate, float& autoGainOut,
                                                             std::shared_ptr<AudioPeakFinder::MagnitudePeakArray>& peaksOut);

    /** With the main-data lock held: auto gain and early-reflection peaks of the current impulse,
        worked out again only when something they depend on changed. */
    void analyseImpulse (float& autoGainOut, std::shared_ptr<AudioPeakFinder::MagnitudePeakArray>& peaksOut);

    /** The analysis key of the given inputs; any change of one of them changes it. */
    static std::int64_t makeAnalysisFingerprint (int distanceSamples, double thresholdDb, double windowMs,
                                                 int method, std::int64_t contentHash);

    /** The state tree: arrangement, parameters and the five settings nodes. */
    juce::ValueTree toValueTree() const;

    /** Restores the state tree; when prepared, builds the new kernel before returning. */
    void fromValueTree (const juce::ValueTree& tree);

    /** The automatic routing choice from the owner's channel counts; posts the mode's name when
        routingMessagesEnabled and the routing changed. */
    void updateInterconnectionLayout();

    bool isKernelWorkPending() const noexcept { return kernelProcessor->isKernelWorkPending(); }

    /** Audio thread, callback lock held: the kernel processor renders; kernelStatus follows the
        current kernel. */
    void processBlock (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in);

    /** Audio thread: copies the current kernel's build result into kernelStatus. */
    void updateKernelStatus() noexcept;

    TransitionKernelProcessor& getKernelProcessor() noexcept { return *kernelProcessor; }
    float getAutoGain() const noexcept { return autoGain.load (std::memory_order_acquire); }
    bool getKernelStatus() const noexcept { return kernelStatus.load (std::memory_order_relaxed); }

    /** Any thread: kernels handed out by createKernel and createKernelWithoutAllocation so far. */
    int getNumKernelsCreated() const noexcept { return kernelsCreated.load (std::memory_order_acquire); }

    //==============================================================================
    // Direct access for the product, the kernels and the editor.

    std::atomic<bool> analysisEnabled { false };          // the impulse fetch runs the analysis
    std::atomic<bool> earlyReflectionsEnabled { false };  // the build applies decay, envelopes, reshaping
    std::atomic<bool> routingMessagesEnabled { false };   // a routing change posts the mode's name
    std::atomic<bool> modulationEnabled { false };        // the build splits the impulse for modulation

private:
    BackgroundCreationQueue<ZNKernel> creationQueue;      // kernels constructed ahead; its thread starts here

public:
    Parameters parameters;                                // "Parameters"
    ImpulseFileAttributes impulseFileAttributes;          // "ImpulseFileAttributes"
    IRFileBrowserSettings irFileBrowserSettings;          // "IRFileBrowserSettings"
    AudioThumbnailSettings audioThumbnailSettings;        // "AudioThumbnailSettings"
    ZoomSettings irZoomSettings;                          // "IRZoomSettings"
    ZoomSettings earlyReflectionsZoomSettings;            // "EarlyReflectionsZoomSettings"

private:
    std::unique_ptr<TransitionKernelProcessor> kernelProcessor;   // made last in the constructor, deleted first
    MainDataOwner& owner;

public:
    juce::ChangeBroadcaster autoGainBroadcaster;          // told when autoGain changes
    juce::ChangeBroadcaster peaksBroadcaster;             // told when peaks change
    LockedSharedPointer<AudioPeakFinder::MagnitudePeakArray> peaks;   // early-reflection peaks of the last analysis
    LockedString engineErrorText;                         // kernel builds write their failures here

private:
    juce::CriticalSection lock;                           // the main-data lock

public:
    AudioFileArrangement arrangement;                     // the impulse source

private:
    AudioFileArrangementCache cache;                      // the impulse rendered last; under the main-data lock
    std::atomic<float> autoGain { 1.0f };                 // gain found by the analysis
    std::int64_t analysisFingerprint = 0;                 // key of the last analysis; under the main-data lock
    bool analysed = false;                                // an analysis has succeeded; under the main-data lock
    std::atomic<bool> kernelStatus { true };              // the current kernel's build succeeded
    std::atomic<int> kernelsCreated { 0 };                // kernels handed out

    std::atomic<bool> prepared { false };                 // prepareToPlay ran and no release since
    std::atomic<double> preparedSampleRate { 0.0 };       // the set-up of the last preparation
    std::atomic<int> preparedInputs { 0 };
    std::atomic<int> preparedOutputs { 0 };

    ZNKernel* stampKernel (ZNKernel* kernel) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ConvolutionPluginV2_MainData)
};
}
