// Where the engine meets its data: the cost of building a kernel from the built-in impulse
// (fetch through the arrangement cache, trim, routing, convolver set-up) and of one audio block
// through the main data with that kernel sounding.

#include <benchmark/benchmark.h>

#include "impulses/BuiltInImpulse.h"
#include "impulses/ChannelRouting.h"
#include "impulses/ConvolutionPluginV2_MainData.h"

namespace
{
class BuiltInLibrary : public ZaVoz::FileAccessCallback
{
public:
    juce::String getReferencePath() override { return {}; }
    juce::Identifier getReferencePathType() override { return "ContentLibrary"; }

    MemoryAccessData getMemoryAccessData (juce::String id) override
    {
        if (id != "ZEP2_20171130")
            return {};
        return { id, ZaVoz::BuiltInImpulse::getData(), ZaVoz::BuiltInImpulse::getSize() };
    }
};

class Owner : public ZaVoz::MainDataOwner
{
public:
    bool isPrepared() const override { return true; }
    double getProcessingSampleRate() const override { return 48000.0; }
    int getProcessingBlockSize() const override { return 512; }
    int getTotalNumInputs() const override { return 2; }
    int getTotalNumOutputs() const override { return 2; }
    juce::CriticalSection* getCallbackLock() override { return &lock; }
    void postMessage (const juce::String&) override {}

    juce::CriticalSection lock;
};

struct Setup
{
    Setup() : mainData (owner, { &library })
    {
        mainData.arrangement.setMemoryAccessIdentifier ("ZEP2_20171130");
        mainData.parameters.setInterconnectionLayout (
            ZaVoz::writeConvChannelMixLayout (ZaVoz::makeConvChannelMixLayout (ZaVoz::RoutingMode::trueStereo)));
    }

    Owner owner;
    BuiltInLibrary library;
    ZaVoz::ConvolutionPluginV2_MainData mainData;
};

/** A synchronous kernel build; the impulse comes from the cache after the first round. */
void BM_KernelBuildFromBuiltInImpulse (benchmark::State& state)
{
    Setup s;
    s.mainData.prepareToPlay();

    for (auto _ : state)
    {
        ZaVoz::ZNKernel kernel;
        kernel.setSource (&s.mainData, 48000.0, 2, 2);
        kernel.setUp (0, 0);
        benchmark::DoNotOptimize (kernel.isValid());
    }
}
BENCHMARK (BM_KernelBuildFromBuiltInImpulse)->Unit (benchmark::kMillisecond);

/** Rendering the built-in impulse at a new rate: what the first kernel after a pitch change costs. */
void BM_ArrangementRenderBuiltInAt48k (benchmark::State& state)
{
    Setup s;

    for (auto _ : state)
    {
        juce::String error;
        std::unique_ptr<ZaVoz::AudioSampleBufferZn> rendered (s.mainData.arrangement.renderToBuffer (48000.0, error));
        benchmark::DoNotOptimize (rendered.get());
    }
}
BENCHMARK (BM_ArrangementRenderBuiltInAt48k)->Unit (benchmark::kMillisecond);

/** One stereo block through the main data, true-stereo routing, 24006-sample impulse. */
void BM_MainDataProcessBlock (benchmark::State& state)
{
    Setup s;
    s.mainData.prepareToPlay();
    const int n = (int) state.range (0);
    juce::AudioBuffer<float> in (2, n), out (2, n);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            in.setSample (c, i, (float) ((i * 7919 + c * 104729) % 2001) / 1000.0f - 1.0f);

    for (auto _ : state)
    {
        const juce::ScopedLock sl (s.owner.lock);
        s.mainData.processBlock (out, in);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_MainDataProcessBlock)->Arg (64)->Arg (512);
}
