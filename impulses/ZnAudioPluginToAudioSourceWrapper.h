#pragma once

// Plays one of the library's own processing objects as a JUCE audio source, so that sources and
// players of JUCE can drive it (for instance to audition a cached file through it).

#include <juce_audio_basics/juce_audio_basics.h>

namespace ZaVoz
{

/** One block for a library processing object: both buffers are the block's buffer. */
class ZnAudioPluginProcessInfomation
{
public:
    ZnAudioPluginProcessInfomation (int start, int count, juce::AudioBuffer<float>* input, juce::AudioBuffer<float>* output) noexcept
        : startSample (start), numSamples (count), inputBuffer (input), outputBuffer (output) {}
    virtual ~ZnAudioPluginProcessInfomation() = default;

    int startSample;
    int numSamples;
    juce::AudioBuffer<float>* inputBuffer;
    juce::AudioBuffer<float>* outputBuffer;
};

/** What the wrapper needs of a library processing object. */
class ZnAudioPlugin
{
public:
    virtual ~ZnAudioPlugin() = default;
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    virtual void release() = 0;
    /** Audio thread. */
    virtual void process (ZnAudioPluginProcessInfomation& info) = 0;
};

class ZnAudioPluginToAudioSourceWrapper : public juce::AudioSource
{
public:
    /** Deletes the object when it goes, if owned. */
    ZnAudioPluginToAudioSourceWrapper (ZnAudioPlugin* pluginToWrap, bool takeOwnership);
    ~ZnAudioPluginToAudioSourceWrapper() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;

private:
    ZnAudioPlugin* plugin;   // the wrapped object
    bool owned;              // deleted with the wrapper

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZnAudioPluginToAudioSourceWrapper)
};

} // namespace ZaVoz
