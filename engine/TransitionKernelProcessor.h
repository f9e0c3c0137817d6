#pragma once

#include <atomic>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "engine/CircularFIFO.h"
#include "engine/KernelQueues.h"
#include "processor/AudioSampleBufferBackup.h"

namespace ZaVoz
{
class TransitionKernelProcessorCallback;

/** The audio-thread front of the convolution: it holds the kernel that is sounding, the one
    fading out and the one on its way in, and swaps kernels without a gap.

    A new kernel is built on a thread of its own, gives no output while it builds, is then fed
    the input for a warm-up time with its output thrown away, and takes over at the start of a
    block with a linear cross-fade. Kernels come from a TransitionKernelProcessorCallback (the
    main data) and leave through the process-wide deletion queue.

    The processor is itself the thread "ThreadStarter", which starts the build threads of
    submitted kernels and hands them on to the audio thread through the ready ring.

    Threads: process() on the audio thread with the callback lock held (the host wrapper holds
    it); prepare(), updateKernel(), reset(), clearKernels() and submitKernel() on the message
    thread or a state-restore thread. */
class TransitionKernelProcessor : private juce::Thread
{
public:
    //==============================================================================
    /** One convolver made from one state of the data. It never changes after its build. */
    class Kernel
    {
    public:
        Kernel() = default;
        virtual ~Kernel() = default;

        /** Audio thread: renders one block into out (processKernel), then counts the warm-up
            down. in may be null: out then holds the input and is processed in place. The last
            argument is not used. */
        virtual void processBlock (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in,
                                   bool incoming);

        /** Audio thread: render one block of convolution into out. in may be the same buffer
            as out. Must not allocate, lock or wait. */
        virtual void processKernel (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in) = 0;

        /** Under the callback lock: clear the convolution's history. */
        virtual void resetKernel() = 0;

        /** Audio thread: told when the ready ring held a null entry. */
        virtual void notifyKernel() = 0;

        /** Audio thread: true when both kernels were made from the same data. */
        virtual bool isEqual (const Kernel& other) const = 0;

        virtual bool kernelQuery() = 0;

        /** Stores the wait and warm-up; returns true when the kernel needs its build thread.
            A plain kernel needs no build: it stores the warm-up and returns false. */
        virtual bool setUp (int waitSamples, int warmUpSamples);

        /** "ThreadStarter": starts the build thread, if the kernel has one. */
        virtual void startInitThread() {}

        /** Audio thread: samples of wait and warm-up still ahead; 0 when it may take over. */
        virtual int getRemainingDelay() const noexcept;

        /** Audio thread: drops the wait and the warm-up (the first kernel starts at once). */
        virtual void skipDelay() noexcept;

        /** Any thread: true once the kernel can render (a plain kernel always can). */
        virtual bool isBuilt() const noexcept { return true; }

        /** Any thread, allocation-free: asks a running build to give up; a discarded kernel
            is never used, so its build is wasted work. */
        virtual void requestStop() noexcept {}

        /** Any thread: true while a build thread has been started and has not finished. */
        virtual bool isBuildRunning() const noexcept { return false; }

        /** The kernel processor that submitted the kernel; set at submission. */
        TransitionKernelProcessor* owner = nullptr;

    protected:
        int warmUpRemaining = -1;   // samples of warm-up still to feed; -1 before setUp

    private:
        friend class TransitionKernelProcessor;
        juce::uint32 generation = 0;   // the processor's generation when it was submitted

        JUCE_DECLARE_NON_COPYABLE (Kernel)
    };

    //==============================================================================
    /** A kernel built once, on its own thread "KernelWithThreadInit" or, for a wait of 0,
        in the thread that sets it up.

        A derived class implements buildKernel() and must call stopBuildThread() first thing in
        its destructor, so that the build never runs on a half-destroyed object. */
    class KernelWithThreadInit : public Kernel
    {
    public:
        KernelWithThreadInit();
        ~KernelWithThreadInit() override;

        /** Audio thread: counts the wait down (it ends at once when the kernel is built and
            useWhenBuilt is set); while waiting or not yet built it renders nothing and clears
            out, never waiting for the build; otherwise counts the warm-up down and renders. */
        void processBlock (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in,
                           bool incoming) override;

        /** Stores both; a wait other than 0 returns true (the kernel needs its thread), a wait
            of 0 builds at once in the calling thread and returns false. Never call it with a
            wait of 0 on the audio thread. */
        bool setUp (int waitSamples, int warmUpSamples) override;

        /** "ThreadStarter": starts the build thread once. */
        void startInitThread() override;

        int getRemainingDelay() const noexcept override;
        void skipDelay() noexcept override;

