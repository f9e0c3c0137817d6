#pragma once

// The product's convolution workload shared by the convolution and callback benchmarks (stereo in,
// a 4-channel impulse of the built-in impulse's size at 48 kHz, routed true-stereo), the host
// block sizes they run at, and the table of figures that the benchmark executable prints at the
// end of a run (BenchMain.cpp).

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Convolvers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace EngineWorkload
{
constexpr double sampleRate = 48000.0;
constexpr int impulseLength = 24006;
constexpr int blockSizes[] = { 64, 128, 256, 512, 1024, 2048, 4096 };

/** A decaying noise impulse of the built-in impulse's size: the cost does not depend on content. */
inline juce::AudioBuffer<float> makeImpulse()
{
    juce::AudioBuffer<float> ir (4, impulseLength);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < impulseLength; ++i)
            ir.setSample (c, i, dist (rng) * std::exp (-4.0f * (float) i / (float) impulseLength));

    return ir;
}

/** Runs a benchmark once per host block size. */
inline void applyBlockSizes (benchmark::internal::Benchmark* b)
{
    for (int blockSize : blockSizes)
        b->Arg (blockSize);
}

/** The engine with the workload's impulse and true-stereo routing; false if it could not be
    made. */
inline bool initEngine (ZaVoz::OptimizedConvolution& engine)
{
    return engine.init (2, 2, new juce::AudioBuffer<float> (makeImpulse()),
                        new std::vector<ZaVoz::ConvChannelMixItem> { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } });
}

/** The median of the values (0 for none). */
inline double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** Stereo noise at -6 dBFS peak. */
inline juce::AudioBuffer<float> makeNoise (int numSamples, unsigned seed = 2)
{
    juce::AudioBuffer<float> in (2, numSamples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            in.setSample (c, i, dist (rng));

    return in;
}

/** Figures of the last run by quantity name ("Zep2", "Zita", ...) and block size. */
inline std::map<std::string, std::map<int, double>>& results()
{
    static std::map<std::string, std::map<int, double>> r;
    return r;
}

inline void record (const std::string& quantity, int blockSize, double value)
{
    results()[quantity][blockSize] = value;
}

inline std::optional<double> find (const std::string& quantity, int blockSize)
{
    auto& r = results();

    if (auto q = r.find (quantity); q != r.end())
        if (auto v = q->second.find (blockSize); v != q->second.end())
            return v->second;

    return std::nullopt;
}
} // namespace EngineWorkload
