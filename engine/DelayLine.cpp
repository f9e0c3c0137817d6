#include "engine/DelayLine.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
 #include <immintrin.h>
 #define ZEP2_X86_SIMD 1
 // MinGW's GCC does not keep the stack 32-byte aligned for spilled AVX registers, so the
 // Windows build of GCC stays with the SSE products.
 #if defined(_WIN32) && defined(__GNUC__) && ! defined(__clang__)
  #define ZEP2_AVX_PRODUCTS 0
 #else
  #define ZEP2_AVX_PRODUCTS 1
 #endif
#endif

namespace QCONVOLUTION4
{

namespace
{
    // Products of spectra in [8 Re, 8 Im] group pairs, summed over many terms into one output
    // while the sums stay in registers. Every path does the same operations in the same order
    // (re = aRe bRe - aIm bIm, im = aRe bIm + aIm bRe, added term by term), so they agree bit
    // for bit.
    using Term = SpectrumProductTerm;

    void macTermsScalar (float* out, const Term* terms, int numTerms, int numPairs, bool overwrite) noexcept
    {
        for (int g = 0; g < numPairs; ++g)
        {
            const int off = 16 * g;
            float re[8], im[8];
            int t = 0;

            if (overwrite)
            {
                for (int j = 0; j < 8; ++j)
                {
                    const float* a = terms[0].a + off;
                    const float* b = terms[0].b + off;
                    re[j] = a[j] * b[j] - a[8 + j] * b[8 + j];
                    im[j] = a[j] * b[8 + j] + a[8 + j] * b[j];
                }
                t = 1;
            }
            else
            {
                for (int j = 0; j < 8; ++j)
                {
                    re[j] = out[off + j];
                    im[j] = out[off + 8 + j];
                }
            }

            for (; t < numTerms; ++t)
            {
                const float* a = terms[t].a + off;
                const float* b = terms[t].b + off;

                for (int j = 0; j < 8; ++j)
                {
                    re[j] = re[j] + (a[j] * b[j] - a[8 + j] * b[8 + j]);
                    im[j] = im[j] + (a[j] * b[8 + j] + a[8 + j] * b[j]);
                }
            }

            for (int j = 0; j < 8; ++j)
            {
                out[off + j] = re[j];
                out[off + 8 + j] = im[j];
            }
        }
    }

   #if ZEP2_X86_SIMD
    void macTermsSse (float* out, const Term* terms, int numTerms, int numPairs, bool overwrite) noexcept
    {
        for (int g = 0; g < numPairs; ++g)
        {
            const int off = 16 * g;
            __m128 re0, re1, im0, im1;
            int t = 0;

            auto product = [off] (const Term& term, __m128& r0, __m128& r1, __m128& i0, __m128& i1)
            {
                const float* a = term.a + off;
                const float* b = term.b + off;
                const __m128 aRe0 = _mm_load_ps (a), aRe1 = _mm_load_ps (a + 4);
                const __m128 aIm0 = _mm_load_ps (a + 8), aIm1 = _mm_load_ps (a + 12);
                const __m128 bRe0 = _mm_load_ps (b), bRe1 = _mm_load_ps (b + 4);
                const __m128 bIm0 = _mm_load_ps (b + 8), bIm1 = _mm_load_ps (b + 12);
                r0 = _mm_sub_ps (_mm_mul_ps (aRe0, bRe0), _mm_mul_ps (aIm0, bIm0));
                r1 = _mm_sub_ps (_mm_mul_ps (aRe1, bRe1), _mm_mul_ps (aIm1, bIm1));
                i0 = _mm_add_ps (_mm_mul_ps (aRe0, bIm0), _mm_mul_ps (aIm0, bRe0));
                i1 = _mm_add_ps (_mm_mul_ps (aRe1, bIm1), _mm_mul_ps (aIm1, bRe1));
            };

            if (overwrite)
            {
                product (terms[0], re0, re1, im0, im1);
                t = 1;
            }
            else
            {
                re0 = _mm_load_ps (out + off);
                re1 = _mm_load_ps (out + off + 4);
                im0 = _mm_load_ps (out + off + 8);
                im1 = _mm_load_ps (out + off + 12);
            }

            for (; t < numTerms; ++t)
            {
                __m128 r0, r1, i0, i1;
                product (terms[t], r0, r1, i0, i1);
                re0 = _mm_add_ps (re0, r0);
                re1 = _mm_add_ps (re1, r1);
                im0 = _mm_add_ps (im0, i0);
                im1 = _mm_add_ps (im1, i1);
            }

            _mm_store_ps (out + off, re0);
            _mm_store_ps (out + off + 4, re1);
            _mm_store_ps (out + off + 8, im0);
            _mm_store_ps (out + off + 12, im1);
        }
    }

