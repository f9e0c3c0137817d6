// The vectorised routines of the split-radix FFT (engine/SplitRadixFFT.cpp), written once for a
// vector type. SplitRadixFFT.cpp includes this file twice, each time inside a namespace of its
// own that first defines
//     Vec4  the four-lane operations (SSE, or the same with AVX's encoding)
//     Wide  the widest operations the routines run on: Vec4, or Vec8 (AVX, eight lanes)
// and the second time with the compiler targeting AVX. There is no include guard on purpose.
//
// Between the stages the data is grouped by Wide's width L: the points p .. p + L - 1 (p a
// multiple of L) as [Re x L, Im x L] in the floats 2p .. 2p + 2L - 1, where they were
// interleaved. Every point goes through the same operations in the same order whatever the
// width, so both inclusions give the same bits. With eight lanes the kernels, whose blocks hold
// four points per quarter, run two blocks at once, one per 128-bit half.

/** Points per group of the layout between the stages. */
constexpr int layoutLanes = Wide::lanes;

/** Offset in floats of the first of four points p .. p + 3 (p a multiple of 4) of the grouped
    layout; their imaginary parts follow layoutLanes floats later. */
inline int groupedOffset (int p) noexcept { return 2 * (p - p % layoutLanes) + p % layoutLanes; }

template <class V> struct Cx { typename V::Reg re, im; };  // complex numbers, one per lane
template <class V> struct Tw { typename V::Reg c, s; };    // twiddle factors c + i s, one per lane

template <class V> inline Cx<V> operator+ (Cx<V> a, Cx<V> b) noexcept { return { V::add (a.re, b.re), V::add (a.im, b.im) }; }
template <class V> inline Cx<V> operator- (Cx<V> a, Cx<V> b) noexcept { return { V::sub (a.re, b.re), V::sub (a.im, b.im) }; }

/** a + i b */
template <class V> inline Cx<V> addTimesI (Cx<V> a, Cx<V> b) noexcept { return { V::sub (a.re, b.im), V::add (a.im, b.re) }; }
/** a - i b */
template <class V> inline Cx<V> subTimesI (Cx<V> a, Cx<V> b) noexcept { return { V::add (a.re, b.im), V::sub (a.im, b.re) }; }

/** a (c + i s) */
template <class V> inline Cx<V> rotate (Cx<V> a, Tw<V> t) noexcept
{
    return { V::sub (V::mul (a.re, t.c), V::mul (a.im, t.s)), V::add (V::mul (a.re, t.s), V::mul (a.im, t.c)) };
}

template <class V> struct Quarters { Cx<V> q0, q1, q2, q3; };

/** Plain block (cftf1st, cftmdl1): w1 = w^p, w3 = w^3p. */
template <class V>
inline Quarters<V> plainButterfly (Cx<V> q0, Cx<V> q1, Cx<V> q2, Cx<V> q3, Tw<V> w1, Tw<V> w3) noexcept
{
    const Cx<V> x0 = q0 + q2, x1 = q0 - q2, x2 = q1 + q3, x3 = q1 - q3;
    return { x0 + x2, x0 - x2, rotate (addTimesI (x1, x3), w1), rotate (subTimesI (x1, x3), w3) };
}

/** Half-bin block (cftmdl2): v1 = v, v1e = v e, v3 = v^3, v3e = (v e)^3. */
template <class V>
inline Quarters<V> halfBinButterfly (Cx<V> q0, Cx<V> q1, Cx<V> q2, Cx<V> q3,
                                     Tw<V> v1, Tw<V> v1e, Tw<V> v3, Tw<V> v3e) noexcept
{
    const Cx<V> y0 = rotate (addTimesI (q0, q2), v1), y2 = rotate (addTimesI (q1, q3), v1e);
    const Cx<V> z0 = rotate (subTimesI (q0, q2), v3), z2 = rotate (subTimesI (q1, q3), v3e);
    return { y0 + y2, y0 - y2, z0 + z2, z0 - z2 };
}

