/*
 * Sums of complex spectrum products, with four interchangeable loops: plain C++, SSE, AVX and
 * AVX-512. sumSpectrumProducts clamps the requested path to what bestProductPath found once, and
 * sumProducts switches on it. Each loop walks the requested group pairs. Within each pair it runs
 * once through the term list in three runs (shared, first-only, second-only) and feeds two sets of
 * sums. The dual template flag decides whether the second set is stored. Only the register width
 * and the grouping of lanes differ between the loops.
 */
#include "engine/SpectrumProducts.h"

#include "processor/CpuDispatch.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <immintrin.h>
 // Gates the SSE path; without it only the plain loop and, where enabled, the wide ones are
 // compiled.
 #define ZEP2_PRODUCTS_X86 1
#else
 #define ZEP2_PRODUCTS_X86 0
#endif

// Gates the AVX and AVX-512 loops on the build's AVX setting.
#define ZEP2_PRODUCTS_WIDE ZEP2_CPU_AVX_BUILD

namespace QCONVOLUTION4
{

namespace
{
    using ProductTerm = SpectrumProductTerm;

    //==========================================================================
    // Plain: sixteen lanes of one group pair at a time.
    struct PlainProductSums
    {
        // One sum per lane for each product. Lane j reads its real part at j and its imaginary
        // part at 8 + j of a group pair.
        float rr[8] {}, ii[8] {}, ri[8] {}, ir[8] {};

        void add (const float* a, const float* b) noexcept
        {
            for (int j = 0; j < 8; ++j)
            {
                rr[j] = rr[j] + a[j] * b[j];
                ii[j] = ii[j] + a[8 + j] * b[8 + j];
                ri[j] = ri[j] + a[j] * b[8 + j];
                ir[j] = ir[j] + a[8 + j] * b[j];
            }
        }

        void store (float* out, bool overwrite) const noexcept
        {
            for (int j = 0; j < 8; ++j)
            {
                const float re = rr[j] - ii[j];
                const float im = ir[j] + ri[j];
                out[j] = overwrite ? re : out[j] + re;
                out[8 + j] = overwrite ? im : out[8 + j] + im;
            }
        }
    };