   #if ZEP2_AVX_PRODUCTS
   #if defined(__GNUC__) || defined(__clang__)
    __attribute__ ((target ("avx")))
   #endif
    void macTermsAvx (float* out, const Term* terms, int numTerms, int numPairs, bool overwrite) noexcept
    {
        // Blocks are 16-byte aligned, so the 32-byte accesses are unaligned ones. Runs of
        // `chunk` pairs keep their sums in registers while every term streams through them.
        constexpr int chunk = 4;
        int g = 0;

        for (; g + chunk <= numPairs; g += chunk)
        {
            const int off = 16 * g;
            __m256 re[chunk], im[chunk];
            int t = 0;

            if (overwrite)
            {
                const float* a = terms[0].a + off;
                const float* b = terms[0].b + off;

                for (int c = 0; c < chunk; ++c)
                {
                    const __m256 aRe = _mm256_loadu_ps (a + 16 * c), aIm = _mm256_loadu_ps (a + 16 * c + 8);
                    const __m256 bRe = _mm256_loadu_ps (b + 16 * c), bIm = _mm256_loadu_ps (b + 16 * c + 8);
                    re[c] = _mm256_sub_ps (_mm256_mul_ps (aRe, bRe), _mm256_mul_ps (aIm, bIm));
                    im[c] = _mm256_add_ps (_mm256_mul_ps (aRe, bIm), _mm256_mul_ps (aIm, bRe));
                }

                t = 1;
            }
            else
            {
                for (int c = 0; c < chunk; ++c)
                {
                    re[c] = _mm256_loadu_ps (out + off + 16 * c);
                    im[c] = _mm256_loadu_ps (out + off + 16 * c + 8);
                }
            }

            for (; t < numTerms; ++t)
            {
                const float* a = terms[t].a + off;
                const float* b = terms[t].b + off;

                for (int c = 0; c < chunk; ++c)
                {
                    const __m256 aRe = _mm256_loadu_ps (a + 16 * c), aIm = _mm256_loadu_ps (a + 16 * c + 8);
                    const __m256 bRe = _mm256_loadu_ps (b + 16 * c), bIm = _mm256_loadu_ps (b + 16 * c + 8);
                    re[c] = _mm256_add_ps (re[c], _mm256_sub_ps (_mm256_mul_ps (aRe, bRe), _mm256_mul_ps (aIm, bIm)));
                    im[c] = _mm256_add_ps (im[c], _mm256_add_ps (_mm256_mul_ps (aRe, bIm), _mm256_mul_ps (aIm, bRe)));
                }
            }

            for (int c = 0; c < chunk; ++c)
            {
                _mm256_storeu_ps (out + off + 16 * c, re[c]);
                _mm256_storeu_ps (out + off + 16 * c + 8, im[c]);
            }
        }

        for (; g < numPairs; ++g)
        {
            const int off = 16 * g;
            __m256 re, im;
            int t = 0;

            if (overwrite)
            {
                const float* a = terms[0].a + off;
                const float* b = terms[0].b + off;
                const __m256 aRe = _mm256_loadu_ps (a), aIm = _mm256_loadu_ps (a + 8);
                const __m256 bRe = _mm256_loadu_ps (b), bIm = _mm256_loadu_ps (b + 8);
                re = _mm256_sub_ps (_mm256_mul_ps (aRe, bRe), _mm256_mul_ps (aIm, bIm));
                im = _mm256_add_ps (_mm256_mul_ps (aRe, bIm), _mm256_mul_ps (aIm, bRe));
                t = 1;
            }
            else
            {
                re = _mm256_loadu_ps (out + off);
                im = _mm256_loadu_ps (out + off + 8);
            }

            for (; t < numTerms; ++t)
            {
                const float* a = terms[t].a + off;
                const float* b = terms[t].b + off;
                const __m256 aRe = _mm256_loadu_ps (a), aIm = _mm256_loadu_ps (a + 8);
                const __m256 bRe = _mm256_loadu_ps (b), bIm = _mm256_loadu_ps (b + 8);
                re = _mm256_add_ps (re, _mm256_sub_ps (_mm256_mul_ps (aRe, bRe), _mm256_mul_ps (aIm, bIm)));
                im = _mm256_add_ps (im, _mm256_add_ps (_mm256_mul_ps (aRe, bIm), _mm256_mul_ps (aIm, bRe)));
            }

            _mm256_storeu_ps (out + off, re);
            _mm256_storeu_ps (out + off + 8, im);
        }
    }
   #endif
   #endif

