#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/CircularFIFO.h"
#include "processor/AuxSend.h"
#include "processor/ChannelNamesCallback.h"
#include "processor/DeletionWatchers.h"
#include "processor/FadeLevelRamp.h"
#include "processor/FactoryPresetList.h"
#include "processor/FileAccessCallback.h"
#include "processor/MultiChannelAudioFifo.h"
#include "processor/OpenEditorCount.h"
#include "processor/OverSamplingConfiguration.h"
#include "processor/OversamplingManager.h"
#include "processor/ParameterGestureCounter.h"
#include "engine/Recycler.h"
#include "ui/skins/SkinDb.h"

namespace ZaVoz
{
class PluginProperties;
class PluginState;
class PresetIndepenentState;

/** The base of every product processor: everything the host calls (preparation, release, reset,
    the real-time switch, the block entries with and without bypass, the bus-layout check), the
    job ring with its sample-exact level fades, counted suspension, the bypass delay line, the aux
    send and the oversampling configuration. The sound itself comes from the product through the
    product hooks (`processBlockInternal`, `prepareInternal`, ...).

    Locks, in the order they may be nested: `restoreLock` (held by a whole state restore, which
    suspends first and may re-prepare at its end), then `suspendLock`, then JUCE's callback lock;
    `setupLock`, then the callback lock. The audio thread takes only the callback lock (held by the plug-in
    client around each block) and the active aux send's audio lock.

    The state block (host state, A/B slot, defaults), the preset store and the editor services
    are further members of this class; the members they keep (permanent data, message lists,
    gesture list, A/B and default snapshots, aux-send slots) are declared here already. */
class ZNAudioProcessor : public juce::AudioPluginInstance,
                         public ChannelNamesCallback,
                         public FileAccessCallback,
                         public DeletionBroadcaster
{
public:
    /** The host as seen at construction; injectable so that host-specific branches can be tested. */
    struct HostDescription
    {
        juce::PluginHostType::HostType type = juce::PluginHostType::UnknownHost;
        juce::String applicationPath; // the host's executable path

        /** The host this process runs in. */
        static HostDescription current();
    };

    //==============================================================================
    /** An action that must take effect at an exact sample: queued with a delay in samples and run
        by the block entry when the delay has passed. Allocated by the thread that queues it. */
    class Job
    {
    public:
        Job (ZNAudioProcessor& owner, int delaySamples) noexcept : delay (delaySamples), owner (owner) {}
        virtual ~Job() = default;

        /** Audio thread, or under the callback lock. */
        virtual void execute() = 0;

        int delay;                // samples still to pass before the job runs
        ZNAudioProcessor& owner;
        std::uint64_t sequence = 0; // its place in queue order (from 1), given when it is queued
    };

    /** Starts a linear fade of the output level. */
    class FadeLevelJob : public Job
    {
    public:
        FadeLevelJob (ZNAudioProcessor& owner, int delaySamples, float targetLevel, float fadeSeconds) noexcept
            : Job (owner, delaySamples), target (targetLevel), seconds (fadeSeconds) {}

        void execute() override;

        float target;  // output level to reach: 0 silent, 1 unchanged
        float seconds; // length of the fade
    };

    /** Suspends processing for its lifetime (optionally with fades on the message thread). */
    class ScopedSuspend
    {
    public:
        ScopedSuspend (ZNAudioProcessor& p, bool withFade) : processor (p), fade (withFade)
        {
            processor.suspendProcessingFaded (fade);
        }
        ~ScopedSuspend() { processor.resumeProcessingFaded (fade); }

    private:
        ZNAudioProcessor& processor;
        const bool fade;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuspend)
    };

    /** Process-wide: the number of editors open in the whole process. */
    using Shared = OpenEditorCount;

    //==============================================================================
    ZNAudioProcessor (const BusesProperties& buses, double overSamplingCutOffNyquist,
                      HostDescription host = HostDescription::current());
    ~ZNAudioProcessor() override;