template <class V> inline Cx<V> loadGroup (const float* g) noexcept          { return { V::load (g), V::load (g + layoutLanes) }; }
template <class V> inline void storeGroup (float* g, Cx<V> v) noexcept        { V::store (g, v.re); V::store (g + layoutLanes, v.im); }
template <class V> inline Tw<V> rowSingle (const SplitRadixDetail::QuarterRows& r, int p) noexcept { return { V::load (r.c1 + p), V::load (r.s1 + p) }; }
template <class V> inline Tw<V> rowTriple (const SplitRadixDetail::QuarterRows& r, int p) noexcept { return { V::load (r.c3 + p), V::load (r.s3 + p) }; }

//==============================================================================
// First stage

/** V::lanes points of interleaved data at a (b: the second signal of a real pair). */
template <class V, SplitRadixDetail::StageInput input>
inline Cx<V> loadStageInput (const float* a, const float* b) noexcept
{
    if (input == SplitRadixDetail::StageInput::realPair)
        return { V::realParts (a), V::realParts (b) };

    Cx<V> v;
    V::deinterleave (a, v.re, v.im);

    if (input == SplitRadixDetail::StageInput::interleavedConjugate)
        v.im = V::bitXor (v.im, V::quad (_mm_set1_ps (-0.0f)));

    return v;
}

/** Twiddles of eight points p .. p + 7 (p a multiple of 8) of the first stage from the row
    entries p/2 .. p/2 + 4 of the even points: the odd points lie halfway between two even
    ones, so their factor is csc (w_k + w_k+1) with csc = 0.5 / cos (half the step). */
inline void spreadFirstStageTwiddles (const float* row, __m128 csc, __m128 out[2]) noexcept
{
    const __m128 even = _mm_loadu_ps (row);
    const __m128 odd = _mm_mul_ps (csc, _mm_add_ps (even, _mm_loadu_ps (row + 1)));
    out[0] = _mm_unpacklo_ps (even, odd);
    out[1] = _mm_unpackhi_ps (even, odd);
}

template <SplitRadixDetail::StageInput input>
void firstStage (int n, float* a, const float* b, int nw, const float* w) noexcept
{
    using V = Wide;
    constexpr int parts = 8 / V::lanes;     // groups per eight points
    const int quarter = n >> 2;             // floats per quarter
    const int points = n >> 3;              // points per quarter
    const float* level = w + nw - quarter;  // Ooura's level for this size: its half-angle factors
    const __m128 csc1 = _mm_set1_ps (level[2]), csc3 = _mm_set1_ps (level[3]);
    const SplitRadixDetail::QuarterRows rows = SplitRadixDetail::quarterRows (w, nw, quarter);

    for (int p = 0; p < points; p += 8)
    {
        __m128 c1[2], s1[2], c3[2], s3[2];
        spreadFirstStageTwiddles (rows.c1 + p / 2, csc1, c1);
        spreadFirstStageTwiddles (rows.s1 + p / 2, csc1, s1);
        spreadFirstStageTwiddles (rows.c3 + p / 2, csc3, c3);
        spreadFirstStageTwiddles (rows.s3 + p / 2, csc3, s3);

        for (int h = 0; h < parts; ++h)
        {
            // A group is written back over the interleaved points it was read from.
            const int offset = 2 * (p + h * V::lanes);
            const Quarters<V> r = plainButterfly (loadStageInput<V, input> (a + offset, b + offset),
                                                  loadStageInput<V, input> (a + offset + quarter, b + offset + quarter),
                                                  loadStageInput<V, input> (a + offset + 2 * quarter, b + offset + 2 * quarter),
                                                  loadStageInput<V, input> (a + offset + 3 * quarter, b + offset + 3 * quarter),
                                                  Tw<V> { V::fromQuads (c1, h), V::fromQuads (s1, h) },
                                                  Tw<V> { V::fromQuads (c3, h), V::fromQuads (s3, h) });
            storeGroup (a + offset, r.q0);
            storeGroup (a + offset + quarter, r.q1);
            storeGroup (a + offset + 2 * quarter, r.q2);
            storeGroup (a + offset + 3 * quarter, r.q3);
        }
    }
}