    std::string bufferTag (int exponent, int channel, const char* kind, int floats)
    {
        return "Basis " + std::to_string (exponent) + "Channel: " + std::to_string (channel) + kind
               + std::to_string (floats) + " Channel" + std::to_string (channel);
    }

    float* allocateFloats (MemoryManager& memory, int floats, const std::string& tag)
    {
        return static_cast<float*> (memory.allocate (floats * (int) sizeof (float), tag));
    }
}

//==============================================================================
DLine::DLine (int exponentToUse, int numIns, int numIRs, int numOuts, int segmentToUse,
              int sse, int fftFlag, const RoutingMatrix& matrix)
    : memory (new MemoryManager()),
      inputSpectra (memory),
      impulseSpectra (memory)
{
    setUp (exponentToUse, numIns, numIRs, numOuts, segmentToUse, true, sse, fftFlag, matrix);
}

DLine::~DLine()
{
    inputSpectra.resize (0, 0, 0);
    impulseSpectra.resize (0, 0, 0);
    releaseBuffers();
    delete memory;
}

void DLine::releaseBuffers()
{
    auto release = [this] (auto*& p)
    {
        if (p != nullptr)
            memory->release (p);
        p = nullptr;
    };

    release (sliceWork);
    release (sliceTable);

    for (int i = 0; i < 64; ++i)
    {
        release (input[i]);
        release (inConvert[i]);
        release (work[i]);
        release (output1[i]);
        release (output2[i]);
        release (outConvert[i]);
    }

    delete fft;
    fft = nullptr;
}

void DLine::setUp (int exponentToUse, int numIns, int numIRs, int numOuts, int segmentToUse,
                   bool firstTime, int sse, int fftFlag, const RoutingMatrix& matrix)
{
    if (! firstTime)
        releaseBuffers();

    exponent = exponentToUse;
    N = 1 << exponent;
    halfN = N / 2;
    n = 2 * N;
    segment = segmentToUse < 0 ? halfN : segmentToUse;
    jassert (segment > 1 && segment <= halfN); // a partition and its product must fit in N points

    numInputs = juce::jlimit (0, 64, numIns);
    numImpulseChannels = juce::jlimit (0, 64, numIRs);
    numOutputs = juce::jlimit (0, 64, numOuts);
    inputPairs = (numInputs + 1) / 2;
    outputPairs = (numOutputs + 1) / 2;

    stepsPerTransform = fftCountSteps (n, leafBlocks);
    scale = 1.0f / (float) N;
    useSse = sse != 0;
    pairsPerQuarter = N / 64;
    spectrumPairs = N / 16 + 1;
   #if ZEP2_X86_SIMD
    useAvx = ZEP2_AVX_PRODUCTS && useSse && juce::SystemStats::hasAVX();
   #else
    useSse = false;
   #endif

    fft = new SplitRadixFFT (fftFlag, n);

    sliceWork = static_cast<int*> (memory->allocate (fftWorkInts (n) * (int) sizeof (int),
        "Basis " + std::to_string (exponent) + " Workarea, Singles: " + std::to_string (N)));
    sliceTable = allocateFloats (*memory, fftTableFloats (n),
        "Basis " + std::to_string (exponent) + " Sintable, Singles: " + std::to_string (N));

    for (int i = 0; i < numInputs; ++i)
    {
        input[i] = allocateFloats (*memory, n, bufferTag (exponent, i, " Inputbuffer, Singles: ", n));
        inConvert[i] = allocateFloats (*memory, n, bufferTag (exponent, i, " InConvertbuffer, Singles: ", n));
    }

    for (int o = 0; o < numOutputs; ++o)
    {
        work[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " workbuffer, Singles: ", n));
        output1[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " Outputbuffer1, Singles: ", n));
        output2[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " Outputbuffer2, Singles: ", n));
        outConvert[o] = allocateFloats (*memory, n, bufferTag (exponent, o, " OutConverbuffer, Singles: ", n));
    }

    setAllFirstFlags();
    routing = matrix;

    routes.clear();
    for (auto& r : routesByOutput)
        r.clear();
    std::fill (std::begin (outputFed), std::end (outputFed), false);

    for (int i = 0; i < numInputs; ++i)
        for (int j = 0; j < numImpulseChannels; ++j)
        {
            const int o = routing[i][j];

            if (o >= 0 && o < numOutputs)
            {
                routes.push_back ({ i, j, o });
                routesByOutput[o].push_back ({ i, j, o });
                outputFed[o] = true;
            }
        }

    numPartitions = 0;
    quarterSteps = 0;
    macProgress = 0;
    forwardStepsDone = 0;
    inverseStepsDone = 0;
    fillPosition = 0;
    stageLength = -1;
    empty = false;

    // A line set up again in place must not carry the spectra of past input into the new
    // impulse, and its ring starts where a fresh one does.
    inputSpectra.clear();
    ringHead = 0;
    macBase = 0;
    forwardFinishedAt = 0;

    // The sliced transforms only read their tables: make them here, never on the audio thread.
    fftMakeTables (n, sliceWork, sliceTable);
}

