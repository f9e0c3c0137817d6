// The editor's 40 ms meter tick (read a level source, repaint a stereo meter array) and the
// output fader's paint, on the message thread with JUCE's software renderer.

#include <benchmark/benchmark.h>

#include "processor/AudioProcessorParameterDB.h"
#include "tests/ui/widgets/ProductGainFader.h"
#include "ui/widgets/Fader.h"
#include "ui/widgets/VuMeterArrayComponent.h"

namespace
{
void MeterArrayTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce; // skin database and change messages need a message manager
    ZaVoz::VuMeterSource source;
    juce::AudioBuffer<float> block (2, 480);
    juce::Random random (3);

    ZaVoz::VuMeterArrayComponent array (juce::Colours::black, nullptr);
    array.setSplitScaleAtZero (true);
    array.setBottomMargin (5);
    array.setChannelNamesAtTop (true);
    array.setSize (80, 344);

    juce::Image image (juce::Image::ARGB, 80, 344, true);
    for (auto _ : state)
    {
        // A new level every tick, as with music playing.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), random.nextFloat(), block.getNumSamples());
        source.process (block, 48000.0, 2);

        array.updateFromSource (source);
        juce::Graphics g (image);
        array.paintEntireComponent (g, false);
    }
}
BENCHMARK (MeterArrayTick)->Unit (benchmark::kMicrosecond);

void OutputFaderPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZaVoz::AudioProcessorParameterDB parameter ("Output Gain", -120.0, 24.0, 0.0);
    auto fader = TestSupport::makeProductGainFader (parameter);
    fader->setSize (50, 379);

    juce::Image image (juce::Image::ARGB, 50, 379, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        fader->paintEntireComponent (g, false);
    }
}
BENCHMARK (OutputFaderPaint)->Unit (benchmark::kMicrosecond);
} // namespace