        bool isBuilt() const noexcept override { return built.load (std::memory_order_acquire); }
        void requestStop() noexcept override { stopRequested.store (true, std::memory_order_release); }
        bool isBuildRunning() const noexcept override;

        /** Build thread (or the caller of setUp with a wait of 0): build the kernel. Check
            shouldStopBuilding() between stages and return early when it says so. */
        virtual void buildKernel() = 0;

    protected:
        /** Build thread: true once the kernel was discarded or is being torn down. */
        bool shouldStopBuilding() const noexcept;

        /** Asks the build to stop and joins its thread. Derived destructors call it first. */
        void stopBuildThread();

        bool useWhenBuilt = false;   // the wait ends as soon as the build has finished
        int waitRemaining = -1;      // samples of wait still ahead; -1 before setUp
        int lastWaitSamples = -1;    // the last wait given to setUp
        int lastWarmUpSamples = -1;  // the last warm-up given to setUp

    private:
        class BuildThread : public juce::Thread
        {
        public:
            explicit BuildThread (KernelWithThreadInit& k) : juce::Thread ("KernelWithThreadInit"), kernel (k) {}
            void run() override { kernel.runBuild(); }

        private:
            KernelWithThreadInit& kernel;
        };

        void runBuild();

        BuildThread buildThread { *this };
        std::atomic<bool> built { false };          // release by the build, acquire by the audio thread
        std::atomic<bool> stopRequested { false };  // the build should give up
        std::atomic<bool> threadStarted { false };  // startInitThread ran
    };

    //==============================================================================
    /** Makes the rings, joins the shared deletion queue and starts "ThreadStarter".
        callbackLock is the owning processor's callback lock (the lock held around the audio
        callback); the int is not used. */
    TransitionKernelProcessor (juce::CriticalSection* callbackLock, int unused,
                               TransitionKernelProcessorCallback* callback);

    /** Stops "ThreadStarter", aborts and joins every build this processor started (also those
        of kernels already retired), deletes its kernels and leaves the shared deletion queue.
        After it returns no build of this processor's kernels reads the callback's data. */
    ~TransitionKernelProcessor() override;

    /** Message or preparing thread, takes the callback lock: sizes the scratch and stores the
        cross-fade length (at least 1, also the rebuild countdown), the wait limit and the
        warm-up, all in samples. */
    void prepare (int numChannels, int blockSize, int transitionSamples, int waitSamples, int warmUpSamples);

    /** Not on the audio thread. Synchronously: clears every kernel, builds a new one in this
        thread and makes it current without a fade. Asynchronously: a kernel is made and
        submitted only when the rebuild countdown was idle (armRebuildCountdown); otherwise the
        audio thread asks for one more kernel when the countdown runs out. */
    void updateKernel (bool synchronously);

    /** Audio thread, callback lock held: renders one block into out (in may be null: out then
        holds the input). No allocation; locks only for pointer pushes and pops. */
    void process (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in) noexcept;

    /** Takes the callback lock: a built incoming kernel becomes current at once (the old one is
        retired), the current kernel is reset and any cross-fade is cancelled. An incoming
        kernel still building stays incoming. */
    void reset();

    /** Message thread: changes the rebuild countdown from idle to the cross-fade length in one
        compare-and-swap. Returns true when it did; the caller then submits a kernel. */
    bool armRebuildCountdown() noexcept;

    /** Not on the audio thread: hands a kernel (null is ignored) to the build and hand-over
        path. A kernel with a wait of 0 is built here. */
    void submitKernel (Kernel* kernel);

    /** Not on the audio thread: asks the kernel's build to stop and pushes it into the
        deletion queue, or deletes it at once when that is full. */
    void discardKernel (Kernel* kernel);

    /** Not on the audio thread: discards every kernel waiting for its build thread. */
    void flushStartQueue();

    /** Not on the audio thread, takes the callback lock: discards every kernel in the ready ring. */
    void flushReadyQueue();

    /** Not on the audio thread: removes every kernel (under the callback lock), cancels the
        cross-fade and idles the countdown; then, with the lock released, deletes the kernels
        and aborts any that are still building. Those are joined by "ThreadStarter" (or the
        destructor), never left building in the shared deletion queue, and never waited for
        here: the caller may hold a lock a build needs. */
    void clearKernels();

    //==============================================================================
    /** Audio thread or under the callback lock: the kernel that is sounding, or null. */
    Kernel* getCurrentKernel() const noexcept { return current; }

    /** Any thread: samples until a follow-up kernel is requested; -1 when idle. */
    int getRebuildCountdown() const noexcept { return rebuildCountdown.load (std::memory_order_acquire); }

    /** Any thread: builds started and not finished. */
    int getNumRunningBuilds() const noexcept { return runningBuilds.load (std::memory_order_acquire); }

