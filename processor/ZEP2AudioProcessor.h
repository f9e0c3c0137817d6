#pragma once

#include "impulses/ConvolutionPluginV2_MainData.h"
#include "impulses/ProcessorMainDataOwner.h"
#include "processor/AudioProcessorParameterDB.h"
#include "processor/AudioSampleBufferBackup.h"
#include "processor/OutputStage.h"
#include "processor/PluginProperties.h"
#include "processor/Settings.h"
#include "processor/VLConvolverContentLibraryCallback.h"
#include "processor/ZNAudioProcessor.h"
#include "ui/widgets/VuMeterSource.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The product: convolves its input with the built-in four-channel impulse response through the
    main data's kernel processor, applies the output gain (with a fixed -8 dB offset and a 0.1 s
    exponential ramp), measures its levels while an editor is open and limits every output
    channel at full scale. */
class ZEP2AudioProcessor : public ZaVoz::ZNAudioProcessor,
                           public juce::ChangeBroadcaster // sent after every state restore
{
public:
    /** The product's own settings node (no properties in this product). */
    class State : public ZaVoz::PluginState
    {
    public:
        State() : PluginState (juce::Identifier ("ZEP2Processor")) {}
    };

    /** Editor size, kept outside presets. */
    class PresetIndepenent : public ZaVoz::PresetIndepenentState
    {
    };

    /** The per-user settings file ("ZEP2 Processor" in "Velmora"), one per process. */
    class MyProperties : public ZaVoz::PluginProperties
    {
    public:
        MyProperties() : PluginProperties ("ZEP2 Processor", "Velmora") {}
    };

    static constexpr float outputOffsetGain = 0.39810717f; // -8 dB
    static constexpr int maxLimitedChannels = 16;

    explicit ZEP2AudioProcessor (HostDescription host = HostDescription::current());
    ~ZEP2AudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return getProductName(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    /** The product editor in its scaling wrapper. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    //==============================================================================
    bool shouldStoreOverSamplingSettings() const override { return true; }
    ZaVoz::SkinDescriptor getSkinDescription() const override;
    void addProductStateTrees (juce::ValueTree& root) override;
    void restoreProductStateTrees (juce::ValueTree root) override;
    int getMaxNumInputChannels() const override { return 2; }
    int getMaxNumOutputChannels() const override { return 2; }
    bool restrictToStereoInLive() const override { return true; }
    bool allowsMonoToStereo() const override { return true; }
    ZaVoz::PluginProperties* getPluginProperties() override { return myProperties; }
    ZaVoz::PluginState* getPluginState() override { return &state; }
    ZaVoz::PresetIndepenentState* getPresetIndepenentState() override { return &presetIndependent; }
    bool usesValueTreeState() const override { return true; }

    /** The processor itself resolves no files: the built-in impulse comes from the content-library
        callback. */
    juce::String getReferencePath() override { return {}; }
    juce::Identifier getReferencePathType() override { return {}; }
    bool fadesOnPresetLoad() const override { return true; }

    /** Audio thread: convolution, output gain, meters, limiter. */
    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void prepareInternal (double sampleRate, int blockSize) override;
    void releaseInternal() override;
    void resetInternal() override;
    int getNumProcessingChannels() const override;

    juce::Identifier getPluginIdentifier() const override { return juce::Identifier ("ZEP2Processor"); }
    juce::String getVersionString() const override { return "1.0.018"; }
    juce::String getAboutText() const override { return {}; }
    juce::String getTopBarText() const override { return {}; }

    static juce::String getProductName() { return "ZEP2 Processor"; }
    static juce::String getPresetFileExtension() { return "ZEP2ProcessorPreset"; }
    static juce::String getPresetFolderName() { return getProductName() + " Presets"; }
    static juce::PluginDescription makePluginDescription();

    //==============================================================================
    /** The fixed main-data settings: auto-gain method 1, the built-in impulse entry, auto gain
        off, routing from the channel counts. After construction and every state restore. */
    void applyProductSettings();

    /** For the editor and tests: read without a lock, possibly one block old. */
    bool isLimiterActive (int channel) const noexcept;
    ZaVoz::ConvolutionPluginV2_MainData& getMainData() noexcept { return *mainData; }
    ZaVoz::AudioProcessorParameterDB& getOutputGainParameter() noexcept { return *outputGainParameter; }
    ZaVoz::VuMeterSource& getInputMeter() noexcept { return inputMeter; }
    ZaVoz::VuMeterSource& getOutputMeter() noexcept { return outputMeter; }
    juce::ChangeBroadcaster& getStateRestoredBroadcaster() noexcept { return *this; }

private:
    float computeGainTarget() const noexcept;
    juce::ValueTree withFixedMainDataSettings (juce::ValueTree mainDataTree) const;

    ZaVoz::VuMeterSource inputMeter;                       // dry input
    ZaVoz::AudioProcessorParameterDB* outputGainParameter = nullptr; // owned by the processor's parameter list
    ExponentialGainRamp outputGain;                        // audio thread, or under the callback lock
    ZaVoz::VuMeterSource outputMeter;                      // output before the limiter
    std::array<std::atomic<bool>, maxLimitedChannels> limiterActive {}; // follower above 1 at the end of the last piece
    std::unique_ptr<VLConvolverContentLibraryCallback> contentLibraryCallback;
    State state;
    PresetIndepenent presetIndependent;
    MyProperties* myProperties = nullptr;                  // process-wide settings file, released in the destructor
    std::unique_ptr<ZaVoz::ProcessorMainDataOwner> mainDataOwner;
    std::unique_ptr<ZaVoz::ConvolutionPluginV2_MainData> mainData;
    std::vector<LimiterEnvelope> limiters;                 // one per output channel; sized at preparation
    ZaVoz::AudioSampleBufferBackup scratch;                // the block's convolved signal

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZEP2AudioProcessor)
};
