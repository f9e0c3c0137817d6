#pragma once

// A stand-in kernel for the hand-over tests: a gain with an optional delay, whose build can be
// held by a gate and takes a "data" lock the way a real build reads the main data.

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "engine/KernelQueues.h"
#include "engine/TransitionKernelProcessor.h"
#include "tests/support/Polling.h"

namespace KernelTests
{
/** Process-wide record of fake kernels; fixed arrays, so that recording never allocates. */
struct Ledger
{
    static constexpr int maxKernels = 1 << 16;

    std::atomic<int> made;                                // ids handed out so far
    std::array<std::atomic<int>, maxKernels> deletions;   // destructor runs per id
    std::atomic<int> buildsInside;                        // builds inside buildKernel now
};

inline Ledger& ledger()
{
    static Ledger instance;   // static storage: zero-initialised
    return instance;
}

/** Held builds spin on this until it opens (or their kernel is discarded). */
struct BuildGate
{
    std::atomic<bool> open { true };
};

/** Polls cond every millisecond for up to timeoutMs; true when it became true. */
template <class Condition>
bool waitUntil (Condition cond, int timeoutMs = 10000)
{
    return TestSupport::pollUntil (cond, timeoutMs);
}

class FakeKernel : public ZaVoz::TransitionKernelProcessor::KernelWithThreadInit
{
public:
    static constexpr int maxChannels = 8;

    FakeKernel() : id (ledger().made.fetch_add (1))
    {
        useWhenBuilt = true;
    }

    ~FakeKernel() override
    {
        stopBuildThread();

        if (id < Ledger::maxKernels)
            ledger().deletions[(size_t) id].fetch_add (1);
    }

    void buildKernel() override
    {
        ledger().buildsInside.fetch_add (1);
        buildThread = std::this_thread::get_id();
        buildAndRecord();
        ledger().buildsInside.fetch_sub (1);
    }

    void processKernel (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in) override
    {
        const int numSamples = out.getNumSamples();
        const bool inPlace = &in == &out;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            if (in.getNumChannels() == 0 || ch >= maxChannels)
            {
                out.clear (ch, 0, numSamples);
                continue;
            }

            const float* x = in.getReadPointer (inPlace ? ch : juce::jmin (ch, in.getNumChannels() - 1));
            float* y = out.getWritePointer (ch);
            auto& line = lines[(size_t) ch];
            int pos = positions[(size_t) ch];

            for (int i = 0; i < numSamples; ++i)
            {
                const float input = x[i];
                float delayed = input;

                if (! line.empty())
                {
                    delayed = line[(size_t) pos];
                    line[(size_t) pos] = input;
                    pos = pos + 1 == (int) line.size() ? 0 : pos + 1;
                }

                y[i] = gain * delayed;
            }

            positions[(size_t) ch] = pos;
        }

        samplesRendered.fetch_add (numSamples);
    }

    void resetKernel() override
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
    }

    void notifyKernel() override {}

    bool isEqual (const Kernel& other) const override
    {
        auto* fake = dynamic_cast<const FakeKernel*> (&other);
        return fake != nullptr && fake->stamp == stamp;
    }

    bool kernelQuery() override { return false; }

    // Set when the kernel is stamped, before it is submitted.
    float gain = 1.0f;
    int delaySamples = 0;
    int stamp = 0;
    int buildMs = 0;                           // extra build time, in 1 ms steps
    BuildGate* gate = nullptr;                 // held builds wait here
    juce::CriticalSection* dataLock = nullptr; // taken by the build after the gate

    const int id;
    std::atomic<juce::int64> samplesRendered { 0 };
    std::atomic<bool> aborted { false };
    std::thread::id buildThread;

private:
    void buildAndRecord()
    {
        while (gate != nullptr && ! gate->open.load())
        {
            if (shouldStopBuilding())
                return markAborted();

            juce::Thread::sleep (1);
        }

        for (int i = 0; i < buildMs; ++i)
        {
            if (shouldStopBuilding())
                return markAborted();

            juce::Thread::sleep (1);
        }

        // The stage that reads the data: may block on the data's lock.
        if (dataLock != nullptr)
        {
            const juce::ScopedLock sl (*dataLock);

            if (shouldStopBuilding())
                return markAborted();
        }

        for (auto& line : lines)
            line.assign ((size_t) delaySamples, 0.0f);
    }

    void markAborted() { aborted.store (true); }

    std::array<std::vector<float>, maxChannels> lines;
    std::array<int, maxChannels> positions {};
};

/** The test's main data: stamps kernels from its current settings, with a stock made ahead. */
class FakeSource : public ZaVoz::TransitionKernelProcessorCallback
{
public:
    void set (float newGain, int newStamp)
    {
        gain.store (newGain);
        stamp.store (newStamp);
    }

    FakeKernel* createKernel() override
    {
        auto* k = stock.take();

        if (k == nullptr)
            k = new FakeKernel();

        createCalls.fetch_add (1);
        return stampKernel (k);
    }

    FakeKernel* createKernelWithoutAllocation() override
    {
        auto* k = refuseStock.load() ? nullptr : stock.take();

        if (k == nullptr)
        {
            audioMisses.fetch_add (1);
            return nullptr;
        }

        audioCreateCalls.fetch_add (1);
        return stampKernel (k);
    }

    std::atomic<float> gain { 1.0f };
    std::atomic<int> stamp { 0 };
    std::atomic<int> delaySamples { 0 };
    std::atomic<int> buildMs { 0 };
    std::atomic<BuildGate*> gate { nullptr };
    std::atomic<bool> refuseStock { false };   // the stock looks empty to the audio thread
    juce::CriticalSection dataLock;

    std::atomic<int> createCalls { 0 };
    std::atomic<int> audioCreateCalls { 0 };
    std::atomic<int> audioMisses { 0 };
    std::atomic<int> lastId { -1 };            // id of the kernel stamped last

    ZaVoz::BackgroundCreationQueue<FakeKernel> stock;

private:
    FakeKernel* stampKernel (FakeKernel* k)
    {
        k->gain = gain.load();
        k->stamp = stamp.load();
        k->delaySamples = delaySamples.load();
        k->buildMs = buildMs.load();
        k->gate = gate.load();
        k->dataLock = &dataLock;
        lastId.store (k->id);
        return k;
    }
};

/** A kernel processor fed by a FakeSource, with the callback lock a host wrapper would hold. */
struct Rig
{
    Rig() : processor (std::make_unique<ZaVoz::TransitionKernelProcessor> (&callbackLock, 0, &source))
    {
        // Tests count on the stock the creation thread makes at start.
        waitUntil ([this] { return source.stock.getNumQueued() == 9; });
    }

    /** Audio thread: one block under the callback lock. */
    void process (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>* in)
    {
        const juce::ScopedLock sl (callbackLock);
        processor->process (out, in);
    }

    FakeKernel* current()
    {
        const juce::ScopedLock sl (callbackLock);
        return dynamic_cast<FakeKernel*> (processor->getCurrentKernel());
    }

    juce::CriticalSection callbackLock;
    FakeSource source;
    std::unique_ptr<ZaVoz::TransitionKernelProcessor> processor;
};

/** Every kernel made since firstId was deleted exactly once. */
inline int countKernelsNotDeletedOnce (int firstId)
{
    int wrong = 0;

    for (int id = firstId; id < ledger().made.load() && id < Ledger::maxKernels; ++id)
        if (ledger().deletions[(size_t) id].load() != 1)
            ++wrong;

    return wrong;
}
} // namespace KernelTests
