/*
 * Checks how a prepared maximum block size becomes head and mid segment sizes, and how
 * `MultiChannelConvolution::init` splits an impulse into head, mid and tail lines from those
 * segments. It also checks that every such plan gives the same output as a direct double-precision
 * convolution, with no allocation inside `process`. Each test builds its own engine and calls
 * `init` before processing; the last test reuses one engine per plan and calls `reset` between
 * block patterns.
 */
#include <gtest/gtest.h>

#include "engine/MultiChannelConvolution.h"
#include "support/AllocationCounter.h"
#include "tests/engine/ConvolutionReference.h"

using namespace QCONVOLUTION4;
using namespace ConvolutionTest;

namespace
{
// Four routes over two inputs, four impulse channels and two outputs, the counts passed to `init`
// in the last test.
const std::vector<Route> stagePlanTrueStereo { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } };
} // namespace

TEST (StagePlan, segmentsFollowThePreparedBlockSize)
{
    // The head size rounds the block size down to a power of two between 64 and 4096: 200 gives
    // 128, 480 gives 256, 1023 gives 512, anything below 128 (including -1 and 0) gives 64, and 1
    // << 20 is capped at 4096. The mid size is eight times the head up to 2048, so 128 gives 1024
    // and 512 gives 2048. From a head of 1024 upwards there is no mid line.
    struct Case { int maxBlock, head, mid; };

    // mid 0: no mid line.
    for (const auto& c : { Case { -1, 64, 512 }, Case { 0, 64, 512 }, Case { 64, 64, 512 }, Case { 127, 64, 512 },
                           Case { 128, 128, 1024 }, Case { 200, 128, 1024 }, Case { 256, 256, 2048 },
                           Case { 480, 256, 2048 }, Case { 512, 512, 2048 }, Case { 1023, 512, 2048 },
                           Case { 1024, 1024, 0 }, Case { 2048, 2048, 0 }, Case { 4096, 4096, 0 },
                           Case { 1 << 20, 4096, 0 } })
    {
        SCOPED_TRACE (c.maxBlock);
        const auto s = chooseStageSegments (c.maxBlock);
        EXPECT_EQ (s.head, c.head);
        EXPECT_EQ (s.mid, c.mid);
    }
}

TEST (StagePlan, largerSegmentsMoveTheMidLineOrLeaveItOut)
{
    // `headLen` and `midLen` are the samples each line covers and `headParts`/`midParts` their
    // partition counts. `tailLen` is what is left after the tail start, with 0 meaning no such
    // line.
    struct Case { int L; StageSegments segments; int headLen, headParts, midStart, midLen, midParts, tailLen; };

    // Worked values: with L 24006 and 1024/4096, the head covers 8192 samples in 8 partitions, and
    // the mid takes the rest, 24006 - 8192 = 15814, in 4 partitions because 15814 / 4096 rounds
    // up. With L 60000 the mid stops at 8192 + 8192 = 16384 and the tail holds 60000 - 16384 =
    // 43616. With 128/1024 the head spans 16 partitions (2048) and the mid 21958 in 22 partitions.
    // The fallback 64/512 gives 16 × 64 = 1024 and 22982 / 512 rounded up to 45.
    for (const auto& c : { Case { 24006, { 1024, 4096 }, 8192, 8, 8192, 15814, 4, 0 },
                           Case { 60000, { 1024, 4096 }, 8192, 8, 8192, 8192, 2, 43616 },
                           Case { 5000, { 2048, 4096 }, 5000, 3, 0, 0, 0, 0 },
                           Case { 24006, { 128, 1024 }, 2048, 16, 2048, 21958, 22, 0 },
                           Case { 60000, { 4096, 4096 }, 8192, 2, 8192, 8192, 2, 43616 },
                           // No mid line: the head reaches the tail, or the end.
                           Case { 24006, { 1024, 0 }, 24006, 24, 0, 0, 0, 0 },
                           Case { 60000, { 4096, 0 }, 16384, 4, 0, 0, 0, 43616 },
                           // Outside the allowed sizes: the 64 / 512 plan.
                           Case { 24006, { 96, 512 }, 1024, 16, 1024, 22982, 45, 0 },
                           Case { 24006, { 1024, 512 }, 1024, 16, 1024, 22982, 45, 0 },
                           Case { 24006, { 1024, 8192 }, 1024, 16, 1024, 22982, 45, 0 } })
    {
        SCOPED_TRACE (std::to_string (c.L) + " " + std::to_string (c.segments.head) + "/" + std::to_string (c.segments.mid));
        // Only the impulse length drives the plan; the constant 0.5 content is never checked here.
        Channels impulse (1, std::vector<float> ((size_t) c.L, 0.5f));
        MultiChannelConvolution engine;
        // The test requires `init` to return 0 for every one of these segment choices, including
        // the out-of-range ones.
        ASSERT_EQ (engine.init (1, 1, 1, c.L, readPointers (impulse, 0).data(), matrixFor ({ { 0, 0, 0 } }), c.segments), 0);

        ASSERT_NE (engine.getHeadLine(), nullptr);
        EXPECT_EQ (engine.getHeadLine()->getStageLength(), c.headLen);
        EXPECT_EQ (engine.getHeadLine()->getNumPartitions(), c.headParts);
        // A line object exists exactly when the case gives it a non-zero length.
        EXPECT_EQ (engine.getMidLine() != nullptr, c.midLen > 0);
        EXPECT_EQ (engine.getTailLine() != nullptr, c.tailLen > 0);

        if (c.midLen > 0)
        {
            EXPECT_EQ (engine.getStagePlan().mid.start, c.midStart);
            EXPECT_EQ (engine.getMidLine()->getStageLength(), c.midLen);
            EXPECT_EQ (engine.getMidLine()->getNumPartitions(), c.midParts);
        }

        if (c.tailLen > 0)
        {
            // In every case here that has a tail, it starts at 16384.
            EXPECT_EQ (engine.getStagePlan().tail.start, 16384);
            EXPECT_EQ (engine.getTailLine()->getStageLength(), c.tailLen);
        }
    }
}

