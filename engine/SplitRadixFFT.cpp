#include "engine/SplitRadixFFT.h"

#include "processor/CpuDispatch.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include <immintrin.h>

// The routines follow Ooura's split-radix FFT (fftsg) one for one: the first stage (cftf1st /
// cftb1st), the recursive walk (cftrec4) with its tree step (cfttree), the two middle stages
// (cftmdl1 for a plain block, cftmdl2 for a block transformed at half-bin offsets), the leaf
// (cftleaf), the small radix-4 routine (cftfx41), the kernels of 16 and 8 points
// (cftf161 / cftf162, cftf081 / cftf082) and of 4 and 2 points (cftf040 / cftb040, cftx020), the
// bit reversals (bitrv2 / bitrv2conj) and the fixed reorderings of 16 and 8 points (bitrv216,
// bitrv208 and their negating forms), dispatched by size as in cftfsub / cftbsub.
//
// A stage over a block of m floats (m/2 points) combines the points p, p + m/8, p + m/4 and
// p + 3m/8 of its four quarters. Plain block (the first stage, cftmdl1), with x0, x1 = q0 +- q2
// and x2, x3 = q1 +- q3:
//     q0 = x0 + x2                        -> transform of the bins 4k, a plain block
//     q1 = x0 - x2                        -> bins 4k + 2, a half-bin block (its twiddle left out)
//     q2 = (x1 + i x3) w^p                -> bins 4k + 1, plain
//     q3 = (x1 - i x3) w^3p               -> bins 4k + 3, plain
// with w = exp (2 pi i / (m/2)). Half-bin block (cftmdl2), with x0, x1 = q0 +- i q2 and x2, x3 =
// q1 +- i q3, v = exp (i pi p / (m/2)) and e = exp (i pi / 4):
//     q0, q1 = x0 v +- x2 v e             -> plain, half-bin
//     q2, q3 = x1 v^3 +- x3 v^3 e^3       -> plain, half-bin
// The kernels finish blocks of 16 and 8 points the same way and write each quarter's last
// four-point transform in bit-reversed order, so that one bit reversal puts the spectrum in
// natural order. A forward transform followed by an inverse multiplies by N.
//
// Vectorisation (lanes = neighbouring points p): between the first stage and the kernels the
// data is kept grouped, each group of L points as [Re x L, Im x L] in the 2L floats the points
// had interleaved, so that a stage needs no shuffles. The first stage reads interleaved (or
// conjugated, or a real pair) data and writes the grouped layout; the kernels read it and write
// interleaved data in bit-reversed order; the bit reversal moves 2 x 2 blocks of complex
// numbers with 16-byte loads. The stages and kernels (SplitRadixFFTVector.inl) are compiled for
// SSE (L = 4) and, except in the MinGW build, also for AVX (L = 8), which runs where the
// processor has it. The layout between the stages differs, but every point's arithmetic is the
// same in both (no fused multiply-add), so they give the same bits, and the sliced transform,
// which runs the same routines in the same order, equals the whole one.
//
// Tables. Ooura's: ip[0] = nw (= n/4 of the largest size made), ip[1] = 1, ip[2 ..] from
// makeipt; w from makewt: levels of L = nw/2, nw/4, .. 2 floats, level L at w + nw - 2L holding
// 1, cos (pi/4), the half-angle factors 0.5 / cos (pi / 2L) and 0.5 / cos (3 pi / 2L), then for
// each point p = 1 .. L/4 - 1: cos, sin, cos 3x, -sin 3x of x = pi p / L. The middle stages and
// the first stage take the same values from four-lane rows behind Ooura's levels (which need
// fewer than nw floats): for each size s = 16, 32, .. nw, cos and sin of 2 pi p / s and of three
// times that angle for p = 0 .. s/4, i.e. a level and its mirror image (cos and sin trade
// places beyond pi/4), each row padded to s/4 + 4 floats. Like Ooura's first stage, ours reads
// the even points' twiddles and interpolates the odd ones with the half-angle factors.

namespace QCONVOLUTION4
{

namespace SplitRadixDetail
{
    constexpr int slicedLimitFloats = 512;  // up to this size a sliced transform runs whole at step 0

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
    // Twiddle rows (see the top of the file).

    inline int quarterRowFloats (int s) noexcept { return s / 4 + 4; }

    /** Offset of the rows of size s in a table made for nw: behind Ooura's levels, the rows of
        16, 32, .. s/2 (each 4 (t/4 + 4) = t + 16 floats). */
    inline int quarterRowsOffset (int nw, int s) noexcept
    {
        int bits = 0;
        while ((16 << bits) < s)
            ++bits;
        return nw + (s - 16) + 16 * bits;
    }

    struct QuarterRows
    {
        const float* c1;  // cos 2 pi p / s
        const float* s1;  // sin 2 pi p / s
        const float* c3;  // cos 3 (2 pi p / s)
        const float* s3;  // sin 3 (2 pi p / s)
    };

