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
#include <cmath>
#include <memory>
#include <random>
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
//==============================================================================
// A host that prepares a large maximum block and then delivers smaller or split ones: the
// product prepared for 4096 samples and fed 64, 32 or random sizes of 1 to 4096 (feed 0), beside
// the product prepared for 64 and fed 64, taking turns about a second of audio at a time. The
// instance built first runs measurably slower whatever its size (4-11 % here), so each size has
// two instances, built in the order large, small, small, large, and each takes half the turns.
// Reported: the mean callback cost of each size per second of audio, and their ratio.
constexpr int largePrepared = 4096;

/** Feeds the noise through the processor in the given block sizes (cycled), starting at
    position; returns the summed callback time in seconds. */
double feedProcessor (ZEP2AudioProcessor& processor, juce::AudioBuffer<float>& scratch,
                      const std::vector<int>& blocks, size_t& nextBlock, int& position, int numSamples)
{
    using Clock = std::chrono::steady_clock;
    const auto& source = noise();
    juce::MidiBuffer midi;
    double seconds = 0.0;

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min ({ blocks[nextBlock], numSamples - done, source.getNumSamples() - position });
        nextBlock = (nextBlock + 1) % blocks.size();

        for (int c = 0; c < 2; ++c)
            scratch.copyFrom (c, 0, source, c, position, n);

        // A view of the first n samples: a host hands over exactly the block it has.
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, n);
        const auto start = Clock::now();
        processor.processBlock (block, midi);
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);

        done += n;
        position = (position + n) % (source.getNumSamples() - largePrepared);
    }

    return seconds;
}

void Product_PreparedLarge (benchmark::State& state)
{
    const int feed = (int) state.range (0);   // 0: random sizes of 1 to 4096

    const std::vector<int> largeBlocks = feed > 0 ? std::vector<int> { feed } : [] {
        std::vector<int> sizes;
        std::mt19937 rng (7);
        std::uniform_int_distribution<int> dist (1, largePrepared);
        for (int i = 0; i < 4096; ++i)
            sizes.push_back (dist (rng));
        return sizes;
    }();
    const std::vector<int> smallBlocks { 64 };

    /** One instance with its place in the noise and in its block sizes. */
    struct Fed
    {
        explicit Fed (int preparedSize, const std::vector<int>& sizes) : blocks (sizes)
        {
            processor.prepareToPlay (sampleRate, preparedSize);
        }

        ZEP2AudioProcessor processor;
        const std::vector<int>& blocks;
        size_t next = 0;
        int position = 0;
        double seconds = 0.0;
    };

    // Built in this order: large, small, small, large.
    std::vector<std::unique_ptr<Fed>> built;
    for (const bool isLarge : { true, false, false, true })
        built.push_back (std::make_unique<Fed> (isLarge ? largePrepared : 64, isLarge ? largeBlocks : smallBlocks));
    Fed* const pairs[2][2] = { { built[0].get(), built[1].get() }, { built[2].get(), built[3].get() } };

    juce::AudioBuffer<float> scratch (2, largePrepared);
    const int turn = (int) sampleRate + 64;   // a second and a block: turns start anywhere in the cycle

    auto feedTurn = [&scratch] (Fed& f, int numSamples)
    {
        return feedProcessor (f.processor, scratch, f.blocks, f.next, f.position, numSamples);
    };

    // Warm-up: three cycles each (caches, the first fades).
    for (auto& f : built)
        feedTurn (*f, warmUpSamples);

    int pair = 0;
    for (auto _ : state)
        for (int done = 0; done < (int) sampleRate * noiseSeconds; done += turn, pair ^= 1)
            for (auto* f : pairs[pair])
                f->seconds += feedTurn (*f, turn);

    const double audioSeconds = (double) turn * std::ceil ((double) sampleRate * noiseSeconds / turn) / sampleRate;
    const double largeSeconds = built[0]->seconds + built[3]->seconds;
    const double smallSeconds = built[1]->seconds + built[2]->seconds;
    state.counters["prepared4096_s_per_audio_s"] = largeSeconds / audioSeconds;
    state.counters["prepared64_s_per_audio_s"] = smallSeconds / audioSeconds;
    state.counters["ratio"] = largeSeconds / smallSeconds;
    record ("PreparedLargeCost", feed, largeSeconds / audioSeconds);
    record ("PreparedSmallCost", feed, smallSeconds / audioSeconds);

    for (auto& f : built)
        f->processor.releaseResources();
}
} // namespace

BENCHMARK (Product_Callbacks)->Apply (applyBlockSizes)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Product_PreparedLarge)->Arg (64)->Arg (32)->Arg (0)->Iterations (1)->Unit (benchmark::kMillisecond);
