// The product's whole processing path (stereo, 48 kHz): convolution with the built-in impulse,
// output gain, limiter, and the base processor's block entry. Compare with Convolution_Zep2, the
// engine alone on the same workload.
#include "processor/ZEP2AudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void Product_ProcessBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    constexpr double sampleRate = 48000.0;

    ZEP2AudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.1f * (random.nextFloat() - 0.5f));

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    // CPU seconds spent per second of audio processed.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (blockSize / sampleRate,
                                                              benchmark::Counter::kIsIterationInvariantRate
                                                                  | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (Product_ProcessBlock)->Arg (64)->Arg (512)->MeasureProcessCPUTime()->MinTime (2.0)->Unit (benchmark::kMicrosecond);
