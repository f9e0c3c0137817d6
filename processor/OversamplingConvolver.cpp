#include "processor/OversamplingConvolver.h"

namespace ZaVoz
{
namespace
{
/** Keeps the designed impulse and the set-up. The oversampling stage has no audio path in this
    system (it only designs, sizes and reports latency), so holding the filter is all it needs
    of a convolver here. */
class ImpulseHoldingConvolver final : public OversamplingConvolver
{
public:
    explicit ImpulseHoldingConvolver (int typeToUse) : type (typeToUse) {}

    int getType() const noexcept override { return type; }

    int init (int numInputs, int numOutputs, std::unique_ptr<juce::AudioBuffer<float>> newImpulse) override
    {
        if (numInputs < 0 || numOutputs < 0 || newImpulse == nullptr)
            return -18;

        impulse = std::move (newImpulse);
        return 0;
    }

    void reset() override {}

    const juce::AudioBuffer<float>* getImpulse() const noexcept override { return impulse.get(); }

private:
    const int type;
    std::unique_ptr<juce::AudioBuffer<float>> impulse;
};
}

std::unique_ptr<OversamplingConvolver> OversamplingConvolver::createDefault (int type)
{
    return std::make_unique<ImpulseHoldingConvolver> (type);
}
}