void DLine::setStageLength (int length)
{
    stageLength = length;

    if (length > 0)
    {
        empty = false;
        numPartitions = (length + segment - 1) / segment;
        quarterSteps = 4 * numPartitions;
        inputSpectra.resize (numInputs, numPartitions, n);
        impulseSpectra.resize (numImpulseChannels, numPartitions, n);

        size_t mostRoutes = 0;
        for (const auto& r : routesByOutput)
            mostRoutes = std::max (mostRoutes, r.size());

        macTerms.assign ((size_t) numPartitions * std::max<size_t> (1, mostRoutes), {});
        passColumns.assign ((size_t) numPartitions, 0);
        passPartitions.assign ((size_t) numPartitions, 0);

        // The products look blocks up by index many times per pass: keep plain copies of the
        // two arrays' pointers (the ring's copy follows every push).
        ringBlocks.assign ((size_t) (numInputs * numPartitions), nullptr);
        impulseBlocks.assign ((size_t) (numImpulseChannels * numPartitions), nullptr);

        for (int i = 0; i < numInputs; ++i)
            for (int c = 0; c < numPartitions; ++c)
                ringBlocks[(size_t) (i * numPartitions + c)] = inputSpectra.get (i, c);

        for (int j = 0; j < numImpulseChannels; ++j)
            for (int c = 0; c < numPartitions; ++c)
                impulseBlocks[(size_t) (j * numPartitions + c)] = impulseSpectra.get (j, c);
    }
    else
    {
        empty = true;
    }
}

void DLine::loadImpulseChannel (int channel, const float* samples, int startOffsetInImpulse)
{
    if (empty || channel < 0 || channel >= numImpulseChannels || samples == nullptr || numPartitions <= 0)
        return;

    impulseChannels[channel] = samples;
    startOffset = startOffsetInImpulse;

    auto fillPartition = [this, samples] (float* block, int partition)
    {
        std::fill (block, block + n, 0.0f);
        const int first = partition * segment;
        const int count = std::min (segment, stageLength - first);

        for (int t = 0; t < count; ++t)
            block[2 * t] = samples[first + t];
    };

    for (int k = 0; k < numPartitions; k += 2)
    {
        auto* a = impulseSpectra.get (channel, k);
        fillPartition (a, k);

        if (k + 1 < numPartitions)
        {
            auto* b = impulseSpectra.get (channel, k + 1);
            fillPartition (b, k + 1);
            fft->forwardRealPair (a, b);
            swapGroupLayout (b);
        }
        else
        {
            fft->forward (a);
        }

        swapGroupLayout (a);
    }
}