//==============================================================================
// Middle stages on a block of m floats (m a compile-time constant where fixedM is set: the
// leaf's inner blocks), with the block's twiddle rows.

/** body (g0, g1, g2, g3, p) for the V::lanes points p .. at g0 .. g3 of the four quarters. */
template <class V, int fixedM, typename Body>
inline void forEachStageGroup (int m, float* a, Body&& body) noexcept
{
    if (fixedM != 0)
        m = fixedM;

    const int quarter = m >> 2, points = m >> 3;
    float* g = a;

    for (int p = 0; p < points; p += V::lanes, g += 2 * V::lanes)
        body (g, g + quarter, g + 2 * quarter, g + 3 * quarter, p);
}

template <int fixedM = 0>
inline void plainStage (int m, float* a, const SplitRadixDetail::QuarterRows& rows) noexcept
{
    using V = Wide;

    forEachStageGroup<V, fixedM> (m, a, [&rows] (float* g0, float* g1, float* g2, float* g3, int p)
    {
        const Quarters<V> r = plainButterfly (loadGroup<V> (g0), loadGroup<V> (g1), loadGroup<V> (g2), loadGroup<V> (g3),
                                              rowSingle<V> (rows, p), rowTriple<V> (rows, p));
        storeGroup (g0, r.q0);
        storeGroup (g1, r.q1);
        storeGroup (g2, r.q2);
        storeGroup (g3, r.q3);
    });
}

template <int fixedM = 0>
inline void halfBinStage (int m, float* a, const SplitRadixDetail::QuarterRows& rows) noexcept
{
    using V = Wide;
    const int points = (fixedM != 0 ? fixedM : m) >> 3;  // p + points: the same angle plus pi/4

    forEachStageGroup<V, fixedM> (m, a, [&rows, points] (float* g0, float* g1, float* g2, float* g3, int p)
    {
        const Quarters<V> r = halfBinButterfly (loadGroup<V> (g0), loadGroup<V> (g1), loadGroup<V> (g2), loadGroup<V> (g3),
                                                rowSingle<V> (rows, p), rowSingle<V> (rows, p + points),
                                                rowTriple<V> (rows, p), rowTriple<V> (rows, p + points));
        storeGroup (g0, r.q0);
        storeGroup (g1, r.q1);
        storeGroup (g2, r.q2);
        storeGroup (g3, r.q3);
    });
}

//==============================================================================
// Kernels: blocks of 16 and 8 points in the grouped layout in, interleaved in bit-reversed
// order out. With eight lanes two blocks run at once: b0 in the low halves, b1 in the high ones.

/** exp (i pi k / 16) for the four lanes of each half. */
template <class V>
inline Tw<V> sixteenths (int k0, int k1, int k2, int k3) noexcept
{
    auto c = [] (int k) { return SplitRadixDetail::cosSixteenths[k & 31]; };
    return { V::quad (_mm_setr_ps (c (k0), c (k1), c (k2), c (k3))),
             V::quad (_mm_setr_ps (c (k0 - 8), c (k1 - 8), c (k2 - 8), c (k3 - 8))) };
}

template <class V> inline Tw<V> halfBinOfFour() noexcept  { return sixteenths<V> (0, 4, 8, 12); }   // exp (i pi p / 4)
template <class V> inline Tw<V> eighthsSingle() noexcept  { return sixteenths<V> (0, 2, 4, 6); }    // exp (i pi p / 8)
template <class V> inline Tw<V> eighthsTriple() noexcept  { return sixteenths<V> (0, 6, 12, 18); }  // exp (3 i pi p / 8)