// Every plan is the same zero-latency convolution: the engine against a direct double-precision
// convolution for several prepared block sizes, each fed blocks of the prepared size, smaller and
// larger ones and a random sequence, with the allocation counter running.
TEST (StagePlan, everyPlanMatchesDirectConvolutionForEveryBlockPattern)
{
    // The same three lengths as the plan table, so each prepared size below meets plans with and
    // without mid and tail lines.
    for (int L : { 5000, 24006, 60000 })
    {
        // Two 2500-sample bursts of noise with silence between, the second starting at 17618, so
        // the response of each burst crosses the later lines. `numSamples` leaves room for the
        // whole response: for L 24006 that is 17618 + 2500 + 24006 + 100 = 44224.
        const int burst = 2500, secondBurst = 17618;
        const int numSamples = secondBurst + burst + L + 100;
        auto inputs = randomChannels (2, numSamples, 31);
        for (auto& ch : inputs)
            for (int i = 0; i < numSamples; ++i)
                if (! (i < burst || (i >= secondBurst && i < secondBurst + burst)))
                    ch[(size_t) i] = 0.0f;

        const auto impulse = randomChannels (4, L, 32);
        // The reference is computed once per impulse length and shared by every prepared size and
        // block pattern.
        const auto reference = directConvolution (inputs, impulse, stagePlanTrueStereo, 2, numSamples);

        for (int maxBlock : { 128, 480, 1024, 4096 })
        {
            MultiChannelConvolution engine;
            ASSERT_EQ (engine.init (2, 4, 2, L, readPointers (impulse, 0).data(), matrixFor (stagePlanTrueStereo),
                                    chooseStageSegments (maxBlock)),
                       0);

            // The patterns are blocks of exactly the prepared size, a small odd size, a block
            // larger than prepared (3 × maxBlock + 5), and a random sequence; the loop cycles
            // through each list until the input is used up.
            for (const auto& blocks : { std::vector<int> { maxBlock }, std::vector<int> { 61 },
                                        std::vector<int> { 3 * maxBlock + 5 },
                                        randomBlockSizes ((unsigned) maxBlock, 2 * maxBlock, 100) })
            {
                SCOPED_TRACE ("L " + std::to_string (L) + ", prepared " + std::to_string (maxBlock)
                              + ", first block " + std::to_string (blocks[0]));
                // The engine is reused across patterns, so state left by the previous pattern
                // would leak into this one's output without this reset.
                engine.reset();
                // Prefilled with 123 so any sample the engine fails to write shows up as a large
                // error.
                Channels out (2, std::vector<float> ((size_t) numSamples, 123.0f));

                // Only the processing loop is counted; buffers are built before the counter
                // starts.
                TestSupport::ScopedAllocationCounter counter;
                for (int offset = 0, next = 0; offset < numSamples; next = (next + 1) % (int) blocks.size())
                {
                    // The final block is trimmed to the samples left, so patterns need not divide
                    // `numSamples`.
                    const int block = std::min (blocks[(size_t) next], numSamples - offset);
                    const float* in[] = { inputs[0].data() + offset, inputs[1].data() + offset };
                    float* o[] = { out[0].data() + offset, out[1].data() + offset };
                    engine.process (true, block, in, o);
                    offset += block;
                }
                const auto allocations = counter.getCount();
                EXPECT_EQ (allocations, 0u);

                for (int o = 0; o < 2; ++o)
                    EXPECT_LT (relativeError (out[(size_t) o], reference[(size_t) o]), 1e-5) << "output " << o;
            }
        }
    }
}
