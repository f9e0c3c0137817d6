/*
 * Tests MultiChannelConvolution end to end against directConvolution, mostly with impulse lengths
 * and delays on either side of its stage boundaries. As stagePlanFollowsImpulseLength shows, the
 * head takes up to 1024 samples in 64-sample segments, a mid stage takes the rest until the
 * impulse reaches 49152 samples, and from there the mid stops at 16384 and a tail line covers
 * everything after. Other tests pin down init's error codes and its keeping the old impulse on
 * failure, process before init, reset and reinit, allocation-free processing, store versus add
 * output, and the routing helpers.
 */
#include <gtest/gtest.h>

#include "engine/MultiChannelConvolution.h"
#include "support/AllocationCounter.h"
#include "tests/engine/ConvolutionReference.h"

using namespace QCONVOLUTION4;
using namespace ConvolutionTest;

namespace
{
// Routes are {input, impulse channel, output} triples, as trueStereo shows: input 1 reaches output
// 0 through impulse channel 2 and output 1 through channel 3.
struct RoutingCase
{
    const char* name;
    int numInputs, numImpulseChannels, numOutputs;
    std::vector<Route> routes;
};

const std::vector<RoutingCase>& routingCases()
{
    // Function-local static, so the test body and the name generator index one list; the indices 0
    // to 2 in the instantiation refer to these three entries.
    static const std::vector<RoutingCase> cases {
        { "trueStereo", 2, 4, 2, { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } } },
        { "monoToStereo", 1, 2, 2, { { 0, 0, 0 }, { 0, 1, 1 } } },
        { "sparse3x5", 3, 5, 3, { { 0, 0, 2 }, { 0, 3, 0 }, { 1, 1, 1 }, { 1, 4, 2 }, { 2, 2, 0 }, { 2, 0, 1 } } },
    };
    return cases;
}

/** Runs a whole signal through the engine in the given block sizes. */
Channels render (MultiChannelConvolution& engine, const Channels& inputs, int numOutputs,
                 int numSamples, const std::vector<int>& blocks)
{
    // Filled with 123 so store mode, which every render uses, must overwrite each sample.
    Channels out ((size_t) numOutputs, std::vector<float> ((size_t) numSamples, 123.0f));

    runInBlocks (numSamples, blocks, [&] (int offset, int block)
    {
        engine.process (true, block, readPointers (inputs, offset).data(), writePointers (out, offset).data());
    });

    return out;
}
} // namespace

//==============================================================================
// The engine against a direct double-precision convolution, for impulse lengths on both sides
// of every stage boundary, several routings and many host block patterns.

class MultiChannelConvolutionAccuracy : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (MultiChannelConvolutionAccuracy, matchesDirectConvolutionForEveryBlockPattern)
{
    const int L = std::get<0> (GetParam());
    const auto& routing = routingCases()[(size_t) std::get<1> (GetParam())];

    // Two random bursts, the second well inside the tail's third segment, and enough silence
    // after them for the whole impulse to ring out.
    const int burst = 2500, secondBurst = 17618;
    // The last input sample that can be nonzero is 20117, so output reaches index 20116 + L and
    // the signal ends 101 samples later; for L = 1024 that is 21242 samples.
    const int numSamples = secondBurst + burst + L + 100;
    auto inputs = randomChannels (routing.numInputs, numSamples, 1);
    // Keeps the random samples in [0, 2500) and [17618, 20118) and zeroes the rest.
    for (auto& ch : inputs)
        for (int i = 0; i < numSamples; ++i)
            if (! (i < burst || (i >= secondBurst && i < secondBurst + burst)))
                ch[(size_t) i] = 0.0f;

    const auto impulse = randomChannels (routing.numImpulseChannels, L, 2);
    const auto reference = directConvolution (inputs, impulse, routing.routes, routing.numOutputs, numSamples);

    const std::vector<std::vector<int>> blockPatterns {
        { 1 }, { 63 }, { 64 }, { 65 }, { 511 }, { 513 }, { 8193 }, randomBlockSizes (7, 3000, 200)
    };

    // One init for all patterns; the reset before each render gives every pattern the same empty
    // starting state.
    MultiChannelConvolution engine;
    ASSERT_EQ (engine.init (routing.numInputs, routing.numImpulseChannels, routing.numOutputs, L,
                            readPointers (impulse, 0).data(), matrixFor (routing.routes)),
               0);

