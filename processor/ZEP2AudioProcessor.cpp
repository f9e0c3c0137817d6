/*
 * Builds a processor whose convolution main data always plays the built-in impulse, and runs its
 * audio path. Construction acquires the shared settings file, sets up skins, the output gain
 * parameter and the main data, then pins the fixed settings; the destructor saves the appearance
 * and tears these down. Restoring rewrites the main-data tree with the fixed impulse and routing
 * before loading it, then reapplies them and notifies listeners. Each block convolves into a
 * scratch view, ramps the gain, meters while an editor is open and limits each output.
 */
#include "processor/ZEP2AudioProcessor.h"

#include "impulses/BuiltInImpulse.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/editor/ZEP2AudioProcessorEditor.h"
#include "ui/skins/StandardSkin.h"

#include <cmath>

using namespace ZaVoz;

//==============================================================================
ZEP2AudioProcessor::ZEP2AudioProcessor (HostDescription host)
    : ZNAudioProcessor (BusesProperties()
                            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                        0.93, host)
{
    // Every lamp starts off, so isLimiterActive reads false before the first block.
    for (auto& flag : limiterActive)
        flag.store (false, std::memory_order_relaxed);

    // May give null; every later use of the settings file checks for that, so the preset folder,
    // appearance load and save and the release are then skipped.
    myProperties = SharedPluginProperties<MyProperties>::acquire();

    if (myProperties != nullptr)
        setPresetFolder (myProperties->getSettingsFile().getParentDirectory().getChildFile (getPresetFolderName()),
                         getPresetFileExtension());

    // Skins: the standard text becomes the default colours, the stored appearance is read (once
    // per database life), then the product's colours go back to their defaults.
    {
        const auto skin = getSkinDescription();
        getSkinDb()->installStandardSkin (skin, StandardSkin::getText());

        if (myProperties != nullptr)
            getSkinDb()->loadAppearance (skin, myProperties->getPropertiesFile());

        getSkinDb()->resetToDefaultColours (skin);
    }

    // Range -120 to 24, default 0; the raw pointer is taken before the move hands ownership to the
    // parameter list.
    auto parameter = std::make_unique<AudioProcessorParameterDB> ("Output Gain", -120.0, 24.0, 0.0);
    outputGainParameter = parameter.get();
    addHostedParameter (std::move (parameter));

    // The callback and the owner must exist before the main data, which takes a pointer to the one
    // and a reference to the other.
    contentLibraryCallback = std::make_unique<VLConvolverContentLibraryCallback>();
    mainDataOwner = std::make_unique<ProcessorMainDataOwner> (*this, [this] (const juce::String& text) { postAdHocMessage (text); });
    mainData = std::make_unique<ConvolutionPluginV2_MainData> (*mainDataOwner,
                                                               juce::Array<FileAccessCallback*> { contentLibraryCallback.get() });

    mainData->analysisEnabled = false;
    mainData->earlyReflectionsEnabled = false;
    mainData->routingMessagesEnabled = false;
    inputMeter.setMeasureRms (false);
    outputMeter.setMeasureRms (false);

    // Pins the built-in impulse, auto-gain settings and routing before the initial snapshots are
    // stored, so those snapshots hold the fixed settings.
    applyProductSettings();

    // Without the faded suspension: a project with many instances must not sleep on the
    // message thread while it loads. The stored snapshots are the same.
    storeInitialSnapshots();
}

ZEP2AudioProcessor::~ZEP2AudioProcessor()
{
    // Saved under the same skin description that was read at construction.
    if (myProperties != nullptr)
        getSkinDb()->saveAppearance (getSkinDescription(), myProperties->getPropertiesFile());

    // The kernels read the main data while they build: it goes before the settings file and the
    // content-library callback it draws on.
    mainData.reset();
    mainDataOwner.reset();

    if (myProperties != nullptr)
        SharedPluginProperties<MyProperties>::release();

    myProperties = nullptr;
}

//==============================================================================
juce::PluginDescription ZEP2AudioProcessor::makePluginDescription()
{
    juce::PluginDescription d;
    d.name = getProductName();
    // The id comes from the name's hash, so it stays the same as long as the name does.
    d.uniqueId = d.name.hashCode();
    d.category = "Internal";
    d.pluginFormatName = "TVNAudioPluginFormat";
    d.manufacturerName = "Velmora";
    d.version = "1.0";
    d.isInstrument = false;
    d.fileOrIdentifier = "TVN_" + getProductName().removeCharacters (" ") + "_Plugin_Internal";
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    return d;
}

