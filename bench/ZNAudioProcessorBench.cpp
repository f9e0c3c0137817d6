// The base processor's block entry around a product that does nothing: the cost the base adds
// per block (delay line, aux send, job splitting, fade stage), and the aux send's push.

#include <benchmark/benchmark.h>

#include "processor/ZNAudioProcessor.h"

namespace
{
class PassThroughProduct : public ZaVoz::ZNAudioProcessor
{
public:
    PassThroughProduct()
        : ZNAudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                            0.93, HostDescription { juce::PluginHostType::UnknownHost, {} })
    {
    }

    using ZNAudioProcessor::exchangeAuxSends;

    bool restrictToStereoInLive() const override { return false; }
    bool allowsMonoToStereo() const override { return true; }
    ZaVoz::PluginProperties* getPluginProperties() override { return nullptr; }
    ZaVoz::PluginState* getPluginState() override { return nullptr; }
    ZaVoz::PresetIndepenentState* getPresetIndepenentState() override { return nullptr; }
    void processBlockInternal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void prepareInternal (double, int) override {}
    void releaseInternal() override {}
    void resetInternal() override {}
    juce::Identifier getPluginIdentifier() const override { return "Bench"; }
    juce::String getVersionString() const override { return {}; }
    juce::String getAboutText() const override { return {}; }
    juce::String getReferencePath() override { return {}; }
    juce::Identifier getReferencePathType() override { return "none"; }
    const juce::String getName() const override { return "Bench"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void fillInPluginDescription (juce::PluginDescription&) const override {}
};

juce::AudioBuffer<float> noiseBlock (int n)
{
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return b;
}

/** Arg 0: block size; arg 1: a fade job due in the middle of every block (1) or none (0). */
void BaseProcessorBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    const bool withJobs = state.range (1) != 0;

    PassThroughProduct p;
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);

    auto block = noiseBlock (blockSize);
    juce::MidiBuffer midi;
    float target = 0.0f;

    for (auto _ : state)
    {
        if (withJobs)
        {
            // The writer side (allocation, ring push) is part of the cost measured here.
            p.addFadeLevelJob ((float) (blockSize / 2) / 48000.0f, 0.001f, target);
            target = 1.0f - target;
        }

        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }

    state.SetItemsProcessed (state.iterations() * blockSize * 2);
}
BENCHMARK (BaseProcessorBlock)->ArgsProduct ({ { 64, 512 }, { 0, 1 } });

/** Arg 0: block size; the send has one receiver that is read back every block. */
void AuxSendPush (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    ZaVoz::AuxManager manager;
    auto send = manager->createSend ("Bench", 2, juce::jmax (3 * blockSize, 512), {});
    ZaVoz::AuxReceiver::Ptr receiver = new ZaVoz::AuxReceiver (send->getId());
    manager->registerReceiver (receiver);

    auto block = noiseBlock (blockSize);
    juce::AudioBuffer<float> out (2, blockSize);

    for (auto _ : state)
    {
        send->pushAudio (block);
        receiver->read (out);
        benchmark::DoNotOptimize (out.getReadPointer (0)[0]);
    }

    state.SetItemsProcessed (state.iterations() * blockSize * 2);
}
BENCHMARK (AuxSendPush)->Arg (64)->Arg (512);
}
