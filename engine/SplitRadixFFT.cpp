#include "engine/SplitRadixFFT.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <emmintrin.h>

// The transform is a decimation-in-frequency FFT built from radix-4 stages: a stage over m
// floats (m/2 points) turns its block into four quarters, each the input of an m/8-point
// transform whose outputs are X(4k), X(4k + 2), X(4k + 1) and X(4k + 3); so after all stages
// the spectrum sits in bit-reversed order and one reordering pass puts it straight. Odd powers
// of two take one radix-2 level before the last, 4-point level. Sizes up to 8 points are
// transformed directly.
//
// The work is organised so that it can be cut into numbered steps: a first stage over the
// whole array; then, above 512 floats, a chain of middle stages down the last quarter to a leaf
// block of 256 or 512 floats; then the leaf blocks walked from the end, each preceded by the
// stages of whatever ancestors it is the first to reach (the tree step); then the reordering.
//
// The inverse transform is the forward one on conjugated data: the first stage conjugates its
// input and the final reordering conjugates the output.
//
// Twiddle table: one part per stage size m = 32 .. n floats at w + m/2 - 16, holding for each
// four j the cosines and sines of w^j and of w^3j, w = exp (2 pi i / (m/2)) (n - 16 floats in
// all); w^2j is computed from w^j. ip[0] = n/4 of the largest size made (the tables serve every n up to
// 4 ip[0]), ip[1] = 1, ip[2] = bits H of the reversal table, ip[3 ..] = the H-bit reversals.

namespace QCONVOLUTION4
{

namespace
{
    constexpr int slicedLimitFloats = 512;  // up to this size a sliced transform runs whole at step 0

    inline int log2Of (int x) noexcept
    {
        int b = 0;
        while ((1 << b) < x)
            ++b;
        return b;
    }

    inline int reverseBits (int x, int bits) noexcept
    {
        int r = 0;
        for (int i = 0; i < bits; ++i)
            r = (r << 1) | ((x >> i) & 1);
        return r;
    }

    /** The tables are made at set-up; a transform that finds them missing still gives the right
        result (they are made now), but the set-up missed a call. */
    inline void ensureTables (int n, int* ip, float* w) noexcept
    {
        if (4 * ip[0] < n)
        {
            jassertfalse;
            fftMakeTables (n, ip, w);
        }
    }

    /** A size that is no power of two in range is a caller's fault; transforming it would
        run outside the buffers, so nothing is done. */
    inline bool usableSize (int n) noexcept
    {
        if (fftIsValidSize (n))
            return true;

        jassertfalse;
        return false;
    }

    //==========================================================================
    // SSE helpers. Between the first stage and the last level the data is in the grouped layout
    // (blocks of [4 Re, 4 Im]), so the radix-4 stages need no shuffles; the first stage reads
    // interleaved data and the last level writes it back interleaved.

    inline __m128 signMask (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        return _mm_castsi128_ps (_mm_set_epi32 (l3 ? (int) 0x80000000 : 0, l2 ? (int) 0x80000000 : 0,
                                                l1 ? (int) 0x80000000 : 0, l0 ? (int) 0x80000000 : 0));
    }

