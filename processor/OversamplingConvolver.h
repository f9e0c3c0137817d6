#pragma once

#include <functional>
#include <memory>
#include <juce_audio_basics/juce_audio_basics.h>

namespace ZaVoz
{
/** The convolver an oversampling FIR filter runs on: the engine's time-domain or partitioned
    convolution seen through the few calls the oversampling stage makes. */
class OversamplingConvolver
{
public:
    enum Type
    {
        time = 0,      // direct time-domain convolution, for short filters
        optimised = 1  // partitioned frequency-domain convolution, for long filters
    };

    virtual ~OversamplingConvolver() = default;

    virtual int getType() const noexcept = 0;

    /** Sets the convolver up for the given channels with the impulse (one channel, applied to
        every channel, no routing); the convolver keeps the impulse. Returns 0 on success or
        an engine error code. Not for the audio thread. */
    virtual int init (int numInputs, int numOutputs, std::unique_ptr<juce::AudioBuffer<float>> impulse) = 0;

    /** Clears the convolver's history. */
    virtual void reset() = 0;

    /** The impulse handed to the last `init`, or null. */
    virtual const juce::AudioBuffer<float>* getImpulse() = 0;

    using Factory = std::function<std::unique_ptr<OversamplingConvolver> (int type)>;

    /** The factory the oversampling stage uses unless it is given another: the engine's
        TimeConvolution (time) or OptimizedConvolution (optimised). */
    static std::unique_ptr<OversamplingConvolver> createDefault (int type);
};
}
