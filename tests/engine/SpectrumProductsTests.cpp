/*
 * Tests sumSpectrumProducts, which multiplies input spectra by impulse spectra and sums the
 * products into one or two output spectra, on each SIMD path this machine supports. Each group
 * pair holds 16 floats: eight real parts, then the eight imaginary parts of the same lanes. Terms
 * are laid out shared first (feeding both outputs), then first-only, then second-only. The first
 * test checks the sums by hand; the second checks that every path gives the plain path's exact
 * bits.
 */
#include "engine/SpectrumProducts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace QCONVOLUTION4;

namespace
{
/** Spectra of numPairs group pairs each, 64-byte aligned as the delay lines keep them. */
struct ProductSpectra
{
    // The 16 extra floats (64 bytes) leave room to round the start up to the next 64-byte boundary
    // while count × floatsEach floats still fit after it.
    ProductSpectra (int count, int numPairs) : floatsEach (16 * numPairs), storage ((size_t) (count * floatsEach + 16))
    {
        auto address = reinterpret_cast<std::uintptr_t> (storage.data());
        base = reinterpret_cast<float*> ((address + 63) & ~static_cast<std::uintptr_t> (63));
    }

    // Spectrum k starts k × floatsEach floats after the aligned base, and 16 floats are 64 bytes,
    // so every spectrum stays 64-byte aligned.
    float* operator[] (int k) { return base + (size_t) k * (size_t) floatsEach; }

    int floatsEach;
    std::vector<float> storage;
    float* base = nullptr;
};

std::vector<ProductPath> productPathsOfThisMachine()
{
    std::vector<ProductPath> paths;
    for (auto p : { ProductPath::plain, ProductPath::sse, ProductPath::avx, ProductPath::avx512 })
        if (supportedProductPath (p) == p)
            paths.push_back (p);
    return paths;
}
} // namespace

TEST (SpectrumProducts, sumsEachTermIntoItsOutputs)
{
    // Spectra 0..2 are inputs, 3..5 impulse spectra, 6 and 7 the outputs. Lane 0 of each:
    // a0 = 1, a1 = 2i, a2 = 1 + 2i; b3 = i, b4 = 3, b5 = 3 - 4i.
    ProductSpectra s (8, 1);
    // The lane's real part goes at index lane and its imaginary part at 8 + lane.
    auto set = [&] (int k, int lane, float re, float im) { s[k][lane] = re; s[k][8 + lane] = im; };
    set (0, 0, 1.0f, 0.0f);
    set (1, 0, 0.0f, 2.0f);
    set (2, 0, 1.0f, 2.0f);
    set (3, 0, 0.0f, 1.0f);
    set (4, 0, 3.0f, 0.0f);
    set (5, 0, 3.0f, -4.0f);
    set (2, 7, 1.0f, 2.0f);   // the last lane takes part too
    set (5, 7, 3.0f, -4.0f);

    for (auto path : productPathsOfThisMachine())
    {
        SCOPED_TRACE ((int) path);
        // Outputs start at 99 so the overwrite flag shows: with it set, lanes no term touches must
        // read 0.
        std::fill (s[6], s[6] + 16, 99.0f);
        std::fill (s[7], s[7] + 16, 99.0f);

        // shared: a0 x b3 -> out0, a0 x b4 -> out1; first only: a2 x b5 -> out0;
        // second only: a1 x b3 -> out1.
        const SpectrumProductTerm terms[] = { { s[0], s[3], s[4] }, { s[2], s[5], nullptr }, { s[1], nullptr, s[3] } };
        // The counts are 1 shared, 1 first-only and 1 second-only, over one pair starting at pair
        // 0, with both outputs overwritten.
        sumSpectrumProducts (path, terms, 1, 1, 1, 0, 1, s[6], true, s[7], true);

        // out0 = i + (1 + 2i)(3 - 4i) = 11 + 3i; out1 = 3 + 2i * i = 1.
        EXPECT_EQ (s[6][0], 11.0f);
        EXPECT_EQ (s[6][8], 3.0f);
        EXPECT_EQ (s[7][0], 1.0f);
        EXPECT_EQ (s[7][8], 0.0f);
        EXPECT_EQ (s[6][7], 11.0f);
        // Lane 7 gets only the first-only term: (1 + 2i)(3 − 4i) = 3 − 4i + 6i + 8 = 11 + 2i.
        EXPECT_EQ (s[6][15], 2.0f);
        EXPECT_EQ (s[6][1], 0.0f);  // overwritten, not added to 99

        // Without overwrite the sums are added; a single output leaves the other alone.
        sumSpectrumProducts (path, terms, 1, 1, 1, 0, 1, s[6], false, s[7], false);
        EXPECT_EQ (s[6][0], 22.0f);
        EXPECT_EQ (s[7][0], 2.0f);
        // Starting at terms + 1 with one first-only term adds just (1 + 2i)(3 − 4i) to out0, so
        // its real part goes 22 + 11 = 33. out1 is null and stays at 2.
        sumSpectrumProducts (path, terms + 1, 0, 1, 0, 0, 1, s[6], false, nullptr, false);
        EXPECT_EQ (s[6][0], 33.0f);
        EXPECT_EQ (s[7][0], 2.0f);
    }
}