    inline QuarterRows quarterRows (const float* w, int nw, int s) noexcept
    {
        const float* c1 = w + quarterRowsOffset (nw, s);
        const int row = quarterRowFloats (s);
        return { c1, c1 + row, c1 + 2 * row, c1 + 3 * row };
    }

    enum class StageInput
    {
        interleaved,            // complex data
        interleavedConjugate,   // complex data, conjugated on the way in (inverse transform)
        realPair                // real parts from a, imaginary parts from the real slots of b
    };

    // cos (k pi / 16), k = 0 .. 31: the kernels' twiddles
    constexpr float cosSixteenths[32] = {
        1.0f, 0.98078528040323044913f, 0.92387953251128675613f, 0.83146961230254523708f,
        0.70710678118654752440f, 0.55557023301960222474f, 0.38268343236508977173f, 0.19509032201612826785f,
        0.0f, -0.19509032201612826785f, -0.38268343236508977173f, -0.55557023301960222474f,
        -0.70710678118654752440f, -0.83146961230254523708f, -0.92387953251128675613f, -0.98078528040323044913f,
        -1.0f, -0.98078528040323044913f, -0.92387953251128675613f, -0.83146961230254523708f,
        -0.70710678118654752440f, -0.55557023301960222474f, -0.38268343236508977173f, -0.19509032201612826785f,
        0.0f, 0.19509032201612826785f, 0.38268343236508977173f, 0.55557023301960222474f,
        0.70710678118654752440f, 0.83146961230254523708f, 0.92387953251128675613f, 0.98078528040323044913f
    };

} // namespace SplitRadixDetail

// The vector operations the stages and kernels are written with (SplitRadixFFTVector.inl).
// Defined as a macro body so that the AVX inclusion gets the same four-lane operations
// compiled with AVX's encoding.
#define ZEP2_SPLIT_RADIX_VEC4                                                                                    \
    struct Vec4                                                                                                 \
    {                                                                                                           \
        using Reg = __m128;                                                                                     \
        static constexpr int lanes = 4;                                                                         \
        static Reg load (const float* p) noexcept                   { return _mm_loadu_ps (p); }                \
        static void store (float* p, Reg v) noexcept                { _mm_storeu_ps (p, v); }                   \
        static Reg loadBlocks (const float* p0, const float*) noexcept { return _mm_loadu_ps (p0); }            \
        static void storeBlocks (float* p0, float*, Reg v) noexcept { _mm_storeu_ps (p0, v); }                  \
        static Reg add (Reg a, Reg b) noexcept                      { return _mm_add_ps (a, b); }               \
        static Reg sub (Reg a, Reg b) noexcept                      { return _mm_sub_ps (a, b); }               \
        static Reg mul (Reg a, Reg b) noexcept                      { return _mm_mul_ps (a, b); }               \
        static Reg bitXor (Reg a, Reg b) noexcept                   { return _mm_xor_ps (a, b); }               \
        static Reg bitAnd (Reg a, Reg b) noexcept                   { return _mm_and_ps (a, b); }               \
        static Reg zero() noexcept                                  { return _mm_setzero_ps(); }                \
        template <int order> static Reg shuffle (Reg a, Reg b) noexcept { return _mm_shuffle_ps (a, b, order); } \
        static Reg unpackLo (Reg a, Reg b) noexcept                 { return _mm_unpacklo_ps (a, b); }          \
        static Reg unpackHi (Reg a, Reg b) noexcept                 { return _mm_unpackhi_ps (a, b); }          \
        static Reg lowHalves (Reg a, Reg b) noexcept                { return _mm_movelh_ps (a, b); }            \
        static Reg highHalves (Reg a, Reg b) noexcept               { return _mm_movehl_ps (b, a); }            \
        static Reg quad (__m128 v) noexcept                         { return v; }                               \
        static Reg fromQuads (const __m128* v, int h) noexcept      { return v[h]; }                            \
        static Reg realParts (const float* a) noexcept                                                          \
        {                                                                                                       \
            return _mm_shuffle_ps (_mm_loadu_ps (a), _mm_loadu_ps (a + 4), _MM_SHUFFLE (2, 0, 2, 0));           \
        }                                                                                                       \
        static void deinterleave (const float* a, Reg& re, Reg& im) noexcept                                    \
        {                                                                                                       \
            const __m128 v0 = _mm_loadu_ps (a), v1 = _mm_loadu_ps (a + 4);                                      \
            re = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));                                             \
            im = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));                                             \
        }                                                                                                       \
    };

namespace SplitRadixSse
{
    ZEP2_SPLIT_RADIX_VEC4
    using Wide = Vec4;

    #include "engine/SplitRadixFFTVector.inl"

    /** cftf161 on interleaved data: the whole transform of 32 floats. */
    inline void kernel16Interleaved (float* a) noexcept
    {
        Cx<Vec4> x[4];
        for (int g = 0; g < 4; ++g)
            Vec4::deinterleave (a + 8 * g, x[g].re, x[g].im);

        kernel16Of<Vec4> (a, a, x[0], x[1], x[2], x[3]);
    }