    /** i x v for vectors of two interleaved complex numbers. */
    inline __m128 mulI (__m128 v, __m128 reNeg) noexcept
    {
        return _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)), reNeg);
    }

    /** Twiddles of a stage over m floats: per four j, [cos x4, sin x4] of w^j and of w^3j,
        w = exp (2 pi i / (m/2)). */
    inline const float* stageTable (const float* w, int m) noexcept { return w + (m / 2 - 16); }

    /** The last level on one group (re, im of four points): a 4-point transform written to p
        interleaved, in bit-reversed order (X0, X2, X1, X3). */
    inline void lastLevelGroup (float* p, __m128 re, __m128 im) noexcept
    {
        const __m128 reNeg = signMask (true, false, true, false);
        const __m128 hiNeg = signMask (false, false, true, true);
        const __m128 v0 = _mm_unpacklo_ps (re, im);   // x0, x1
        const __m128 v1 = _mm_unpackhi_ps (re, im);   // x2, x3
        const __m128 s = _mm_add_ps (v0, v1);         // t0 = x0 + x2, t2 = x1 + x3
        const __m128 d = _mm_sub_ps (v0, v1);         // t1 = x0 - x2, t3 = x1 - x3
        const __m128 sLo = _mm_movelh_ps (s, s);
        const __m128 sHi = _mm_xor_ps (_mm_movehl_ps (s, s), hiNeg);
        const __m128 dLo = _mm_movelh_ps (d, d);
        const __m128 it3 = mulI (_mm_movehl_ps (d, d), reNeg);
        _mm_storeu_ps (p, _mm_add_ps (sLo, sHi));
        _mm_storeu_ps (p + 4, _mm_add_ps (dLo, _mm_xor_ps (it3, hiNeg)));
    }

    /** What the first stage reads; later stages read the grouped layout. */
    enum class StageInput
    {
        grouped,
        interleaved,            // complex data
        interleavedConjugate,   // complex data, conjugated on the way in (inverse transform)
        realPair                // real parts from a, imaginary parts from the real slots of b
    };

    /** Radix-4 stage over m floats (m >= 32) writing the grouped layout: the quarters become
        the inputs of the four m/8-point transforms of X(4k), X(4k+2), X(4k+1), X(4k+3). With
        withLastLevel (m = 32 only, each quarter one group) the last level follows at once. */
    template <StageInput input, bool withLastLevel = false>
    inline void radix4Stage (int m, float* a, const float* b, const float* w) noexcept
    {
        jassert (! withLastLevel || m == 32);

        const int q = m >> 2;  // floats per quarter
        const float* t = stageTable (w, m);
        const __m128 imNeg = _mm_set1_ps (-0.0f);

        auto load = [a, b, imNeg] (int offset, __m128& re, __m128& im)
        {
            const float* p = a + offset;

            if (input == StageInput::grouped)
            {
                re = _mm_loadu_ps (p);
                im = _mm_loadu_ps (p + 4);
            }
            else if (input == StageInput::realPair)
            {
                re = _mm_shuffle_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 4), _MM_SHUFFLE (2, 0, 2, 0));
                im = _mm_shuffle_ps (_mm_loadu_ps (b + offset), _mm_loadu_ps (b + offset + 4), _MM_SHUFFLE (2, 0, 2, 0));
            }
            else
            {
                const __m128 v0 = _mm_loadu_ps (p);
                const __m128 v1 = _mm_loadu_ps (p + 4);
                re = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
                im = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));

                if (input == StageInput::interleavedConjugate)
                    im = _mm_xor_ps (im, imNeg);
            }
        };

        auto store = [] (float* p, __m128 re, __m128 im)
        {
            if (withLastLevel)
            {
                lastLevelGroup (p, re, im);
            }
            else
            {
                _mm_storeu_ps (p, re);
                _mm_storeu_ps (p + 4, im);
            }
        };

        auto storeTwiddled = [&store] (float* p, __m128 re, __m128 im, __m128 c, __m128 s)
        {
            store (p, _mm_sub_ps (_mm_mul_ps (re, c), _mm_mul_ps (im, s)),
                      _mm_add_ps (_mm_mul_ps (re, s), _mm_mul_ps (im, c)));
        };

        for (int f = 0; f < q; f += 8, t += 16)
        {
            const __m128 c1 = _mm_loadu_ps (t);
            const __m128 s1 = _mm_loadu_ps (t + 4);
            const __m128 c3 = _mm_loadu_ps (t + 8);
            const __m128 s3 = _mm_loadu_ps (t + 12);
            const __m128 cs = _mm_mul_ps (c1, s1);
            const __m128 c2 = _mm_sub_ps (_mm_mul_ps (c1, c1), _mm_mul_ps (s1, s1));
            const __m128 s2 = _mm_add_ps (cs, cs);

            __m128 x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
            load (f, x0r, x0i);
            load (q + f, x1r, x1i);
            load (2 * q + f, x2r, x2i);
            load (3 * q + f, x3r, x3i);

            const __m128 t0r = _mm_add_ps (x0r, x2r), t0i = _mm_add_ps (x0i, x2i);
            const __m128 t1r = _mm_sub_ps (x0r, x2r), t1i = _mm_sub_ps (x0i, x2i);
            const __m128 t2r = _mm_add_ps (x1r, x3r), t2i = _mm_add_ps (x1i, x3i);
            const __m128 t3r = _mm_sub_ps (x1r, x3r), t3i = _mm_sub_ps (x1i, x3i);

            store (a + f, _mm_add_ps (t0r, t2r), _mm_add_ps (t0i, t2i));
            storeTwiddled (a + q + f,     _mm_sub_ps (t0r, t2r), _mm_sub_ps (t0i, t2i), c2, s2);  // X(4k+2)
            storeTwiddled (a + 2 * q + f, _mm_sub_ps (t1r, t3i), _mm_add_ps (t1i, t3r), c1, s1);  // X(4k+1): t1 + i t3
            storeTwiddled (a + 3 * q + f, _mm_add_ps (t1r, t3i), _mm_sub_ps (t1i, t3r), c3, s3);  // X(4k+3): t1 - i t3
        }
    }

    /** Radix-2 level of odd powers of two, followed by the last level: each 8-point block (two
        groups) becomes two 4-point transforms, of X(2k) and of X(2k+1). */
    inline void radix2AndLastLevel (float* a, int blocks) noexcept
    {
        const float r = 0.70710678118654752f;
        const __m128 c = _mm_setr_ps (1.0f, r, 0.0f, -r);
        const __m128 s = _mm_setr_ps (0.0f, r, 1.0f, r);

        for (int blk = 0; blk < blocks; ++blk, a += 16)
        {
            const __m128 g0r = _mm_loadu_ps (a),     g0i = _mm_loadu_ps (a + 4);
            const __m128 g1r = _mm_loadu_ps (a + 8), g1i = _mm_loadu_ps (a + 12);
            const __m128 dr = _mm_sub_ps (g0r, g1r), di = _mm_sub_ps (g0i, g1i);
            lastLevelGroup (a, _mm_add_ps (g0r, g1r), _mm_add_ps (g0i, g1i));
            lastLevelGroup (a + 8, _mm_sub_ps (_mm_mul_ps (dr, c), _mm_mul_ps (di, s)),
                                   _mm_add_ps (_mm_mul_ps (dr, s), _mm_mul_ps (di, c)));
        }
    }

    /** Sizes up to 8 points: a direct transform (sign +1 forward, -1 inverse). */
    template <bool inverse>
    void smallTransform (int n, float* a) noexcept
    {
        const float r = 0.70710678118654752f;
        static constexpr int eighths = 8;
        const float c8[eighths] = { 1.0f, r, 0.0f, -r, -1.0f, -r, 0.0f, r };
        const float s8[eighths] = { 0.0f, r, 1.0f, r, 0.0f, -r, -1.0f, -r };
        const int points = n >> 1;
        const int step = eighths / points;
        float x[16];
        std::memcpy (x, a, sizeof (float) * (size_t) n);

        for (int k = 0; k < points; ++k)
        {
            float sr = 0.0f, si = 0.0f;
            for (int j = 0; j < points; ++j)
            {
                const int e = ((j * k) % points) * step;
                const float c = c8[e], sn = inverse ? -s8[e] : s8[e];
                sr += x[2 * j] * c - x[2 * j + 1] * sn;
                si += x[2 * j] * sn + x[2 * j + 1] * c;
            }
            a[2 * k] = sr;
            a[2 * k + 1] = si;
        }
    }

    //==========================================================================
    template <bool conjugate>
    void bitReverseImpl (int n, const int* ip, float* a) noexcept
    {
        // Complex index p = [t | u | m | v | s] (t and s one bit each, u and v l - 1 bits, m 0 or 1
        // bit) trades places with rev (p) = [s | rev v | m | rev u | t]. The four numbers that
        // share u, m, v form a 2 x 2 block (t selects a half of the array, s a neighbour) that
        // lands transposed on the block of rev v, m, rev u: so two 16-byte loads and two shuffles
        // move four numbers. Enumerating rev v = r >= u visits every pair of blocks once.
        const int points = n >> 1;
        const int b = log2Of (points);
        const int l = b / 2;
        const int mids = 1 << (b - 2 * l);
        const int high = b - l;                  // shift of u
        const int shift = ip[2] - (l - 1);       // table bits -> l - 1 bits
        const int* rev = ip + 3;
        const int halfFloats = points;           // the t bit, in floats
        const __m128 negate = conjugate ? signMask (false, true, false, true) : _mm_setzero_ps();

        jassert (l >= 2 && shift >= 0);

        auto transposed = [&] (int p, __m128& low, __m128& high_)
        {
            const __m128 x0 = _mm_loadu_ps (a + p);
            const __m128 x1 = _mm_loadu_ps (a + p + halfFloats);
            low = _mm_xor_ps (_mm_movelh_ps (x0, x1), negate);
            high_ = _mm_xor_ps (_mm_movehl_ps (x1, x0), negate);
        };

        for (int u = 0; u < (1 << (l - 1)); ++u)
        {
            const int ru = rev[u] >> shift;

            for (int m = 0; m < mids; ++m)
            {
                // r == u: the block maps onto itself.
                const int p = 2 * ((u << high) | (m << l) | (ru << 1));
                __m128 lo, hi;
                transposed (p, lo, hi);
                _mm_storeu_ps (a + p, lo);
                _mm_storeu_ps (a + p + halfFloats, hi);
            }

            for (int r = u + 1; r < (1 << (l - 1)); ++r)
            {
                const int v = rev[r] >> shift;

                for (int m = 0; m < mids; ++m)
                {
                    const int p = 2 * ((u << high) | (m << l) | (v << 1));
                    const int q = 2 * ((r << high) | (m << l) | (ru << 1));
                    __m128 pLo, pHi, qLo, qHi;
                    transposed (p, pLo, pHi);
                    transposed (q, qLo, qHi);
                    _mm_storeu_ps (a + q, pLo);
                    _mm_storeu_ps (a + q + halfFloats, pHi);
                    _mm_storeu_ps (a + p, qLo);
                    _mm_storeu_ps (a + p + halfFloats, qHi);
                }
            }
        }
    }

    //==========================================================================
    /** The sliced plan of a transform of n > 512 floats. */
    struct Plan
    {
        explicit Plan (int n) noexcept
        {
            leaf = n;
            while (leaf > slicedLimitFloats)
            {
                leaf >>= 2;
                ++levels;
            }
            blocks = n / leaf - 1;
        }

        int levels = 0;  // middle-stage levels down the last quarter
        int leaf = 0;    // leaf block size in floats
        int blocks = 0;  // leaf blocks walked after the last one
    };

    void walkBlocks (int n, float* a, const float* w, const Plan& plan, int first, int end) noexcept
    {
        end = juce::jmin (end, plan.blocks);
        for (int blk = first; blk < end; ++blk)
        {
            const int k = blk + 1;
            const int j = n - plan.leaf * k;
            fftTree (plan.leaf, j, k, a, w);
            fftLeaf (plan.leaf, a + j - plan.leaf, w);
        }
    }

    /** Steps of a sliced transform of n > 512 floats; b is null for a single signal. */
    void slicedStep (int step, int leafBlocks, int n, int direction, float* a, float* b,
                     int* ip, float* w) noexcept
    {
        const Plan plan (n);
        jassert (leafBlocks == plan.blocks);
        juce::ignoreUnused (leafBlocks);

        const int perStep = (plan.blocks + 7) / 8;
        const bool pair = b != nullptr;

        if (direction == -1)
        {
            const int deepest = plan.levels + 1;

            if (step == 1 && pair)    fftFirstStagePair (n, a, b, w);  // takes b in as the imaginary parts
            if (step == 1 && ! pair)  fftFirstStageForward (n, a, w);

            if (step >= 2 && step <= deepest)
            {
                const int m = n >> (2 * (step - 1));
                fftMiddleStage (m, a + n - m, w);
            }

            if (step == deepest + 1)  fftLeaf (plan.leaf, a + n - plan.leaf, w);
            if (step >= 6 && step <= 13)
                walkBlocks (n, a, w, plan, perStep * (step - 6), perStep * (step - 5));

            if (step == deepest + 10)           fftBitReverse (n, ip, a);
            if (step == deepest + 11 && pair)   fftSeparatePair (n, a, b);  // separates and groups both
            if (step == deepest + 12 && ! pair) fftToGroups (a, n);
        }
        else
        {
            const int deepest = plan.levels + 3;

            if (step == 0 && ! pair)  fftGroupedReorder (a, n);
            if (step == 0 && pair)    fftCombinePair (n, a, b);  // un-groups both and combines
            if (step == 3)          fftFirstStageInverse (n, a, w);

            if (step >= 4 && step <= deepest)
            {
                const int m = n >> (2 * (step - 3));
                fftMiddleStage (m, a + n - m, w);
            }

            if (step == deepest + 1)  fftLeaf (plan.leaf, a + n - plan.leaf, w);
            if (step >= 8 && step <= 15)
                walkBlocks (n, a, w, plan, perStep * (step - 8), perStep * (step - 7));

            if (step == deepest + 10 && ! pair) fftBitReverseConjugate (n, ip, a);
            if (step == deepest + 10 && pair)   fftBitReverse (n, ip, a);
            if (step == deepest + 11 && pair)   fftSplitPair<true> (n, a, b);  // with the conjugation
        }
    }
} // namespace