    //==============================================================================
    // JUCE's entry points.

    /** Host thread, under `setupLock`: names the channels, settles the active channel count,
        configures the oversampling stage (its latency becomes the processor's), sizes the bypass
        delay line and the aux sends, then the product's prepare and reset hooks. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Host thread, under `setupLock`. */
    void releaseResources() override;

    /** Host thread (with VST3 possibly the audio thread): under the callback lock, resets the
        oversampling filters and the product. */
    void reset() override;

    /** Any thread, including the audio thread with the callback lock held (JUCE's VST3 client
        calls it before every block). A change of the flag asks for a re-preparation, which runs
        later on the message thread, never here. */
    void setNonRealtime (bool isNonRealtime) noexcept override;

    /** Audio thread, under the callback lock: denormals flushed for the whole call, the block
        split at the sample positions of due jobs, each piece handed to `processBlockInternal`
        (or cleared while suspended) and then to the output fade. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Audio thread: with latency the dry signal comes out delayed through the delay line,
        otherwise the buffer is left untouched. Runs no jobs and feeds no aux send. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using juce::AudioPluginInstance::processBlock;
    using juce::AudioPluginInstance::processBlockBypassed;

    /** The host's state chunk: `writeState` (or the product's legacy state). */
    void getStateInformation (juce::MemoryBlock& dest) override;

    /** `readState` with the permanent data. */
    void setStateInformation (const void* data, int size) override;

    /** Refuses an input without channels, more channels than the product allows and, where the
        product asks for it, more than stereo in Ableton Live; then accepts in == out, or mono in
        and stereo out when the product allows it. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Re-prepares when the oversampling set-up or the processing channel count no longer fits. */
    void reprepareIfNeeded();

    /** While prepared: suspends without fade, releases and prepares again with the current rate
        and block size, resumes. Not for the audio thread. */
    void reprepare();

    bool isPrepared() const;

    /** Channel names under `setupLock`, formatted by `formatChannelName`. */
    juce::String getInputChannelName (int index, bool shortForm) const override;
    juce::String getOutputChannelName (int index, bool shortForm) const override;

    /** "L" → "Left"/"L", "SC:C" → "Sidechain Center"/"SC:C", unknown names get their number. */
    static juce::String formatChannelName (const juce::String& storedName, int index, bool shortForm);

    /** The channels the product processes, set by every preparation. */
    virtual int getNumProcessingChannels() const { return numProcessingChannels.load(); }

    /** Editors open on this processor (any thread; the audio thread feeds meters only while one is). */
    int getOpenEditorCount() const noexcept { return openEditorCount.load (std::memory_order_relaxed); }

    /** Editors open in the whole process, on every processor (any thread). The first editor of
        the process finds 0 here before it counts itself. */
    int getProcessOpenEditorCount() const noexcept { return shared->openEditors.load(); }

    /** Message thread: an editor of this processor opened (also counted process-wide). */
    void editorOpened() noexcept  { ++openEditorCount; ++shared->openEditors; }

    /** Message thread: an editor of this processor closed (also counted process-wide). Returns
        the editors still open in the process, so that the last one can tell it was the last. */
    int editorClosed() noexcept   { --openEditorCount; return --shared->openEditors; }

    /** -1 until decided. */
    int getActiveAudioChannels() const noexcept { return activeAudioChannels.load(); }

    const HostDescription& getHostDescription() const noexcept { return hostDescription; }

    //==============================================================================
    // Jobs, fades and suspension.

    /** Any thread: queues a fade of the output level to targetLevel over fadeSeconds, starting
        delaySeconds from the next processed sample. False when the ring had no room. */
    bool addFadeLevelJob (float delaySeconds, float fadeSeconds, float targetLevel);