    /** The last four-point transform of one quarter of four points: X0, X2, X1, X3 to p. */
    inline void lastFourPoints (float* p, Cx<Vec4> g) noexcept
    {
        const __m128 reNeg = _mm_castsi128_ps (_mm_setr_epi32 ((int) 0x80000000, 0, (int) 0x80000000, 0));
        const __m128 hiNeg = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, (int) 0x80000000, (int) 0x80000000));
        const __m128 v0 = _mm_unpacklo_ps (g.re, g.im);   // x0, x1
        const __m128 v1 = _mm_unpackhi_ps (g.re, g.im);   // x2, x3
        const __m128 s = _mm_add_ps (v0, v1);             // t0 = x0 + x2, t2 = x1 + x3
        const __m128 d = _mm_sub_ps (v0, v1);             // t1 = x0 - x2, t3 = x1 - x3
        const __m128 sLo = _mm_movelh_ps (s, s);
        const __m128 sHi = _mm_xor_ps (_mm_movehl_ps (s, s), hiNeg);
        const __m128 dLo = _mm_movelh_ps (d, d);
        const __m128 t3 = _mm_movehl_ps (d, d);
        const __m128 it3 = _mm_xor_ps (_mm_shuffle_ps (t3, t3, _MM_SHUFFLE (2, 3, 0, 1)), reNeg);
        _mm_storeu_ps (p, _mm_add_ps (sLo, sHi));                           // t0 + t2, t0 - t2
        _mm_storeu_ps (p + 4, _mm_add_ps (dLo, _mm_xor_ps (it3, hiNeg)));   // t1 + i t3, t1 - i t3
    }

    /** cftf081 on interleaved data: the whole transform of 16 floats. */
    inline void kernel8Interleaved (float* a) noexcept
    {
        Cx<Vec4> x0, x1;
        Vec4::deinterleave (a, x0.re, x0.im);
        Vec4::deinterleave (a + 8, x1.re, x1.im);
        lastFourPoints (a, x0 + x1);
        lastFourPoints (a + 8, rotate (x0 - x1, halfBinOfFour<Vec4>()));
    }
} // namespace SplitRadixSse

// AVX: where the build allows it (not MinGW's GCC) and the compiler can target it per function.
#if ZEP2_CPU_AVX_BUILD && (defined (__GNUC__) || defined (__clang__))
 #define ZEP2_SPLIT_RADIX_AVX 1
#else
 #define ZEP2_SPLIT_RADIX_AVX 0
#endif

#if ZEP2_SPLIT_RADIX_AVX
 #if defined (__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx")
 #endif

namespace SplitRadixAvx
{
    ZEP2_SPLIT_RADIX_VEC4

    struct Vec8
    {
        using Reg = __m256;
        static constexpr int lanes = 8;
        static Reg load (const float* p) noexcept                   { return _mm256_loadu_ps (p); }
        static void store (float* p, Reg v) noexcept                { _mm256_storeu_ps (p, v); }
        static Reg fromHalves (__m128 lo, __m128 hi) noexcept       { return _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1); }
        static Reg loadBlocks (const float* p0, const float* p1) noexcept { return fromHalves (_mm_loadu_ps (p0), _mm_loadu_ps (p1)); }
        static void storeBlocks (float* p0, float* p1, Reg v) noexcept
        {
            _mm_storeu_ps (p0, _mm256_castps256_ps128 (v));
            _mm_storeu_ps (p1, _mm256_extractf128_ps (v, 1));
        }
        static Reg add (Reg a, Reg b) noexcept                      { return _mm256_add_ps (a, b); }
        static Reg sub (Reg a, Reg b) noexcept                      { return _mm256_sub_ps (a, b); }
        static Reg mul (Reg a, Reg b) noexcept                      { return _mm256_mul_ps (a, b); }
        static Reg bitXor (Reg a, Reg b) noexcept                   { return _mm256_xor_ps (a, b); }
        static Reg bitAnd (Reg a, Reg b) noexcept                   { return _mm256_and_ps (a, b); }
        static Reg zero() noexcept                                  { return _mm256_setzero_ps(); }
        template <int order> static Reg shuffle (Reg a, Reg b) noexcept { return _mm256_shuffle_ps (a, b, order); }
        static Reg unpackLo (Reg a, Reg b) noexcept                 { return _mm256_unpacklo_ps (a, b); }
        static Reg unpackHi (Reg a, Reg b) noexcept                 { return _mm256_unpackhi_ps (a, b); }
        static Reg lowHalves (Reg a, Reg b) noexcept
        {
            return _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (a), _mm256_castps_pd (b)));
        }
        static Reg highHalves (Reg a, Reg b) noexcept
        {
            return _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (a), _mm256_castps_pd (b)));
        }
        static Reg quad (__m128 v) noexcept                         { return fromHalves (v, v); }
        static Reg fromQuads (const __m128* v, int) noexcept        { return fromHalves (v[0], v[1]); }
        static Reg realParts (const float* a) noexcept
        {
            return _mm256_shuffle_ps (loadBlocks (a, a + 8), loadBlocks (a + 4, a + 12), _MM_SHUFFLE (2, 0, 2, 0));
        }
        static void deinterleave (const float* a, Reg& re, Reg& im) noexcept
        {
            const Reg v0 = loadBlocks (a, a + 8), v1 = loadBlocks (a + 4, a + 12);
            re = _mm256_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
            im = _mm256_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));
        }
    };

    using Wide = Vec8;

    #include "engine/SplitRadixFFTVector.inl"
} // namespace SplitRadixAvx

 #if defined (__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif

