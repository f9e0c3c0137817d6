/*
 * Checks HDLine and TDLine on their own against directConvolution, the double-precision reference,
 * driving each through renderLine so the host block pattern changes while the expected signal
 * stays fixed. The head line must render with no added latency, and the tail line must give the
 * same convolution shifted by two of its segments. Further tests cover reset, an empty stage and
 * the SSE, AVX and plain product paths agreeing bit for bit.
 */
#include <gtest/gtest.h>

#include "engine/DelayLine.h"
#include "tests/engine/ConvolutionReference.h"

using namespace QCONVOLUTION4;
using namespace ConvolutionTest;

namespace
{
// Only entry [0][0] is set, to 0, so the single input, impulse channel and output these tests use
// are connected.
RoutingMatrix monoMatrix()
{
    RoutingMatrix m;
    m[0][0] = 0;
    return m;
}

template <typename Line>
std::vector<float> renderLine (Line& line, const std::vector<float>& input, const std::vector<int>& blocks)
{
    // The output starts at 99 rather than 0 so a test can tell samples the line never wrote from
    // silence it did write.
    std::vector<float> out (input.size(), 99.0f);

    // Each callback covers one block at the given offset, so the one-channel pointer arrays are
    // rebuilt there.
    runInBlocks ((int) input.size(), blocks, [&] (int offset, int block)
    {
        const float* in[] = { input.data() + offset };
        float* o[] = { out.data() + offset };

        // Chosen at compile time, so one helper drives both line types; any type other than HDLine
        // goes through processTail.
        if constexpr (std::is_same_v<Line, HDLine>)
            line.processHead (true, block, in, o);
        else
            line.processTail (true, block, in, o);
    });

    return out;
}
} // namespace

TEST (DelayLine, headLineRendersEverySampleWithoutDelayInAnyChunking)
{
    // At 64-sample segments, 15 full partitions cover 960 samples and the sixteenth holds the last
    // 40.
    const int L = 1000; // 16 partitions, the last one partly filled
    const auto h = randomChannels (1, L, 21);
    const auto x = randomChannels (1, 3000, 22);
    const auto reference = directConvolution (x, h, { { 0, 0, 0 } }, 1, 3000);

    // A block of 1, exactly one segment, one sample either side of it, and a mixed pattern, so
    // segment edges fall both on and between calls.
    for (const std::vector<int>& blocks : { std::vector<int> { 1 }, { 64 }, { 63 }, { 65 }, { 1, 200, 7, 64 } })
    {
        SCOPED_TRACE (blocks[0]);
        HDLine line (7, 1, 1, 1, 64, 1, 0, monoMatrix());
        line.setStageLength (L);
        line.loadImpulseChannel (0, h[0].data(), 0);
        EXPECT_LT (relativeError (renderLine (line, x[0], blocks), reference[0]), 1e-5);
    }
}

TEST (DelayLine, tailLineDeliversItsStretchTwoSegmentsLate)
{
    // Exponent 10: segments of 512, output 1024 samples late; three partitions.
    const int B = 512, L = 1500;
    const auto h = randomChannels (1, L, 23);
    auto x = randomChannels (1, 6000, 24);
    // A fixed nonzero first input sample makes the onset at t = 2B nonzero in the reference.
    x[0][0] = 1.0f;

    // The line's output equals the direct convolution delayed by 2B, from the first sample.
    auto reference = directConvolution (x, h, { { 0, 0, 0 } }, 1, 6000);
    std::vector<double> delayed (6000, 0.0);
    // For example delayed[1024] = reference[0], and every sample before 1024 stays 0.
    for (int t = 2 * B; t < 6000; ++t)
        delayed[(size_t) t] = reference[0][(size_t) (t - 2 * B)];

    // 8193 is longer than the whole 6000-sample signal, and 512 matches the segment size.
    for (const std::vector<int>& blocks : { std::vector<int> { 1 }, { 63 }, { 512 }, { 8193 }, { 300, 1, 700 } })
    {
        SCOPED_TRACE (blocks[0]);
        TDLine line (10, 1, 1, 1, -1, 1, 0, monoMatrix());
        line.setStageLength (L);
        line.loadImpulseChannel (0, h[0].data(), 1024);
        const auto out = renderLine (line, x[0], blocks);

        // ASSERT stops at the first nonzero sample of the latency window and prints its index.
        for (int t = 0; t < 2 * B; ++t)
            ASSERT_EQ (out[(size_t) t], 0.0f) << t;
        EXPECT_LT (relativeError (out, delayed), 1e-5);
    }
}