    /** Any thread: queues a job (the ring owns it from now on; a job that finds no room is
        deleted and false returned). A nearly full ring is drained first. */
    bool addJob (std::unique_ptr<Job> job);

    /** Any thread but the audio thread: under the callback lock, runs the parked job (the one the
        audio thread took and is still counting down) and then every queued job at once. */
    void runPendingJobs();

    /** Jobs waiting in the ring plus the parked one. */
    int getNumPendingJobs() const noexcept;

    /** Counted suspension: only the first suspend (and the last resume) changes JUCE's suspended
        flag, fading out before (and in after) when asked and called on the message thread.
        Whenever the output was faded out, the resume that ends the suspension brings the level
        back, whichever thread it runs on and whether or not it asked for a fade. */
    void suspendProcessingFaded (bool fade);
    void resumeProcessingFaded (bool fade);
    int getSuspendCount() const;

    /** Message thread only (elsewhere they do nothing and return false): queue a fade to 0
        (or 1), sleep until it has run its course and return true. The sleep lasts the fade's
        length plus a margin, and longer while audio still comes but runs late; when no samples
        have been processed for two host blocks (at least 250 ms) it ends after the margin. */
    bool fadeOutAndWait (float seconds);
    bool fadeInAndWait (float seconds);

    //==============================================================================
    // State block: host state, presets, A/B slot and defaults.

    /** Replaces dest by the current state block. Takes `stateLock`; does not suspend. */
    void writeState (juce::MemoryBlock& dest);

    /** Restores a state block. The bytes are checked before anything else: a block that is not a
        well-formed "Data" tree restores nothing, suspends nothing and gives false. Otherwise
        processing is suspended (no fade) for the restore. The permanent data (editor size, aux
        send, modified mark, view flags) is taken only when asked for and only the first time a
        block carries it. */
    bool readState (const void* data, int size, bool restorePermanentData);

    /** The "Parameters" tree: "p<index>" = normalised value. */
    static juce::ValueTree makeParameterTree (juce::AudioProcessor& processor);

    /** Every parameter from the tree, its default where the tree has none; host not notified. */
    void restoreParameters (juce::ValueTree parameters);

    juce::ValueTree writeAuxSendState();
    void restoreAuxSendState (juce::ValueTree tree);

    /** Message thread (fades): the A/B slot = the current state. */
    void copyStateToABSlot();
    /** Message thread (fades): exchanges the current state and the A/B slot. */
    void switchABState();
    bool isABSlotAActive() const noexcept { return abSlotAActive; }

    /** The defaults snapshot = the current state (no suspension). */
    void storeDefaultState();
    /** Message thread (fades): restores the defaults snapshot, permanent data included. */
    void restoreDefaultState();

    /** For the product's constructor: fills the A/B slot and the defaults snapshot with the
        current state, without suspending or fading. */
    void storeInitialSnapshots();

    //==============================================================================
    // Preset store.

    /** Called once by the product's constructor: stores the extension (without the dot) and,
        when the product has a settings file, creates the folder and its "Factory Presets"
        sub-folder, installs the factory presets (all replaced when their hash changed, existing
        files never overwritten) and an empty "Default." file. */
    void setPresetFolder (juce::File folder, juce::String extension);

    juce::File getPresetFolder() const;
    juce::String getPresetFileExtension() const;
    /** "*." + extension. */
    juce::String getPresetFilePattern() const;
    static juce::String factoryPresetFolderName() { return "Factory Presets"; }

    /** Restores a preset file (no permanent data), suspended with fades. A failure, with its
        reason and the processor untouched and not suspended, when the path names no regular file,
        the file is larger than maxPresetFileBytes (refused before it is read) or cannot be read,
        or it holds no valid state block. */
    juce::Result loadPresetFile (juce::File file);