void ZEP2AudioProcessor::fillInPluginDescription (juce::PluginDescription& description) const
{
    description = makePluginDescription();
}

juce::AudioProcessorEditor* ZEP2AudioProcessor::createEditor()
{
    return new Tovan3AudioProcessorEditorScaleWrapper (*this);
}

const juce::String ZEP2AudioProcessor::getProgramName (int)
{
    // VST3 hosts see the one program as the entry of a "Factory Presets" program list, where an
    // unnamed entry is an error; the VST2 module keeps its unnamed program.
    return wrapperType == wrapperType_VST3 ? juce::String ("Default") : juce::String();
}

SkinDescriptor ZEP2AudioProcessor::getSkinDescription() const
{
    SkinDescriptor d;
    d.skinTypeId = juce::Identifier ("ZEP2ProcessorSKIN");
    d.colourGroups = { SkinColourIds::FlatDesignColourGroup.toString(), SkinColourIds::DiagramColourGroup.toString(),
                       SkinColourIds::SpectrumDisplayColourGroup.toString() };
    return d;
}

int ZEP2AudioProcessor::getNumProcessingChannels() const
{
    // Mono in and stereo out gives 1: only channels with both an input and an output are
    // processed.
    return juce::jmin (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

bool ZEP2AudioProcessor::isLimiterActive (int channel) const noexcept
{
    // Channels below 0 or at 16 and above read false instead of indexing past the array.
    return juce::isPositiveAndBelow (channel, maxLimitedChannels) && limiterActive[(size_t) channel].load (std::memory_order_relaxed);
}

//==============================================================================
void ZEP2AudioProcessor::addProductStateTrees (juce::ValueTree& root)
{
    // Plugin state first, then the main data's tree; restoring looks the main-data tree up by its
    // type.
    root.appendChild (state.getState(), nullptr);
    root.appendChild (mainData->toValueTree(), nullptr);
}

juce::ValueTree ZEP2AudioProcessor::withFixedMainDataSettings (juce::ValueTree tree) const
{
    // The product always plays its built-in impulse with the routing its channels call for, so
    // these are set in the tree before the main data builds its kernel from it: a state naming
    // files never makes this instance read them, nor play them for a moment.
    tree = tree.createCopy();

    {
        // A fresh arrangement naming only the built-in entry replaces any stored one, so files
        // listed in the state are dropped.
        AudioFileArrangement fixed (juce::Array<FileAccessCallback*> { contentLibraryCallback.get() });
        fixed.setMemoryAccessIdentifier (VLConvolverContentLibraryCallback::builtInIdentifier);
        const auto type = AudioFileArrangement::getStateType();
        // When the child is missing, index is -1 and addChild appends; otherwise the new node
        // takes the old one's place, keeping the child order.
        const int index = tree.indexOf (tree.getChildWithName (type));

        if (index >= 0)
            tree.removeChild (index, nullptr);

        tree.addChild (fixed.toValueTree(), index, nullptr);
    }

    MainDataParameters parameters;
    parameters.setStateFromParent (tree);
    // The same fixed auto-gain values as applyProductSettings, so the kernel built from the tree
    // already has them.
    parameters.setInt (MainDataParameters::getAutoGainMethodId(), 1);
    parameters.setBool (MainDataParameters::getAutoGainId(), false);
    // Routing is laid out from the current channel counts against the impulse's channel count.
    parameters.updateInterconnectionLayout (getTotalNumInputChannels(), getTotalNumOutputChannels(),
                                            [] { return BuiltInImpulse::numChannels; });

    const auto type = parameters.getState().getType();
    const int index = tree.indexOf (tree.getChildWithName (type));

    if (index >= 0)
        tree.removeChild (index, nullptr);

    tree.addChild (parameters.getState(), index, nullptr);
    return tree;
}

void ZEP2AudioProcessor::restoreProductStateTrees (juce::ValueTree root)
{
    state.setStateFromParent (root);

    // Without a main-data child the main data keeps its current content; the fixed settings below
    // still apply.
    auto mainDataTree = root.getChildWithName (ConvolutionPluginV2_MainData::getStateType());

    if (mainDataTree.isValid())
        mainData->fromValueTree (withFixedMainDataSettings (mainDataTree));

    applyProductSettings();
    sendChangeMessage();
}

void ZEP2AudioProcessor::applyProductSettings()
{
    mainData->parameters.setInt (MainDataParameters::getAutoGainMethodId(), 1);
    mainData->arrangement.setMemoryAccessIdentifier (VLConvolverContentLibraryCallback::builtInIdentifier);
    mainData->parameters.setBool (MainDataParameters::getAutoGainId(), false);
    mainData->updateInterconnectionLayout();
}

//==============================================================================
float ZEP2AudioProcessor::computeGainTarget() const noexcept
{
    const auto value = outputGainParameter->getCurrentValue();
    // 0 dB gives 1.0 and -6 dB about 0.501; times the 0.398 offset these become 0.398 and about
    // 0.200. Minus infinity gives silence.
    const double g = value.isMinusInfinity ? 0.0 : std::pow (10.0, (double) value.value / 20.0);
    return (float) g * outputOffsetGain;
}

void ZEP2AudioProcessor::prepareInternal (double sampleRate, int blockSize)
{
    mainData->prepareToPlay();

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    // Sized for the larger of the two counts: 2 in and 2 out gives 2 channels of blockSize
    // samples.
    scratch.ensureSize (juce::jmax (numInputs, numOutputs), blockSize);

    // Fresh envelopes on every preparation, so no follower state carries over from earlier
    // playback.
    limiters.assign ((size_t) numOutputs, LimiterEnvelope {});

    for (auto& limiter : limiters)
    {
        // Attack is built from 0.0 and release from 500.0 at the new sample rate.
        limiter.attackCoefficient = LimiterEnvelope::computeEnvelopeCoefficient (0.0, sampleRate);
        limiter.releaseCoefficient = LimiterEnvelope::computeEnvelopeCoefficient (500.0, sampleRate);
    }
}

void ZEP2AudioProcessor::releaseInternal()
{
    mainData->releaseResources();
}

void ZEP2AudioProcessor::resetInternal()
{
    mainData->getKernelProcessor().reset();
    outputGain.setTarget (computeGainTarget());

    // Skipped before any sample rate is known; at 48000 Hz the argument is 4800.
    if (getSampleRate() > 0.0)
        outputGain.snapToTarget ((int) std::floor (0.1 * getSampleRate()));
}

void ZEP2AudioProcessor::processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    outputGain.setTarget (computeGainTarget());

    auto& view = scratch.getViewLike (buffer);
    mainData->processBlock (view, buffer);
    outputGain.process (view);

    const int numOutputs = getTotalNumOutputChannels();
    const int measured = juce::jmin (buffer.getNumChannels(), numOutputs, getTotalNumInputChannels());

    if (getOpenEditorCount() > 0)
    {
        // The buffer still holds the dry input here, because the processed channels are copied
        // back into it only below.
        inputMeter.process (buffer, getSampleRate(), measured);
        outputMeter.process (view, getSampleRate(), measured);
    }

    // Also bounded by the limiter count, so a layout larger than the one prepared never indexes
    // past the vector.
    const int limited = juce::jmin (numOutputs, buffer.getNumChannels(), maxLimitedChannels, (int) limiters.size());

    for (int ch = 0; ch < limited; ++ch)
    {
        auto& limiter = limiters[(size_t) ch];

        if (view.hasBeenCleared())
        {
            // Silence (no kernel to render) still lets the follower release, or a lit lamp would
            // stay lit until a kernel sounds again.
            limiterActive[(size_t) ch].store (limiter.processSilence (buffer.getNumSamples()), std::memory_order_relaxed);
            // The output channel is silenced to match the cleared view.
            buffer.clear (ch, 0, buffer.getNumSamples());
        }
        else
        {
            // The limiter gets the view's samples, which are then copied over the buffer's
            // channel.
            limiterActive[(size_t) ch].store (limiter.process (view.getWritePointer (ch), view.getNumSamples()),
                                               std::memory_order_relaxed);
            buffer.copyFrom (ch, 0, view, ch, 0, buffer.getNumSamples());
        }
    }

    // Output channels no limiter covered, such as all of them before the first preparation, are
    // cleared rather than passing dry input.
    for (int ch = limited; ch < juce::jmin (numOutputs, buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZEP2AudioProcessor();
}