/** Points 4g .. 4g + 3 of the grouped blocks b0 (and b1). */
template <class V>
inline Cx<V> loadKernelGroup (const float* b0, const float* b1, int g) noexcept
{
    const int o = groupedOffset (4 * g);
    return { V::loadBlocks (b0 + o, b1 + o), V::loadBlocks (b0 + o + layoutLanes, b1 + o + layoutLanes) };
}

/** Four-point transposition within each half: r_l becomes point l of every input (input j in lane j). */
template <class V>
inline void transpose4 (typename V::Reg& r0, typename V::Reg& r1, typename V::Reg& r2, typename V::Reg& r3) noexcept
{
    const auto t0 = V::unpackLo (r0, r1), t1 = V::unpackLo (r2, r3);
    const auto t2 = V::unpackHi (r0, r1), t3 = V::unpackHi (r2, r3);
    r0 = V::lowHalves (t0, t1);
    r1 = V::highHalves (t0, t1);
    r2 = V::lowHalves (t2, t3);
    r3 = V::highHalves (t2, t3);
}

/** Writes g_j (j = 0 .. 3) to out + 8j and h_j to out + 8j + 2, interleaved (o1: the second block). */
template <class V>
inline void writeLanePairs (float* o0, float* o1, Cx<V> g, Cx<V> h) noexcept
{
    const auto gLo = V::unpackLo (g.re, g.im), gHi = V::unpackHi (g.re, g.im);
    const auto hLo = V::unpackLo (h.re, h.im), hHi = V::unpackHi (h.re, h.im);
    V::storeBlocks (o0,      o1,      V::lowHalves (gLo, hLo));
    V::storeBlocks (o0 + 8,  o1 + 8,  V::highHalves (gLo, hLo));
    V::storeBlocks (o0 + 16, o1 + 16, V::lowHalves (gHi, hHi));
    V::storeBlocks (o0 + 24, o1 + 24, V::highHalves (gHi, hHi));
}

/** The last four-point transforms of four quarters of four points each: quarter j's X0, X2,
    X1, X3 go to out + 8j (the bit-reversed order). */
template <class V>
inline void lastFourPointsOfFour (float* o0, float* o1, Cx<V> g0, Cx<V> g1, Cx<V> g2, Cx<V> g3) noexcept
{
    transpose4<V> (g0.re, g1.re, g2.re, g3.re);
    transpose4<V> (g0.im, g1.im, g2.im, g3.im);

    const Cx<V> s02 = g0 + g2, d02 = g0 - g2, s13 = g1 + g3, d13 = g1 - g3;
    writeLanePairs<V> (o0, o1, s02 + s13, s02 - s13);
    writeLanePairs<V> (o0 + 4, o1 + 4, addTimesI (d02, d13), subTimesI (d02, d13));
}

/** cftf161: plain transform of 16 points, from the quarters' points x0 .. x3. */
template <class V>
inline void kernel16Of (float* o0, float* o1, Cx<V> x0, Cx<V> x1, Cx<V> x2, Cx<V> x3) noexcept
{
    const Quarters<V> r = plainButterfly (x0, x1, x2, x3, eighthsSingle<V>(), eighthsTriple<V>());
    lastFourPointsOfFour<V> (o0, o1, r.q0, rotate (r.q1, halfBinOfFour<V>()), r.q2, r.q3);
}

template <class V>
inline void kernel16 (float* b0, float* b1) noexcept
{
    kernel16Of<V> (b0, b1, loadKernelGroup<V> (b0, b1, 0), loadKernelGroup<V> (b0, b1, 1),
                           loadKernelGroup<V> (b0, b1, 2), loadKernelGroup<V> (b0, b1, 3));
}