    for (const auto& blocks : blockPatterns)
    {
        SCOPED_TRACE ("first block " + std::to_string (blocks[0]));
        engine.reset();
        const auto out = render (engine, inputs, routing.numOutputs, numSamples, blocks);

        // Relative error below 1e-5 is required on each output separately.
        for (int o = 0; o < routing.numOutputs; ++o)
            EXPECT_LT (relativeError (out[(size_t) o], reference[(size_t) o]), 1e-5) << "output " << o;
    }
}

// Twelve lengths, mostly one under, on and over each boundary, plus 1 and 96022, times three
// routings give 36 cases named like trueStereo_L1024.
INSTANTIATE_TEST_SUITE_P (Lengths, MultiChannelConvolutionAccuracy,
    ::testing::Combine (::testing::Values (1, 63, 64, 1023, 1024, 1025, 16383, 16384, 16385, 49151, 49152, 96022),
                        ::testing::Values (0, 1, 2)),
    [] (const auto& info)
    {
        return routingCases()[(size_t) std::get<1> (info.param)].name + std::string ("_L")
               + std::to_string (std::get<0> (info.param));
    });

//==============================================================================
TEST (MultiChannelConvolution, unitImpulseAtAStageBoundaryDelaysByExactlyThatMuch)
{
    // 60000 is past 49152, so head, mid and tail are all built.
    const int L = 60000; // all three stages active
    const int numSamples = 45000;
    const auto input = randomChannels (1, numSamples, 3);

    // Delays just under and on the mid start of 1024 and the tail start of 16384, plus 20000
    // inside the tail.
    for (int delay : { 0, 1023, 1024, 16383, 16384, 20000 })
    {
        for (const std::vector<int>& blocks : { std::vector<int> { 64 }, randomBlockSizes (7, 3000, 200) })
        {
            SCOPED_TRACE ("delay " + std::to_string (delay) + ", first block " + std::to_string (blocks[0]));
            Channels impulse (1, std::vector<float> ((size_t) L, 0.0f));
            impulse[0][(size_t) delay] = 1.0f;

            MultiChannelConvolution engine;
            ASSERT_EQ (engine.init (1, 1, 1, L, readPointers (impulse, 0).data(), matrixFor ({ { 0, 0, 0 } })), 0);
            const auto out = render (engine, input, 1, numSamples, blocks);

            double worst = 0.0;
            for (int t = 0; t < numSamples; ++t)
            {
                // Input shifted by delay, zero before it: with delay 1024, output sample 1024 must
                // equal input sample 0.
                const float expected = t >= delay ? input[0][(size_t) (t - delay)] : 0.0f;
                worst = std::max (worst, (double) std::abs (out[0][(size_t) t] - expected));
            }
            EXPECT_LT (worst, 1e-5);
        }
    }
}

TEST (MultiChannelConvolution, stagePlanFollowsImpulseLength)
{
    struct Case { int L; bool mid, tail; int headLen, midLen, tailLen, midParts, tailParts; };

    // Mid partitions are 512 samples, rounded up: 15360 / 512 = 30, 15361 needs 31 and 48127 needs
    // 94. At 49151 the mid still holds all 48127 samples after the head; one sample more moves
    // everything from 16384 onward into the tail, whose 32768 samples make 4 partitions of 8192.
    for (const auto& c : { Case { 1, false, false, 1, 0, 0, 0, 0 },
                           Case { 1024, false, false, 1024, 0, 0, 0, 0 },
                           Case { 1025, true, false, 1024, 1, 0, 1, 0 },
                           Case { 16384, true, false, 1024, 15360, 0, 30, 0 },
                           Case { 16385, true, false, 1024, 15361, 0, 31, 0 },
                           Case { 49151, true, false, 1024, 48127, 0, 94, 0 },
                           Case { 49152, true, true, 1024, 15360, 32768, 30, 4 } })
    {
        SCOPED_TRACE (c.L);
        Channels impulse (1, std::vector<float> ((size_t) c.L, 0.5f));
        MultiChannelConvolution engine;
        ASSERT_EQ (engine.init (1, 1, 1, c.L, readPointers (impulse, 0).data(), matrixFor ({ { 0, 0, 0 } })), 0);

        ASSERT_NE (engine.getHeadLine(), nullptr);
        EXPECT_EQ (engine.getHeadLine()->getStageLength(), c.headLen);
        EXPECT_EQ (engine.getHeadLine()->getSegmentSize(), 64);
        EXPECT_EQ (engine.getMidLine() != nullptr, c.mid);
        EXPECT_EQ (engine.getTailLine() != nullptr, c.tail);

        if (c.mid)
        {
            EXPECT_EQ (engine.getMidLine()->getStageLength(), c.midLen);
            EXPECT_EQ (engine.getMidLine()->getNumPartitions(), c.midParts);
            EXPECT_EQ (engine.getStagePlan().mid.start, 1024);
        }

        if (c.tail)
        {
            EXPECT_EQ (engine.getTailLine()->getStageLength(), c.tailLen);
            EXPECT_EQ (engine.getTailLine()->getNumPartitions(), c.tailParts);
            EXPECT_EQ (engine.getStagePlan().tail.start, 16384);
        }
    }
}