    /** A preset file holds one state block: this product's is about 2.3 KiB, and the envelopes'
        points, the only part that grows with use, take some 73 bytes each. The state checker
        bounds the points before the file size does: a point is six of the 2^20 trees and
        properties a block may hold, which allows about 174,750 points in all (some 12.2 MiB),
        and no envelope holds more than 65,536 (a tree's child bound). 16 MiB leaves room for
        the most the checker accepts, far more than an editor makes, and stops a huge file (a
        sparse or runaway one) from being read whole. */
    static constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;

    //==============================================================================
    // Services for the editor.

    /** Any thread: a notice for the editor's message box. */
    void postMessage (const juce::String& text);
    /** All notices posted so far; the list is emptied. */
    juce::StringArray takeMessages();
    /** Any thread: a short-lived notice (an empty text is ignored). */
    void postAdHocMessage (const juce::String& text);
    /** The oldest short-lived notice, removed; empty when there is none. */
    juce::String popAdHocMessage();

    juce::String getActivePreset() const;
    /** Stores the name and tells `getActivePresetBroadcaster` when it differs from the stored one. */
    void setActivePreset (const juce::String& name);

    bool getViewFlag (const juce::Identifier& flag) const;
    void setViewFlag (const juce::Identifier& flag, bool value);

    /** The editor frame's bars; every setter tells `getViewFlagsBroadcaster`, changed or not. */
    bool isTopBarVisible() const;
    bool isLeftBarVisible() const;
    bool isRightBarVisible() const;
    bool isBottomBarVisible() const;
    void setTopBarVisible (bool visible);
    void setLeftBarVisible (bool visible);
    void setRightBarVisible (bool visible);
    void setBottomBarVisible (bool visible);

    /** Reuses the kept send under the new name, else (when no send is active) creates one. */
    void activateAuxSend (const juce::String& name);
    /** The active send is kept (for its name) and receives no more audio. */
    void deactivateAuxSend();
    /** The active send's name, else the kept send's, else empty. */
    juce::String getAuxSendName() const;

    /** Message thread: for a change without a drag; the host gesture stays open until 1 s
        (ten timer ticks) after the last call for the parameter. It is one holder of the
        parameter's gesture in getParameterGestures(), so it never nests with a fader's. */
    void beginTimedParameterGesture (int parameterIndex);

    /** Message thread: the open count of every parameter's host gesture. Editor components
        open and close their gestures here, never on the parameter directly. */
    ParameterGestureCounter& getParameterGestures() noexcept { return parameterGestures; }

    /** Message thread: one step of the timed gestures' 100 ms timer (tests call it directly). */
    void runTimedGestureTick() { parameterGestureTick(); }

    /** "v<version> R<wrapper> 64  plugin J<JUCE version>" for the about box. */
    juce::String getVersionDescription() const;

    juce::ChangeBroadcaster& getMessagesBroadcaster() noexcept { return messagesBroadcaster; }
    juce::ChangeBroadcaster& getAdHocMessagesBroadcaster() noexcept { return adHocMessagesBroadcaster; }
    juce::ChangeBroadcaster& getActivePresetBroadcaster() noexcept { return activePresetBroadcaster; }
    juce::ChangeBroadcaster& getViewFlagsBroadcaster() noexcept { return viewFlagsBroadcaster; }

    //==============================================================================
    // Oversampling, aux sends, broadcasters.

    OverSamplingConfiguration& getOverSamplingConfiguration() noexcept { return oversamplingConfiguration; }

    /** Call only under `setupLock` or while the processor is not prepared. */
    OversamplingManager& getOversamplingManager() noexcept { return oversamplingManager; }

    /** Any thread: the oversampling factor the last preparation applied (-1 before the first);
        the editor's status line reads it without the set-up lock. */
    int getAppliedOversamplingFactor() const noexcept { return appliedOversamplingFactor.load (std::memory_order_relaxed); }

    AuxManager& getAuxManager() noexcept { return auxManager; }

