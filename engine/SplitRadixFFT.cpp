#include "engine/SplitRadixFFT.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>
#include <utility>

#include <emmintrin.h>

// The transform is a decimation-in-frequency FFT built from radix-4 stages: a stage over m
// floats (m/2 points) turns its block into four quarters, each the input of an m/8-point
// transform whose outputs are X(4k), X(4k + 2), X(4k + 1) and X(4k + 3); so after all stages
// the spectrum sits in bit-reversed order and one reordering pass puts it straight. Odd powers
// of two end in 2-point butterflies inside the 8-point kernel.
//
// The work is organised so that it can be cut into numbered steps: a first stage over the
// whole array; then, above 512 floats, a chain of middle stages down the last quarter to a leaf
// block of 256 or 512 floats; then the leaf blocks walked from the end, each preceded by the
// stages of whatever ancestors it is the first to reach (the tree step); then the reordering.
//
// The inverse transform is the forward one on conjugated data: the first stage conjugates its
// input and the final reordering conjugates the output. The fixed 16- and 32-float sizes use the
// forward kernel and reorder with the index negated instead.
//
// Twiddle table: w[4k .. 4k+3] = cos, sin of theta and of 3 theta, theta = 2 pi k / Nt for
// k < Nt/4, Nt being the points the table was made for; a stage over M points reads it with a
// stride of Nt / M. ip[0] = Nt / 2 (the table serves n up to 4 ip[0] floats), ip[1] = 1,
// ip[2] = bits H of the reversal table, ip[3 ..] = the H-bit reversals (only for Nt >= 32).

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

    inline int tablePoints (const int* ip) noexcept { return ip[0] * 2; }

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

    //==========================================================================
    // SSE helpers; vectors hold two interleaved complex numbers [re0, im0, re1, im1].

    inline __m128 signMask (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        return _mm_castsi128_ps (_mm_set_epi32 (l3 ? (int) 0x80000000 : 0, l2 ? (int) 0x80000000 : 0,
                                                l1 ? (int) 0x80000000 : 0, l0 ? (int) 0x80000000 : 0));
    }

    struct Masks
    {
        __m128 reNeg = signMask (true, false, true, false);   // negates the real parts
        __m128 imNeg = signMask (false, true, false, true);   // negates the imaginary parts
        __m128 hiNeg = signMask (false, false, true, true);   // negates the second complex number
    };

    inline __m128 cmul (__m128 v, __m128 w, __m128 reNeg) noexcept
    {
        const __m128 wr = _mm_shuffle_ps (w, w, _MM_SHUFFLE (2, 2, 0, 0));
        const __m128 wi = _mm_shuffle_ps (w, w, _MM_SHUFFLE (3, 3, 1, 1));
        const __m128 vs = _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1));
        return _mm_add_ps (_mm_mul_ps (v, wr), _mm_xor_ps (_mm_mul_ps (vs, wi), reNeg));
    }

    /** i x v (the forward transform's quarter turn). */
    inline __m128 mulI (__m128 v, __m128 reNeg) noexcept
    {
        return _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)), reNeg);
    }

    /** One radix-4 stage over m floats (m >= 16): quarters become the inputs of the four
        m/8-point transforms, twiddled by w^j, w^2j, w^3j. */
    template <bool conjugateInput>
    inline void radix4Stage (int m, float* a, const float* w, int tableN) noexcept
    {
        const Masks masks;
        const int q = m >> 2;                // floats per quarter
        const int stride = 4 * (tableN / (m >> 1));
        float* a0 = a;
        float* a1 = a + q;
        float* a2 = a + 2 * q;
        float* a3 = a + 3 * q;
        const float* wj = w;

        for (int f = 0; f < q; f += 4, wj += 2 * stride)
        {
            const __m128 t0 = _mm_loadu_ps (wj);
            const __m128 t1 = _mm_loadu_ps (wj + stride);
            const __m128 w1 = _mm_movelh_ps (t0, t1);
            const __m128 w3 = _mm_movehl_ps (t1, t0);
            const __m128 w2 = cmul (w1, w1, masks.reNeg);

            __m128 x0 = _mm_loadu_ps (a0 + f);
            __m128 x1 = _mm_loadu_ps (a1 + f);
            __m128 x2 = _mm_loadu_ps (a2 + f);
            __m128 x3 = _mm_loadu_ps (a3 + f);

            if (conjugateInput)
            {
                x0 = _mm_xor_ps (x0, masks.imNeg);
                x1 = _mm_xor_ps (x1, masks.imNeg);
                x2 = _mm_xor_ps (x2, masks.imNeg);
                x3 = _mm_xor_ps (x3, masks.imNeg);
            }

            const __m128 s02 = _mm_add_ps (x0, x2);
            const __m128 d02 = _mm_sub_ps (x0, x2);
            const __m128 s13 = _mm_add_ps (x1, x3);
            const __m128 id13 = mulI (_mm_sub_ps (x1, x3), masks.reNeg);

            _mm_storeu_ps (a0 + f, _mm_add_ps (s02, s13));
            _mm_storeu_ps (a1 + f, cmul (_mm_sub_ps (s02, s13), w2, masks.reNeg));
            _mm_storeu_ps (a2 + f, cmul (_mm_add_ps (d02, id13), w1, masks.reNeg));
            _mm_storeu_ps (a3 + f, cmul (_mm_sub_ps (d02, id13), w3, masks.reNeg));
        }
    }

    /** 4-point transform, output in bit-reversed order (X0, X2, X1, X3). */
    inline void butterfly4 (float* a, const Masks& masks) noexcept
    {
        const __m128 v0 = _mm_loadu_ps (a);      // x0, x1
        const __m128 v1 = _mm_loadu_ps (a + 4);  // x2, x3
        const __m128 s = _mm_add_ps (v0, v1);    // t0 = x0 + x2, t2 = x1 + x3
        const __m128 d = _mm_sub_ps (v0, v1);    // t1 = x0 - x2, t3 = x1 - x3
        const __m128 sLo = _mm_movelh_ps (s, s);
        const __m128 sHi = _mm_xor_ps (_mm_movehl_ps (s, s), masks.hiNeg);
        const __m128 dLo = _mm_movelh_ps (d, d);
        const __m128 it3 = mulI (_mm_movehl_ps (d, d), masks.reNeg);
        _mm_storeu_ps (a, _mm_add_ps (sLo, sHi));
        _mm_storeu_ps (a + 4, _mm_add_ps (dLo, _mm_xor_ps (it3, masks.hiNeg)));
    }

    /** Two 2-point transforms on 8 floats. */
    inline void butterfly2x2 (float* a, const Masks& masks) noexcept
    {
        for (int i = 0; i < 8; i += 4)
        {
            const __m128 v = _mm_loadu_ps (a + i);
            const __m128 lo = _mm_movelh_ps (v, v);
            const __m128 hi = _mm_xor_ps (_mm_movehl_ps (v, v), masks.hiNeg);
            _mm_storeu_ps (a + i, _mm_add_ps (lo, hi));
        }
    }

    //==========================================================================
    template <bool conjugate, bool negateIndex>
    void reorderSmall (int n, float* a) noexcept
    {
        // 16- and 32-float sizes: out[k] = in[rev (k)] or, index negated, in[rev (-k mod N)].
        const int points = n / 2;
        const int bits = log2Of (points);
        float tmp[32];

        for (int i = 0; i < n; ++i)
            tmp[i] = a[i];

        for (int k = 0; k < points; ++k)
        {
            const int src = reverseBits (negateIndex ? (points - k) & (points - 1) : k, bits);
            a[2 * k] = tmp[2 * src];
            a[2 * k + 1] = conjugate ? -tmp[2 * src + 1] : tmp[2 * src + 1];
        }
    }

    template <bool conjugate>
    void bitReverseImpl (int n, const int* ip, float* a) noexcept
    {
        const int points = n >> 1;
        const int b = log2Of (points);
        const int h = (b + 1) / 2;     // bits of the low index part
        const int l = b - h;           // bits of the high index part
        const int tableBits = ip[2];
        const int* rev = ip + 3;

        jassert (tableBits >= h);

        for (int u = 0; u < (1 << l); ++u)
        {
            const int ru = rev[u] >> (tableBits - l);
            const int p0 = u << h;

            for (int v = 0; v < (1 << h); ++v)
            {
                const int p = p0 | v;
                const int q = ((rev[v] >> (tableBits - h)) << l) | ru;

                if (p < q)
                {
                    const __m128d x = _mm_loadl_pd (_mm_setzero_pd(), reinterpret_cast<const double*> (a + 2 * p));
                    const __m128d y = _mm_loadl_pd (_mm_setzero_pd(), reinterpret_cast<const double*> (a + 2 * q));
                    _mm_storel_pd (reinterpret_cast<double*> (a + 2 * p), y);
                    _mm_storel_pd (reinterpret_cast<double*> (a + 2 * q), x);
                }
            }
        }

        if (conjugate)
        {
            const __m128 imNeg = signMask (false, true, false, true);
            for (int i = 0; i < n; i += 4)
                _mm_storeu_ps (a + i, _mm_xor_ps (_mm_loadu_ps (a + i), imNeg));
        }
    }

    /** 4-point transforms in natural order, forward (sign +1) or inverse. */
    template <bool inverse>
    void transform4 (float* a) noexcept
    {
        const float t0r = a[0] + a[4], t0i = a[1] + a[5];
        const float t1r = a[0] - a[4], t1i = a[1] - a[5];
        const float t2r = a[2] + a[6], t2i = a[3] + a[7];
        const float t3r = a[2] - a[6], t3i = a[3] - a[7];
        // i t3 forward, -i t3 inverse
        const float ur = inverse ? t3i : -t3i;
        const float ui = inverse ? -t3r : t3r;
        a[0] = t0r + t2r;  a[1] = t0i + t2i;
        a[2] = t1r + ur;   a[3] = t1i + ui;
        a[4] = t0r - t2r;  a[5] = t0i - t2i;
        a[6] = t1r - ur;   a[7] = t1i - ui;
    }

    void transform2 (float* a) noexcept
    {
        const float xr = a[0] - a[2], xi = a[1] - a[3];
        a[0] += a[2];
        a[1] += a[3];
        a[2] = xr;
        a[3] = xi;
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

    void walkBlocks (int n, float* a, const float* w, int tableN, const Plan& plan, int first, int end) noexcept
    {
        end = juce::jmin (end, plan.blocks);
        for (int blk = first; blk < end; ++blk)
        {
            const int k = blk + 1;
            const int j = n - plan.leaf * k;
            fftTree (plan.leaf, j, k, a, w, tableN);
            fftLeaf (plan.leaf, a + j - plan.leaf, w, tableN);
        }
    }

    /** Steps of a sliced transform of n > 512 floats; b is null for a single signal. */
    void slicedStep (int step, int leafBlocks, int n, int direction, float* a, float* b,
                     int* ip, float* w) noexcept
    {
        const Plan plan (n);
        jassert (leafBlocks == plan.blocks);
        juce::ignoreUnused (leafBlocks);

        const int tableN = tablePoints (ip);
        const int perStep = (plan.blocks + 7) / 8;
        const bool pair = b != nullptr;

        if (direction == -1)
        {
            const int deepest = plan.levels + 1;

            if (step == 0 && pair)  fftMergePair (n, a, b);
            if (step == 1)          fftFirstStageForward (n, a, w, tableN);

            if (step >= 2 && step <= deepest)
            {
                const int m = n >> (2 * (step - 1));
                fftMiddleStage (m, a + n - m, w, tableN);
            }

            if (step == deepest + 1)  fftLeaf (plan.leaf, a + n - plan.leaf, w, tableN);
            if (step >= 6 && step <= 13)
                walkBlocks (n, a, w, tableN, plan, perStep * (step - 6), perStep * (step - 5));

            if (step == deepest + 10)           fftBitReverse (n, ip, a);
            if (step == deepest + 11 && pair)   fftSeparatePair (n, a, b);
            if (step == deepest + 12)           fftToGroups (a, n);
            if (step == deepest + 13 && pair)   fftToGroups (b, n);
        }
        else
        {
            const int deepest = plan.levels + 3;

            if (step == 0)          fftGroupedReorder (a, n);
            if (step == 1 && pair)  fftGroupedReorder (b, n);
            if (step == 2 && pair)  fftCombinePair (n, a, b);
            if (step == 3)          fftFirstStageInverse (n, a, w, tableN);

            if (step >= 4 && step <= deepest)
            {
                const int m = n >> (2 * (step - 3));
                fftMiddleStage (m, a + n - m, w, tableN);
            }

            if (step == deepest + 1)  fftLeaf (plan.leaf, a + n - plan.leaf, w, tableN);
            if (step >= 8 && step <= 15)
                walkBlocks (n, a, w, tableN, plan, perStep * (step - 8), perStep * (step - 7));

            if (step == deepest + 10)           fftBitReverseConjugate (n, ip, a);
            if (step == deepest + 11 && pair)   fftSplitPair (n, a, b);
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
int fftTableFloats (int n) noexcept  { return juce::jmax (n / 2, 4); }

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
    const int points = n >> 1;
    // Angles in single precision, their cosines and sines in double.
    const float delta = static_cast<float> (2.0 * juce::MathConstants<double>::pi / points);

    for (int k = 0; k < points / 4; ++k)
    {
        const float theta = delta * static_cast<float> (k);
        const float theta3 = delta * static_cast<float> (3 * k);
        w[4 * k]     = static_cast<float> (std::cos (static_cast<double> (theta)));
        w[4 * k + 1] = static_cast<float> (std::sin (static_cast<double> (theta)));
        w[4 * k + 2] = static_cast<float> (std::cos (static_cast<double> (theta3)));
        w[4 * k + 3] = static_cast<float> (std::sin (static_cast<double> (theta3)));
    }
}

void fftMakeBitReversal (int n, int* ip) noexcept
{
    const int points = n >> 1;

    if (points < 32)
    {
        ip[2] = 0;
        return;
    }

    const int bits = (log2Of (points) + 1) / 2;
    ip[2] = bits;
    for (int x = 0; x < (1 << bits); ++x)
        ip[3 + x] = reverseBits (x, bits);
}

//==============================================================================
void fftFirstStageForward (int n, float* a, const float* w, int tableN) noexcept
{
    radix4Stage<false> (n, a, w, tableN);
}

void fftFirstStageInverse (int n, float* a, const float* w, int tableN) noexcept
{
    radix4Stage<true> (n, a, w, tableN);
}

void fftMiddleStage (int m, float* a, const float* w, int tableN) noexcept
{
    radix4Stage<false> (m, a, w, tableN);
}

void fftFixedKernel16 (float* a, const float* w, int tableN) noexcept
{
    const Masks masks;
    radix4Stage<false> (32, a, w, tableN);
    butterfly4 (a, masks);
    butterfly4 (a + 8, masks);
    butterfly4 (a + 16, masks);
    butterfly4 (a + 24, masks);
}

void fftFixedKernel8 (float* a, const float* w, int tableN) noexcept
{
    const Masks masks;
    radix4Stage<false> (16, a, w, tableN);
    butterfly2x2 (a, masks);
    butterfly2x2 (a + 8, masks);
}

void fftLeaf (int m, float* a, const float* w, int tableN) noexcept
{
    // The leaf's own top stage (over m) belongs to the tree step; the leaf does the rest.
    const int sub = m >> 2;

    for (int blk = 0; blk < 4; ++blk)
    {
        float* s = a + blk * sub;
        radix4Stage<false> (sub, s, w, tableN);

        if (m == 512)
            for (int c = 0; c < 4; ++c)
                fftFixedKernel16 (s + 32 * c, w, tableN);
        else
            for (int c = 0; c < 4; ++c)
                fftFixedKernel8 (s + 16 * c, w, tableN);
    }
}

int fftTree (int m, int j, int k, float* a, const float* w, int tableN) noexcept
{
    if ((k & 3) != 0)
    {
        fftMiddleStage (m, a + j - m, w, tableN);
    }
    else
    {
        // The first block reached of one or more ancestors: their stages come first.
        int size = m;
        for (int i = k; (i & 3) == 0; i >>= 2)
            size <<= 2;

        for (; size >= m; size >>= 2)
            fftMiddleStage (size, a + j - size, w, tableN);
    }

    return 1;
}

void fftRecursive (int n, float* a, const float* w, int tableN) noexcept
{
    int m = n;
    while (m > slicedLimitFloats)
    {
        m >>= 2;
        fftMiddleStage (m, a + n - m, w, tableN);
    }

    fftLeaf (m, a + n - m, w, tableN);

    int k = 0;
    for (int j = n - m; j > 0; j -= m)
    {
        ++k;
        fftTree (m, j, k, a, w, tableN);
        fftLeaf (m, a + j - m, w, tableN);
    }
}

void fftRadix4Small (int n, float* a, const float* w, int tableN) noexcept
{
    const int sub = n >> 2;
    for (int blk = 0; blk < 4; ++blk)
    {
        if (sub == 32) fftFixedKernel16 (a + blk * sub, w, tableN);
        else           fftFixedKernel8 (a + blk * sub, w, tableN);
    }
}

void fftBitReverse (int n, const int* ip, float* a) noexcept            { bitReverseImpl<false> (n, ip, a); }
void fftBitReverseConjugate (int n, const int* ip, float* a) noexcept   { bitReverseImpl<true> (n, ip, a); }

//==============================================================================
void fftComplexForward (int n, float* a, int* ip, float* w) noexcept
{
    ensureTables (n, ip, w);
    const int tableN = tablePoints (ip);

    if (n > 32)
    {
        fftFirstStageForward (n, a, w, tableN);

        if (n > 512)       fftRecursive (n, a, w, tableN);
        else if (n > 128)  fftLeaf (n, a, w, tableN);
        else               fftRadix4Small (n, a, w, tableN);

        fftBitReverse (n, ip, a);
    }
    else if (n == 32)
    {
        fftFixedKernel16 (a, w, tableN);
        reorderSmall<false, false> (n, a);
    }
    else if (n == 16)
    {
        fftFixedKernel8 (a, w, tableN);
        reorderSmall<false, false> (n, a);
    }
    else if (n == 8)
    {
        transform4<false> (a);
    }
    else if (n == 4)
    {
        transform2 (a);
    }
}

void fftComplexInverse (int n, float* a, int* ip, float* w) noexcept
{
    ensureTables (n, ip, w);
    const int tableN = tablePoints (ip);

    if (n > 32)
    {
        fftFirstStageInverse (n, a, w, tableN);

        if (n > 512)       fftRecursive (n, a, w, tableN);
        else if (n > 128)  fftLeaf (n, a, w, tableN);
        else               fftRadix4Small (n, a, w, tableN);

        fftBitReverseConjugate (n, ip, a);
    }
    else if (n == 32)
    {
        fftFixedKernel16 (a, w, tableN);
        reorderSmall<false, true> (n, a);
    }
    else if (n == 16)
    {
        fftFixedKernel8 (a, w, tableN);
        reorderSmall<false, true> (n, a);
    }
    else if (n == 8)
    {
        transform4<true> (a);
    }
    else if (n == 4)
    {
        transform2 (a);
    }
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

void fftGroupedReorder (float* a, int n) noexcept
{
    const int points = n >> 1;
    const int groups = n / 16 + 1;

    float* g = a;
    for (int i = 0; i < groups; ++i, g += 8)
    {
        const __m128 re = _mm_loadu_ps (g);
        const __m128 im = _mm_loadu_ps (g + 4);
        _mm_storeu_ps (g, _mm_unpacklo_ps (re, im));
        _mm_storeu_ps (g + 4, _mm_unpackhi_ps (re, im));
    }

    // A real signal's spectrum: DC and N/2 are real, the upper half mirrors the lower one.
    a[1] = 0.0f;
    a[points + 1] = 0.0f;

    for (int k = points / 2 + 1; k < points; ++k)
    {
        a[2 * k] = a[2 * (points - k)];
        a[2 * k + 1] = -a[2 * (points - k) + 1];
    }
}

void fftMergePair (int n, float* a, const float* b) noexcept
{
    for (int i = 0; i < n; i += 2)
        a[i + 1] = b[i];
}

void fftSeparatePair (int n, float* a, float* b) noexcept
{
    const int points = n >> 1;

    // X = A + iB with A, B the spectra of real signals: A(k) = (X(k) + conj X(N-k)) / 2,
    // B(k) = (X(k) - conj X(N-k)) / 2i; DC and N/2 are real.
    const float dcRe = a[0], dcIm = a[1];
    a[0] = dcRe;  a[1] = 0.0f;
    b[0] = dcIm;  b[1] = 0.0f;

    if (points >= 2)
    {
        const float nyRe = a[points], nyIm = a[points + 1];
        a[points] = nyRe;  a[points + 1] = 0.0f;
        b[points] = nyIm;  b[points + 1] = 0.0f;
    }

    for (int k = 1; k < points / 2; ++k)
    {
        const int m = points - k;
        const float xr = a[2 * k], xi = a[2 * k + 1];
        const float yr = a[2 * m], yi = a[2 * m + 1];
        const float ar = 0.5f * (xr + yr), ai = 0.5f * (xi - yi);
        const float br = 0.5f * (xi + yi), bi = 0.5f * (yr - xr);
        a[2 * k] = ar;  a[2 * k + 1] = ai;  a[2 * m] = ar;  a[2 * m + 1] = -ai;
        b[2 * k] = br;  b[2 * k + 1] = bi;  b[2 * m] = br;  b[2 * m + 1] = -bi;
    }
}

void fftCombinePair (int n, float* a, const float* b) noexcept
{
    for (int i = 0; i < n; i += 2)
    {
        const float ar = a[i], ai = a[i + 1];
        a[i] = ar - b[i + 1];
        a[i + 1] = ai + b[i];
    }
}

void fftSplitPair (int n, float* a, float* b) noexcept
{
    for (int i = 0; i < n; i += 2)
    {
        b[i] = a[i + 1];
        b[i + 1] = 0.0f;
        a[i + 1] = 0.0f;
    }
}

//==============================================================================
void fftRealPairForward (int n, float* a, float* b, int* ip, float* w) noexcept
{
    fftMergePair (n, a, b);
    fftComplexForward (n, a, ip, w);
    fftSeparatePair (n, a, b);
    fftToGroups (a, n);
    fftToGroups (b, n);
}

void fftRealPairInverse (int n, float* a, float* b, int* ip, float* w) noexcept
{
    fftGroupedReorder (a, n);
    fftGroupedReorder (b, n);
    fftCombinePair (n, a, b);
    fftComplexInverse (n, a, ip, w);
    fftSplitPair (n, a, b);
}

void fftTransformGrouped (int n, int direction, float* a, int* ip, float* w) noexcept
{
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
    jassert (fftIsValidSize (n));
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
    jassert (fftIsValidSize (n));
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
