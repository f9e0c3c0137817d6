// Level meter measuring on the audio thread, colour lookups and Lab shading on the message thread.

#include <benchmark/benchmark.h>

#include "ui/skins/LabColour.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/SkinDb.h"
#include "ui/widgets/VuMeterSource.h"

namespace
{
void VuMeterSourceProcess (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const bool measureRms = state.range (1) != 0;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < blockSize; ++n)
            block.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);

    ZaVoz::VuMeterSource source;
    source.setMeasureRms (measureRms);
    for (auto _ : state)
    {
        source.process (block, 48000.0, 2);
        benchmark::DoNotOptimize (source.getPeak (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize * 2);
}
BENCHMARK (VuMeterSourceProcess)->ArgsProduct ({ { 64, 512, 4096 }, { 0, 1 } });

void SkinDbGetColour (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce; // the database's repaint timer needs a message manager
    ZaVoz::SkinDb db;
    // The last registered id: the longest linear search.
    const auto& id = ZaVoz::SkinColourIds::Scrolling_Waveform_Labels;
    for (auto _ : state)
        benchmark::DoNotOptimize (db->getColour (id, juce::Colours::black));
}
BENCHMARK (SkinDbGetColour);

void LabLightnessShade (benchmark::State& state)
{
    juce::uint32 rgb = 0x123456;
    for (auto _ : state)
    {
        rgb = (rgb * 1664525u + 1013904223u) & 0xffffffu;
        benchmark::DoNotOptimize (ZaVoz::LabColour (juce::Colour (0xff000000u | rgb)).withLightnessOffset (0.15f));
    }
}
BENCHMARK (LabLightnessShade);
} // namespace