    /** Reference to the active send, taken under the callback lock. */
    AuxSend::Ptr getActiveAuxSend() const;
    AuxSend::Ptr getKeptAuxSend() const;

    /** Set by every parameter change reported to the processor's listeners; kept in the state. */
    bool isActivePresetModified() const noexcept { return activePresetModified.load(); }
    void setActivePresetModified (bool modified) noexcept { activePresetModified.store (modified); }

    /** Sent at the end of every preparation. */
    juce::ChangeBroadcaster& getPreparedBroadcaster() noexcept { return preparedBroadcaster; }

    //==============================================================================
    // OpenGL preference. Only recorded: every editor draws with JUCE's software renderer.

    /** The settings file's "OpenGLEnabled" (default false); false without a settings file. */
    bool isOpenGLEnabled();

    /** Message thread. Without a settings file, or when the value is the stored one, nothing.
        Otherwise stores "OpenGLEnabled", saves the file at once and tells
        getOpenGLPreferenceBroadcaster. */
    void setOpenGLEnabled (bool enabled);

    /** Sent when the OpenGL preference changes. */
    juce::ChangeBroadcaster& getOpenGLPreferenceBroadcaster() noexcept { return openGLPreferenceBroadcaster; }

    /** Set by the first editor of a process that found OpenGL enabled after a process that did not
        close its editors (the preference was switched off); the editor frame turns it into a
        notice and clears it. Message thread. */
    bool isOpenGLDisabledAtStartup() const noexcept { return openGLDisabledAtStartup.load(); }
    void setOpenGLDisabledAtStartup (bool disabled) noexcept { openGLDisabledAtStartup.store (disabled); }

    /** Handle on the process-wide skin database (message thread). */
    SkinDb& getSkinDb() noexcept { return skinDb; }

    //==============================================================================
    // Product hooks.

    virtual bool shouldStoreOverSamplingSettings() const { return true; }
    /** The product's skin: its preset store, appearance key and colour groups. */
    virtual SkinDescriptor getSkinDescription() const { return {}; }
    virtual void addProductStateTrees (juce::ValueTree& root) { juce::ignoreUnused (root); }
    virtual void restoreProductStateTrees (juce::ValueTree root) { juce::ignoreUnused (root); }
    virtual int getMaxNumInputChannels() const { return 8; }
    virtual int getMaxNumOutputChannels() const { return 8; }
    virtual bool restrictToStereoInLive() const = 0;
    virtual bool allowsMonoToStereo() const = 0;
    virtual PluginProperties* getPluginProperties() = 0;
    virtual PluginState* getPluginState() = 0;
    virtual PresetIndepenentState* getPresetIndepenentState() = 0;
    virtual bool usesValueTreeState() const { return true; }
    virtual bool fadesOnPresetLoad() const { return true; }
    virtual void getLegacyState (juce::MemoryBlock& dest) { juce::ignoreUnused (dest); }
    virtual void setLegacyState (const void* data, int size) { juce::ignoreUnused (data, size); }

    /** Audio thread: one piece of a block (denormals flushed). */
    virtual void processBlockInternal (juce::AudioBuffer<float>& piece, juce::MidiBuffer& midi) = 0;
    /** Under `setupLock`, at the end of every preparation. */
    virtual void prepareInternal (double sampleRate, int blockSize) = 0;
    /** Under `setupLock`. */
    virtual void releaseInternal() = 0;
    /** After every preparation (under `setupLock`) and at the host's reset (under the callback
        lock). */
    virtual void resetInternal() = 0;

    virtual juce::Identifier getPluginIdentifier() const = 0;
    virtual juce::String getVersionString() const = 0;
    virtual juce::String getAboutText() const = 0;
    virtual juce::String getTopBarText() const { return {}; }
    /** The presets `setPresetFolder` installs into "Factory Presets". */
    virtual FactoryPresetList getFactoryPresets() { return {}; }

protected:
    /** Installs the active and the kept aux send under the callback lock; the sends they replace
        are released afterwards, off the lock (never on the audio thread). */
    void exchangeAuxSends (AuxSend::Ptr active, AuxSend::Ptr kept);