//==============================================================================
bool fftIsValidSize (int n) noexcept
{
    return n >= fftMinFloats && n <= fftMaxFloats && (n & (n - 1)) == 0;
}

int fftBufferFloats (int n) noexcept
{
    return juce::jmax (n, (n / 16 + 1) * 8);
}

int fftWorkInts (int n) noexcept     { return juce::jmax (n / 2, 4); }
int fftTableFloats (int n) noexcept  { return juce::jmax (n, 4); }

void fftMakeTables (int n, int* ip, float* w) noexcept
{
    jassert (fftIsValidSize (n));

    if (4 * ip[0] >= n)
        return;

    fftMakeTwiddles (n, ip, w);
    fftMakeBitReversal (n, ip);
    ip[0] = n >> 2;
    ip[1] = 1;
}

void fftMakeTwiddles (int n, int* ip, float* w) noexcept
{
    juce::ignoreUnused (ip);

    // One table per stage size m = 32 .. n floats, laid out for four j at a time.
    for (int m = 32; m <= n; m *= 2)
    {
        const int points = m >> 1;
        float* t = w + (m / 2 - 16);
        // Angles in single precision, their cosines and sines in double.
        const float delta = static_cast<float> (2.0 * juce::MathConstants<double>::pi / points);

        for (int j = 0; j < points / 4; ++j)
        {
            const double theta = static_cast<double> (delta * static_cast<float> (j));
            const double theta3 = static_cast<double> (delta * static_cast<float> (3 * j));
            float* e = t + 16 * (j / 4) + (j % 4);
            e[0]  = static_cast<float> (std::cos (theta));
            e[4]  = static_cast<float> (std::sin (theta));
            e[8]  = static_cast<float> (std::cos (theta3));
            e[12] = static_cast<float> (std::sin (theta3));
        }
    }
}

