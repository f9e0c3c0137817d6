// The small shared types on the audio thread's path: a pointer ring's push and pop (once per
// block for jobs and kernels), the gain parameter's lock-free read, the scratch buffer's
// per-block view, and a settings node's locked read and write.

#include <benchmark/benchmark.h>

#include "engine/CircularFIFO.h"
#include "processor/AudioProcessorParameterDB.h"
#include "processor/AudioSampleBufferBackup.h"
#include "processor/Settings.h"

namespace
{
template <typename WriterLock, typename ReaderLock>
void BM_CircularFIFOPushPop (benchmark::State& state)
{
    ZaVoz::CircularFIFO<int*, WriterLock, ReaderLock> ring (100);
    int item = 0;
    for (auto _ : state)
    {
        ring.push (&item);
        benchmark::DoNotOptimize (ring.pop());
    }
}
BENCHMARK_TEMPLATE (BM_CircularFIFOPushPop, juce::DummyCriticalSection, juce::DummyCriticalSection);
BENCHMARK_TEMPLATE (BM_CircularFIFOPushPop, juce::CriticalSection, juce::DummyCriticalSection);
BENCHMARK_TEMPLATE (BM_CircularFIFOPushPop, juce::CriticalSection, juce::CriticalSection);

void BM_ParameterReadOnAudioThread (benchmark::State& state)
{
    ZaVoz::AudioProcessorParameterDB p ("Output Gain", -120.0, 24.0, 0.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (ZaVoz::DecibelValue::toGain (p.getCurrentValue()));
}
BENCHMARK (BM_ParameterReadOnAudioThread);

void BM_ScratchViewPerBlock (benchmark::State& state)
{
    ZaVoz::AudioSampleBufferBackup scratch;
    scratch.ensureSize (2, 512);
    juce::AudioBuffer<float> host (2, 512);
    for (auto _ : state)
        benchmark::DoNotOptimize (scratch.getViewLike (host).getWritePointer (0));
}
BENCHMARK (BM_ScratchViewPerBlock);

void BM_SettingsGetInt (benchmark::State& state)
{
    ZaVoz::Settings node ("Bench");
    const juce::Identifier key ("Value");
    node.setInt (key, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize (node.getInt (key, 0));
}
BENCHMARK (BM_SettingsGetInt);

void BM_SettingsSetIntChanging (benchmark::State& state)
{
    ZaVoz::Settings node ("Bench");
    const juce::Identifier key ("Value");
    int i = 0;
    for (auto _ : state)
        node.setInt (key, ++i);
}
BENCHMARK (BM_SettingsSetIntChanging);
} // namespace
