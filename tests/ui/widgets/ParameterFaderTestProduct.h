#pragma once

#include <memory>

#include "processor/AudioProcessorParameterDB.h"
#include "processor/TestProductProcessor.h"
#include "ui/editor/VolumeParameterFader.h"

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

/** The product editor's output gain fader. */
inline std::unique_ptr<ZaVoz::AudioProcessorParameterFader> makeProductParameterFader (ZaVoz::ZNAudioProcessor& p,
                                                                                      int index = 0)
{
    return std::make_unique<VolumeParameterFader::Fader> (p, index);
}
} // namespace TestSupport
