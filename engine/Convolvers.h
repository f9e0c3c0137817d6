#pragma once

// The library's multichannel convolver interface and its two implementations: the partitioned,
// zero-latency OptimizedConvolution (routing compacted to the channels really used) and the
// direct-form TimeConvolution for short filters.

#include "engine/MultiChannelConvolution.h"
#include "impulses/ConvChannelMixItem.h"
#include "processor/AudioSampleBufferBackup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ZaVoz
{

class Convolution
{
public:
    Convolution() = default;
    virtual ~Convolution();

    /** 0 time domain, 1 optimised (partitioned). */
    virtual int getType() const noexcept = 0;

    /** Audio thread: separate input and output channels. clearFirst overwrites the outputs,
        otherwise the result is added. The base does nothing. */
    virtual void process (int numSamples, const float* const* inputs, float* const* outputs, bool clearFirst);

    /** Audio thread: the result replaces the input. */
    virtual void processInPlace (int numSamples, float* const* channels, int numChannels) = 0;

    /** Forgets all past input. */
    virtual void reset() = 0;

    /** Build thread: takes ownership of impulse and routing (deleting the previous ones; either
        may be null). Returns false on failure. */
    virtual bool init (int numInputs, int numOutputs, juce::AudioBuffer<float>* impulse,
                       std::vector<ConvChannelMixItem>* routing) = 0;

    /** The owned impulse. */
    virtual juce::AudioBuffer<float>* getImpulse() = 0;

protected:
    std::vector<ConvChannelMixItem>* routing = nullptr; // owned; null when none was given

    JUCE_DECLARE_NON_COPYABLE (Convolution)
};

//==============================================================================
class OptimizedConvolution : public Convolution
{
public:
    /** Routing item input outside 0..numInputs-1 / output outside 0..numOutputs-1. */
    static constexpr int errorRoutingInput = 2017110201;
    static constexpr int errorRoutingOutput = 2017110202;

    OptimizedConvolution() = default;
    ~OptimizedConvolution() override;

    int getType() const noexcept override { return 1; }

    /** Before a successful init only clears numOutputs outputs (with clearFirst). */
    void process (int numSamples, const float* const* inputs, float* const* outputs, bool clearFirst) override;

    /** Silence unless initialised and numChannels equals both channel counts. Allocation-free
        for blocks up to the prepared size (4096 unless prepareForBlockSize asked for more). */
    void processInPlace (int numSamples, float* const* channels, int numChannels) override;

    void reset() override;

    /** Without routing, input i goes through impulse channel min (i, last) to output i.
        With routing, only the inputs and outputs named by an item reach the engine. The
        error (0 = none) is kept in getErrorCode. */
    bool init (int numInputs, int numOutputs, juce::AudioBuffer<float>* impulse,
               std::vector<ConvChannelMixItem>* routing) override;

    juce::AudioBuffer<float>* getImpulse() override { return impulse; }

    /** Not on the audio thread: makes in-place processing of blocks up to maxBlockSize samples
        allocation-free. */
    void prepareForBlockSize (int maxBlockSize);

    int getErrorCode() const noexcept                           { return errorCode; }
    const std::vector<int>& getRoutedInputs() const noexcept    { return routedInputs; }
    const std::vector<int>& getRoutedOutputs() const noexcept   { return routedOutputs; }
    const std::vector<int>& getUnroutedOutputs() const noexcept { return unroutedOutputs; }
    /** The engine facade; null before the first init. */
    QCONVOLUTION4::QConvolution4* getEngine() noexcept          { return engine; }

private:
    bool isReady() const noexcept;
    void zeroUnrouted (int numSamples, float* const* channels) const noexcept;

    int errorCode = 0;                                 // 0, a routing code or the engine's code
    QCONVOLUTION4::QConvolution4* engine = nullptr;    // owned
    int numInputs = 0, numOutputs = 0;                 // as given to init
    std::vector<int> routedInputs;                     // inputs named by an item, ascending
    std::vector<int> routedOutputs;                    // outputs named by an item, ascending
    std::vector<int> unroutedOutputs;                  // the other outputs, ascending
    juce::AudioBuffer<float>* impulse = nullptr;       // owned
    AudioSampleBufferBackup inputCopy;                 // inputs kept for in-place processing
    int impulseLength = 0;                             // samples per impulse channel
};

//==============================================================================
/** Direct-form FIR: y[n] = sum over m of h[m] x[n - m]; L multiply-adds per sample and channel,
    meant for filters up to a few hundred taps. */
class TimeConvolution : public Convolution
{
public:
    TimeConvolution();
    ~TimeConvolution() override;

    int getType() const noexcept override { return 0; }

    /** Channel j is filtered by impulse channel min (j, last); channels beyond the history are
        zeroed, and an empty impulse gives silence. Allocation-free. */
    void processInPlace (int numSamples, float* const* channels, int numChannels) override;

    void reset() override;

    /** History for numOutputs channels; the routing is kept but not used. Always true. */
    bool init (int numInputs, int numOutputs, juce::AudioBuffer<float>* impulse,
               std::vector<ConvChannelMixItem>* routing) override;

    juce::AudioBuffer<float>* getImpulse() override { return impulse; }

private:
    juce::AudioBuffer<float> history;               // per channel a ring of L past inputs
    juce::AudioBuffer<float>* impulse;              // owned, never null
    int position = 0;                               // ring slot of the newest input
    int length = 0;                                 // L, impulse samples
};

} // namespace ZaVoz
