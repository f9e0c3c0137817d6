#pragma once

#include "engine/Convolvers.h"
#include "engine/TransitionKernelProcessor.h"
#include "processor/AudioSampleBufferBackup.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZaVoz
{
class ConvolutionPluginV2_MainData;

/** One complete convolver made from one state of the main data: the impulse fetched at the rate
    the pitch asks for, shaped and trimmed as the parameters say, and loaded into an
    OptimizedConvolution with the main data's routing.

    Life cycle: constructed empty (ahead of time, by the creation queue) -> stamped by the main
    data (setSource) -> built once, on its own thread or synchronously -> renders on the audio
    thread until retired. A kernel never changes after its build. A failed build leaves it
    invalid: it renders silence and its reason is in the main data's engine error text. */
class ZNKernel : public TransitionKernelProcessor::KernelWithThreadInit
{
public:
    ZNKernel();

    /** Stops the build first, so that it never runs on a half-destroyed kernel. */
    ~ZNKernel() override;

    /** Any thread but the audio thread, before the build: stores the source and the processor's
        set-up and takes the main data's parameter counter and arrangement hash as stamps. */
    void setSource (ConvolutionPluginV2_MainData* mainData, double sampleRate, int numInputs, int numOutputs);

    /** Audio thread: one block of convolution into out (in may be the same buffer). Silence from
        an invalid kernel; outputs beyond the kernel's are cleared. No allocation, no lock. */
    void processKernel (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in) override;

    void resetKernel() override {}
    void notifyKernel() override {}

    /** Both stamps equal: made from the same data. */
    bool isEqual (const Kernel& other) const override;

    bool kernelQuery() override { return false; }

    /** Build thread (or the caller of a synchronous build). */
    void buildKernel() override;

    /** Fills every channel with a Blackman window over its length. */
    static void fillBlackmanWindow (juce::AudioBuffer<float>& buffer);

    //==============================================================================
    bool isValid() const noexcept                      { return valid.load (std::memory_order_acquire); }
    int getParametersStamp() const noexcept            { return parametersStamp; }
    std::int64_t getArrangementStamp() const noexcept  { return arrangementStamp; }
    double getSampleRate() const noexcept              { return sampleRate; }
    float getAutoGainFactor() const noexcept           { return autoGainFactor; }

    /** The processed impulse of a keep-impulse build; null otherwise. */
    const juce::AudioBuffer<float>* getKeptImpulse() const noexcept { return keptImpulse.get(); }

    /** After a build: the convolver and the channel counts it was built with. */
    OptimizedConvolution& getConvolution() noexcept    { return convolution; }
    int getNumKernelInputs() const noexcept            { return kernelInputs; }
    int getNumKernelOutputs() const noexcept           { return kernelOutputs; }

    /** Set before the build: end the build after shaping and keep the processed impulse. */
    bool keepImpulseOnly = false;

private:
    /** The build's steps; returns the error text, empty on success. */
    juce::String build();
    void reshapeEarlyReflections (juce::AudioBuffer<float>& impulse, int numImpulseChannels, double ratio);
    void applyDecayAndEnvelopes (juce::AudioBuffer<float>& impulse);
    juce::String splitForModulation (juce::AudioBuffer<float>& impulse, int& nIR, int& nOut);

    static constexpr int chunkSamples = 4096;   // processKernel renders in pieces of at most this

    std::unique_ptr<juce::AudioBuffer<float>> keptImpulse;   // keep-impulse mode only
    ConvolutionPluginV2_MainData* mainData = nullptr;         // not owned
    OptimizedConvolution convolution;
    std::vector<ConvChannelMixItem> routing;                  // the routing used by the build
    double sampleRate = 0.0;                                  // processing rate, Hz
    int numInputs = 0, numOutputs = 0;                        // the processor's channel counts
    float autoGainFactor = 1.0f;                              // written by the impulse fetch
    int parametersStamp = 0;                                  // parameters change counter when stamped
    std::int64_t arrangementStamp = 0;                        // arrangement content hash when stamped
    std::atomic<bool> valid { false };                        // the build succeeded (release by the build)
    int modulationType = 1;                                   // "ModulationType" read by the build
    int modulationOutputs = 0;                                // outputs before the modulation split; 0 = none

    int kernelInputs = 0;                      // inputs the convolution reads
    int kernelOutputs = 0;                     // outputs the convolution writes (twins included)
    AudioSampleBufferBackup inputCopy;         // the input of one piece: in and out may alias
    juce::AudioBuffer<float> twinOutputs;      // the modulation twins' output of one piece
};
}