void fftMakeBitReversal (int n, int* ip) noexcept
{
    const int points = n >> 1;

    if (points < 16)
    {
        ip[2] = 0;  // the small sizes need no reordering
        return;
    }

    const int bits = (log2Of (points) + 1) / 2;
    ip[2] = bits;
    for (int x = 0; x < (1 << bits); ++x)
        ip[3 + x] = reverseBits (x, bits);
}

//==============================================================================
namespace
{
    /** The first stage; at 32 floats (one group per quarter) it is also the last level. */
    template <StageInput input>
    void firstStage (int n, float* a, const float* b, const float* w) noexcept
    {
        if (n == 32) radix4Stage<input, true> (n, a, b, w);
        else         radix4Stage<input> (n, a, b, w);
    }
}

void fftFirstStageForward (int n, float* a, const float* w) noexcept               { firstStage<StageInput::interleaved> (n, a, nullptr, w); }
void fftFirstStageInverse (int n, float* a, const float* w) noexcept               { firstStage<StageInput::interleavedConjugate> (n, a, nullptr, w); }
void fftFirstStagePair (int n, float* a, const float* b, const float* w) noexcept  { firstStage<StageInput::realPair> (n, a, b, w); }
void fftMiddleStage (int m, float* a, const float* w) noexcept                       { radix4Stage<StageInput::grouped> (m, a, nullptr, w); }

