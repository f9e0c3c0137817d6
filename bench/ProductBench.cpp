// Callback cost, as a host sees it: 60 s of stereo noise at 48 kHz fed block by block, every call
// timed on its own (wall clock), at each host block size of EngineWorkload.h, through two paths:
//
// product: the product's whole processing path (ZEP2AudioProcessor::processBlock: the base's
//          block entry, the kernel processor, the built-in impulse's convolution, output gain
//          and limiter), prepared for that block size;
// engine:  the engine alone on the same workload (OptimizedConvolution with the synthetic
//          impulse of the convolution benchmark).
//
// The two take turns, about one second of audio (three cycles and one block) at a time, so that a
// busy machine weighs on both alike. Reported per path: the median, 99.9th percentile and largest callback,
// the mean cost in seconds per second of audio (from the summed callback times), and the slowest
// point of the engine's repeating 16384-sample cycle relative to the median callback: every
// callback is placed at its position within the cycle, the median over all cycles is taken at
// each position (so a preemption by another process does not count), and the largest of those
// medians is divided by the median of all callbacks. A convolution that does the work of a long
// segment in one callback shows up there, however rarely that callback comes. The table at the
// end of the run (BenchMain.cpp) sets the product's mean cost beside the engine's.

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

/** One path's callback times, in the order of the audio. */
struct CallbackTimes
{
    const char* name;
    std::vector<double> micros;
};

/** Feeds the noise through both paths in blocks, a round at a time each, and times every call. */
template <typename ProcessA, typename ProcessB>
void timeCallbacks (juce::AudioBuffer<float>& buffer, CallbackTimes& a, ProcessA&& processA,
                    CallbackTimes& b, ProcessB&& processB)
{
    using Clock = std::chrono::steady_clock;
    const int blockSize = buffer.getNumSamples();
    const auto& source = noise();
    const int warmUpBlocks = warmUpSamples / blockSize;
    const int numBlocks = (int) sampleRate * noiseSeconds / blockSize;
    // Each turn starts with caches the other path has just filled: a turn of three cycles and one
    // block more starts at a new position of the cycle each time, so no position takes that
    // cost in every cycle.
    const int roundBlocks = std::max (1, warmUpSamples / blockSize) + 1;

    for (auto* times : { &a, &b })
        times->micros.assign ((size_t) numBlocks, 0.0);

    auto run = [&] (CallbackTimes& times, auto& process, int first, int end)
    {
        for (int k = first; k < end; ++k)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom (c, 0, source, c % source.getNumChannels(), k * blockSize, blockSize);

            const auto start = Clock::now();
            process();
            const auto finish = Clock::now();
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);

            if (k >= warmUpBlocks)
                times.micros[(size_t) (k - warmUpBlocks)] = std::chrono::duration<double, std::micro> (finish - start).count();
        }
    };

    for (int first = 0; first < warmUpBlocks + numBlocks; first += roundBlocks)
    {
        const int end = std::min (first + roundBlocks, warmUpBlocks + numBlocks);
        run (a, processA, first, end);
        run (b, processB, first, end);
    }
}

/** Reports one path's figures as counters and into the summary table. */
void reportCallbacks (benchmark::State& state, const CallbackTimes& times, int blockSize)
{
    const auto& micros = times.micros;

    // Callbacks at each position of the cycle, counted from the first timed one (the warm-up is
    // whole cycles, so position 0 starts a cycle).
    const int positions = std::max (1, cycleSamples / blockSize);
    std::vector<std::vector<double>> atPosition ((size_t) positions);

    for (size_t k = 0; k < micros.size(); ++k)
        atPosition[k % (size_t) positions].push_back (micros[k]);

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

    const std::string prefix = times.name;
    state.counters[prefix + "_median_us"] = median;
    state.counters[prefix + "_p99.9_us"] = p999;
    state.counters[prefix + "_max_us"] = worst;
    state.counters[prefix + "_slowest/median"] = slowestPoint / median;
    state.counters[prefix + "_s_per_audio_s"] = perAudioSecond;

    const std::string key = prefix == "product" ? "Product" : "Engine";
    record (key + "Median", blockSize, median);
    record (key + "P999", blockSize, p999);
    record (key + "Max", blockSize, worst);
    record (key + "SlowestPoint", blockSize, slowestPoint / median);
    record (key + "Cost", blockSize, perAudioSecond);
}

//==============================================================================
void Product_Callbacks (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);

    ZEP2AudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    ZaVoz::OptimizedConvolution engine;

    if (! initEngine (engine))
    {
        state.SkipWithError ("init failed");
        return;
    }

    juce::AudioBuffer<float> buffer (2, blockSize), engineOutput (2, blockSize);
    CallbackTimes product { "product", {} }, engineAlone { "engine", {} };

    for (auto _ : state)
        timeCallbacks (buffer, product, [&] { processor.processBlock (buffer, midi); },
                       engineAlone, [&] { engine.process (blockSize, buffer.getArrayOfReadPointers(),
                                                          engineOutput.getArrayOfWritePointers(), true); });

    reportCallbacks (state, product, blockSize);
    reportCallbacks (state, engineAlone, blockSize);
    processor.releaseResources();
}
} // namespace

BENCHMARK (Product_Callbacks)->Apply (applyBlockSizes)->Iterations (1)->Unit (benchmark::kMillisecond);