void DLine::reset()
{
    fillPosition = 0;
    macProgress = 0;
    forwardStepsDone = 0;
    inverseStepsDone = 0;

    for (int i = 0; i < numInputs; ++i)
    {
        std::fill (input[i], input[i] + n, 0.0f);
        std::fill (inConvert[i], inConvert[i] + n, 0.0f);
    }

    for (int o = 0; o < numOutputs; ++o)
    {
        std::fill (work[o], work[o] + n, 0.0f);
        std::fill (outConvert[o], outConvert[o] + n, 0.0f);
        std::fill (output1[o], output1[o] + n, 0.0f);
        std::fill (output2[o], output2[o] + n, 0.0f);
    }

    setAllFirstFlags();
    inputSpectra.clear();
    ringHead = 0;
    macBase = 0;
    forwardFinishedAt = 0;
}

//==============================================================================
void DLine::takeInput (const float* const* inputs, int offset, int numSamples, bool zeroRest)
{
    const int d = fillPosition;

    for (int i = 0; i < numInputs; ++i)
    {
        float* dest = input[i];
        const float* src = inputs[i] + offset;

        for (int t = 0; t < numSamples; ++t)
        {
            dest[2 * (d + t)] = src[t];
            dest[2 * (d + t) + 1] = 0.0f;
        }

        if (zeroRest)
            std::fill (dest + 2 * (d + numSamples), dest + n, 0.0f);
        else
            std::fill (dest + 2 * (segment + d), dest + 2 * (segment + d + numSamples), 0.0f);
    }
}

void DLine::forwardAllInputs()
{
    for (int i = 0; i < numInputs; i += 2)
    {
        if (i + 1 < numInputs)
            fft->forwardRealPair (inConvert[i], inConvert[i + 1]);
        else
            fft->forward (inConvert[i]);
    }
}

void DLine::inverseAllOutputs()
{
    for (int o = 0; o < numOutputs; o += 2)
    {
        if (o + 1 < numOutputs)
            fft->inverseRealPair (outConvert[o], outConvert[o + 1]);
        else
            fft->inverse (outConvert[o]);
    }
}

void DLine::pushSpectra()
{
    for (int i = 0; i < numInputs; ++i)
    {
        float* old = inputSpectra.get (i, ringHead);
        inputSpectra.set (inConvert[i], i, ringHead);
        ringBlocks[(size_t) (i * numPartitions + ringHead)] = inConvert[i];
        inConvert[i] = old;
    }

    ringHead = (ringHead + 1) % numPartitions;
}

void DLine::setAllFirstFlags() noexcept
{
    for (auto& row : firstFlags)
        for (auto& f : row)
            f = true;
}

void DLine::accumulatePartitions (const int* columns, const int* partitions, int count,
                                  int firstQuarter, int lastQuarter) noexcept
{
    if (count <= 0)
        return;

    const int firstPair = firstQuarter * pairsPerQuarter;
    const int numPairs = (lastQuarter - firstQuarter + 1) * pairsPerQuarter + (lastQuarter == 3 ? 1 : 0);
    const int offset = firstPair * 16;
    auto* terms = macTerms.data();

    for (int o = 0; o < numOutputs; ++o)
    {
        const auto& outputRoutes = routesByOutput[o];

        if (outputRoutes.empty())
            continue;

        int numTerms = 0;

        for (int c = 0; c < count; ++c)
            for (const auto& r : outputRoutes)
                terms[numTerms++] = { ringBlocks[(size_t) (r.input * numPartitions + columns[c])] + offset,
                                      impulseBlocks[(size_t) (r.impulseChannel * numPartitions + partitions[c])] + offset };

        bool* flags = firstFlags[o];
        const bool overwrite = flags[firstQuarter];
        float* out = work[o] + offset;

       #if ZEP2_X86_SIMD
       #if ZEP2_AVX_PRODUCTS
        if (useAvx)
            macTermsAvx (out, terms, numTerms, numPairs, overwrite);
        else
       #endif
        if (useSse)
            macTermsSse (out, terms, numTerms, numPairs, overwrite);
        else
       #endif
            macTermsScalar (out, terms, numTerms, numPairs, overwrite);

        if (overwrite)
            for (int q = firstQuarter; q <= lastQuarter; ++q)
                flags[q] = false;
    }
}