void fftLeaf (int m, float* a, const float* w) noexcept
{
    // The leaf's own top stage (over m) belongs to the tree step; the leaf does the rest.
    const int sub = m >> 2;

    for (int blk = 0; blk < 4; ++blk)
    {
        float* s = a + blk * sub;
        fftMiddleStage (sub, s, w);

        if (m == 512)
            for (int c = 0; c < 4; ++c)
                radix4Stage<StageInput::grouped, true> (32, s + 32 * c, nullptr, w);
        else
            radix2AndLastLevel (s, sub / 16);
    }
}

int fftTree (int m, int j, int k, float* a, const float* w) noexcept
{
    if ((k & 3) != 0)
    {
        fftMiddleStage (m, a + j - m, w);
    }
    else
    {
        // The first block reached of one or more ancestors: their stages come first.
        int size = m;
        for (int i = k; (i & 3) == 0; i >>= 2)
            size <<= 2;

        for (; size >= m; size >>= 2)
            fftMiddleStage (size, a + j - size, w);
    }

    return 1;
}

void fftRecursive (int n, float* a, const float* w) noexcept
{
    int m = n;
    while (m > slicedLimitFloats)
    {
        m >>= 2;
        fftMiddleStage (m, a + n - m, w);
    }

    fftLeaf (m, a + n - m, w);

    int k = 0;
    for (int j = n - m; j > 0; j -= m)
    {
        ++k;
        fftTree (m, j, k, a, w);
        fftLeaf (m, a + j - m, w);
    }
}

void fftRadix4Small (int n, float* a, const float* w) noexcept
{
    // After the first stage of n = 64 or 128 floats (n = 32 ends inside its first stage).
    if (n == 128)
        for (int c = 0; c < 4; ++c)
            radix4Stage<StageInput::grouped, true> (32, a + 32 * c, nullptr, w);
    else if (n == 64)
        radix2AndLastLevel (a, 4);
}

void fftBitReverse (int n, const int* ip, float* a) noexcept            { bitReverseImpl<false> (n, ip, a); }
void fftBitReverseConjugate (int n, const int* ip, float* a) noexcept   { bitReverseImpl<true> (n, ip, a); }

//==============================================================================
namespace
{
    /** Everything between the first stage and the reordering. */
    void transformBody (int n, float* a, const float* w) noexcept
    {
        if (n > 512)       fftRecursive (n, a, w);
        else if (n > 128)  fftLeaf (n, a, w);
        else               fftRadix4Small (n, a, w);
    }
}

void fftComplexForward (int n, float* a, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);

    if (n <= 16)
    {
        smallTransform<false> (n, a);
        return;
    }

    fftFirstStageForward (n, a, w);
    transformBody (n, a, w);
    fftBitReverse (n, ip, a);
}

