#pragma once

#include <atomic>
#include <functional>
#include <vector>
#include "processor/ZNAudioProcessor.h"

namespace TestSupport
{
/** One block as JUCE's plug-in clients run it: under the callback lock, and cleared instead of
    processed (or passed through the bypass) while suspended. Returns whether it was suspended. */
inline bool runHostBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          bool bypassed = false)
{
    const juce::ScopedLock sl (processor.getCallbackLock());
    const bool suspended = processor.isSuspended();

    if (suspended)
        buffer.clear();
    else if (bypassed)
        processor.processBlockBypassed (buffer, midi);
    else
        processor.processBlock (buffer, midi);

    return suspended;
}

/** A minimal product on the base processor: it leaves the audio as it is and records every
    piece the block entry hands it, so the base processor's behaviour can be observed. */
struct TestProductOptions
{
    // Main bus first; further inputs are sidechain buses.
    std::vector<juce::AudioChannelSet> inputs { juce::AudioChannelSet::stereo() };
    std::vector<juce::AudioChannelSet> outputs { juce::AudioChannelSet::stereo() };
    ZaVoz::ZNAudioProcessor::HostDescription host { juce::PluginHostType::UnknownHost, "/usr/bin/test-host" };
    bool monoToStereo = true;
    bool stereoInLive = false;
};

class TestProductProcessor : public ZaVoz::ZNAudioProcessor
{
public:
    using Options = TestProductOptions;

    /** What one call of the product's processing hook saw. */
    struct Piece
    {
        const float* data = nullptr;  // first sample of channel 0
        int numSamples = 0;
        bool denormalsFlushed = false;
        int firstMidiPosition = -1;   // sample position of the piece's first MIDI event, -1 = none
        int numMidiEvents = 0;
    };

    explicit TestProductProcessor (Options o = Options())
        : ZNAudioProcessor (makeBuses (o), 0.93, o.host), options (o)
    {
        pieces.reserve (256);
    }

    static BusesProperties makeBuses (const Options& o)
    {
        BusesProperties buses;
        for (size_t i = 0; i < o.inputs.size(); ++i)
            buses = buses.withInput (i == 0 ? "Input" : "Sidechain " + juce::String (i), o.inputs[i], true);
        for (size_t i = 0; i < o.outputs.size(); ++i)
            buses = buses.withOutput (i == 0 ? "Output" : "Output " + juce::String (i + 1), o.outputs[i], true);
        return buses;
    }

    using ZNAudioProcessor::exchangeAuxSends;

    /** Prepares as JUCE's plug-in clients do: rate and block size first. */
    void prepare (double sampleRate, int blockSize)
    {
        setRateAndBufferSizeDetails (sampleRate, blockSize);
        prepareToPlay (sampleRate, blockSize);
    }

    /** One block as JUCE's plug-in clients run it (see runHostBlock). */
    void runBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        runHostBlock (*this, buffer, midi);
    }

    void runBypassedBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        runHostBlock (*this, buffer, midi, true);
    }

    // ZNAudioProcessor hooks
    bool restrictToStereoInLive() const override { return options.stereoInLive; }
    bool allowsMonoToStereo() const override { return options.monoToStereo; }
    ZaVoz::PluginProperties* getPluginProperties() override { return nullptr; }
    ZaVoz::PluginState* getPluginState() override { return nullptr; }
    ZaVoz::PresetIndepenentState* getPresetIndepenentState() override { return nullptr; }

    void processBlockInternal (juce::AudioBuffer<float>& piece, juce::MidiBuffer& midi) override
    {
        // Under flush-to-zero and denormals-are-zero a denormal operand counts as zero.
        volatile float denormal = 1.0e-40f;
        const float product = denormal * 1.0f;

        if (pieces.size() < pieces.capacity())
            pieces.push_back ({ piece.getNumChannels() > 0 ? piece.getReadPointer (0) : nullptr,
                                piece.getNumSamples(), product == 0.0f,
                                midi.isEmpty() ? -1 : midi.getFirstEventTime(), midi.getNumEvents() });
    }

    /** Replaces the processor's millisecond clock (the audio thread's stamps and the fade waits'
        readings) when set; set it before any thread uses the processor. */
    std::function<juce::int64()> millisecondClock;

    juce::int64 readMillisecondClock() const noexcept override
    {
        return millisecondClock ? millisecondClock() : ZNAudioProcessor::readMillisecondClock();
    }

    void prepareInternal (double, int) override { ++prepareCount; }
    void releaseInternal() override { ++releaseCount; }
    void resetInternal() override { ++resetCount; }

    juce::Identifier getPluginIdentifier() const override { return "TestProduct"; }
    juce::String getVersionString() const override { return "0.0.1"; }
    juce::String getAboutText() const override { return {}; }

    // FileAccessCallback
    juce::String getReferencePath() override { return {}; }
    juce::Identifier getReferencePathType() override { return "none"; }

    // juce::AudioProcessor
    const juce::String getName() const override { return "TestProduct"; }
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
    void fillInPluginDescription (juce::PluginDescription&) const override {}

    const Options options;
    std::vector<Piece> pieces;           // audio thread; reserved so recording never allocates
    std::atomic<int> prepareCount { 0 };
    std::atomic<int> releaseCount { 0 };
    std::atomic<int> resetCount { 0 };
};

/** A buffer of the given size with every sample set to value. */
inline juce::AudioBuffer<float> makeConstantBuffer (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);
    return b;
}
}