TEST (MultiChannelConvolution, initReportsErrorsInOrderAndLeavesEngineAsItWas)
{
    Channels impulse (2, std::vector<float> (100, 0.25f));
    const auto ir = readPointers (impulse, 0);
    const auto stereo = matrixFor ({ { 0, 0, 0 }, { 1, 1, 1 } });
    // Both routes go to output 0, so output 1 gets nothing.
    const auto leavesOutput1Unfed = matrixFor ({ { 0, 0, 0 }, { 1, 1, 0 } });

    struct Case { int ins, irs, outs, L; const RoutingMatrix* m; int expected; };
    // The cases raise one problem at a time, which pins down the order of the checks: a length of
    // 0 gives -18 even while every count is also 65, then inputs, impulse channels and outputs
    // give -1001, -1002 and -1003, and a routing that leaves an output unfed gives -20.
    for (const auto& c : { Case { 65, 65, 65, 0, &stereo, -18 },
                           Case { 65, 65, 65, 100, &stereo, -1001 },
                           Case { 2, 65, 65, 100, &stereo, -1002 },
                           Case { 2, 2, 65, 100, &stereo, -1003 },
                           Case { 2, 2, 2, 100, &leavesOutput1Unfed, -20 },
                           Case { 2, 1, 2, 100, &stereo, -20 }, // impulse channel 1 is cleaned away
                           Case { 2, 2, 2, 100, &stereo, 0 } })
    {
        SCOPED_TRACE (c.expected);
        MultiChannelConvolution engine;
        EXPECT_EQ (engine.init (c.ins, c.irs, c.outs, c.L, ir.data(), *c.m), c.expected);
        // Every failing case must leave a fresh engine uninitialised.
        EXPECT_EQ (engine.isInitialised(), c.expected == 0);
    }

    // A failing init on a working engine keeps the previous impulse in service.
    MultiChannelConvolution engine;
    ASSERT_EQ (engine.init (2, 2, 2, 100, ir.data(), stereo), 0);
    // Same sizes as the working call, so only the routing check fails.
    EXPECT_EQ (engine.init (2, 2, 2, 100, ir.data(), leavesOutput1Unfed), -20);
    EXPECT_TRUE (engine.isInitialised());
    EXPECT_EQ (engine.getNumOutputs(), 2);
    EXPECT_NE (engine.getHeadLine(), nullptr);
}

TEST (MultiChannelConvolution, uninitialisedEngineRendersNothing)
{
    MultiChannelConvolution engine;
    Channels in (1, std::vector<float> (64, 1.0f)), out (1, std::vector<float> (64, 7.0f));
    // Returns -1 and must not touch the output, even with true as the first argument.
    EXPECT_EQ (engine.process (true, 64, readPointers (in, 0).data(), writePointers (out, 0).data()), -1);
    EXPECT_EQ (out[0][0], 7.0f);
}

TEST (MultiChannelConvolution, resetAndReinitForgetPastInput)
{
    const int L = 60000;
    auto impulse = randomChannels (1, L, 4);
    const auto input = randomChannels (1, 40000, 5);
    Channels silence (1, std::vector<float> (40000, 0.0f));
    const auto m = matrixFor ({ { 0, 0, 0 } });

    MultiChannelConvolution engine;
    ASSERT_EQ (engine.init (1, 1, 1, L, readPointers (impulse, 0).data(), m), 0);
    render (engine, input, 1, 40000, { 512 });

    engine.reset();
    // Exact equality with silence, so no trace of the first 40000 samples may survive reset.
    EXPECT_EQ (render (engine, silence, 1, 40000, { 1000 }), silence);

    // A new impulse rebuilds head and mid and sets the tail line up again in place: none of
    // them may carry the old input into the new impulse.
    render (engine, input, 1, 40000, { 512 });
    impulse = randomChannels (1, L, 6);
    ASSERT_EQ (engine.init (1, 1, 1, L, readPointers (impulse, 0).data(), m), 0);
    EXPECT_EQ (render (engine, silence, 1, 40000, { 1000 }), silence);
}