void DLine::swapGroupLayout (float* spectrum) const noexcept
{
    for (int g = 0; g < spectrumPairs; ++g)
    {
        float* p = spectrum + 16 * g;

        for (int j = 4; j < 8; ++j)
            std::swap (p[j], p[j + 4]);
    }
}

void DLine::swapBuffers (float** a, float** b, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        std::swap (a[i], b[i]);
}

//==============================================================================
void HDLine::processHead (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    if (numSamples <= 0 || empty || numPartitions <= 0)
        return;

    const int B = segment;
    const int P = numPartitions;
    const int spectrumFloats = spectrumPairs * 16;

    for (int done = 0; done < numSamples;)
    {
        const int d = fillPosition;
        const int m = std::min (numSamples - done, B - d);
        const bool complete = d + m == B;

        // A partly filled segment is transformed as a zero-padded one.
        takeInput (inputs, done, m, true);
        swapBuffers (input, inConvert, numInputs);

        if (! complete)
            for (int i = 0; i < numInputs; ++i)
                std::memcpy (input[i], inConvert[i], sizeof (float) * (size_t) (2 * (d + m)));

        forwardAllInputs();
        for (int i = 0; i < numInputs; ++i)
            swapGroupLayout (inConvert[i]);
        pushSpectra();

        if (P > 1)
        {
            if (d == 0)
            {
                for (int k = 1; k < P; ++k)
                {
                    passColumns[(size_t) (k - 1)] = wrap (ringHead - 1 - k, P);
                    passPartitions[(size_t) (k - 1)] = k;
                }

                accumulatePartitions (passColumns.data(), passPartitions.data(), P - 1, 0, 3);
            }
            else
            {
                // work already holds the older partitions' sum from the first chunk of the segment.
                for (auto& row : firstFlags)
                    for (auto& f : row)
                        f = false;
            }
        }

        if (! complete)
            for (int o = 0; o < numOutputs; ++o)
                std::memcpy (outConvert[o], work[o], sizeof (float) * (size_t) spectrumFloats);

        accumulatePartition (wrap (ringHead - 1, P), 0, 0, 3);

        if (! complete)
            ringHead = wrap (ringHead - 1, P); // the next chunk's spectrum replaces this one

        swapBuffers (outConvert, work, numOutputs);
        setAllFirstFlags();
        for (int o = 0; o < numOutputs; ++o)
            swapGroupLayout (outConvert[o]);
        inverseAllOutputs();

        if (d > 0)
        {
            swapBuffers (outConvert, output1, numOutputs);
        }
        else
        {
            for (int o = 0; o < numOutputs; ++o)
            {
                float* oldOutput2 = output2[o];
                output2[o] = output1[o];
                output1[o] = outConvert[o];
                outConvert[o] = oldOutput2;
            }
        }

        for (int o = 0; o < numOutputs; ++o)
        {
            float* dest = outputs[o] + done;

            if (! outputFed[o])
            {
                if (clearFirst)
                    std::fill (dest, dest + m, 0.0f);
                continue;
            }

            const float* current = output1[o] + 2 * d;
            const float* previous = output2[o] + 2 * (B + d);

            if (clearFirst)
                for (int t = 0; t < m; ++t)
                    dest[t] = scale * current[2 * t] + scale * previous[2 * t];
            else
                for (int t = 0; t < m; ++t)
                    dest[t] += scale * current[2 * t] + scale * previous[2 * t];
        }

        fillPosition = complete ? 0 : d + m;
        done += m;
    }
}

//==============================================================================
void TDLine::processTail (bool clearFirst, int numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    if (numSamples <= 0 || empty || numPartitions <= 0)
        return;

    const int B = segment;

    for (int done = 0; done < numSamples;)
    {
        const int d = fillPosition;
        const int m = std::min (numSamples - done, B - d);

        takeInput (inputs, done, m, false);

        for (int o = 0; o < numOutputs; ++o)
        {
            float* dest = outputs[o] + done;

            if (! outputFed[o])
            {
                if (clearFirst)
                    std::fill (dest, dest + m, 0.0f);
                continue;
            }

            const float* current = output1[o] + 2 * d;
            const float* previous = output2[o] + 2 * (B + d);

            if (clearFirst)
                for (int t = 0; t < m; ++t)
                    dest[t] = scale * (current[2 * t] + previous[2 * t]);
            else
                for (int t = 0; t < m; ++t)
                    dest[t] += scale * (current[2 * t] + previous[2 * t]);
        }

        fillPosition += m;
        advance();

        if (fillPosition == B)
        {
            swapBuffers (input, inConvert, numInputs);
            forwardStepsDone = 0;
            fillPosition = 0;

            for (int o = 0; o < numOutputs; ++o)
            {
                float* oldOutput2 = output2[o];
                output2[o] = output1[o];
                output1[o] = outConvert[o];
                outConvert[o] = oldOutput2;
            }

            inverseStepsDone = 0;
        }

        done += m;
    }
}

