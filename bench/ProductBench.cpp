// Callback cost, as a host sees it: 60 s of stereo noise at 48 kHz fed block by block, every call
// timed on its own (wall clock), at each host block size of EngineWorkload.h.
//
// Product_Callbacks:       the product's whole processing path (ZEP2AudioProcessor::processBlock:
//                          the base's block entry, the kernel processor, the built-in impulse's
//                          convolution, output gain and limiter), prepared for that block size.
// Product_EngineCallbacks: the engine alone on the same workload (OptimizedConvolution planned
//                          for that block size, the synthetic impulse of the convolution
//                          benchmark), through the same loop.
//
// Reported per block size: the median, 99.9th percentile and largest callback, the mean cost in
// CPU seconds per second of audio (from the summed callback times), and the slowest point of the
// engine's repeating 16384-sample cycle relative to the median callback: every callback is placed
// at its position within the cycle, the median over all cycles is taken at each position (so a
// preemption by another process does not count), and the largest of those medians is divided by
// the median of all callbacks. A convolution that does the work of a long segment in one callback
// shows up there, however rarely that callback comes. The table at the end of the run
// (BenchMain.cpp) sets the product's mean cost beside the engine's.

#include "EngineWorkload.h"
#include "engine/Convolvers.h"
#include "processor/ZEP2AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
using namespace EngineWorkload;

constexpr int noiseSeconds = 60;
constexpr int cycleSamples = 16384;            // the engine's work repeats with this period
constexpr int warmUpSamples = 3 * cycleSamples; // rendered before the timing starts (caches, first fades)

const juce::AudioBuffer<float>& noise()
{
    static const auto n = makeNoise ((int) sampleRate * noiseSeconds + warmUpSamples, 3);
    return n;
}

double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** Feeds the noise through process in blocks, times each call and reports the figures. */
template <typename Process>
void timeCallbacks (benchmark::State& state, const char* name, juce::AudioBuffer<float>& buffer, Process&& process)
{
    using Clock = std::chrono::steady_clock;
    const int blockSize = buffer.getNumSamples();
    const auto& source = noise();
    const int warmUpBlocks = warmUpSamples / blockSize;
    const int numBlocks = (int) sampleRate * noiseSeconds / blockSize;
    std::vector<double> micros ((size_t) numBlocks);

    for (auto _ : state)
    {
        for (int b = 0; b < warmUpBlocks + numBlocks; ++b)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom (c, 0, source, c % source.getNumChannels(), b * blockSize, blockSize);

            const auto start = Clock::now();
            process();
            const auto end = Clock::now();
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);

            if (b >= warmUpBlocks)
                micros[(size_t) (b - warmUpBlocks)] = std::chrono::duration<double, std::micro> (end - start).count();
        }
    }

    // Callbacks at each position of the cycle, counted from the first timed one (the warm-up is
    // whole cycles, so position 0 starts a cycle).
    const int positions = std::max (1, cycleSamples / blockSize);
    std::vector<std::vector<double>> atPosition ((size_t) positions);

    for (int b = 0; b < numBlocks; ++b)
        atPosition[(size_t) (b % positions)].push_back (micros[(size_t) b]);

    double slowestPoint = 0.0;
    for (auto& p : atPosition)
        slowestPoint = std::max (slowestPoint, medianOf (p));

    double total = 0.0;
    for (double m : micros)
        total += m;

    auto sorted = micros;
    std::sort (sorted.begin(), sorted.end());
    const double median = medianOf (micros);
    const double p999 = sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * 0.999))];
    const double worst = sorted.back();
    const double perAudioSecond = total * 1e-6 / noiseSeconds;

    state.counters["median_us"] = median;
    state.counters["p99.9_us"] = p999;
    state.counters["max_us"] = worst;
    state.counters["slowest_point/median"] = slowestPoint / median;
    state.counters["s_per_audio_s"] = perAudioSecond;

    const std::string prefix = name;
    record (prefix + "Median", blockSize, median);
    record (prefix + "P999", blockSize, p999);
    record (prefix + "Max", blockSize, worst);
    record (prefix + "SlowestPoint", blockSize, slowestPoint / median);
    record (prefix + "Cost", blockSize, perAudioSecond);
}

//==============================================================================
void Product_Callbacks (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    ZEP2AudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    timeCallbacks (state, "Product", buffer, [&] { processor.processBlock (buffer, midi); });
    processor.releaseResources();
}

void Product_EngineCallbacks (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    ZaVoz::OptimizedConvolution conv;
    conv.setPlanBlockSize (blockSize);

    if (! conv.init (2, 2, new juce::AudioBuffer<float> (makeImpulse()),
                     new std::vector<ZaVoz::ConvChannelMixItem> { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } }))
    {
        state.SkipWithError ("init failed");
        return;
    }

    juce::AudioBuffer<float> buffer (2, blockSize), output (2, blockSize);

    timeCallbacks (state, "Engine", buffer, [&]
    {
        conv.process (blockSize, buffer.getArrayOfReadPointers(), output.getArrayOfWritePointers(), true);
    });
}

void callbackBlockSizes (benchmark::internal::Benchmark* b)
{
    for (int blockSize : blockSizes)
        b->Arg (blockSize);
}
} // namespace

BENCHMARK (Product_Callbacks)->Apply (callbackBlockSizes)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Product_EngineCallbacks)->Apply (callbackBlockSizes)->Iterations (1)->Unit (benchmark::kMillisecond);