/** cftf162: half-bin transform of 16 points. */
template <class V>
inline void kernel16HalfBin (float* b0, float* b1) noexcept
{
    const Quarters<V> r = halfBinButterfly (loadKernelGroup<V> (b0, b1, 0), loadKernelGroup<V> (b0, b1, 1),
                                            loadKernelGroup<V> (b0, b1, 2), loadKernelGroup<V> (b0, b1, 3),
                                            sixteenths<V> (0, 1, 2, 3), sixteenths<V> (4, 5, 6, 7),
                                            sixteenths<V> (0, 3, 6, 9), sixteenths<V> (12, 15, 18, 21));
    const Tw<V> half = halfBinOfFour<V>();
    lastFourPointsOfFour<V> (b0, b1, r.q0, rotate (r.q1, half), r.q2, rotate (r.q3, half));
}

/** cftf081 / cftf082 up to their last four-point transforms: the even and odd halves of the
    8-point block b0 (and b1). */
template <class V, bool halfBin>
inline void kernel8Halves (const float* b0, const float* b1, Cx<V>& even, Cx<V>& odd) noexcept
{
    const Cx<V> x0 = loadKernelGroup<V> (b0, b1, 0), x1 = loadKernelGroup<V> (b0, b1, 1);

    if (halfBin)
    {
        even = rotate (addTimesI (x0, x1), eighthsSingle<V>());
        odd = rotate (subTimesI (x0, x1), eighthsTriple<V>());
    }
    else
    {
        even = x0 + x1;
        odd = rotate (x0 - x1, halfBinOfFour<V>());
    }
}

/** The kernels of the four quarters of a block of m = 64 or 128 floats after its stage
    (cftfx41, and the leaf's inner blocks): plain, half-bin, plain, and plain or half-bin as the
    block is plain or half-bin itself. The 8-point kernels finish two by two. */
template <int m, class W = Wide>
inline void quarterKernels (float* a, bool halfBinBlock) noexcept
{
    static_assert (m == 64 || m == 128, "kernels of 8 or 16 points");

    if constexpr (W::lanes == 4)
    {
        using V = Vec4;

        if (m == 128)
        {
            kernel16<V> (a, a);
            kernel16HalfBin<V> (a + 32, a + 32);
            kernel16<V> (a + 64, a + 64);

            if (halfBinBlock) kernel16HalfBin<V> (a + 96, a + 96);
            else              kernel16<V> (a + 96, a + 96);
        }
        else
        {
            Cx<V> e0, o0, e1, o1;
            kernel8Halves<V, false> (a, a, e0, o0);
            kernel8Halves<V, true> (a + 16, a + 16, e1, o1);
            lastFourPointsOfFour<V> (a, a, e0, o0, e1, o1);

            kernel8Halves<V, false> (a + 32, a + 32, e0, o0);
            if (halfBinBlock) kernel8Halves<V, true> (a + 48, a + 48, e1, o1);
            else              kernel8Halves<V, false> (a + 48, a + 48, e1, o1);
            lastFourPointsOfFour<V> (a + 32, a + 32, e0, o0, e1, o1);
        }
    }
    else
    {
        // Two blocks of the same kind at once: quarters 0 and 2, and 1 and 3 when both are
        // half-bin; a plain block's quarters 1 and 3 differ and take four lanes each.
        using V = W;

        if (m == 128)
        {
            kernel16<V> (a, a + 64);

            if (halfBinBlock)
            {
                kernel16HalfBin<V> (a + 32, a + 96);
            }
            else
            {
                kernel16HalfBin<Vec4> (a + 32, a + 32);
                kernel16<Vec4> (a + 96, a + 96);
            }
        }
        else
        {
            // 8-point kernels at a, a + 16, a + 32, a + 48; a and a + 32 are plain.
            Cx<V> e0, o0, e1, o1;
            kernel8Halves<V, false> (a, a + 32, e0, o0);

            if (halfBinBlock)
            {
                kernel8Halves<V, true> (a + 16, a + 48, e1, o1);
            }
            else
            {
                Cx<Vec4> e16, o16, e48, o48;
                kernel8Halves<Vec4, true> (a + 16, a + 16, e16, o16);
                kernel8Halves<Vec4, false> (a + 48, a + 48, e48, o48);
                e1 = { V::fromHalves (e16.re, e48.re), V::fromHalves (e16.im, e48.im) };
                o1 = { V::fromHalves (o16.re, o48.re), V::fromHalves (o16.im, o48.im) };
            }

            lastFourPointsOfFour<V> (a, a + 32, e0, o0, e1, o1);
        }
    }
}