void fftComplexInverse (int n, float* a, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);

    if (n <= 16)
    {
        smallTransform<true> (n, a);
        return;
    }

    fftFirstStageInverse (n, a, w);
    transformBody (n, a, w);
    fftBitReverseConjugate (n, ip, a);
}

//==============================================================================
void fftToGroups (float* a, int n) noexcept
{
    const int groups = n / 16 + 1;
    for (int g = 0; g < groups; ++g, a += 8)
    {
        const __m128 v0 = _mm_loadu_ps (a);
        const __m128 v1 = _mm_loadu_ps (a + 4);
        _mm_storeu_ps (a, _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (a + 4, _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1)));
    }
}

namespace
{
    inline float& binRe (float* grouped, int k) noexcept { return grouped[8 * (k >> 2) + (k & 3)]; }
    inline float& binIm (float* grouped, int k) noexcept { return grouped[8 * (k >> 2) + 4 + (k & 3)]; }

    /** Full spectrum bins k and N - k from grouped bin k (0 < k < N/2): single A, or pair A + iB. */
    template <bool pair>
    inline void fullBins (float ar, float ai, float br, float bi, float* xk, float* xMirror) noexcept
    {
        if (pair)
        {
            xk[0] = ar - bi;       xk[1] = ai + br;
            xMirror[0] = ar + bi;  xMirror[1] = br - ai;
        }
        else
        {
            juce::ignoreUnused (br, bi);
            xk[0] = ar;       xk[1] = ai;
            xMirror[0] = ar;  xMirror[1] = -ai;
        }
    }

    /** Grouped half spectra of real signals (a, and b for a pair) -> full interleaved spectrum
        of A (single) or A + iB (pair) in a. DC and N/2 are taken as real. */
    template <bool pair>
    void groupedToFull (int n, float* a, float* b) noexcept
    {
        const int points = n >> 1;
        const int half = points >> 1;
        const int groups = n / 16 + 1;

        if (points <= 8)
        {
            float A[16], B[16] = {};
            std::memcpy (A, a, sizeof (float) * (size_t) (8 * groups));
            if (pair)
                std::memcpy (B, b, sizeof (float) * (size_t) (8 * groups));

            a[0] = binRe (A, 0);  a[1] = pair ? binRe (B, 0) : 0.0f;
            if (half > 0)
            {
                a[2 * half] = binRe (A, half);
                a[2 * half + 1] = pair ? binRe (B, half) : 0.0f;
            }
            for (int k = 1; k < half; ++k)
                fullBins<pair> (binRe (A, k), binIm (A, k), binRe (B, k), binIm (B, k), a + 2 * k, a + 2 * (points - k));
            return;
        }

        // The last group (bins N/2 .. N/2 + 3) is overwritten by the mirrors of the one before.
        const float nyquistA = binRe (a, half);
        const float nyquistB = pair ? binRe (b, half) : 0.0f;
        float dummy[8] = {};
        float* bOrDummy = pair ? b : dummy;

        auto scalarGroup = [&] (int g)
        {
            float in[4][4];  // A re, A im, B re, B im of the group's four bins
            for (int j = 0; j < 4; ++j)
            {
                const int k = 4 * g + j;
                in[0][j] = binRe (a, k);  in[1][j] = binIm (a, k);
                in[2][j] = pair ? binRe (bOrDummy, k) : 0.0f;
                in[3][j] = pair ? binIm (bOrDummy, k) : 0.0f;
            }
            for (int j = 0; j < 4; ++j)
            {
                const int k = 4 * g + j;
                if (k == 0)
                {
                    a[0] = in[0][0];
                    a[1] = pair ? in[2][0] : 0.0f;
                }
                else
                {
                    fullBins<pair> (in[0][j], in[1][j], in[2][j], in[3][j], a + 2 * k, a + 2 * (points - k));
                }
            }
        };

        scalarGroup (0);

        for (int g = 1; g <= points / 8 - 2; ++g)
        {
            const __m128 ar = _mm_loadu_ps (a + 8 * g);
            const __m128 ai = _mm_loadu_ps (a + 8 * g + 4);
            __m128 xr = ar, xi = ai, mr = ar, mi = _mm_sub_ps (_mm_setzero_ps(), ai);

            if (pair)
            {
                const __m128 br = _mm_loadu_ps (b + 8 * g);
                const __m128 bi = _mm_loadu_ps (b + 8 * g + 4);
                xr = _mm_sub_ps (ar, bi);
                xi = _mm_add_ps (ai, br);
                mr = _mm_add_ps (ar, bi);
                mi = _mm_sub_ps (br, ai);
            }

            _mm_storeu_ps (a + 8 * g, _mm_unpacklo_ps (xr, xi));
            _mm_storeu_ps (a + 8 * g + 4, _mm_unpackhi_ps (xr, xi));

            // Mirrors: lane j is bin N - 4g - j, so the lanes go in reverse.
            const __m128 rr = _mm_shuffle_ps (mr, mr, _MM_SHUFFLE (0, 1, 2, 3));
            const __m128 ri = _mm_shuffle_ps (mi, mi, _MM_SHUFFLE (0, 1, 2, 3));
            _mm_storeu_ps (a + 2 * (points - 4 * g - 3), _mm_unpacklo_ps (rr, ri));
            _mm_storeu_ps (a + 2 * (points - 4 * g - 1), _mm_unpackhi_ps (rr, ri));
        }

        scalarGroup (points / 8 - 1);
        a[2 * half] = nyquistA;
        a[2 * half + 1] = nyquistB;
    }

