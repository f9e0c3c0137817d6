// The product's convolution workload (EngineWorkload.h) on three convolvers: stereo in, a
// 4-channel impulse of 24,006 samples routed true-stereo (L->0->L, L->1->R, R->2->L, R->3->R),
// host blocks of 64 to 4096 samples at 48 kHz.
//
// Zep2: OptimizedConvolution with that routing (zero latency), planned for the block size, as a
//       kernel built for a host prepared with that block size drives it.
// Zita: zita-convolver as its users run it at its best: FFTW's measured plans and vector mode
//       (set_options (OPT_FFTW_MEASURE | OPT_VECTOR_MODE)), quantum = smallest partition = block,
//       largest partition 8192, density 1.0, process (sync = true) so that its worker threads
//       always finish their share of every cycle.
// Juce: two stereo juce::dsp::Convolution instances with Latency {0}, one fed L on both
//       channels with impulse channels 0/1, the other R with 2/3, summed.
//
// Every figure is process CPU time (all threads) per second of audio, so run the whole
// executable pinned to one core (./bench.sh does): a peer's helper threads then share the core
// with the thread that calls it, as they would in a host. The table with the ratios is printed at
// the end of the run (BenchMain.cpp).

#include "EngineWorkload.h"
#include "engine/Convolvers.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sched.h>
#include <string>
#include <thread>

namespace
{
using namespace EngineWorkload;

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

/** Runs block until the benchmark stops and records CPU seconds per audio second. */
template <typename Block>
void measure (benchmark::State& state, const char* name, int blockSize, Block&& block)
{
    const double cpuStart = processCpuSeconds();
    long long blocks = 0;

    for (auto _ : state)
    {
        block();
        ++blocks;
    }

    const double audioSeconds = (double) blocks * blockSize / sampleRate;
    const double perAudioSecond = (processCpuSeconds() - cpuStart) / audioSeconds;
    state.counters["cpu_s_per_audio_s"] = perAudioSecond;
    record (name, blockSize, perAudioSecond);
}

//==============================================================================
void Convolution_Zep2 (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto ir = makeImpulse();
    const auto input = makeNoise (blockSize);
    juce::AudioBuffer<float> output (2, blockSize);

    ZaVoz::OptimizedConvolution conv;
    conv.setPlanBlockSize (blockSize);
    auto* routing = new std::vector<ZaVoz::ConvChannelMixItem> { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } };

    if (! conv.init (2, 2, new juce::AudioBuffer<float> (ir), routing))
    {
        state.SkipWithError ("init failed");
        return;
    }

    measure (state, "Zep2", blockSize, [&]
    {
        conv.process (blockSize, input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), true);
        benchmark::DoNotOptimize (output.getReadPointer (0)[0]);
    });
}

/** One running zita-convolver per block size, made on first use and kept until the process
    ends: stopping one reliably needs further process calls, and a worker thread that is still
    leaving while the object is cleaned up corrupts the heap. */
Convproc* zitaFor (int blockSize)
{
    static std::map<int, Convproc*> running;

    if (auto it = running.find (blockSize); it != running.end())
        return it->second;

    static const auto ir = makeImpulse();
    auto* conv = new Convproc();
    conv->set_options (Convproc::OPT_FFTW_MEASURE | Convproc::OPT_VECTOR_MODE);

    if (conv->configure (2, 2, impulseLength, (uint32_t) blockSize, (uint32_t) blockSize, Convproc::MAXPART, 1.0f) != 0)
        return nullptr;

    const int paths[4][3] = { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 0, 2 }, { 1, 1, 3 } }; // in, out, impulse channel
    for (const auto& p : paths)
        conv->impdata_create ((uint32_t) p[0], (uint32_t) p[1], 1, const_cast<float*> (ir.getReadPointer (p[2])), 0, impulseLength);

    if (conv->start_process (0, SCHED_OTHER) != 0)
        return nullptr;

    running[blockSize] = conv;
    return conv;
}

void Convolution_Zita (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto input = makeNoise (blockSize);
    auto* conv = zitaFor (blockSize);

    if (conv == nullptr)
    {
        state.SkipWithError ("zita-convolver set-up failed");
        return;
    }

    measure (state, "Zita", blockSize, [&]
    {
        std::memcpy (conv->inpdata (0), input.getReadPointer (0), sizeof (float) * (size_t) blockSize);
        std::memcpy (conv->inpdata (1), input.getReadPointer (1), sizeof (float) * (size_t) blockSize);
        conv->process (true);
        benchmark::DoNotOptimize (conv->outdata (0)[0]);
        benchmark::DoNotOptimize (conv->outdata (1)[0]);
    });
}

void Convolution_Juce (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto ir = makeImpulse();
    const auto input = makeNoise (blockSize);
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, 2 };

    juce::dsp::Convolution fromLeft { juce::dsp::Convolution::Latency { 0 } };
    juce::dsp::Convolution fromRight { juce::dsp::Convolution::Latency { 0 } };
    juce::AudioBuffer<float> left (2, blockSize), right (2, blockSize), output (2, blockSize);

    for (auto* c : { &fromLeft, &fromRight })
    {
        c->prepare (processSpec);
        const int first = c == &fromLeft ? 0 : 2;
        juce::AudioBuffer<float> pair (2, impulseLength);
        pair.copyFrom (0, 0, ir, first, 0, impulseLength);
        pair.copyFrom (1, 0, ir, first + 1, 0, impulseLength);
        c->loadImpulseResponse (std::move (pair), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    }

    // The impulses are loaded in the background and taken up by process.
    for (int tries = 0; tries < 2000 && (fromLeft.getCurrentIRSize() != impulseLength
                                         || fromRight.getCurrentIRSize() != impulseLength); ++tries)
    {
        juce::dsp::AudioBlock<float> block (left);
        fromLeft.process (juce::dsp::ProcessContextReplacing<float> (block));
        juce::dsp::AudioBlock<float> block2 (right);
        fromRight.process (juce::dsp::ProcessContextReplacing<float> (block2));
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    if (fromLeft.getCurrentIRSize() != impulseLength || fromRight.getCurrentIRSize() != impulseLength)
    {
        state.SkipWithError ("impulse not loaded");
        return;
    }

    measure (state, "Juce", blockSize, [&]
    {
        for (int c = 0; c < 2; ++c)
        {
            left.copyFrom (c, 0, input, 0, 0, blockSize);
            right.copyFrom (c, 0, input, 1, 0, blockSize);
        }

        juce::dsp::AudioBlock<float> l (left), r (right);
        fromLeft.process (juce::dsp::ProcessContextReplacing<float> (l));
        fromRight.process (juce::dsp::ProcessContextReplacing<float> (r));

        for (int c = 0; c < 2; ++c)
        {
            output.copyFrom (c, 0, left, c, 0, blockSize);
            output.addFrom (c, 0, right, c, 0, blockSize);
        }

        benchmark::DoNotOptimize (output.getReadPointer (0)[0]);
    });
}

void convolutionBlockSizes (benchmark::internal::Benchmark* b)
{
    for (int blockSize : blockSizes)
        b->Arg (blockSize);
}
} // namespace

BENCHMARK (Convolution_Zep2)->Apply (convolutionBlockSizes)->MeasureProcessCPUTime()->MinTime (2.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (Convolution_Zita)->Apply (convolutionBlockSizes)->MeasureProcessCPUTime()->MinTime (2.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (Convolution_Juce)->Apply (convolutionBlockSizes)->MeasureProcessCPUTime()->MinTime (2.0)->Unit (benchmark::kMicrosecond);
