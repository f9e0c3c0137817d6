/*
 * Builds the product's gain control. A fader is configured from the class's static settings, tick
 * text, step, layout and skew, and the parameter's value label sits beneath it; both are bound to
 * the same parameter index.
 */
#include "ui/editor/VolumeParameterFader.h"

#include "ui/widgets/FaderScale.h"

VolumeParameterFader::Fader::Fader (ZaVoz::ZNAudioProcessor& processor, int parameterIndex)
    : AudioProcessorParameterFader (processor, parameterIndex, majorTickText, juce::String(), step, getLayout(), createSkew())
{
}

ZaVoz::FaderLayout VolumeParameterFader::getLayout()
{
    return ZaVoz::FaderLayout().withFontHeight (12.0f);
}

// Each call makes a new skew object, so every fader owns its own.
std::unique_ptr<ZaVoz::SkewFunction> VolumeParameterFader::createSkew()
{
    // The lower exponent is 0.6 as a float, widened.
    return std::make_unique<ZaVoz::PartielZoomedSkew> (0.6666666666666666, 0.33147632311977715, (double) 0.6f, 1.0);
}

VolumeParameterFader::VolumeParameterFader (ZaVoz::ZNAudioProcessor& processor, int parameterIndex)
    : fader (processor, parameterIndex), valueLabel (processor, parameterIndex)
{
    addAndMakeVisible (fader);
    addAndMakeVisible (valueLabel);
}

void VolumeParameterFader::resized()
{
    auto area = getLocalBounds();
    // The label is cut from the bottom first, so the fader gets the remaining height and never
    // overlaps it.
    valueLabel.setBounds (area.removeFromBottom (labelHeight));
    fader.setBounds (area);
}