namespace SplitRadixDetail
{
    /** cftf040 / cftb040: transforms of 4 points, natural order out. */
    template <bool inverse>
    void kernel4 (float* a) noexcept
    {
        const float x0r = a[0] + a[4], x0i = a[1] + a[5];
        const float x1r = a[0] - a[4], x1i = a[1] - a[5];
        const float x2r = a[2] + a[6], x2i = a[3] + a[7];
        const float x3r = a[2] - a[6], x3i = a[3] - a[7];
        const float s = inverse ? -1.0f : 1.0f;  // i x3 for the forward sign, -i x3 for the inverse
        a[0] = x0r + x2r;
        a[1] = x0i + x2i;
        a[2] = x1r - s * x3i;
        a[3] = x1i + s * x3r;
        a[4] = x0r - x2r;
        a[5] = x0i - x2i;
        a[6] = x1r + s * x3i;
        a[7] = x1i - s * x3r;
    }

    /** cftx020: transform of 2 points. */
    inline void butterfly2 (float* a) noexcept
    {
        const float x0r = a[0] - a[2], x0i = a[1] - a[3];
        a[0] += a[2];
        a[1] += a[3];
        a[2] = x0r;
        a[3] = x0i;
    }

    /** bitrv216 / bitrv208 and their negating forms: points from bit-reversed to natural order,
        and for the negating ones from index k to -k (the inverse transform from the forward
        kernel's result). */
    template <int bits, bool negate>
    void reorderSmall (float* a) noexcept
    {
        constexpr int points = 1 << bits;
        float copy[2 * points];
        std::memcpy (copy, a, sizeof (copy));

        for (int k = 1; k < points; ++k)
        {
            const int source = negate ? points - k : k;
            int reversed = 0;
            for (int b = 0; b < bits; ++b)
                reversed |= ((source >> b) & 1) << (bits - 1 - b);

            a[2 * k] = copy[2 * reversed];
            a[2 * k + 1] = copy[2 * reversed + 1];
        }
    }

    //==========================================================================
    // Bit reversal. As in Ooura's bitrv2, a point index of b bits reads [t | hi | mid | lo | s]
    // with t and s one bit each, mid one bit (b odd) or two, and hi, lo of equal length; m is the
    // number of hi (and lo) values and ip[m + k] = 8m rev (k), the reversal of k placed in the hi
    // field. The point trades places with [s | rev lo | rev mid | rev hi | t]: the four points
    // that share hi, mid and lo form a 2 x 2 block (t picks the half of the array, s the
    // neighbour) that lands transposed on the block of rev lo, rev mid, rev hi, so two 16-byte
    // loads move four points. The pairs are walked with hi = k outside and the partner's
    // hi = j > k inside, so that one side of every pair moves through the array in order.

    template <bool conjugate>
    void bitReverse (int n, const int* ip, float* a) noexcept
    {
        int m = 1, l = n >> 2;
        while (l > 8)
        {
            l >>= 2;
            m <<= 1;
        }

        const bool twoMiddleBits = l == 8;
        const int mids = twoMiddleBits ? 4 : 2;
        const int half = n >> 1;                        // floats: the t bit
        const int midStep = 4 * m;                      // floats: the lowest mid bit
        const int hiStep = twoMiddleBits ? 16 * m : 8 * m;  // floats: the lowest hi bit
        int loShift = 0;                                // 8m rev (k) >> loShift = 4 rev (k): rev k in the lo field
        while ((4 << loShift) < 8 * m)
            ++loShift;

        const __m128 negate = conjugate ? _mm_castsi128_ps (_mm_setr_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000))
                                        : _mm_setzero_ps();

        auto reverseMid = [twoMiddleBits] (int mid) { return twoMiddleBits ? ((mid & 1) << 1) | (mid >> 1) : mid; };

        auto store = [a] (int p, __m128 v) { _mm_storeu_ps (a + p, v); };

        auto swapBlocks = [a, half, negate, &store] (int p, int q)
        {
            const __m128 p0 = _mm_xor_ps (_mm_loadu_ps (a + p), negate), p1 = _mm_xor_ps (_mm_loadu_ps (a + p + half), negate);
            const __m128 q0 = _mm_xor_ps (_mm_loadu_ps (a + q), negate), q1 = _mm_xor_ps (_mm_loadu_ps (a + q + half), negate);
            store (q, _mm_movelh_ps (p0, p1));
            store (q + half, _mm_movehl_ps (p1, p0));
            store (p, _mm_movelh_ps (q0, q1));
            store (p + half, _mm_movehl_ps (q1, q0));
        };