TEST (SpectrumProducts, everyPathGivesThePlainPathsBits)
{
    std::mt19937 rng (41);
    std::uniform_real_distribution<float> mantissa (-1.0f, 1.0f);
    // Values are mantissa × 2^exponent with the exponent in −40..40. Products therefore span very
    // different magnitudes, and any change in the order of operations would change the rounded
    // bits.
    std::uniform_int_distribution<int> exponent (-40, 40);  // wide range: rounding everywhere

    constexpr int totalPairs = 7, numSpectra = 24;
    ProductSpectra s (numSpectra + 4, totalPairs);
    for (int k = 0; k < numSpectra + 4; ++k)
        for (int i = 0; i < 16 * totalPairs; ++i)
            s[k][i] = std::ldexp (mantissa (rng), exponent (rng));

    std::vector<SpectrumProductTerm> terms;
    for (int t = 0; t < 8; ++t)
        terms.push_back ({ s[t], s[8 + t], s[16 + t] });

    struct Case { int shared, first, second, firstPair, numPairs; bool dual, overwrite0, overwrite1; };
    // Every case keeps shared + first + second ≤ 8 terms and firstPair + numPairs ≤ 7 pairs.
    const Case cases[] = { { 3, 2, 3, 0, 7, true, true, false }, { 0, 5, 0, 1, 3, false, false, false },
                           { 8, 0, 0, 2, 1, true, true, true }, { 0, 4, 4, 3, 4, true, false, true },
                           { 1, 0, 0, 0, 2, true, false, false }, { 2, 3, 0, 5, 2, false, true, false } };
    const auto paths = productPathsOfThisMachine();

    for (const auto& c : cases)
    {
        std::vector<float> plain0, plain1;

        for (auto path : paths)
        {
            SCOPED_TRACE (std::to_string ((int) path) + ": " + std::to_string (c.shared) + " shared, "
                          + std::to_string (c.firstPair) + " + " + std::to_string (c.numPairs) + " pairs");
            float* out0 = s[numSpectra];
            float* out1 = s[numSpectra + 1];
            // The outputs are reset from spectra 26 and 27 before each path, so paths that add
            // instead of overwrite all start from the same values.
            std::memcpy (out0, s[numSpectra + 2], sizeof (float) * 16 * totalPairs);
            std::memcpy (out1, s[numSpectra + 3], sizeof (float) * 16 * totalPairs);

            // Without dual, the shared terms are counted as first-only and out1 is null, so the
            // single-output call covers the same terms.
            sumSpectrumProducts (path, terms.data(), c.dual ? c.shared : 0, c.first + (c.dual ? 0 : c.shared),
                                 c.dual ? c.second : 0, c.firstPair, c.numPairs,
                                 out0, c.overwrite0, c.dual ? out1 : nullptr, c.overwrite1);

            std::vector<float> r0 (out0, out0 + 16 * totalPairs), r1 (out1, out1 + 16 * totalPairs);

            if (path == ProductPath::plain)
            {
                plain0 = r0;
                plain1 = r1;
                continue;
            }

            // memcmp demands identical bits, not merely close values.
            EXPECT_EQ (std::memcmp (r0.data(), plain0.data(), sizeof (float) * r0.size()), 0);
            EXPECT_EQ (std::memcmp (r1.data(), plain1.data(), sizeof (float) * r1.size()), 0);
        }
    }
}