    /** Per bin of the separation: X(k) and X(N - k) -> A(k), B(k). */
    inline void separateBin (float xr, float xi, float yr, float yi, float& ar, float& ai, float& br, float& bi) noexcept
    {
        ar = 0.5f * (xr + yr);
        ai = 0.5f * (xi - yi);
        br = 0.5f * (xi + yi);
        bi = 0.5f * (yr - xr);
    }
} // namespace

void fftGroupedReorder (float* a, int n) noexcept
{
    groupedToFull<false> (n, a, nullptr);
}

void fftCombinePair (int n, float* a, const float* b) noexcept
{
    groupedToFull<true> (n, a, const_cast<float*> (b));  // b is only read
}

void fftMergePair (int n, float* a, const float* b) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 t = _mm_shuffle_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i), _MM_SHUFFLE (2, 0, 2, 0));
        _mm_storeu_ps (a + i, _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 1, 2, 0)));
    }
    for (; i < n; i += 2)
        a[i + 1] = b[i];
}

void fftSeparatePair (int n, float* a, float* b) noexcept
{
    // X = A + iB with A, B the spectra of real signals: A(k) = (X(k) + conj X(N-k)) / 2,
    // B(k) = (X(k) - conj X(N-k)) / 2i. Written straight into the grouped layout of a and b.
    const int points = n >> 1;
    const int groups = n / 16 + 1;

    auto scalarGroups = [&] (int firstGroup, int lastGroup, const float* x, int firstBin)
    {
        for (int g = firstGroup; g <= lastGroup; ++g)
        {
            float out[4][4];
            for (int j = 0; j < 4; ++j)
            {
                const int k = (4 * g + j) & (points - 1);
                const int m = (points - k) & (points - 1);
                separateBin (x[2 * (k - firstBin)], x[2 * (k - firstBin) + 1], x[2 * (m - firstBin)], x[2 * (m - firstBin) + 1],
                             out[0][j], out[1][j], out[2][j], out[3][j]);
            }
            for (int j = 0; j < 4; ++j)
            {
                a[8 * g + j] = out[0][j];  a[8 * g + 4 + j] = out[1][j];
                b[8 * g + j] = out[2][j];  b[8 * g + 4 + j] = out[3][j];
            }
        }
    };

    if (points <= 8)
    {
        float x[16];
        std::memcpy (x, a, sizeof (float) * (size_t) n);
        scalarGroups (0, groups - 1, x, 0);
        return;
    }

    scalarGroups (0, 0, a, 0);

    for (int g = 1; g <= points / 8 - 2; ++g)
    {
        const __m128 v0 = _mm_loadu_ps (a + 8 * g);
        const __m128 v1 = _mm_loadu_ps (a + 8 * g + 4);
        const __m128 m0 = _mm_loadu_ps (a + 2 * (points - 4 * g - 3));  // bins N-4g-3, N-4g-2
        const __m128 m1 = _mm_loadu_ps (a + 2 * (points - 4 * g - 1));  // bins N-4g-1, N-4g
        const __m128 xr = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 xi = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 yr = _mm_shuffle_ps (m1, m0, _MM_SHUFFLE (0, 2, 0, 2));
        const __m128 yi = _mm_shuffle_ps (m1, m0, _MM_SHUFFLE (1, 3, 1, 3));
        const __m128 half = _mm_set1_ps (0.5f);

        _mm_storeu_ps (a + 8 * g,     _mm_mul_ps (half, _mm_add_ps (xr, yr)));
        _mm_storeu_ps (a + 8 * g + 4, _mm_mul_ps (half, _mm_sub_ps (xi, yi)));
        _mm_storeu_ps (b + 8 * g,     _mm_mul_ps (half, _mm_add_ps (xi, yi)));
        _mm_storeu_ps (b + 8 * g + 4, _mm_mul_ps (half, _mm_sub_ps (yr, xr)));
    }

    // The last two groups read each other's bins: take them from a copy.
    const int firstBin = points / 2 - 4;
    float x[18];
    std::memcpy (x, a + 2 * firstBin, sizeof (x));
    scalarGroups (points / 8 - 1, points / 8, x, firstBin);
}