    /** Any thread: whether a kernel is waiting for its build, wait or warm-up to end. */
    bool hasIncomingKernel() const noexcept { return incomingSet.load (std::memory_order_acquire); }

    /** Any thread: kernels in the ready ring (their build started or finished). */
    int getNumReadyKernels() const noexcept { return readyRing.getNumQueued(); }

    /** Any thread: kernels whose build thread is still to be started. */
    int getNumStartingKernels() const noexcept { return startRing.getNumQueued(); }

    /** Any thread: true while any kernel work is pending (the editor shows it). */
    bool isKernelWorkPending() const noexcept;

    /** Any thread: kernels the audio thread had to delete itself because every queue was full. */
    int getNumDeletedOnAudioThread() const noexcept { return deletedOnAudioThread.load (std::memory_order_relaxed); }

private:
    using ReadyRing = CircularFIFOOwned<Kernel*, juce::CriticalSection, juce::DummyCriticalSection>;
    using StartRing = CircularFIFOOwned<Kernel*, juce::CriticalSection, juce::CriticalSection>;
    using OverflowRing = CircularFIFO<Kernel*, juce::DummyCriticalSection, juce::DummyCriticalSection>;

    void run() override;

    void makeCurrent (Kernel* kernel) noexcept;
    int processTransition (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in,
                           int startSample, int numSamples) noexcept;

    void requestFollowUpKernel (int blockLength) noexcept;
    void takeFromReadyRing() noexcept;
    void submitFromAudioThread (Kernel* kernel) noexcept;
    void retireFromAudioThread (Kernel* kernel) noexcept;
    void stamp (Kernel* kernel) noexcept;

    void pushReady (Kernel* kernel);
    void moveOverflowToDeletionQueue();
    void deleteFinishedAbandoned();
    void dispose (juce::Array<Kernel*>& kernels);
    void takeAllKernelsLocked (juce::Array<Kernel*>& into);

    juce::CriticalSection ownLock;            // used only when no callback lock was given
    juce::CriticalSection* lock;              // the callback lock: guards current, fading, incoming, the fade and ready-ring pops
    TransitionKernelProcessorCallback* callback;

    // Declared first among the owners of kernels so that it outlives the rings.
    juce::SharedResourcePointer<BackgroundDeleteQueue100<Kernel>> deleteQueue;

    std::atomic<int> transitionSamples { 1 };  // cross-fade length and countdown start, at least 1
    std::atomic<int> waitSamples { 0 };        // wait limit handed to each new kernel
    std::atomic<int> warmUpSamples { 0 };      // warm-up handed to each new kernel

    int crossfadeRemaining = 0;   // samples left of the running cross-fade; 0 = none
    int crossfadeLength = 1;      // length of the running cross-fade, in samples

    Kernel* current = nullptr;    // sounding (owned)
    Kernel* fading = nullptr;     // fading out, kept until the next hand-over (owned)
    Kernel* incoming = nullptr;   // waiting for build, wait and warm-up (owned)
    std::atomic<bool> incomingSet { false };  // incoming != nullptr, for readers without the lock

    ReadyRing readyRing { 3 };    // build started or finished; popped only under the callback lock
    StartRing startRing { 3 };    // build thread still to be started
    OverflowRing overflowRing { 16 };  // audio-thread retirements that met a full deletion queue

    juce::CriticalSection abandonedLock;
    juce::Array<Kernel*> abandoned;   // cleared kernels whose aborted build has not ended yet

    AudioSampleBufferBackup scratch;  // warm-up output and the fading kernel's output

    std::atomic<int> rebuildCountdown { -1 };      // samples until a follow-up kernel; -1 idle
    std::atomic<int> runningBuilds { 0 };          // builds started and not finished
    std::atomic<juce::uint32> generation { 0 };    // bumped by clearKernels: older kernels are stale
    std::atomic<int> deletedOnAudioThread { 0 };

    JUCE_DECLARE_NON_COPYABLE (TransitionKernelProcessor)
};

//==============================================================================
/** The source of new kernels; the main data implements it. */
class TransitionKernelProcessorCallback
{
public:
    virtual ~TransitionKernelProcessorCallback() = default;

    /** Not on the audio thread: a new, unbuilt kernel stamped with the current data, or null.
        May allocate (when no kernel was made ahead). */
    virtual TransitionKernelProcessor::Kernel* createKernel() = 0;

    /** Audio thread, when the rebuild countdown runs out: as createKernel, but only from the
        kernels made ahead. Returns null when none is in stock; the processor then asks again
        on the next block. Must not allocate or wait. */
    virtual TransitionKernelProcessor::Kernel* createKernelWithoutAllocation() = 0;
};
} // namespace ZaVoz
