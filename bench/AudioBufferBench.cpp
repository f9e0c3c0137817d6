// The audio buffer's numeric helpers: the dot product the time-domain convolver runs once per
// output sample (vector path against the plain loop), and the whole-buffer resampling of the
// built-in impulse that every preparation at a new rate pays for.

#include <benchmark/benchmark.h>

#include "engine/AudioSampleBufferZn.h"
#include "impulses/BuiltInImpulse.h"
#include "impulses/ImpulseLoading.h"

#include <random>
#include <vector>

namespace
{
std::vector<float> randomSignal (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

template <float (*Dot) (const float*, const float*, int) noexcept>
void BM_DotProduct (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto a = randomSignal (n, 1), b = randomSignal (n, 2);

    for (auto _ : state)
        benchmark::DoNotOptimize (Dot (a.data(), b.data(), n));

    state.SetItemsProcessed (state.iterations() * n);
}

void BM_ResampleBuiltInImpulse (benchmark::State& state)
{
    const auto impulse = ZaVoz::readImpulseTreeData (ZaVoz::BuiltInImpulse::getData(), (size_t) ZaVoz::BuiltInImpulse::getSize());
    const double targetRate = (double) state.range (0);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioBuffer<float>> result (ZaVoz::resampleAudioBuffer (impulse->audio, 192000.0, targetRate));
        benchmark::DoNotOptimize (result.get());
    }
}
}

BENCHMARK_TEMPLATE (BM_DotProduct, ZaVoz::dotProductScalar)->Arg (64)->Arg (1024)->Arg (16384);
BENCHMARK_TEMPLATE (BM_DotProduct, ZaVoz::dotProductVector)->Arg (64)->Arg (1024)->Arg (16384);
BENCHMARK (BM_ResampleBuiltInImpulse)->Arg (48000)->Arg (44100)->Unit (benchmark::kMillisecond);
