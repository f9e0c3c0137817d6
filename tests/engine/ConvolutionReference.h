#pragma once

// Test helpers for the convolution engine: seeded signals, a direct double-precision
// convolution through a routing list, and a driver that feeds a convolver in a given sequence
// of block sizes.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/DelayLine.h"

namespace ConvolutionTest
{
using Channels = std::vector<std::vector<float>>;

struct Route
{
    int in, ir, out;
};

/** The engine's routing matrix for a routing list. */
inline QCONVOLUTION4::RoutingMatrix matrixFor (const std::vector<Route>& routes)
{
    QCONVOLUTION4::RoutingMatrix m;
    for (const auto& r : routes)
        m[r.in][r.ir] = r.out;
    return m;
}

/** count host block sizes drawn from 1..largest, the same for the same seed. */
inline std::vector<int> randomBlockSizes (unsigned seed, int largest, int count)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> dist (1, largest);
    std::vector<int> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back (dist (rng));
    return blocks;
}

/** Channel pointers into c, each advanced by offset samples. */
inline std::vector<const float*> readPointers (const Channels& c, int offset = 0)
{
    std::vector<const float*> p;
    for (const auto& ch : c)
        p.push_back (ch.data() + offset);
    return p;
}

inline std::vector<float*> writePointers (Channels& c, int offset = 0)
{
    std::vector<float*> p;
    for (auto& ch : c)
        p.push_back (ch.data() + offset);
    return p;
}

inline Channels randomChannels (int numChannels, int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    Channels c ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (auto& ch : c)
        for (auto& s : ch)
            s = dist (rng);

    return c;
}

/** y[out][n] += sum over m of h[ir][m] x[in][n - m], in double, over the first numSamples
    outputs. Zero input samples are skipped, so sparse signals are cheap. */
inline std::vector<std::vector<double>> directConvolution (const Channels& inputs, const Channels& impulse,
                                                           const std::vector<Route>& routes,
                                                           int numOutputs, int numSamples)
{
    std::vector<std::vector<double>> y ((size_t) numOutputs, std::vector<double> ((size_t) numSamples, 0.0));

    for (const auto& r : routes)
    {
        const auto& x = inputs[(size_t) r.in];
        const auto& h = impulse[(size_t) r.ir];
        auto& out = y[(size_t) r.out];
        const int L = (int) h.size();

        for (int m = 0; m < std::min ((int) x.size(), numSamples); ++m)
        {
            const double xm = x[(size_t) m];

            if (xm == 0.0)
                continue;

            const int count = std::min (L, numSamples - m);
            double* dest = out.data() + m;

            for (int k = 0; k < count; ++k)
                dest[k] += xm * (double) h[(size_t) k];
        }
    }

    return y;
}

/** Calls process (offset, blockSize) over numSamples, cycling through the block sizes. */
inline void runInBlocks (int numSamples, const std::vector<int>& blockSizes,
                         const std::function<void (int offset, int blockSize)>& process)
{
    size_t next = 0;

    for (int offset = 0; offset < numSamples;)
    {
        const int block = std::min (blockSizes[next], numSamples - offset);
        next = (next + 1) % blockSizes.size();
        process (offset, block);
        offset += block;
    }
}

/** Largest |a - b| over the channel, relative to the largest |b| (1 when b is silent). */
inline double relativeError (const std::vector<float>& a, const std::vector<double>& b)
{
    double peak = 0.0, err = 0.0;

    for (size_t i = 0; i < b.size(); ++i)
    {
        peak = std::max (peak, std::abs (b[i]));
        err = std::max (err, std::abs ((double) a[i] - b[i]));
    }

    return err / (peak > 0.0 ? peak : 1.0);
}
} // namespace ConvolutionTest