        auto transposeBlock = [a, half, negate, &store] (int p)
        {
            const __m128 p0 = _mm_xor_ps (_mm_loadu_ps (a + p), negate), p1 = _mm_xor_ps (_mm_loadu_ps (a + p + half), negate);
            store (p, _mm_movelh_ps (p0, p1));
            store (p + half, _mm_movehl_ps (p1, p0));
        };

        for (int k = 0; k < m; ++k)
        {
            const int hiK = k * hiStep;
            const int loRevK = ip[m + k] >> loShift;

            // hi = k with lo = rev k: the block maps onto itself, or onto its mirror in mid.
            for (int mid = 0; mid < mids; ++mid)
            {
                const int rm = reverseMid (mid);
                if (rm == mid)
                    transposeBlock (hiK + mid * midStep + loRevK);
                else if (rm > mid)
                    swapBlocks (hiK + mid * midStep + loRevK, hiK + rm * midStep + loRevK);
            }

            for (int j = k + 1; j < m; ++j)
            {
                const int loRevJ = ip[m + j] >> loShift;
                const int hiJ = j * hiStep;

                for (int mid = 0; mid < mids; ++mid)
                    swapBlocks (hiK + mid * midStep + loRevJ, hiJ + reverseMid (mid) * midStep + loRevK);
            }
        }
    }

    //==========================================================================
    // The choice between the AVX and the SSE routines.

    std::atomic<bool> avxAllowed { true };

   #if ZEP2_SPLIT_RADIX_AVX
    /** Whether the processor and the system run AVX, found out when the module loads (so no
        transform, on whatever thread, pays for it); read before that, it is false and the
        routines run on SSE, which gives the same bits. */
    const bool processorHasAvx = ZaVoz::CpuDispatch::hasAvx();
   #endif

    inline bool useAvx() noexcept
    {
       #if ZEP2_SPLIT_RADIX_AVX
        return processorHasAvx && avxAllowed.load (std::memory_order_relaxed);
       #else
        return false;
       #endif
    }

   #if ZEP2_SPLIT_RADIX_AVX
    #define ZEP2_SPLIT_RADIX_CALL(function, ...) \
        (SplitRadixDetail::useAvx() ? SplitRadixAvx::function (__VA_ARGS__) : SplitRadixSse::function (__VA_ARGS__))
   #else
    #define ZEP2_SPLIT_RADIX_CALL(function, ...) SplitRadixSse::function (__VA_ARGS__)
   #endif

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

    /** Blocks first .. end - 1 of fftRecursive's walk. */
    void walkBlocks (int n, float* a, int nw, const float* w, const Plan& plan, int first, int end) noexcept
    {
        end = juce::jmin (end, plan.blocks);
        for (int blk = first; blk < end; ++blk)
        {
            const int k = blk + 1;
            const int j = n - plan.leaf * k;
            const int isplt = fftTree (plan.leaf, j, k, a, nw, w);
            fftLeaf (plan.leaf, isplt, a + j - plan.leaf, nw, w);
        }
    }

    /** Everything between the first stage and the bit reversal (n > 32). */
    void transformBody (int n, float* a, int nw, const float* w) noexcept
    {
        if (n > 512)       fftRecursive (n, a, nw, w);
        else if (n > 128)  fftLeaf (n, 1, a, nw, w);
        else               fftRadix4Small (n, a);
    }

    /** Steps of a sliced transform of n > 512 floats; b is null for a single signal. */
    void slicedStep (int step, int leafBlocks, int n, int direction, float* a, float* b,
                     int* ip, float* w) noexcept;
} // namespace SplitRadixDetail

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

    if (4 * ip[0] < n)
        fftMakeTwiddles (n >> 2, ip, w);
}

