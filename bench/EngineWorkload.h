#pragma once

// The product's convolution workload shared by the convolution and callback benchmarks (stereo in,
// a 4-channel impulse of the built-in impulse's size at 48 kHz, routed true-stereo), the host
// block sizes they run at, and the table of figures that the benchmark executable prints at the
// end of a run (BenchMain.cpp).

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>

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
