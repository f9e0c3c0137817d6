/*
 * Tests ButterworthDesign. setup builds an order-n low-pass from (n + 1) / 2 sections, and its
 * magnitude response must match the analytic bilinear Butterworth curve to 1e-9. process filters
 * several channels in place, reset restores the exact initial state, and setup returns false for
 * orders, channel counts, rates or cut-offs outside its limits.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "processor/ButterworthDesign.h"

using ZaVoz::ButterworthDesign;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** |H| of an order-n bilinear Butterworth low-pass with pre-warped cut-off. */
double expectedMagnitude (int order, double rate, double cutoff, double f)
{
    // Both frequencies go through tan(π f / rate), so at f equal to the cut-off the ratio is 1 and
    // the magnitude is 1/√2 for any order.
    const double ratio = std::tan (pi * f / rate) / std::tan (pi * cutoff / rate);
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 2.0 * order));
}
}

TEST (ButterworthDesign, responseMatchesTheButterworthMagnitude)
{
    const double rate = 96000.0;
    // 22320 Hz, below the 48 kHz Nyquist frequency of the 96 kHz rate.
    const double cutoff = 48000.0 * 0.5 * 0.93;

    for (int order : { 1, 2, 3, 4, 7, 50 })
    {
        ButterworthDesign f;
        ASSERT_TRUE (f.setup (order, 2, rate, cutoff)) << order;
        // An odd order needs one first-order section, so order 7 gives 4 sections and order 50
        // gives 25.
        EXPECT_EQ ((int) f.getSections().size(), (order + 1) / 2);

        for (double freq : { 0.0, 1000.0, cutoff * 0.9, cutoff, cutoff * 1.1, 40000.0 })
            EXPECT_NEAR (f.getMagnitudeResponse (freq), expectedMagnitude (order, rate, cutoff, freq), 1.0e-9)
                << "order " << order << " at " << freq << " Hz";
    }
}

TEST (ButterworthDesign, filteringPassesDcAndStopsNyquistPerChannel)
{
    ButterworthDesign f;
    ASSERT_TRUE (f.setup (50, 2, 96000.0, 20000.0));

    const int n = 4096;
    std::vector<float> dc ((size_t) n, 1.0f), alternating ((size_t) n);
    for (int i = 0; i < n; ++i)
        alternating[(size_t) i] = i % 2 == 0 ? 1.0f : -1.0f;

    float* channels[] = { dc.data(), alternating.data() };
    f.process (n, channels, 2);

    EXPECT_NEAR (dc.back(), 1.0f, 1.0e-4f);
    // An alternating ±1 signal sits at the Nyquist frequency, which the order-50 low-pass at 20
    // kHz removes.
    EXPECT_NEAR (alternating.back(), 0.0f, 1.0e-4f);

    // reset clears the history: the same input gives the same output again.
    std::vector<float> again ((size_t) n, 1.0f);
    float* one[] = { again.data() };
    f.reset();
    f.process (n, one, 1);
    std::vector<float> fresh ((size_t) n, 1.0f);
    float* two[] = { fresh.data() };
    ButterworthDesign g;
    ASSERT_TRUE (g.setup (50, 2, 96000.0, 20000.0));
    g.process (n, two, 1);
    // Exact equality: after reset the filter must give bit-identical output to a newly set-up
    // filter.
    EXPECT_EQ (again, fresh);
}

TEST (ButterworthDesign, refusesDesignsOutsideItsLimits)
{
    struct Case { int order, channels; double rate, cutoff; };
    // Refused cases: orders 0 and 51 (order 50 is accepted above), 0 and 17 channels, a zero rate,
    // a zero cut-off, and a 24000 Hz cut-off at a 48000 Hz rate.
    const Case cases[] = { { 0, 2, 48000, 1000 }, { 51, 2, 48000, 1000 }, { 4, 0, 48000, 1000 }, { 4, 17, 48000, 1000 },
                           { 4, 2, 0, 1000 }, { 4, 2, 48000, 0 }, { 4, 2, 48000, 24000 } };

    for (const auto& c : cases)
    {
        ButterworthDesign f;
        EXPECT_FALSE (f.setup (c.order, c.channels, c.rate, c.cutoff))
            << c.order << " " << c.channels << " " << c.rate << " " << c.cutoff;
    }
}