    // With dual false the caller passes numShared and numSecond as 0, so only the first-only run
    // executes and s1 is never stored.
    template <bool dual>
    void productsPlain (const ProductTerm* terms, int numShared, int numFirst, int numSecond,
                        int firstPair, int numPairs, float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
    {
        for (int g = firstPair; g < firstPair + numPairs; ++g)
        {
            const int off = 16 * g;
            PlainProductSums s0, s1;
            // t advances through all three runs in turn, so the list must be laid out shared terms
            // first, then first-only, then second-only.
            const ProductTerm* t = terms;

            for (int k = 0; k < numShared; ++k, ++t)
            {
                s0.add (t->a + off, t->b0 + off);
                s1.add (t->a + off, t->b1 + off);
            }

            for (int k = 0; k < numFirst; ++k, ++t)
                s0.add (t->a + off, t->b0 + off);

            for (int k = 0; k < numSecond; ++k, ++t)
                s1.add (t->a + off, t->b1 + off);

            s0.store (out0 + off, overwrite0);

            if (dual)
                s1.store (out1 + off, overwrite1);
        }
    }

   #if ZEP2_PRODUCTS_X86
    //==========================================================================
    // SSE: four lanes, each half of a group pair in turn.
    struct SseProductSums
    {
        __m128 rr = _mm_setzero_ps(), ii = _mm_setzero_ps(), ri = _mm_setzero_ps(), ir = _mm_setzero_ps();

        void add (__m128 aRe, __m128 aIm, const float* b) noexcept
        {
            // Aligned loads: on this path the spectra and outputs must sit on 16-byte boundaries.
            const __m128 bRe = _mm_load_ps (b), bIm = _mm_load_ps (b + 8);
            rr = _mm_add_ps (rr, _mm_mul_ps (aRe, bRe));
            ii = _mm_add_ps (ii, _mm_mul_ps (aIm, bIm));
            ri = _mm_add_ps (ri, _mm_mul_ps (aRe, bIm));
            ir = _mm_add_ps (ir, _mm_mul_ps (aIm, bRe));
        }

        void store (float* out, bool overwrite) const noexcept
        {
            __m128 re = _mm_sub_ps (rr, ii), im = _mm_add_ps (ir, ri);

            if (! overwrite)
            {
                re = _mm_add_ps (_mm_load_ps (out), re);
                im = _mm_add_ps (_mm_load_ps (out + 8), im);
            }

            _mm_store_ps (out, re);
            _mm_store_ps (out + 8, im);
        }
    };

    template <bool dual>
    void productsSse (const ProductTerm* terms, int numShared, int numFirst, int numSecond,
                      int firstPair, int numPairs, float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
    {
        // A group pair holds two four-lane halves, whose real parts start at 0 and 4. h steps +4
        // to the second half, then +12 to the next pair's first. For example, with firstPair 1 and
        // numPairs 2, h takes 16, 20, 32 and 36.
        for (int h = 16 * firstPair; h < 16 * (firstPair + numPairs); h += (h % 16 == 0 ? 4 : 12))
        {
            // h: the offset of the real parts of this half; the imaginary parts follow 8 later.
            SseProductSums s0, s1;
            const ProductTerm* t = terms;

            for (int k = 0; k < numShared; ++k, ++t)
            {
                const __m128 aRe = _mm_load_ps (t->a + h), aIm = _mm_load_ps (t->a + h + 8);
                s0.add (aRe, aIm, t->b0 + h);
                s1.add (aRe, aIm, t->b1 + h);
            }

            for (int k = 0; k < numFirst; ++k, ++t)
                s0.add (_mm_load_ps (t->a + h), _mm_load_ps (t->a + h + 8), t->b0 + h);

            for (int k = 0; k < numSecond; ++k, ++t)
                s1.add (_mm_load_ps (t->a + h), _mm_load_ps (t->a + h + 8), t->b1 + h);

            s0.store (out0 + h, overwrite0);

            if (dual)
                s1.store (out1 + h, overwrite1);
        }
    }
   #endif

   #if ZEP2_PRODUCTS_WIDE
    #if defined(__GNUC__) || defined(__clang__)
     // Lets these functions use AVX and AVX-512 instructions without raising the whole build's
     // target. On other compilers the macros expand to nothing.
     #define ZEP2_TARGET_AVX __attribute__ ((target ("avx")))
     #define ZEP2_TARGET_AVX512 __attribute__ ((target ("avx512f")))
    #else
     #define ZEP2_TARGET_AVX
     #define ZEP2_TARGET_AVX512
    #endif

    //==========================================================================
    // AVX: eight lanes, one group pair at a time.
    struct AvxProductSums
    {
        // Not initialised here. avxProductsClear must run before the first add, as productsAvx
        // does.
        __m256 rr, ii, ri, ir;
    };

    ZEP2_TARGET_AVX inline void avxProductsClear (AvxProductSums& s) noexcept
    {
        s.rr = s.ii = s.ri = s.ir = _mm256_setzero_ps();
    }

    ZEP2_TARGET_AVX inline void avxProductsAdd (AvxProductSums& s, __m256 aRe, __m256 aIm, const float* b) noexcept
    {
        // Unaligned loads, so this path has no alignment requirement beyond that of the floats.
        const __m256 bRe = _mm256_loadu_ps (b), bIm = _mm256_loadu_ps (b + 8);
        s.rr = _mm256_add_ps (s.rr, _mm256_mul_ps (aRe, bRe));
        s.ii = _mm256_add_ps (s.ii, _mm256_mul_ps (aIm, bIm));
        s.ri = _mm256_add_ps (s.ri, _mm256_mul_ps (aRe, bIm));
        s.ir = _mm256_add_ps (s.ir, _mm256_mul_ps (aIm, bRe));
    }

    ZEP2_TARGET_AVX inline void avxProductsStore (const AvxProductSums& s, float* out, bool overwrite) noexcept
    {
        __m256 re = _mm256_sub_ps (s.rr, s.ii), im = _mm256_add_ps (s.ir, s.ri);

        if (! overwrite)
        {
            re = _mm256_add_ps (_mm256_loadu_ps (out), re);
            im = _mm256_add_ps (_mm256_loadu_ps (out + 8), im);
        }

        _mm256_storeu_ps (out, re);
        _mm256_storeu_ps (out + 8, im);
    }

    template <bool dual>
    ZEP2_TARGET_AVX void productsAvx (const ProductTerm* terms, int numShared, int numFirst, int numSecond,
                                      int firstPair, int numPairs, float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
    {
        for (int g = firstPair; g < firstPair + numPairs; ++g)
        {
            const int off = 16 * g;
            AvxProductSums s0, s1;
            avxProductsClear (s0);
            avxProductsClear (s1);
            const ProductTerm* t = terms;

            for (int k = 0; k < numShared; ++k, ++t)
            {
                const __m256 aRe = _mm256_loadu_ps (t->a + off), aIm = _mm256_loadu_ps (t->a + off + 8);
                avxProductsAdd (s0, aRe, aIm, t->b0 + off);
                avxProductsAdd (s1, aRe, aIm, t->b1 + off);
            }

            for (int k = 0; k < numFirst; ++k, ++t)
                avxProductsAdd (s0, _mm256_loadu_ps (t->a + off), _mm256_loadu_ps (t->a + off + 8), t->b0 + off);

            for (int k = 0; k < numSecond; ++k, ++t)
                avxProductsAdd (s1, _mm256_loadu_ps (t->a + off), _mm256_loadu_ps (t->a + off + 8), t->b1 + off);

            avxProductsStore (s0, out0 + off, overwrite0);

            if (dual)
                avxProductsStore (s1, out1 + off, overwrite1);
        }
    }

    //==========================================================================
    // AVX-512: a whole group pair [Re | Im] per register. p sums a x b = [RR | II] and q sums
    // (a with its halves swapped) x b = [IR | RI]; two group pairs at a time where there are two.
    ZEP2_TARGET_AVX512 inline __m512 avx512SwapHalves (__m512 v) noexcept
    {
        // The immediate picks 128-bit blocks 2, 3, 0, 1, exchanging the 256-bit halves: [Re | Im]
        // becomes [Im | Re].
        return _mm512_shuffle_f32x4 (v, v, 0x4E);
    }

    ZEP2_TARGET_AVX512 inline void avx512ProductsStore (__m512 p, __m512 q, float* out, bool overwrite) noexcept
    {
        // [RR - II | ...] in the low half, [... | RI + IR] in the high half.
        __m512 result = _mm512_mask_blend_ps ((__mmask16) 0xFF00, _mm512_sub_ps (p, avx512SwapHalves (p)),
                                              _mm512_add_ps (q, avx512SwapHalves (q)));

        if (! overwrite)
            result = _mm512_add_ps (_mm512_loadu_ps (out), result);

        _mm512_storeu_ps (out, result);
    }

    template <bool dual, int chunk>
    ZEP2_TARGET_AVX512 void productsAvx512Chunk (const ProductTerm* terms, int numShared, int numFirst, int numSecond,
                                                 int off, float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
    {
        // chunk is 1 or 2. Each group pair keeps its own four accumulators, so two pairs
        // interleave independent adds while the terms are read once.
        __m512 p0[chunk], q0[chunk], p1[chunk], q1[chunk];

        for (int c = 0; c < chunk; ++c)
            p0[c] = q0[c] = p1[c] = q1[c] = _mm512_setzero_ps();

        const ProductTerm* t = terms;

        // A shared term's a is loaded and swapped once and then multiplied into both outputs'
        // sums.
        for (int k = 0; k < numShared; ++k, ++t)
            for (int c = 0; c < chunk; ++c)
            {
                const __m512 a = _mm512_loadu_ps (t->a + off + 16 * c);
                const __m512 aSwapped = avx512SwapHalves (a);
                const __m512 b0 = _mm512_loadu_ps (t->b0 + off + 16 * c);
                const __m512 b1 = _mm512_loadu_ps (t->b1 + off + 16 * c);
                p0[c] = _mm512_add_ps (p0[c], _mm512_mul_ps (a, b0));
                q0[c] = _mm512_add_ps (q0[c], _mm512_mul_ps (aSwapped, b0));
                p1[c] = _mm512_add_ps (p1[c], _mm512_mul_ps (a, b1));
                q1[c] = _mm512_add_ps (q1[c], _mm512_mul_ps (aSwapped, b1));
            }

        for (int k = 0; k < numFirst; ++k, ++t)
            for (int c = 0; c < chunk; ++c)
            {
                const __m512 a = _mm512_loadu_ps (t->a + off + 16 * c);
                const __m512 b0 = _mm512_loadu_ps (t->b0 + off + 16 * c);
                p0[c] = _mm512_add_ps (p0[c], _mm512_mul_ps (a, b0));
                q0[c] = _mm512_add_ps (q0[c], _mm512_mul_ps (avx512SwapHalves (a), b0));
            }

        for (int k = 0; k < numSecond; ++k, ++t)
            for (int c = 0; c < chunk; ++c)
            {
                const __m512 a = _mm512_loadu_ps (t->a + off + 16 * c);
                const __m512 b1 = _mm512_loadu_ps (t->b1 + off + 16 * c);
                p1[c] = _mm512_add_ps (p1[c], _mm512_mul_ps (a, b1));
                q1[c] = _mm512_add_ps (q1[c], _mm512_mul_ps (avx512SwapHalves (a), b1));
            }

        for (int c = 0; c < chunk; ++c)
        {
            avx512ProductsStore (p0[c], q0[c], out0 + off + 16 * c, overwrite0);

            if (dual)
                avx512ProductsStore (p1[c], q1[c], out1 + off + 16 * c, overwrite1);
        }
    }

    template <bool dual>
    ZEP2_TARGET_AVX512 void productsAvx512 (const ProductTerm* terms, int numShared, int numFirst, int numSecond,
                                            int firstPair, int numPairs, float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
    {
        int g = firstPair;
        const int end = firstPair + numPairs;

        // Two group pairs per call while two remain, then one for an odd remainder. For example, 5
        // pairs from firstPair 3 run as pairs 3-4, 5-6 and then 7.
        for (; g + 2 <= end; g += 2)
            productsAvx512Chunk<dual, 2> (terms, numShared, numFirst, numSecond, 16 * g, out0, overwrite0, out1, overwrite1);

        if (g < end)
            productsAvx512Chunk<dual, 1> (terms, numShared, numFirst, numSecond, 16 * g, out0, overwrite0, out1, overwrite1);
    }
   #endif

    template <bool dual>
    void sumProducts (ProductPath path, const ProductTerm* terms, int numShared, int numFirst, int numSecond,
                      int firstPair, int numPairs, float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
    {
        // A path whose case is not compiled into this build falls through to the plain loop.
        switch (path)
        {
           #if ZEP2_PRODUCTS_WIDE
            case ProductPath::avx512:
                productsAvx512<dual> (terms, numShared, numFirst, numSecond, firstPair, numPairs, out0, overwrite0, out1, overwrite1);
                return;
            case ProductPath::avx:
                productsAvx<dual> (terms, numShared, numFirst, numSecond, firstPair, numPairs, out0, overwrite0, out1, overwrite1);
                return;
           #endif
           #if ZEP2_PRODUCTS_X86
            case ProductPath::sse:
                productsSse<dual> (terms, numShared, numFirst, numSecond, firstPair, numPairs, out0, overwrite0, out1, overwrite1);
                return;
           #endif
            default:
                productsPlain<dual> (terms, numShared, numFirst, numSecond, firstPair, numPairs, out0, overwrite0, out1, overwrite1);
                return;
        }
    }
}

ProductPath bestProductPath() noexcept
{
    // A function-local static, initialised once under C++'s thread-safe rules, so the processor is
    // queried only on the first call.
    static const ProductPath best = []
    {
        // Checked widest first, so the first feature found wins.
        if (ZaVoz::CpuDispatch::hasAvx512())
            return ProductPath::avx512;
        if (ZaVoz::CpuDispatch::hasAvx())
            return ProductPath::avx;
       #if ZEP2_PRODUCTS_X86
        return ProductPath::sse;
       #else
        return ProductPath::plain;
       #endif
    }();

    return best;
}

ProductPath supportedProductPath (ProductPath path) noexcept
{
    // Relies on the enum's plainest-first order. For example, asking for avx512 where avx is best
    // gives avx, and asking for sse there gives sse.
    return (int) path <= (int) bestProductPath() ? path : bestProductPath();
}

void sumSpectrumProducts (ProductPath path, const SpectrumProductTerm* terms,
                          int numShared, int numFirstOnly, int numSecondOnly,
                          int firstPair, int numPairs,
                          float* out0, bool overwrite0, float* out1, bool overwrite1) noexcept
{
    // Returns with no pairs or no first output. Even an overwrite request then writes nothing.
    if (numPairs <= 0 || out0 == nullptr)
        return;

    path = supportedProductPath (path);

    // A non-null out1 selects the dual loops. Otherwise numShared and numSecondOnly are passed as
    // 0, so the walk treats terms[0] as the start of the first-only run.
    if (out1 != nullptr)
        sumProducts<true> (path, terms, numShared, numFirstOnly, numSecondOnly, firstPair, numPairs, out0, overwrite0, out1, overwrite1);
    else
        sumProducts<false> (path, terms, 0, numFirstOnly, 0, firstPair, numPairs, out0, overwrite0, nullptr, false);
}

} // namespace QCONVOLUTION4