    /** Milliseconds of a monotonic clock, in 64 bits so that no difference wraps: the audio
        thread stamps each block that processed samples with it and the fade waits read it.
        Tests replace it to put the two threads' readings in a chosen order. */
    virtual juce::int64 readMillisecondClock() const noexcept
    {
        return (juce::int64) juce::Time::getMillisecondCounterHiRes();
    }

private:
    /** What a new aux send of this processor is made with: its input channels (names under
        `setupLock`) and a buffer of three blocks, at least 512 samples. */
    struct AuxSendShape
    {
        juce::StringArray channelNames;
        int numChannels = 0;
        int bufferSamples = 512;
    };

    AuxSendShape getAuxSendShape() const;

    class QueueControlThread;
    class InternalCallbacks;
    class ReprepareRequest;

    /** Closes timed parameter gestures, one list entry per tick. */
    class ScopedParameterChangeTimer : public juce::Timer
    {
    public:
        explicit ScopedParameterChangeTimer (ZNAudioProcessor& p) : owner (p) {}
        ~ScopedParameterChangeTimer() override { stopTimer(); }
        void timerCallback() override { owner.parameterGestureTick(); }

    private:
        ZNAudioProcessor& owner;
    };

    void parameterGestureTick();

    using JobRing = CircularFIFOOwned<Job*, juce::CriticalSection, juce::DummyCriticalSection>;
    using RetiredJobRing = CircularFIFOOwned<Job*, juce::DummyCriticalSection, juce::DummyCriticalSection>;