/** cftleaf for a block of n = 256 or 512 floats whose top stage is done. */
template <int n>
void leaf (int isplt, float* a, int nw, const float* w) noexcept
{
    constexpr int m = n / 4;
    const SplitRadixDetail::QuarterRows plainRows = SplitRadixDetail::quarterRows (w, nw, m / 2);
    const SplitRadixDetail::QuarterRows halfBinRows = SplitRadixDetail::quarterRows (w, nw, m);

    plainStage<m> (m, a, plainRows);
    quarterKernels<m> (a, false);
    halfBinStage<m> (m, a + m, halfBinRows);
    quarterKernels<m> (a + m, true);
    plainStage<m> (m, a + 2 * m, plainRows);
    quarterKernels<m> (a + 2 * m, false);

    if (isplt != 0)
    {
        plainStage<m> (m, a + 3 * m, plainRows);
        quarterKernels<m> (a + 3 * m, false);
    }
    else
    {
        halfBinStage<m> (m, a + 3 * m, halfBinRows);
        quarterKernels<m> (a + 3 * m, true);
    }
}

//==============================================================================
// The main loops of the real pair's conversions (SplitRadixFFT.cpp: fftSeparatePair,
// fftCombinePair, fftGroupedReorder, fftSplitPair), whose ends are left to the caller. With
// eight lanes they take two groups of four bins at a time, the second in the high halves.

/** fftSeparatePair's groups first .. end - 1: X(k) and X(N - k) -> grouped A(k) in a and B(k)
    in b. The mirror bins all lie above N/2 + 3, where nothing is written. */
template <class V>
inline void separateGroups (int points, float* a, float* b, int first, int end) noexcept
{
    constexpr int step = V::lanes / 4;
    const auto half = V::quad (_mm_set1_ps (0.5f));
    int g = first;

    for (; g + step <= end; g += step)
    {
        float* x = a + 8 * g;
        float* y = b + 8 * g;
        const float* m = a + 2 * (points - 4 * g - 3);  // bins N - 4g - 3 .. N - 4g, the next group's 8 floats lower
        const auto v0 = V::loadBlocks (x, x + 8), v1 = V::loadBlocks (x + 4, x + 12);
        const auto m0 = V::loadBlocks (m, m - 8), m1 = V::loadBlocks (m + 4, m - 4);
        const auto xr = V::template shuffle<_MM_SHUFFLE (2, 0, 2, 0)> (v0, v1);
        const auto xi = V::template shuffle<_MM_SHUFFLE (3, 1, 3, 1)> (v0, v1);
        const auto yr = V::template shuffle<_MM_SHUFFLE (0, 2, 0, 2)> (m1, m0);
        const auto yi = V::template shuffle<_MM_SHUFFLE (1, 3, 1, 3)> (m1, m0);
        V::storeBlocks (x, x + 8, V::mul (half, V::add (xr, yr)));
        V::storeBlocks (x + 4, x + 12, V::mul (half, V::sub (xi, yi)));
        V::storeBlocks (y, y + 8, V::mul (half, V::add (xi, yi)));
        V::storeBlocks (y + 4, y + 12, V::mul (half, V::sub (yr, xr)));
    }

    if constexpr (step > 1)
        if (g < end)
            separateGroups<Vec4> (points, a, b, g, end);
}

/** groupedToFull's groups first .. end - 1: grouped A (and B) -> the interleaved bins k of A
    (or A + iB) and their mirrors N - k, all above N/2 + 3. */