void fftMakeTwiddles (int nw, int* ip, float* w) noexcept
{
    ip[0] = nw;
    ip[1] = 1;

    if (nw <= 2)
        return;

    // Angles in single precision, their cosines and sines in double.
    int nwh = nw >> 1;
    const float delta = static_cast<float> (std::atan (1.0) / nwh);
    auto cosOf = [delta] (int j) { return std::cos (static_cast<double> (delta * static_cast<float> (j))); };
    auto sinOf = [delta] (int j) { return std::sin (static_cast<double> (delta * static_cast<float> (j))); };

    const float wn4r = static_cast<float> (cosOf (nwh));
    w[0] = 1.0f;
    w[1] = wn4r;

    if (nwh == 4)
    {
        w[2] = static_cast<float> (cosOf (2));
        w[3] = static_cast<float> (sinOf (2));
    }
    else if (nwh > 4)
    {
        fftMakeBitReversal (nw, ip);
        w[2] = static_cast<float> (0.5 / cosOf (2));
        w[3] = static_cast<float> (0.5 / cosOf (6));

        for (int j = 4; j < nwh; j += 4)
        {
            w[j] = static_cast<float> (cosOf (j));
            w[j + 1] = static_cast<float> (sinOf (j));
            w[j + 2] = static_cast<float> (cosOf (3 * j));
            w[j + 3] = static_cast<float> (-sinOf (3 * j));
        }
    }

    // The smaller levels, each taking every other point of the one before.
    int nw0 = 0;
    while (nwh > 2)
    {
        const int nw1 = nw0 + nwh;
        nwh >>= 1;
        w[nw1] = 1.0f;
        w[nw1 + 1] = wn4r;

        if (nwh == 4)
        {
            w[nw1 + 2] = w[nw0 + 4];
            w[nw1 + 3] = w[nw0 + 5];
        }
        else if (nwh > 4)
        {
            w[nw1 + 2] = 0.5f / w[nw0 + 4];
            w[nw1 + 3] = 0.5f / w[nw0 + 6];

            for (int j = 4; j < nwh; j += 4)
            {
                w[nw1 + j] = w[nw0 + 2 * j];
                w[nw1 + j + 1] = w[nw0 + 2 * j + 1];
                w[nw1 + j + 2] = w[nw0 + 2 * j + 2];
                w[nw1 + j + 3] = w[nw0 + 2 * j + 3];
            }
        }

        nw0 = nw1;
    }

    // The four-lane rows of every size s from 16 to nw, from the level of s/2 floats (points
    // p < s/8, at w + nw - s) and its mirror image: at pi/2 - x, cos and sin trade places and
    // 3 (pi/2 - x) has cosine -sin 3x and sine -cos 3x.
    for (int s = 16; s <= nw; s <<= 1)
    {
        const float* level = w + nw - s;
        const int row = SplitRadixDetail::quarterRowFloats (s);
        float* c1 = w + SplitRadixDetail::quarterRowsOffset (nw, s);
        float* s1 = c1 + row;
        float* c3 = s1 + row;
        float* s3 = c3 + row;
        const int eighth = s / 8, quarter = s / 4;

        std::fill (c1, c1 + 4 * row, 0.0f);
        c1[0] = 1.0f;  s1[0] = 0.0f;  c3[0] = 1.0f;  s3[0] = 0.0f;

        for (int p = 1; p < eighth; ++p)
        {
            const float c = level[4 * p], sn = level[4 * p + 1], cTriple = level[4 * p + 2], sTriple = -level[4 * p + 3];
            c1[p] = c;   s1[p] = sn;  c3[p] = cTriple;  s3[p] = sTriple;
            c1[quarter - p] = sn;  s1[quarter - p] = c;  c3[quarter - p] = -sTriple;  s3[quarter - p] = -cTriple;
        }

        c1[eighth] = wn4r;  s1[eighth] = wn4r;  c3[eighth] = -wn4r;  s3[eighth] = wn4r;
        c1[quarter] = 0.0f; s1[quarter] = 1.0f; c3[quarter] = 0.0f;  s3[quarter] = -1.0f;
    }
}

void fftMakeBitReversal (int nw, int* ip) noexcept
{
    // ip[m + k] = 8m rev (k) for k < m, m = 2, 4, ..: the position (in floats) of the reversal
    // of k in the high field of bitrv2's index split.
    ip[2] = 0;
    ip[3] = 16;
    int m = 2;

    for (int l = nw; l > 32; l >>= 2)
    {
        const int m2 = m << 1;
        const int q = m2 << 3;

        for (int j = m; j < m2; ++j)
        {
            const int p = ip[j] << 2;
            ip[m + j] = p;
            ip[m2 + j] = p + q;
        }

        m = m2;
    }
}

//==============================================================================
void fftFirstStageForward (int n, float* a, int nw, const float* w) noexcept
{
    ZEP2_SPLIT_RADIX_CALL (firstStage<SplitRadixDetail::StageInput::interleaved>, n, a, a, nw, w);
}

void fftFirstStageInverse (int n, float* a, int nw, const float* w) noexcept
{
    ZEP2_SPLIT_RADIX_CALL (firstStage<SplitRadixDetail::StageInput::interleavedConjugate>, n, a, a, nw, w);
}

void fftFirstStagePair (int n, float* a, const float* b, int nw, const float* w) noexcept
{
    ZEP2_SPLIT_RADIX_CALL (firstStage<SplitRadixDetail::StageInput::realPair>, n, a, b, nw, w);
}

void fftMiddleStage1 (int m, float* a, int nw, const float* w) noexcept   { ZEP2_SPLIT_RADIX_CALL (middleStage1, m, a, nw, w); }
void fftMiddleStage2 (int m, float* a, int nw, const float* w) noexcept   { ZEP2_SPLIT_RADIX_CALL (middleStage2, m, a, nw, w); }
void fftRadix4Small (int n, float* a) noexcept                            { ZEP2_SPLIT_RADIX_CALL (radix4Small, n, a); }
void fftLeaf (int n, int isplt, float* a, int nw, const float* w) noexcept { ZEP2_SPLIT_RADIX_CALL (leafBlock, n, isplt, a, nw, w); }