    void rebuildChannelNames();
    bool hostKeepsChannelCountUndecided() const;
    int computeProcessingChannels() const;
    OversamplingManager::ProcessorSetup makeOversamplingSetup (double sampleRate) const;
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int start, int numSamples) noexcept;
    void retireJob (Job* job) noexcept;
    void deleteRetiredJobs();
    /** Queues the job and returns its sequence, or 0 (the job deleted) when the ring had no room. */
    std::uint64_t queueJob (std::unique_ptr<Job> job);
    /** Audio thread or under the callback lock: after jobs have run or audio has passed, tells
        waiting threads which jobs have run with their fades over. */
    void publishSettledJobs() noexcept;
    /** Sleeps the fade's nominal time, then on until the fade job has run its course while audio
        is still being processed (see the definition). */
    void waitForFade (std::uint64_t fadeJob, float seconds, float blocksToWait);

    /** The bytes as a checked "Data" tree; invalid when they are not one. */
    static juce::ValueTree parseStateBlock (const void* data, int size);
    /** The restore itself, on a checked tree, with processing already suspended. */
    void restoreStateTree (const juce::ValueTree& root, bool restorePermanentData);
    void restorePermanentDataFrom (const juce::ValueTree& processorData);
    void restoreActiveAudioChannels (const juce::ValueTree& processorData);

    // Process-wide pools of the engine, held for the processor's life (nothing is drawn from them).
    juce::SharedResourcePointer<Recycler<RealFFT>> realFftPool { Recycler<RealFFT>::acquireShared() };
    juce::SharedResourcePointer<Recycler<ComplexFFT>> complexFftPool;
    juce::SharedResourcePointer<Recycler<HalfBandFilterFrequencyDomainPerm>> halfBandFilterPool;

    std::unique_ptr<InternalCallbacks> internalCallbacks; // marks the preset modified on parameter changes
    juce::ChangeBroadcaster preparedBroadcaster;
    mutable juce::CriticalSection suspendLock;
    int suspendCount = 0;                                 // under suspendLock
    bool fadedOutWhileSuspended = false;                  // under suspendLock: the output was faded to 0 since the count left 0
    juce::SharedResourcePointer<Shared> shared;           // process-wide open-editor count
    juce::ChangeBroadcaster openGLPreferenceBroadcaster;

    // Editor services: message lists, active preset, view flags.
    juce::CriticalSection messageLock;
    juce::StringArray messages, adHocMessages;            // under messageLock
    juce::ChangeBroadcaster messagesBroadcaster, adHocMessagesBroadcaster;

    const HostDescription hostDescription;                // read once at construction
    std::unique_ptr<QueueControlThread> queueControlThread;
    std::atomic<int> activeAudioChannels { -1 };          // -1 = not decided
    std::atomic<int> numProcessingChannels { 0 };
    std::atomic<int> appliedOversamplingFactor { -1 };    // copied from the manager by every preparation
    std::atomic<bool> audioRan { false };                 // set per block that processed samples, cleared by the queue thread

    mutable juce::CriticalSection presetLock;             // guards the two below
    juce::File presetFolder;
    juce::String presetFileExtension;
    juce::StringArray inputChannelNames, outputChannelNames; // under setupLock

    juce::CriticalSection gestureLock;
    std::vector<int> gestureList;                         // open timed gestures, one entry per pending tick (gestureLock)
    ParameterGestureCounter parameterGestures { *this };  // host gesture holders per parameter; a timed gesture is one
    ScopedParameterChangeTimer parameterChangeTimer { *this };

    juce::MemoryBlock abState, defaultState;              // A/B slot and defaults snapshot
    bool abSlotAActive = true;

    FadeLevelRamp fadeRamp { 1.0f };                      // audio thread or under the callback lock
    JobRing jobs { 100 };                                 // any thread writes, the audio thread reads
    RetiredJobRing retiredJobs { 100 };                   // audio thread → queue thread, which deletes them
    std::atomic<Job*> currentJob { nullptr };             // taken from the ring, still counting down
    juce::CriticalSection jobOrderLock;                   // gives jobs their sequence in ring order
    std::uint64_t jobsQueued = 0;                         // under jobOrderLock: sequence of the last job queued
    std::uint64_t lastJobRun = 0;                         // audio thread or under the callback lock: sequence of the last job run
    std::atomic<std::uint64_t> settledJob { 0 };          // every job up to this sequence has run and no fade runs
    std::atomic<juce::int64> lastAudioBlockMs { 0 };      // readMillisecondClock after the last block that processed samples
    juce::MidiBuffer pieceMidi;                           // events of one piece, reused per block

    std::atomic<int> openEditorCount { 0 };             // editors open on this processor; read by the audio thread
    mutable juce::CriticalSection setupLock;
    bool prepared = false;                                // under setupLock
    std::unique_ptr<MultiChannelAudioFifo> latencyFifo;   // bypass delay line; swapped under the callback lock

    OversamplingManager oversamplingManager;              // under setupLock
    OverSamplingConfiguration oversamplingConfiguration;
    SkinDb skinDb;                                        // handle on the process-wide skin database

    juce::ChangeBroadcaster activePresetBroadcaster, viewFlagsBroadcaster;
    std::atomic<bool> activePresetModified { false };
    juce::CriticalSection stateLock;                      // guards permanentData
    juce::CriticalSection restoreLock;                    // one state restore at a time (taken with processing suspended)
    juce::ValueTree permanentData;                        // state kept across presets
    bool permanentDataRestored = false;
    std::atomic<bool> openGLDisabledAtStartup { false }; // raised by the OpenGL guard, cleared by the editor frame
    std::atomic<bool> activeChannelsChosenAutomatically { false };

    AuxSend::Ptr activeAuxSend, keptAuxSend;              // replaced only under the callback lock
    AuxManager auxManager;

    std::unique_ptr<ReprepareRequest> reprepareRequest;   // re-preparation asked for by setNonRealtime

    JUCE_DECLARE_NON_COPYABLE (ZNAudioProcessor)
};
}