template <class V, bool pair>
inline void combineGroups (int points, float* a, const float* b, int first, int end) noexcept
{
    constexpr int step = V::lanes / 4;
    int g = first;

    for (; g + step <= end; g += step)
    {
        float* x = a + 8 * g;
        const auto ar = V::loadBlocks (x, x + 8), ai = V::loadBlocks (x + 4, x + 12);
        auto xr = ar, xi = ai, mr = ar, mi = V::sub (V::zero(), ai);

        if (pair)
        {
            const float* y = b + 8 * g;
            const auto br = V::loadBlocks (y, y + 8), bi = V::loadBlocks (y + 4, y + 12);
            xr = V::sub (ar, bi);
            xi = V::add (ai, br);
            mr = V::add (ar, bi);
            mi = V::sub (br, ai);
        }

        V::storeBlocks (x, x + 8, V::unpackLo (xr, xi));
        V::storeBlocks (x + 4, x + 12, V::unpackHi (xr, xi));

        // Mirrors: lane j is bin N - 4g - j, so the lanes go in reverse.
        float* m = a + 2 * (points - 4 * g - 3);
        const auto rr = V::template shuffle<_MM_SHUFFLE (0, 1, 2, 3)> (mr, mr);
        const auto ri = V::template shuffle<_MM_SHUFFLE (0, 1, 2, 3)> (mi, mi);
        V::storeBlocks (m, m - 8, V::unpackLo (rr, ri));
        V::storeBlocks (m + 4, m - 4, V::unpackHi (rr, ri));
    }

    if constexpr (step > 1)
        if (g < end)
            combineGroups<Vec4, pair> (points, a, b, g, end);
}

/** fftSplitPair's whole vectors; returns the floats done. */
template <class V, bool conjugate>
inline int splitPairVectors (int n, float* a, float* b) noexcept
{
    const auto reOnly = V::quad (_mm_castsi128_ps (_mm_set_epi32 (0, -1, 0, -1)));
    const auto negate = V::quad (_mm_set1_ps (conjugate ? -0.0f : 0.0f));
    int i = 0;

    for (; i + V::lanes <= n; i += V::lanes)
    {
        const auto v = V::load (a + i);
        const auto im = V::bitXor (V::template shuffle<_MM_SHUFFLE (3, 3, 1, 1)> (v, v), negate);
        V::store (b + i, V::bitAnd (im, reOnly));
        V::store (a + i, V::bitAnd (v, reOnly));
    }

    return i;
}

//==============================================================================
// Entry points of this inclusion.

inline void middleStage1 (int m, float* a, int nw, const float* w) noexcept
{
    plainStage (m, a, SplitRadixDetail::quarterRows (w, nw, m >> 1));  // exp (2 pi i p / (m/2))
}

inline void middleStage2 (int m, float* a, int nw, const float* w) noexcept
{
    halfBinStage (m, a, SplitRadixDetail::quarterRows (w, nw, m));  // exp (i pi p / (m/2))
}

inline void leafBlock (int n, int isplt, float* a, int nw, const float* w) noexcept
{
    if (n == 512) leaf<512> (isplt, a, nw, w);
    else          leaf<256> (isplt, a, nw, w);
}

inline void radix4Small (int n, float* a) noexcept
{
    if (n == 128) quarterKernels<128> (a, false);
    else          quarterKernels<64> (a, false);
}

inline void separateMiddleGroups (int points, float* a, float* b, int first, int end) noexcept
{
    separateGroups<Wide> (points, a, b, first, end);
}

inline void combineMiddleGroups (int points, float* a, const float* b, int first, int end) noexcept
{
    combineGroups<Wide, true> (points, a, b, first, end);
}

inline void reorderMiddleGroups (int points, float* a, int first, int end) noexcept
{
    combineGroups<Wide, false> (points, a, nullptr, first, end);
}

inline int splitPair (int n, float* a, float* b) noexcept            { return splitPairVectors<Wide, false> (n, a, b); }
inline int splitPairConjugate (int n, float* a, float* b) noexcept   { return splitPairVectors<Wide, true> (n, a, b); }
