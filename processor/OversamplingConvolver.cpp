#include "processor/OversamplingConvolver.h"

#include "engine/Convolvers.h"

namespace ZaVoz
{
namespace
{
/** The engine's convolvers: `TimeConvolution` for short filters, `OptimizedConvolution` (the
    partitioned, zero-latency one) for long ones. */
class EngineConvolver final : public OversamplingConvolver
{
public:
    explicit EngineConvolver (int type)
    {
        if (type == optimised)
            convolution = std::make_unique<OptimizedConvolution>();
        else
            convolution = std::make_unique<TimeConvolution>();
    }

    int getType() const noexcept override { return convolution->getType(); }

    int init (int numInputs, int numOutputs, std::unique_ptr<juce::AudioBuffer<float>> impulse) override
    {
        if (impulse == nullptr)
            return -18;

        // The convolver takes the impulse whether or not it succeeds; no routing: input i is
        // filtered by the one impulse channel into output i.
        if (convolution->init (numInputs, numOutputs, impulse.release(), nullptr))
            return 0;

        if (auto* optimisedConvolution = dynamic_cast<OptimizedConvolution*> (convolution.get()))
            return optimisedConvolution->getErrorCode() != 0 ? optimisedConvolution->getErrorCode() : -1;

        return -1;
    }

    void reset() override { convolution->reset(); }

    const juce::AudioBuffer<float>* getImpulse() override { return convolution->getImpulse(); }

private:
    std::unique_ptr<Convolution> convolution;
};
}

std::unique_ptr<OversamplingConvolver> OversamplingConvolver::createDefault (int type)
{
    return std::make_unique<EngineConvolver> (type);
}
}
