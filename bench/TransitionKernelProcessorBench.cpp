// Cost of the kernel hand-over on the audio thread, apart from the convolution itself: a block
// through TransitionKernelProcessor::process with a trivial gain kernel, once with one kernel
// sounding and once in the middle of a cross-fade (two kernels, the ramps and the scratch copy).

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/TransitionKernelProcessor.h"

namespace
{
class GainKernel : public ZaVoz::TransitionKernelProcessor::KernelWithThreadInit
{
public:
    explicit GainKernel (float g) : gain (g) { useWhenBuilt = true; }
    ~GainKernel() override { stopBuildThread(); }

    void buildKernel() override {}

    void processKernel (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in) override
    {
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (out.getWritePointer (ch), in.getReadPointer (ch), gain,
                                                   out.getNumSamples());
    }

    void resetKernel() override {}
    void notifyKernel() override {}
    bool kernelQuery() override { return false; }

    bool isEqual (const Kernel& other) const override
    {
        auto* g = dynamic_cast<const GainKernel*> (&other);
        return g != nullptr && g->gain == gain;
    }

private:
    const float gain;
};

class GainSource : public ZaVoz::TransitionKernelProcessorCallback
{
    using Kernel = ZaVoz::TransitionKernelProcessor::Kernel;

public:
    Kernel* createKernel() override { return new GainKernel (gain); }
    Kernel* createKernelWithoutAllocation() override { return nullptr; }

    float gain = 1.0f;
};

void runBlocks (benchmark::State& state, bool crossFading)
{
    const int blockSize = (int) state.range (0);
    juce::CriticalSection callbackLock;
    GainSource source;
    ZaVoz::TransitionKernelProcessor processor (&callbackLock, 0, &source);

    // A cross-fade too long to end during the run; a wait of 0 builds at once.
    processor.prepare (2, blockSize, 1 << 30, 0, 0);
    processor.updateKernel (true);

    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.5f, blockSize);

    if (crossFading)
    {
        source.gain = 2.0f;
        processor.submitKernel (source.createKernel());

        for (int i = 0; i < 2; ++i)
        {
            const juce::ScopedLock sl (callbackLock);
            processor.process (out, &in);   // incoming, then take-over
        }
    }

    for (auto _ : state)
    {
        const juce::ScopedLock sl (callbackLock);
        processor.process (out, &in);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_TransitionKernelProcessor_OneKernel (benchmark::State& state) { runBlocks (state, false); }
void BM_TransitionKernelProcessor_CrossFade (benchmark::State& state) { runBlocks (state, true); }
} // namespace

BENCHMARK (BM_TransitionKernelProcessor_OneKernel)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK (BM_TransitionKernelProcessor_CrossFade)->Arg (64)->Arg (256)->Arg (1024);
