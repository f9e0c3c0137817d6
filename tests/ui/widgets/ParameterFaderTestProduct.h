#pragma once

#include <memory>

#include "processor/AudioProcessorParameterDB.h"
#include "processor/TestProductProcessor.h"
#include "ui/widgets/AudioProcessorParameterFader.h"

namespace TestSupport
{
/** The test product with the product's "Output Gain" parameter (-120..+24 dB, default 0 dB) at
    index 0. */
class ParameterFaderTestProcessor : public TestProductProcessor
{
public:
    ParameterFaderTestProcessor()
    {
        auto parameter = std::make_unique<ZaVoz::AudioProcessorParameterDB> ("Output Gain", -120.0, 24.0, 0.0);
        gain = parameter.get();
        addHostedParameter (std::move (parameter));
    }

    ZaVoz::AudioProcessorParameterDB* gain = nullptr;   // owned by the parameter list
};

/** The product editor's output gain fader: its tick text, no minor ticks, 0.1 dB steps, the flat
    layout with 12-pixel labels and its zoomed skew. */
inline std::unique_ptr<ZaVoz::AudioProcessorParameterFader> makeProductParameterFader (ZaVoz::ZNAudioProcessor& p,
                                                                                      int index = 0)
{
    return std::make_unique<ZaVoz::AudioProcessorParameterFader> (
        p, index, "24 18 12 6 0 -6 -12 -18 -24 -36 -48 -60 -72 -84 -oo", juce::String(), 0.1,
        ZaVoz::FaderLayout().withFontHeight (12.0f),
        std::make_unique<ZaVoz::PartielZoomedSkew> (0.6666666666666666, 0.33147632311977715, 0.6000000238418579, 1.0));
}
} // namespace TestSupport
