#pragma once

#include <memory>

#include "ui/editor/VolumeParameterFader.h"
#include "ui/widgets/Fader.h"

namespace TestSupport
{
/** The product gain fader's scale over a parameter of the caller's own: its ticks, 0.1 dB step and
    skew, with the tick cache built. */
inline std::unique_ptr<ZaVoz::AudioProcessorParameterFaderScale> makeProductGainScale (juce::AudioProcessorParameter& parameter)
{
    auto scale = std::make_unique<ZaVoz::AudioProcessorParameterFaderScale> (
        parameter, VolumeParameterFader::majorTickText, juce::String(), VolumeParameterFader::createSkew());
    scale->step = VolumeParameterFader::step;
    scale->buildTickCache();
    return scale;
}

/** The product gain fader (its scale and layout) over a parameter of the caller's own, unsized. */
inline std::unique_ptr<ZaVoz::Fader> makeProductGainFader (juce::AudioProcessorParameter& parameter)
{
    return VolumeParameterFader::getLayout().createFaderForStyle (makeProductGainScale (parameter));
}
} // namespace TestSupport
