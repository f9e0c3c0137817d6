// Real forward + inverse transforms of the delay lines' FFT against FFTW (single precision,
// FFTW_MEASURE) at N = 128, 2048 and 32768 real samples.
//
// RealPair: two real signals of N samples each, forward and back; ours packs them into one
//           complex transform of N points (how the engine transforms its channel pairs), FFTW
//           runs r2c and c2r on each.
// Real:     one real signal of N samples; ours is one complex transform of N points with zero
//           imaginary parts, FFTW one r2c and one c2r.
// Ours works in place, so each iteration also refills its input buffers (as the engine writes
// fresh samples into them); FFTW runs out of place and keeps its input.
// Ours runs on AVX where the processor has it; the ..._Zep2Sse runs keep to SSE, what the
// Windows (MinGW) build always uses. FFTW picks its own instruction set.

#include "engine/SplitRadixFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>
#include <vector>

using namespace QCONVOLUTION4;

namespace
{
std::vector<float> randomSamples (int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

/** An aligned buffer holding samples (up to n/2) in its real slots, zeros elsewhere. */
float* interleavedSignal (MemoryManager& memory, int n, const std::vector<float>& samples)
{
    auto* a = static_cast<float*> (memory.allocate (fftBufferFloats (n) * (int) sizeof (float), "bench"));
    for (size_t j = 0; j < samples.size(); ++j)
        a[2 * j] = samples[j];
    return a;
}

template <bool pair, bool sseOnly = false>
void ourTransforms (benchmark::State& state)
{
    fftAllowAvx (! sseOnly);
    const int points = (int) state.range (0);
    const int n = 2 * points;
    const size_t bytes = (size_t) fftBufferFloats (n) * sizeof (float);

    MemoryManager memory;
    SplitRadixFFT fft (0, n);
    const float* sourceA = interleavedSignal (memory, n, randomSamples (points, 1));
    const float* sourceB = interleavedSignal (memory, n, randomSamples (points, 2));
    float* a = interleavedSignal (memory, n, {});
    float* b = interleavedSignal (memory, n, {});

    for (auto _ : state)
    {
        std::memcpy (a, sourceA, bytes);

        if (pair)
        {
            std::memcpy (b, sourceB, bytes);
            fft.forwardRealPair (a, b);
            fft.inverseRealPair (a, b);
        }
        else
        {
            fft.forward (a);
            fft.inverse (a);
        }

        benchmark::DoNotOptimize (a);
        benchmark::DoNotOptimize (b);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * (pair ? 2 : 1));
    fftAllowAvx (true);
}

template <bool pair>
void fftwTransforms (benchmark::State& state)
{
    const int points = (int) state.range (0);
    const int signals = pair ? 2 : 1;

    std::vector<float*> in, out;
    std::vector<fftwf_complex*> spectrum;
    for (int s = 0; s < signals; ++s)
    {
        in.push_back (fftwf_alloc_real ((size_t) points));
        out.push_back (fftwf_alloc_real ((size_t) points));
        spectrum.push_back (fftwf_alloc_complex ((size_t) points / 2 + 1));
    }

    // Planning with FFTW_MEASURE overwrites the arrays, so the samples go in afterwards.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d (points, in[0], spectrum[0], FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d (points, spectrum[0], out[0], FFTW_MEASURE);

    for (int s = 0; s < signals; ++s)
    {
        const auto samples = randomSamples (points, (unsigned) s + 1);
        std::memcpy (in[(size_t) s], samples.data(), (size_t) points * sizeof (float));
    }

    for (auto _ : state)
    {
        for (int s = 0; s < signals; ++s)
            fftwf_execute_dft_r2c (forward, in[(size_t) s], spectrum[(size_t) s]);
        for (int s = 0; s < signals; ++s)
            fftwf_execute_dft_c2r (inverse, spectrum[(size_t) s], out[(size_t) s]);

        benchmark::DoNotOptimize (out[0]);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * signals);

    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    for (int s = 0; s < signals; ++s)
    {
        fftwf_free (in[(size_t) s]);
        fftwf_free (out[(size_t) s]);
        fftwf_free (spectrum[(size_t) s]);
    }
}

void sizes (benchmark::internal::Benchmark* b)
{
    b->Arg (128)->Arg (2048)->Arg (32768)->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK (ourTransforms<true>)->Name ("FFT_RealPair_Zep2")->Apply (sizes);
BENCHMARK (ourTransforms<true, true>)->Name ("FFT_RealPair_Zep2Sse")->Apply (sizes);
BENCHMARK (fftwTransforms<true>)->Name ("FFT_RealPair_Fftw")->Apply (sizes);
BENCHMARK (ourTransforms<false>)->Name ("FFT_Real_Zep2")->Apply (sizes);
BENCHMARK (fftwTransforms<false>)->Name ("FFT_Real_Fftw")->Apply (sizes);