TEST (DelayLine, resetSilencesEveryLineAtOnce)
{
    const auto h = randomChannels (1, 1500, 25);
    const auto x = randomChannels (1, 5000, 26);
    const std::vector<float> silence (5000, 0.0f);

    HDLine head (7, 1, 1, 1, 64, 1, 0, monoMatrix());
    TDLine tail (10, 1, 1, 1, -1, 1, 0, monoMatrix());
    head.setStageLength (1024);
    head.loadImpulseChannel (0, h[0].data(), 0);
    tail.setStageLength (1500);
    tail.loadImpulseChannel (0, h[0].data(), 1024);

    renderLine (head, x[0], { 100 });
    renderLine (tail, x[0], { 100 });
    head.reset();
    tail.reset();

    // Exact zero is required, so any history kept past reset fails, not just a large one.
    for (float s : renderLine (head, silence, { 100 }))
        ASSERT_EQ (s, 0.0f);
    for (float s : renderLine (tail, silence, { 100 }))
        ASSERT_EQ (s, 0.0f);
}

TEST (DelayLine, emptyStageNeverWritesItsOutputs)
{
    const std::vector<float> x (300, 1.0f);
    HDLine head (7, 1, 1, 1, 64, 1, 0, monoMatrix());
    TDLine tail (10, 1, 1, 1, -1, 1, 0, monoMatrix());
    head.setStageLength (0);
    tail.setStageLength (0);

    EXPECT_TRUE (head.isEmpty());
    // Even with true passed as the first argument the 99s must survive, so an empty line writes
    // nothing at all.
    for (float s : renderLine (head, x, { 64 }))
        ASSERT_EQ (s, 99.0f);
    for (float s : renderLine (tail, x, { 64 }))
        ASSERT_EQ (s, 99.0f);
}

TEST (DelayLine, vectorAndPlainProductsAgreeBitForBit)
{
    // Mid line with three partitions, two inputs and three outputs through a mixed matrix.
    RoutingMatrix m;
    m[0][0] = 0;
    m[0][1] = 2;
    m[1][1] = 1;
    m[1][0] = 0;
    const auto h = randomChannels (2, 1500, 27);
    const auto x = randomChannels (2, 5000, 28);

    auto render = [&] (bool sse, bool avx)
    {
        TDLine line (10, 2, 2, 3, -1, 1, 0, m);
        line.restrictProducts (sse, avx);
        line.setStageLength (1500);
        for (int c = 0; c < 2; ++c)
            line.loadImpulseChannel (c, h[(size_t) c].data(), 1024);

        Channels out (3, std::vector<float> (5000));
        runInBlocks (5000, { 100, 7 }, [&] (int offset, int block)
        {
            const float* in[] = { x[0].data() + offset, x[1].data() + offset };
            float* o[] = { out[0].data() + offset, out[1].data() + offset, out[2].data() + offset };
            line.processTail (true, block, in, o);
        });
        return out;
    };

    // EXPECT_EQ on Channels compares every float exactly, so the SSE and AVX paths must round the
    // same way as the plain one.
    const auto plain = render (false, false);
    EXPECT_EQ (plain, render (true, false));
    EXPECT_EQ (plain, render (true, true));
}