template <bool conjugate>
void fftSplitPair (int n, float* a, float* b) noexcept
{
    // b's signal is the imaginary part (negated when the inverse's conjugation is still owed).
    const __m128 reOnly = _mm_castsi128_ps (_mm_set_epi32 (0, -1, 0, -1));
    const __m128 negate = _mm_set1_ps (conjugate ? -0.0f : 0.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (a + i);
        const __m128 im = _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)), negate);
        _mm_storeu_ps (b + i, _mm_and_ps (im, reOnly));
        _mm_storeu_ps (a + i, _mm_and_ps (v, reOnly));
    }
    for (; i < n; i += 2)
    {
        b[i] = conjugate ? -a[i + 1] : a[i + 1];
        b[i + 1] = 0.0f;
        a[i + 1] = 0.0f;
    }
}

template void fftSplitPair<false> (int, float*, float*) noexcept;
template void fftSplitPair<true> (int, float*, float*) noexcept;

//==============================================================================
void fftRealPairForward (int n, float* a, float* b, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);

    if (n <= 16)
    {
        fftMergePair (n, a, b);
        smallTransform<false> (n, a);
    }
    else
    {
        fftFirstStagePair (n, a, b, w);  // b's samples go in as the imaginary parts
        transformBody (n, a, w);
        fftBitReverse (n, ip, a);
    }

    fftSeparatePair (n, a, b);
}

void fftRealPairInverse (int n, float* a, float* b, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);
    fftCombinePair (n, a, b);

    if (n <= 16)
    {
        smallTransform<true> (n, a);
        fftSplitPair<false> (n, a, b);
        return;
    }

    fftFirstStageInverse (n, a, w);
    transformBody (n, a, w);
    fftBitReverse (n, ip, a);
    fftSplitPair<true> (n, a, b);  // the inverse's output conjugation, folded in
}

void fftTransformGrouped (int n, int direction, float* a, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    if (direction == -1)
    {
        fftComplexForward (n, a, ip, w);
        fftToGroups (a, n);
    }
    else
    {
        fftGroupedReorder (a, n);
        fftComplexInverse (n, a, ip, w);
    }
}

//==============================================================================
int fftCountSteps (int n, int& leafBlocks) noexcept
{
    jassert (fftIsValidSize (n));

    if (n <= slicedLimitFloats)
    {
        leafBlocks = 0;
        return 15;
    }

    const Plan plan (n);
    leafBlocks = plan.blocks;
    return plan.levels + 15;
}

void fftSliced (int step, int leafBlocks, int n, int direction, float* a, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);

    if (n <= slicedLimitFloats)
    {
        if (step == 0)
            fftTransformGrouped (n, direction, a, ip, w);
        return;
    }

    slicedStep (step, leafBlocks, n, direction, a, nullptr, ip, w);
}

void fftSlicedPair (int step, int leafBlocks, int n, int direction, float* a, float* b, int* ip, float* w) noexcept
{
    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);

    if (n <= slicedLimitFloats)
    {
        if (step == 0)
        {
            if (direction == -1) fftRealPairForward (n, a, b, ip, w);
            else                 fftRealPairInverse (n, a, b, ip, w);
        }
        return;
    }

    slicedStep (step, leafBlocks, n, direction, a, b, ip, w);
}

//==============================================================================
SplitRadixFFT::SplitRadixFFT (int flagToUse, int size)
    : memory (new MemoryManager()), flag (flagToUse), n (size)
{
    jassert (fftIsValidSize (n));

    const int floats = juce::jmax (n, 4);
    workArea = static_cast<int*> (memory->allocate (floats * static_cast<int> (sizeof (int)),
                                                    "Workarea, Singles: " + std::to_string (n)));
    table = static_cast<float*> (memory->allocate (floats * static_cast<int> (sizeof (float)),
                                                   "Sintable, Singles: " + std::to_string (n)));
    fftMakeTables (n, workArea, table);
}

SplitRadixFFT::~SplitRadixFFT()
{
    memory->release (workArea);
    memory->release (table);
    delete memory;
}

void SplitRadixFFT::forward (float* a) noexcept                    { fftTransformGrouped (n, -1, a, workArea, table); }
void SplitRadixFFT::inverse (float* a) noexcept                    { fftTransformGrouped (n, 1, a, workArea, table); }
void SplitRadixFFT::forwardRealPair (float* a, float* b) noexcept  { fftRealPairForward (n, a, b, workArea, table); }
void SplitRadixFFT::inverseRealPair (float* a, float* b) noexcept  { fftRealPairInverse (n, a, b, workArea, table); }

} // namespace QCONVOLUTION4
