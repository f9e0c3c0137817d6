/*
 * Tests the split-radix FFT: the free transform functions, which take a size n in floats, a data
 * buffer and the ip/w tables, and the SplitRadixFFT class. Complex transforms work on n/2
 * interleaved (re, im) points. Real signals sit in the real slots, and their forward results are
 * grouped spectra of four real parts, then four imaginary parts, per group of bins. The tests
 * compare against a naive DFT in double and check the round-trip scale, the table contents, when
 * tables get made, AVX against SSE bits, sliced steps against the whole transform, the lack of
 * allocation and the no-op on invalid sizes.
 */
#include "engine/SplitRadixFFT.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

using namespace QCONVOLUTION4;

namespace
{
std::vector<int> allSizes()
{
    std::vector<int> sizes;
    // Every power of two from fftMinFloats to fftMaxFloats; some tests stop at a smaller size.
    for (int n = fftMinFloats; n <= fftMaxFloats; n *= 2)
        sizes.push_back (n);
    return sizes;
}

struct Tables
{
    // fftMakeTables makes the tables for size n at once, into fftWorkInts(n) ints and
    // fftTableFloats(n) floats.
    explicit Tables (int n) : ip ((size_t) fftWorkInts (n)), w ((size_t) fftTableFloats (n)) { fftMakeTables (n, ip.data(), w.data()); }
    std::vector<int> ip;
    std::vector<float> w;
};

std::vector<float> randomFloats (size_t count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (count);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

/** Real signal of n/2 samples in the real slots, zeros elsewhere, buffer of fftBufferFloats. */
std::vector<float> realSignal (int n, unsigned seed)
{
    auto samples = randomFloats ((size_t) n / 2, seed);
    std::vector<float> a ((size_t) fftBufferFloats (n), 0.0f);
    // Even slots are real parts; the odd (imaginary) slots stay zero.
    for (int j = 0; j < n / 2; ++j)
        a[(size_t) (2 * j)] = samples[(size_t) j];
    return a;
}

/** X[k] = sum x[j] exp(sign 2 pi i j k / N), in double. */
std::vector<std::complex<double>> naiveDft (const std::vector<float>& a, int n, int sign)
{
    const int points = n / 2;
    std::vector<std::complex<double>> roots ((size_t) points), out ((size_t) points);
    // Holds exp(sign · 2πi m / points) for m = 0..points − 1. The index j·k mod points then picks
    // the right root for each product without a new sin/cos.
    for (int m = 0; m < points; ++m)
        roots[(size_t) m] = std::polar (1.0, sign * 2.0 * std::acos (-1.0) * m / points);

    for (int k = 0; k < points; ++k)
    {
        std::complex<double> sum;
        for (int j = 0; j < points; ++j)
            sum += std::complex<double> (a[(size_t) (2 * j)], a[(size_t) (2 * j + 1)]) * roots[(size_t) ((long long) j * k % points)];
        out[(size_t) k] = sum;
    }
    return out;
}

double relativeError (const std::vector<float>& a, const std::vector<std::complex<double>>& ref)
{
    double err = 0, norm = 0;
    for (size_t k = 0; k < ref.size(); ++k)
    {
        err += std::norm (std::complex<double> (a[2 * k], a[2 * k + 1]) - ref[k]);
        norm += std::norm (ref[k]);
    }
    // The error norm over the reference norm, a relative RMS error across all bins.
    return std::sqrt (err / norm);
}

/** Grouped bin k of a grouped half spectrum. */
std::complex<float> groupedBin (const float* a, int k)
{
    const int g = k / 4, lane = k % 4;
    // Group g = k/4 holds eight floats: lanes 0..3 real, then 4..7 imaginary. For example, k = 6
    // reads a[10] and a[14].
    return { a[8 * g + lane], a[8 * g + 4 + lane] };
}

bool sameBits (const std::vector<float>& x, const std::vector<float>& y)
{
    return x.size() == y.size() && std::memcmp (x.data(), y.data(), x.size() * sizeof (float)) == 0;
}

int reversedBits (int x, int bits)
{
    int r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((x >> b) & 1) << (bits - 1 - b);
    return r;
}

/** Turns AVX off for its life (the transforms then run on SSE). */
struct ScopedSseOnly
{
    // After fftAllowAvx(false), fftUsesAvx reports false, as the AVX test asserts. The destructor
    // turns AVX back on.
    ScopedSseOnly()  { fftAllowAvx (false); }
    ~ScopedSseOnly() { fftAllowAvx (true); }
};
} // namespace

TEST (SplitRadixFFT, complexTransformsMatchNaiveDftInBothSignConventions)
{
    // Forward uses exp(+2 pi i jk/N), inverse exp(-2 pi i jk/N). Also with tables made for a
    // larger size, which must serve every smaller one.
    const Tables large (1 << 14);

    for (int n = 4; n <= (1 << 14); n *= 2)
    {
        SCOPED_TRACE (n);
        const Tables own (n);
        const auto input = randomFloats ((size_t) n, (unsigned) n);
        const auto forwardRef = naiveDft (input, n, +1);
        const auto inverseRef = naiveDft (input, n, -1);

        for (const Tables* t : { &own, &large })
        {
            auto f = input;
            fftComplexForward (n, f.data(), const_cast<int*> (t->ip.data()), const_cast<float*> (t->w.data()));
            // The float result must be within a 2e-6 relative error of the double reference.
            EXPECT_LT (relativeError (f, forwardRef), 2e-6);

            auto i = input;
            fftComplexInverse (n, i.data(), const_cast<int*> (t->ip.data()), const_cast<float*> (t->w.data()));
            EXPECT_LT (relativeError (i, inverseRef), 2e-6);
        }
    }
}

TEST (SplitRadixFFT, forwardThenInverseMultipliesByN)
{
    for (int n : allSizes())
    {
        if (n > (1 << 16))
            break;
        SCOPED_TRACE (n);
        SplitRadixFFT fft (0, n);
        const auto originalA = realSignal (n, 7), originalB = realSignal (n, 8);
        auto single = originalA, a = originalA, b = originalB;

        fft.forward (single.data());
        fft.inverse (single.data());
        fft.forwardRealPair (a.data(), b.data());
        fft.inverseRealPair (a.data(), b.data());

        // An unnormalised forward then inverse scales by the point count N = n/2, so the tolerance
        // grows with N.
        const double N = n / 2, tolerance = 2e-6 * N;  // signals within +-1
        for (int j = 0; j < n / 2; ++j)
        {
            const auto re = (size_t) (2 * j);
            ASSERT_NEAR (single[re], N * originalA[re], tolerance) << j;
            ASSERT_NEAR (a[re], N * originalA[re], tolerance) << j;
            ASSERT_NEAR (b[re], N * originalB[re], tolerance) << j;
            // After the real-pair inverse, the imaginary slots must be exactly zero, not merely
            // small.
            ASSERT_EQ (a[re + 1], 0.0f);
            ASSERT_EQ (b[re + 1], 0.0f);
        }
    }
}

TEST (SplitRadixFFT, groupedSpectrumHoldsTheRealSignalsBins)
{
    const int n = 256;
    SplitRadixFFT fft (0, n);
    auto a = realSignal (n, 3);
    const auto ref = naiveDft (a, n, +1);

    fft.forward (a.data());

    // Checks bins 0..n/4 + 3, which for n = 256 is up to the whole group 16 holding bins 64..67.
    for (int k = 0; k <= n / 4 + 3; ++k)
    {
        const auto bin = groupedBin (a.data(), k);
        EXPECT_NEAR (bin.real(), ref[(size_t) k].real(), 1e-4) << k;
        EXPECT_NEAR (bin.imag(), ref[(size_t) k].imag(), 1e-4) << k;
    }
}

TEST (SplitRadixFFT, realPairGivesTheSameSpectraAsTwoSingleTransforms)
{
    for (int n : allSizes())
    {
        if (n > (1 << 16))
            break;
        SCOPED_TRACE (n);
        SplitRadixFFT fft (0, n);
        auto a = realSignal (n, 11), b = realSignal (n, 12);
        auto singleA = a, singleB = b;

        fft.forwardRealPair (a.data(), b.data());
        fft.forward (singleA.data());
        fft.forward (singleB.data());

        double scale = 0;
        // The scale is the largest magnitude among A's bins, which makes the 1e-5 bound relative.
        for (int k = 0; k <= n / 4; ++k)
            scale = std::max (scale, (double) std::abs (groupedBin (singleA.data(), k)));

        // Capped at n/2 − 1 so that k stays below the point count at the smallest sizes.
        for (int k = 0; k <= std::min (n / 4 + 3, n / 2 - 1); ++k)
        {
            ASSERT_LT (std::abs (groupedBin (a.data(), k) - groupedBin (singleA.data(), k)), 1e-5 * scale) << k;
            ASSERT_LT (std::abs (groupedBin (b.data(), k) - groupedBin (singleB.data(), k)), 1e-5 * scale) << k;
        }
    }
}

TEST (SplitRadixFFT, tablesHoldTheMadeForSizeTheBitReversalAndTheCosSinLevels)
{
    // Tables for n = 4096: nw = 1024, top level of nw/2 = 512 floats, delta = (pi/4) / 512.
    const int n = 4096, nw = n / 4;
    const Tables t (n);
    const auto& ip = t.ip;
    const auto& w = t.w;
    // ip[0] records the size the tables were made for (nw = n/4), and ip[1] is 1.
    EXPECT_EQ (ip[0], nw);
    EXPECT_EQ (ip[1], 1);

    // The bit-reversal table: ip[m + k] = 8m rev (k) for every m the transforms up to n use.
    for (int m = 2, bits = 1; m <= 16; m *= 2, ++bits)
        for (int k = 0; k < m; ++k)
            EXPECT_EQ (ip[(size_t) (m + k)], 8 * m * reversedBits (k, bits)) << m << " " << k;

    // delta = (π/4) / 512. w[0..3] hold 1, cos π/4, and 0.5/cos of 2δ and of 6δ.
    const double delta = std::atan (1.0) / (nw / 2);
    EXPECT_EQ (w[0], 1.0f);
    EXPECT_NEAR (w[1], std::sqrt (0.5), 1e-7);
    EXPECT_NEAR (w[2], 0.5 / std::cos (2 * delta), 1e-7);
    EXPECT_NEAR (w[3], 0.5 / std::cos (6 * delta), 1e-7);

    for (int j = 4; j < nw / 2; j += 4)
    {
        // From j = 4 on, each group of four holds cos jδ, sin jδ, cos 3jδ and −sin 3jδ; for
        // example, j = 8 uses the angles 8δ and 24δ.
        ASSERT_NEAR (w[(size_t) j], std::cos (delta * j), 4e-7) << j;
        ASSERT_NEAR (w[(size_t) j + 1], std::sin (delta * j), 4e-7) << j;
        ASSERT_NEAR (w[(size_t) j + 2], std::cos (3 * delta * j), 4e-7) << j;
        ASSERT_NEAR (w[(size_t) j + 3], -std::sin (3 * delta * j), 4e-7) << j;
    }

    // The next level (nw/4 floats, at nw/2) takes every other point of the top one.
    const size_t next = (size_t) nw / 2;
    EXPECT_EQ (w[next], 1.0f);
    EXPECT_EQ (w[next + 1], w[1]);
    EXPECT_NEAR (w[next + 2], 0.5 / std::cos (4 * delta), 1e-7);
    for (size_t j = 4; j < (size_t) nw / 4; ++j)
        ASSERT_EQ (w[next + j], w[2 * j - j % 4]) << j;

    // Where the top level has four floats, they are 1, cos pi/4, cos and sin of pi/8.
    const Tables small (32);
    // For n = 32, nw = 8 and the top level is only four floats, so w[2] and w[3] are cos and sin
    // of π/8 rather than the 0.5/cos entries.
    EXPECT_EQ (small.ip[0], 8);
    EXPECT_NEAR (small.w[2], std::cos (std::atan (1.0) / 2), 1e-7);
    EXPECT_NEAR (small.w[3], std::sin (std::atan (1.0) / 2), 1e-7);
}

TEST (SplitRadixFFT, tablesAreMadeByTheFirstTransformThatNeedsThem)
{
    // Zeroed tables (ip[0] = 0: not made) and tables made for a smaller size are made anew.
    for (int made : { 0, 64 })
    {
        const int n = 1024;
        // ip[0] = 0 means the tables are not made. Tables made for 64 record 16, less than 1024/4
        // = 256, so the transform must remake them before use.
        std::vector<int> ip ((size_t) fftWorkInts (n), 0);
        std::vector<float> w ((size_t) fftTableFloats (n), 0.0f);
        if (made > 0)
            fftMakeTables (made, ip.data(), w.data());

        auto a = randomFloats ((size_t) n, 5);
        const auto ref = naiveDft (a, n, +1);
        fftComplexForward (n, a.data(), ip.data(), w.data());
        // After the first transform the tables record n/4 = 256, and the result still matches the
        // naive DFT.
        EXPECT_EQ (ip[0], n / 4) << made;
        EXPECT_LT (relativeError (a, ref), 2e-6) << made;
    }
}

TEST (SplitRadixFFT, avxAndSseGiveTheSameBits)
{
    if (! fftUsesAvx())
        GTEST_SKIP() << "this processor (or build) has no AVX path";

    for (int n : allSizes())
    {
        if (n > (1 << 17))
            break;
        SCOPED_TRACE (n);
        const Tables t (n);
        // The transforms take non-const tables, since they may write them when the tables need
        // making.
        auto* ip = const_cast<int*> (t.ip.data());
        auto* w = const_cast<float*> (t.w.data());
        const size_t size = (size_t) fftBufferFloats (n);
        const auto x = randomFloats (size, 31), y = randomFloats (size, 32);

        auto runAll = [&]
        {
            std::vector<std::vector<float>> out;
            auto a = x, b = y;
            fftComplexForward (n, a.data(), ip, w);
            fftComplexInverse (n, b.data(), ip, w);
            out.push_back (a);
            out.push_back (b);
            a = x, b = y;
            fftRealPairForward (n, a.data(), b.data(), ip, w);
            out.push_back (a);
            out.push_back (b);
            a = x, b = y;
            fftRealPairInverse (n, a.data(), b.data(), ip, w);
            out.push_back (a);
            out.push_back (b);
            return out;
        };

        const auto withAvx = runAll();
        // Declared after the AVX run, so only the second run is SSE-only. It ends with the loop
        // iteration, which turns AVX back on for the next size.
        ScopedSseOnly sseOnly;
        ASSERT_FALSE (fftUsesAvx());
        const auto withSse = runAll();

        for (size_t i = 0; i < withAvx.size(); ++i)
            EXPECT_TRUE (sameBits (withAvx[i], withSse[i])) << i;
    }
}

TEST (SplitRadixFFT, stepCountsOfTheDelayLineSizes)
{
    struct Case { int n, steps, leafBlocks; };
    for (auto c : { Case { 4, 15, 0 }, Case { 512, 15, 0 }, Case { 1024, 16, 3 }, Case { 2048, 16, 3 },
                    Case { 8192, 17, 15 }, Case { 32768, 18, 63 }, Case { fftMaxFloats, 21, 4095 } })
    {
        int leaf = -1;
        // leaf starts at −1 so that a missing write shows. fftCountSteps returns the step count
        // and sets the leaf block count through its reference.
        EXPECT_EQ (fftCountSteps (c.n, leaf), c.steps) << c.n;
        EXPECT_EQ (leaf, c.leafBlocks) << c.n;
    }
}

TEST (SplitRadixFFT, slicedStepsEqualTheWholeTransformBitForBit)
{
    // Every size up to the largest the step numbering supports, single and pair, both ways.
    for (int n : allSizes())
    {
        SCOPED_TRACE (n);
        const Tables t (n);
        auto* ip = const_cast<int*> (t.ip.data());
        auto* w = const_cast<float*> (t.w.data());
        int leafBlocks = 0;
        const int steps = fftCountSteps (n, leafBlocks);
        const size_t size = (size_t) fftBufferFloats (n);

        for (int direction : { -1, 1 })
        {
            // Forward takes real signals; inverse takes grouped spectra (any values will do).
            auto a = direction == -1 ? realSignal (n, 21) : randomFloats (size, 21);
            auto b = direction == -1 ? realSignal (n, 22) : randomFloats (size, 22);

            auto wholeA = a;
            fftTransformGrouped (n, direction, wholeA.data(), ip, w);
            auto slicedA = a;
            // Steps −2, −1 and steps..steps + 2 are out of range and must leave the buffer alone.
            // Run in order, steps 0..steps − 1 must give exactly the whole transform.
            for (int s = -2; s < steps + 3; ++s)  // steps outside the range do nothing
                fftSliced (s, leafBlocks, n, direction, slicedA.data(), ip, w);
            EXPECT_TRUE (sameBits (wholeA, slicedA)) << "single, direction " << direction;

            auto pairA = a, pairB = b;
            if (direction == -1) fftRealPairForward (n, pairA.data(), pairB.data(), ip, w);
            else                 fftRealPairInverse (n, pairA.data(), pairB.data(), ip, w);
            auto slicedPairA = a, slicedPairB = b;
            // The pair version is run over the valid steps only.
            for (int s = 0; s < steps; ++s)
                fftSlicedPair (s, leafBlocks, n, direction, slicedPairA.data(), slicedPairB.data(), ip, w);
            EXPECT_TRUE (sameBits (pairA, slicedPairA) && sameBits (pairB, slicedPairB)) << "pair, direction " << direction;
        }
    }
}

TEST (SplitRadixFFT, tablesAreMadeAtConstructionAndTransformsAllocateNothing)
{
    for (int n : { 4, 256, 2048, 32768 })
    {
        SplitRadixFFT fft (0, n);
        // getWorkArea()[0] is the made-for size nw = n/4, so nw × 4 ≥ n shows that the constructor
        // already made the tables.
        EXPECT_GE (fft.getWorkArea()[0] * 4, n);

        auto a = realSignal (n, 1), b = realSignal (n, 2);
        // Counts heap allocations while it lives; the four transforms must make none.
        TestSupport::ScopedAllocationCounter counter;
        fft.forwardRealPair (a.data(), b.data());
        fft.inverseRealPair (a.data(), b.data());
        fft.forward (a.data());
        fft.inverse (a.data());
        EXPECT_EQ (counter.getCount(), 0u) << n;
    }
}

TEST (SplitRadixFFT, sizesOutsideThePowersOfTwoInRangeAreLeftAlone)
{
    // The tables and buffers are sized for 64 floats, so a call with n = 96 or 2·fftMaxFloats that
    // did any work would run past them.
    const Tables t (64);
    auto* ip = const_cast<int*> (t.ip.data());
    auto* w = const_cast<float*> (t.w.data());
    const auto original = randomFloats (64, 9);

    // fftIsValidSize rejects each of these, and every transform and sliced step must then leave a
    // and b exactly as they were.
    for (int n : { 0, 2, 6, 96, fftMaxFloats * 2 })
    {
        EXPECT_FALSE (fftIsValidSize (n));
        auto a = original, b = original;
        fftComplexForward (n, a.data(), ip, w);
        fftComplexInverse (n, a.data(), ip, w);
        fftTransformGrouped (n, -1, a.data(), ip, w);
        fftRealPairForward (n, a.data(), b.data(), ip, w);
        fftRealPairInverse (n, a.data(), b.data(), ip, w);
        fftSliced (0, 0, n, -1, a.data(), ip, w);
        fftSlicedPair (0, 0, n, 1, a.data(), b.data(), ip, w);
        EXPECT_TRUE (sameBits (a, original) && sameBits (b, original)) << n;
    }
}