void fftAllowAvx (bool allowed) noexcept
{
    SplitRadixDetail::avxAllowed.store (allowed, std::memory_order_relaxed);
}

bool fftUsesAvx() noexcept
{
    return SplitRadixDetail::useAvx();
}

int fftTree (int n, int j, int k, float* a, int nw, const float* w) noexcept
{
    if ((k & 3) != 0)
    {
        const int isplt = k & 1;

        if (isplt != 0) fftMiddleStage1 (n, a + j - n, nw, w);
        else            fftMiddleStage2 (n, a + j - n, nw, w);

        return isplt;
    }

    // The first block reached of one or more ancestors: their stages come first.
    int m = n, i = k;
    for (; (i & 3) == 0; i >>= 2)
        m <<= 2;

    const int isplt = i & 1;

    for (; m > 128; m >>= 2)
    {
        if (isplt != 0) fftMiddleStage1 (m, a + j - m, nw, w);
        else            fftMiddleStage2 (m, a + j - m, nw, w);
    }

    return isplt;
}

void fftRecursive (int n, float* a, int nw, const float* w) noexcept
{
    int m = n;
    while (m > SplitRadixDetail::slicedLimitFloats)
    {
        m >>= 2;
        fftMiddleStage1 (m, a + n - m, nw, w);
    }

    fftLeaf (m, 1, a + n - m, nw, w);

    int k = 0;
    for (int j = n - m; j > 0; j -= m)
    {
        ++k;
        const int isplt = fftTree (m, j, k, a, nw, w);
        fftLeaf (m, isplt, a + j - m, nw, w);
    }
}

void fftBitReverse (int n, const int* ip, float* a) noexcept            { SplitRadixDetail::bitReverse<false> (n, ip, a); }
void fftBitReverseConjugate (int n, const int* ip, float* a) noexcept   { SplitRadixDetail::bitReverse<true> (n, ip, a); }

//==============================================================================
void fftComplexForward (int n, float* a, int* ip, float* w) noexcept
{
    using namespace SplitRadixDetail;

    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);
    const int nw = ip[0];

    if (n > 32)
    {
        fftFirstStageForward (n, a, nw, w);
        transformBody (n, a, nw, w);
        fftBitReverse (n, ip, a);
    }
    else if (n == 32)
    {
        SplitRadixSse::kernel16Interleaved (a);
        reorderSmall<4, false> (a);
    }
    else if (n == 16)
    {
        SplitRadixSse::kernel8Interleaved (a);
        reorderSmall<3, false> (a);
    }
    else if (n == 8)
    {
        kernel4<false> (a);
    }
    else
    {
        butterfly2 (a);
    }
}

void fftComplexInverse (int n, float* a, int* ip, float* w) noexcept
{
    using namespace SplitRadixDetail;

    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);
    const int nw = ip[0];

    if (n > 32)
    {
        fftFirstStageInverse (n, a, nw, w);
        transformBody (n, a, nw, w);
        fftBitReverseConjugate (n, ip, a);
    }
    else if (n == 32)
    {
        SplitRadixSse::kernel16Interleaved (a);
        reorderSmall<4, true> (a);
    }
    else if (n == 16)
    {
        SplitRadixSse::kernel8Interleaved (a);
        reorderSmall<3, true> (a);
    }
    else if (n == 8)
    {
        kernel4<true> (a);
    }
    else
    {
        butterfly2 (a);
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

namespace SplitRadixDetail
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

        if (pair) ZEP2_SPLIT_RADIX_CALL (combineMiddleGroups, points, a, b, 1, points / 8 - 1);
        else      ZEP2_SPLIT_RADIX_CALL (reorderMiddleGroups, points, a, 1, points / 8 - 1);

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
} // namespace SplitRadixDetail



void fftGroupedReorder (float* a, int n) noexcept
{
    SplitRadixDetail::groupedToFull<false> (n, a, nullptr);
}

void fftCombinePair (int n, float* a, const float* b) noexcept
{
    SplitRadixDetail::groupedToFull<true> (n, a, const_cast<float*> (b));  // b is only read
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
                SplitRadixDetail::separateBin (x[2 * (k - firstBin)], x[2 * (k - firstBin) + 1], x[2 * (m - firstBin)], x[2 * (m - firstBin) + 1],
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

    ZEP2_SPLIT_RADIX_CALL (separateMiddleGroups, points, a, b, 1, points / 8 - 1);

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
    int i = conjugate ? ZEP2_SPLIT_RADIX_CALL (splitPairConjugate, n, a, b)
                      : ZEP2_SPLIT_RADIX_CALL (splitPair, n, a, b);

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
    using namespace SplitRadixDetail;

    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);

    if (n <= 32)
    {
        fftMergePair (n, a, b);
        fftComplexForward (n, a, ip, w);
    }
    else
    {
        const int nw = ip[0];
        fftFirstStagePair (n, a, b, nw, w);  // b's samples go in as the imaginary parts
        transformBody (n, a, nw, w);
        fftBitReverse (n, ip, a);
    }

    fftSeparatePair (n, a, b);
}

