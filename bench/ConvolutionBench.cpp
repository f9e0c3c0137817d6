// The product's convolution workload (EngineWorkload.h) on three convolvers: stereo in, a
// 4-channel impulse of 24,006 samples routed true-stereo (L->0->L, L->1->R, R->2->L, R->3->R),
// host blocks of 64 to 4096 samples at 48 kHz.
//
// Zep2: OptimizedConvolution with that routing (zero latency), as a kernel drives it.
// Zita: zita-convolver as its users run it at its best: FFTW's measured plans and vector mode
//       (set_options (OPT_FFTW_MEASURE | OPT_VECTOR_MODE)), quantum = smallest partition = block,
//       largest partition 8192, density 1.0, process (sync = true) so that its worker threads
//       always finish their share of every cycle.
// Juce: two stereo juce::dsp::Convolution instances with Latency {0}, one fed L on both
//       channels with impulse channels 0/1, the other R with 2/3, summed.
//
// Convolution_SideBySide/<block> runs the three in turn, a few seconds of audio each, for several
// rounds, so that a busy machine weighs on all of them alike; each figure is the median over the
// rounds of the process CPU time (all threads) per second of audio. Run the whole executable
// pinned to one core (./bench.sh does): a peer's helper threads then share the core with the
// thread that calls it, as they would in a host. The table with the ratios is printed at the end
// of the run (BenchMain.cpp).

#include "EngineWorkload.h"
#include "engine/Convolvers.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace EngineWorkload;

constexpr int rounds = 7;                 // turns of each convolver
constexpr double secondsPerRound = 6.0;   // audio each convolver renders per turn

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

/** One convolver on the workload: renders one block of the noise per call. */
class Convolver
{
public:
    virtual ~Convolver() = default;
    virtual bool isReady() const = 0;
    virtual void renderBlock() = 0;
};

//==============================================================================
class Zep2Convolver : public Convolver
{
public:
    explicit Zep2Convolver (int blockSizeToUse)
        : blockSize (blockSizeToUse), input (makeNoise (blockSizeToUse)), output (2, blockSizeToUse)
    {
        ready = initEngine (conv);
    }

    bool isReady() const override { return ready; }

    void renderBlock() override
    {
        conv.process (blockSize, input.getArrayOfReadPointers(), output.getArrayOfWritePointers(), true);
        benchmark::DoNotOptimize (output.getReadPointer (0)[0]);
    }

private:
    const int blockSize;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> output;
    ZaVoz::OptimizedConvolution conv;
    bool ready = false;
};

//==============================================================================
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

class ZitaConvolver : public Convolver
{
public:
    explicit ZitaConvolver (int blockSizeToUse)
        : blockSize (blockSizeToUse), input (makeNoise (blockSizeToUse)), conv (zitaFor (blockSizeToUse))
    {
    }

    bool isReady() const override { return conv != nullptr; }

    void renderBlock() override
    {
        std::memcpy (conv->inpdata (0), input.getReadPointer (0), sizeof (float) * (size_t) blockSize);
        std::memcpy (conv->inpdata (1), input.getReadPointer (1), sizeof (float) * (size_t) blockSize);
        conv->process (true);
        benchmark::DoNotOptimize (conv->outdata (0)[0]);
        benchmark::DoNotOptimize (conv->outdata (1)[0]);
    }

private:
    const int blockSize;
    const juce::AudioBuffer<float> input;
    Convproc* conv;
};

//==============================================================================
class JuceConvolver : public Convolver
{
public:
    explicit JuceConvolver (int blockSizeToUse)
        : blockSize (blockSizeToUse), input (makeNoise (blockSizeToUse)),
          left (2, blockSizeToUse), right (2, blockSizeToUse), output (2, blockSizeToUse)
    {
        const auto ir = makeImpulse();
        const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) blockSize, 2 };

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
        for (int tries = 0; tries < 2000 && ! isReady(); ++tries)
        {
            renderBlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    bool isReady() const override
    {
        return fromLeft.getCurrentIRSize() == impulseLength && fromRight.getCurrentIRSize() == impulseLength;
    }

    void renderBlock() override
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
    }

private:
    const int blockSize;
    const juce::AudioBuffer<float> input;
    juce::dsp::Convolution fromLeft { juce::dsp::Convolution::Latency { 0 } };
    juce::dsp::Convolution fromRight { juce::dsp::Convolution::Latency { 0 } };
    juce::AudioBuffer<float> left, right, output;
};

//==============================================================================
void Convolution_SideBySide (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int blocksPerRound = std::max (1, (int) (secondsPerRound * sampleRate) / blockSize);
    const double audioPerRound = (double) blocksPerRound * blockSize / sampleRate;

    struct Entry
    {
        const char* name;
        std::unique_ptr<Convolver> convolver;
        std::vector<double> perRound;  // CPU seconds per second of audio, one per round
    };

    Entry entries[] = { { "Zep2", std::make_unique<Zep2Convolver> (blockSize), {} },
                        { "Zita", std::make_unique<ZitaConvolver> (blockSize), {} },
                        { "Juce", std::make_unique<JuceConvolver> (blockSize), {} } };

    for (auto& e : entries)
    {
        if (! e.convolver->isReady())
        {
            state.SkipWithError ((std::string (e.name) + " set-up failed").c_str());
            return;
        }

        for (int b = 0; b < blocksPerRound / 4 + 1; ++b)   // warm caches and plans
            e.convolver->renderBlock();
    }

    for (auto _ : state)
    {
        for (int round = 0; round < rounds; ++round)
        {
            for (auto& e : entries)
            {
                const double start = processCpuSeconds();

                for (int b = 0; b < blocksPerRound; ++b)
                    e.convolver->renderBlock();

                e.perRound.push_back ((processCpuSeconds() - start) / audioPerRound);
            }
        }
    }

    for (auto& e : entries)
    {
        const double value = medianOf (e.perRound);
        state.counters[std::string (e.name) + "_s_per_audio_s"] = value;
        record (e.name, blockSize, value);
    }

    state.counters["Zep2/Zita"] = *find ("Zep2", blockSize) / *find ("Zita", blockSize);
    state.counters["Zep2/Juce"] = *find ("Zep2", blockSize) / *find ("Juce", blockSize);
}
} // namespace

BENCHMARK (Convolution_SideBySide)->Apply (applyBlockSizes)->Iterations (1)->Unit (benchmark::kMillisecond);

/** Our engine alone, one host block per iteration: for profiling (callgrind, perf) without the
    reference convolvers in the picture. */
void Convolution_Zep2Alone (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    Zep2Convolver convolver (blockSize);

    if (! convolver.isReady())
    {
        state.SkipWithError ("init failed");
        return;
    }

    for (auto _ : state)
        convolver.renderBlock();

    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK (Convolution_Zep2Alone)->Apply (applyBlockSizes);
