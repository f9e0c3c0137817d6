#pragma once

#include "ui/widgets/AudioProcessorParameterFader.h"
#include "ui/widgets/AudioProcessorParameterLabel.h"

/** The product's output gain control: a fader over one decibel parameter with its value label in
    the bottom 20 pixels. Message thread only; the processor must outlive it. */
class VolumeParameterFader : public juce::Component
{
public:
    /** The product's gain fader: ticks from +24 dB down to minus infinity, no minor ticks, 0.1 dB
        steps, the flat layout with 12-pixel labels, and a skew that gives the top third of the
        range (-24 dB and up) two thirds of the travel. */
    class Fader : public ZaVoz::AudioProcessorParameterFader
    {
    public:
        Fader (ZaVoz::ZNAudioProcessor& processor, int parameterIndex);
    };

    // The settings of that fader, for faders built over a parameter of their own (tests).
    static constexpr const char* majorTickText = "24 18 12 6 0 -6 -12 -18 -24 -36 -48 -60 -72 -84 -oo";
    static constexpr double step = 0.1;
    static ZaVoz::FaderLayout getLayout();
    static std::unique_ptr<ZaVoz::SkewFunction> createSkew();

    static constexpr int labelHeight = 20;

    VolumeParameterFader (ZaVoz::ZNAudioProcessor& processor, int parameterIndex);

    Fader& getFader() noexcept { return fader; }
    ZaVoz::AudioProcessorParameterLabel& getValueLabel() noexcept { return valueLabel; }

    /** The fader above, the value label in the bottom labelHeight pixels. */
    void resized() override;

private:
    Fader fader;
    ZaVoz::AudioProcessorParameterLabel valueLabel;

    JUCE_DECLARE_NON_COPYABLE (VolumeParameterFader)
};