void TDLine::advance() noexcept
{
    const int B = segment;
    const int Q = quarterSteps;
    const int S = stepsPerTransform;
    const int p = fillPosition;
    const int allSteps = S * (inputPairs + outputPairs);
    const int forwardSteps = S * inputPairs;

    // Forward transforms of the previous segment take the first share of this one.
    const bool forwardWasComplete = forwardStepsDone >= forwardSteps;
    const int forwardTarget = std::min (allSteps * p / B, forwardSteps);

    while (forwardStepsDone < forwardTarget)
    {
        const int pair = forwardStepsDone / S;
        const int step = forwardStepsDone % S;
        const int i = 2 * pair;

        if (i + 1 < numInputs)
            fftSlicedPair (step, leafBlocks, n, -1, inConvert[i], inConvert[i + 1], sliceWork, sliceTable);
        else
            fftSliced (step, leafBlocks, n, -1, inConvert[i], sliceWork, sliceTable);

        ++forwardStepsDone;
    }

    if (! forwardWasComplete && forwardStepsDone >= forwardSteps)
    {
        // The newest spectrum is here: finish the pass and start transforming its sum back.
        for (int i = 0; i < numInputs; ++i)
            swapGroupLayout (inConvert[i]);
        pushSpectra();
        runPassUpTo (Q - 1, true);
        swapBuffers (outConvert, work, numOutputs);
        setAllFirstFlags();
        for (int o = 0; o < numOutputs; ++o)
            swapGroupLayout (outConvert[o]);
        macProgress = 0;
        macBase = ringHead + 1;
        forwardFinishedAt = p;
    }
    else
    {
        // Spread the products of the running pass evenly until the next forward completion.
        const int f = forwardFinishedAt;
        int q;

        if (f != 0)
            q = ((p + B - f - 2) % (B - 1)) * (Q - 1) / (B - 1);
        else
            q = std::min (((p + B - 2) % (B - 1)) * (Q - 1) / (B - 1) * 2, Q - 1);

        runPassUpTo (q, false);
    }

    if (forwardStepsDone >= forwardSteps)
    {
        const int inverseTarget = allSteps * p / B;

        while (forwardStepsDone + inverseStepsDone < inverseTarget)
        {
            const int e = inverseStepsDone;
            const int o = 2 * (e / S);

            if (o + 1 < numOutputs)
                fftSlicedPair (e % S, leafBlocks, n, 1, outConvert[o], outConvert[o + 1], sliceWork, sliceTable);
            else
                fftSliced (e % S, leafBlocks, n, 1, outConvert[o], sliceWork, sliceTable);

            ++inverseStepsDone;
        }
    }
}

void TDLine::runPassUpTo (int quarterStep, bool force) noexcept
{
    const int P = numPartitions;
    int last = std::min (quarterStep, quarterSteps - 1);

    // Unforced, the last partition step waits for the spectrum that the next forward
    // transforms deliver.
    if (! force)
        last = std::min (last, 4 * (P - 1) - 1);

    // Steps k x 4 + r of one quarter r touch only that quarter of work: run them together.
    for (int r = 0; r < 4; ++r)
    {
        int count = 0;

        for (int k = (macProgress - r + 3) / 4; 4 * k + r <= last; ++k)
        {
            if (4 * k + r < macProgress)
                continue;

            passColumns[(size_t) count] = wrap (k + macBase, P);
            passPartitions[(size_t) count] = P - k - 1;
            ++count;
        }

        accumulatePartitions (passColumns.data(), passPartitions.data(), count, r, r);
    }

    if (last >= macProgress)
        macProgress = last + 1;
}

} // namespace QCONVOLUTION4