TEST (MultiChannelConvolution, processAllocatesNothing)
{
    const int L = 60000;
    const auto impulse = randomChannels (4, L, 8);
    const auto input = randomChannels (2, 20000, 9);
    MultiChannelConvolution engine;
    ASSERT_EQ (engine.init (2, 4, 2, L, readPointers (impulse, 0).data(), matrixFor (routingCases()[0].routes)), 0);

    Channels out (2, std::vector<float> (20000));
    const int blocks[] = { 1, 64, 513, 8193 };

    // Counting starts after init and buffer setup, so only process's own allocations are measured;
    // the pointer arrays below live on the stack.
    TestSupport::ScopedAllocationCounter counter;
    for (int offset = 0, next = 0; offset < 20000; next = (next + 1) % 4)
    {
        // Cycles 1, 64, 513 and 8193, trimming the last block to what remains of the 20000
        // samples.
        const int block = std::min (blocks[next], 20000 - offset);
        const float* in[] = { input[0].data() + offset, input[1].data() + offset };
        float* o[] = { out[0].data() + offset, out[1].data() + offset };
        engine.process (true, block, in, o);
        offset += block;
    }
    EXPECT_EQ (counter.getCount(), 0u);
}

TEST (MultiChannelConvolution, clearFirstStoresOtherwiseAdds)
{
    const auto impulse = randomChannels (1, 30000, 10);
    const auto input = randomChannels (1, 4000, 11);
    MultiChannelConvolution engine;
    ASSERT_EQ (engine.init (1, 1, 1, 30000, readPointers (impulse, 0).data(), matrixFor ({ { 0, 0, 0 } })), 0);

    // Store mode overwrites the 5.0s and add mode adds onto 0.5; since reset restores the same
    // start, each added sample must equal its stored one plus 0.5.
    Channels stored (1, std::vector<float> (4000, 5.0f)), added (1, std::vector<float> (4000, 0.5f));
    engine.process (true, 4000, readPointers (input, 0).data(), writePointers (stored, 0).data());
    engine.reset();
    engine.process (false, 4000, readPointers (input, 0).data(), writePointers (added, 0).data());

    for (size_t i = 0; i < 4000; ++i)
        ASSERT_NEAR (added[0][i], stored[0][i] + 0.5f, 1e-4f);
}

TEST (QConvolution4, setRouteRefusesChannelsOutsideTheMatrix)
{
    QConvolution4 q;
    // Each of the three indices is refused at 64 and a negative input index is refused too; 63 is
    // the largest accepted.
    EXPECT_FALSE (q.setRoute (64, 0, 0));
    EXPECT_FALSE (q.setRoute (0, 64, 0));
    EXPECT_FALSE (q.setRoute (0, 0, 64));
    EXPECT_FALSE (q.setRoute (-1, 0, 0));
    EXPECT_TRUE (q.setRoute (63, 63, 63));
    EXPECT_EQ (q.getRouting()[63][63], 63);
    // An entry never set reads -1.
    EXPECT_EQ (q.getRouting()[0][0], -1);
}

TEST (MakeRoutingMatrix, buildsEachPattern)
{
    // Each check reads back single entries after a call; -1 marks a pair with no route.
    RoutingMatrix m;
    makeRoutingMatrix (m, 1, 1, 2, 3);
    EXPECT_EQ (m[0][0], 0);
    EXPECT_EQ (m[0][1], 1);
    EXPECT_EQ (m[0][2], -1);

    makeRoutingMatrix (m, 3, 2, 2, 4); // impulse channels dealt out in turn
    EXPECT_EQ (m[0][0], 0);
    EXPECT_EQ (m[0][1], 1);
    EXPECT_EQ (m[1][2], 0);
    EXPECT_EQ (m[1][3], 1);

    makeRoutingMatrix (m, 5, 2, 8, 2);
    EXPECT_EQ (m[1][1], 3);
    EXPECT_EQ (m[2][0], -1);
}