void fftRealPairInverse (int n, float* a, float* b, int* ip, float* w) noexcept
{
    using namespace SplitRadixDetail;

    if (! usableSize (n))
        return;

    ensureTables (n, ip, w);
    fftCombinePair (n, a, b);

    if (n <= 32)
    {
        fftComplexInverse (n, a, ip, w);
        fftSplitPair<false> (n, a, b);
        return;
    }

    const int nw = ip[0];
    fftFirstStageInverse (n, a, nw, w);
    transformBody (n, a, nw, w);
    fftBitReverse (n, ip, a);
    fftSplitPair<true> (n, a, b);  // the inverse's output conjugation, folded in
}

void fftTransformGrouped (int n, int direction, float* a, int* ip, float* w) noexcept
{
    if (! SplitRadixDetail::usableSize (n))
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
void SplitRadixDetail::slicedStep (int step, int leafBlocks, int n, int direction, float* a, float* b,
                                   int* ip, float* w) noexcept
{
    const Plan plan (n);
    jassert (leafBlocks == plan.blocks);
    juce::ignoreUnused (leafBlocks);

    const int nw = ip[0];
    const int perStep = (plan.blocks + 7) / 8;
    const bool pair = b != nullptr;

    if (direction == -1)
    {
        const int deepest = plan.levels + 1;

        if (step == 1 && pair)    fftFirstStagePair (n, a, b, nw, w);  // takes b in as the imaginary parts
        if (step == 1 && ! pair)  fftFirstStageForward (n, a, nw, w);

        if (step >= 2 && step <= deepest)
        {
            const int m = n >> (2 * (step - 1));
            fftMiddleStage1 (m, a + n - m, nw, w);
        }

        if (step == deepest + 1)  fftLeaf (plan.leaf, 1, a + n - plan.leaf, nw, w);
        if (step >= 6 && step <= 13)
            walkBlocks (n, a, nw, w, plan, perStep * (step - 6), perStep * (step - 5));

        if (step == deepest + 10)           fftBitReverse (n, ip, a);
        if (step == deepest + 11 && pair)   fftSeparatePair (n, a, b);  // separates and groups both
        if (step == deepest + 12 && ! pair) fftToGroups (a, n);
    }
    else
    {
        const int deepest = plan.levels + 3;

        if (step == 0 && ! pair)  fftGroupedReorder (a, n);
        if (step == 0 && pair)    fftCombinePair (n, a, b);  // un-groups both and combines
        if (step == 3)            fftFirstStageInverse (n, a, nw, w);

        if (step >= 4 && step <= deepest)
        {
            const int m = n >> (2 * (step - 3));
            fftMiddleStage1 (m, a + n - m, nw, w);
        }

        if (step == deepest + 1)  fftLeaf (plan.leaf, 1, a + n - plan.leaf, nw, w);
        if (step >= 8 && step <= 15)
            walkBlocks (n, a, nw, w, plan, perStep * (step - 8), perStep * (step - 7));

        if (step == deepest + 10 && ! pair) fftBitReverseConjugate (n, ip, a);
        if (step == deepest + 10 && pair)   fftBitReverse (n, ip, a);
        if (step == deepest + 11 && pair)   fftSplitPair<true> (n, a, b);  // with the conjugation
    }
}

int fftCountSteps (int n, int& leafBlocks) noexcept
{
    jassert (fftIsValidSize (n));

    if (n <= SplitRadixDetail::slicedLimitFloats)
    {
        leafBlocks = 0;
        return 15;
    }

    const SplitRadixDetail::Plan plan (n);
    leafBlocks = plan.blocks;
    return plan.levels + 15;
}

void fftSliced (int step, int leafBlocks, int n, int direction, float* a, int* ip, float* w) noexcept
{
    if (! SplitRadixDetail::usableSize (n))
        return;

    SplitRadixDetail::ensureTables (n, ip, w);

    if (n <= SplitRadixDetail::slicedLimitFloats)
    {
        if (step == 0)
            fftTransformGrouped (n, direction, a, ip, w);
        return;
    }

    SplitRadixDetail::slicedStep (step, leafBlocks, n, direction, a, nullptr, ip, w);
}

void fftSlicedPair (int step, int leafBlocks, int n, int direction, float* a, float* b, int* ip, float* w) noexcept
{
    if (! SplitRadixDetail::usableSize (n))
        return;

    SplitRadixDetail::ensureTables (n, ip, w);

    if (n <= SplitRadixDetail::slicedLimitFloats)
    {
        if (step == 0)
        {
            if (direction == -1) fftRealPairForward (n, a, b, ip, w);
            else                 fftRealPairInverse (n, a, b, ip, w);
        }
        return;
    }

    SplitRadixDetail::slicedStep (step, leafBlocks, n, direction, a, b, ip, w);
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
