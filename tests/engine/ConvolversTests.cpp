/*
 * Checks OptimizedConvolution and TimeConvolution against the double-precision direct convolution
 * from ConvolutionReference. OptimizedConvolution compacts its routing to the inputs and outputs
 * in use and zeroes unrouted outputs. With no routing, each input takes its own impulse channel or
 * the last one. It reports an error code on a bad init and then renders silence, and it gives the
 * same samples in place as with separate buffers, without allocating. TimeConvolution must apply
 * its impulse with no delay across any block sizes, zero extra channels, forget its history on
 * reset and give silence for an empty impulse. Both helpers create heap objects that are passed to
 * init and never deleted by the tests.
 */
#include <gtest/gtest.h>

#include "engine/Convolvers.h"
#include "support/AllocationCounter.h"
#include "tests/engine/ConvolutionReference.h"

using namespace ZaVoz;
using namespace ConvolutionTest;

namespace
{
juce::AudioBuffer<float>* makeImpulse (const Channels& c)
{
    // The length comes from the first channel, so every channel is expected to have the same size.
    auto* b = new juce::AudioBuffer<float> ((int) c.size(), (int) c[0].size());
    for (size_t ch = 0; ch < c.size(); ++ch)
        b->copyFrom ((int) ch, 0, c[ch].data(), (int) c[ch].size());
    return b;
}

// Each item is {input, impulse channel, output}, in the same order as Route in the reference.
std::vector<ConvChannelMixItem>* makeRouting (std::initializer_list<ConvChannelMixItem> items)
{
    return new std::vector<ConvChannelMixItem> (items);
}
} // namespace

//==============================================================================
TEST (OptimizedConvolution, routingIsCompactedToTheChannelsInUse)
{
    const auto h = randomChannels (2, 3000, 31);

    {
        OptimizedConvolution c;
        // Only input 0 is used, so the engine sees one input and both outputs.
        ASSERT_TRUE (c.init (2, 2, makeImpulse (h), makeRouting ({ { 0, 0, 0 }, { 0, 1, 1 } })));
        EXPECT_EQ (c.getRoutedInputs(), std::vector<int> ({ 0 }));
        EXPECT_EQ (c.getRoutedOutputs(), std::vector<int> ({ 0, 1 }));
        EXPECT_EQ (c.getEngine()->getNumInputs(), 1);
        EXPECT_EQ (c.getEngine()->getNumOutputs(), 2);
    }
    {
        OptimizedConvolution c;
        ASSERT_TRUE (c.init (3, 3, makeImpulse (h), makeRouting ({ { 2, 0, 0 } })));
        EXPECT_EQ (c.getRoutedInputs(), std::vector<int> ({ 2 }));
        // Outputs 1 and 2 get no route, so they are listed as unrouted and the engine has a single
        // output.
        EXPECT_EQ (c.getUnroutedOutputs(), std::vector<int> ({ 1, 2 }));
        EXPECT_EQ (c.getEngine()->getNumInputs(), 1);
        EXPECT_EQ (c.getEngine()->getNumOutputs(), 1);
    }
}

TEST (OptimizedConvolution, routedSignalsAreConvolvedAndUnroutedOutputsZeroed)
{
    // Input 2 through impulse channel 1 into output 1; input 0 through channel 0 into output 3.
    const int L = 2000, numSamples = 5000;
    const auto h = randomChannels (2, L, 32);
    const auto x = randomChannels (3, numSamples, 33);
    const auto reference = directConvolution (x, h, { { 2, 1, 1 }, { 0, 0, 3 } }, 4, numSamples);

    OptimizedConvolution c;
    ASSERT_TRUE (c.init (3, 4, makeImpulse (h), makeRouting ({ { 2, 1, 1 }, { 0, 0, 3 } })));

    // The 42 fill makes it visible that outputs 0 and 2, which have no route, are written with
    // zeros.
    Channels out (4, std::vector<float> ((size_t) numSamples, 42.0f));
    runInBlocks (numSamples, { 256 }, [&] (int offset, int block)
    {
        c.process (block, readPointers (x, offset).data(), writePointers (out, offset).data(), true);
    });

    // The error is taken relative to the peak of the reference channel.
    EXPECT_LT (relativeError (out[1], reference[1]), 1e-5);
    EXPECT_LT (relativeError (out[3], reference[3]), 1e-5);
    for (int o : { 0, 2 })
        for (float s : out[(size_t) o])
            ASSERT_EQ (s, 0.0f);
}

TEST (OptimizedConvolution, withoutRoutingEachInputUsesItsOwnOrTheLastImpulseChannel)
{
    const int numSamples = 3000;
    const auto h = randomChannels (1, 700, 34);
    const auto x = randomChannels (2, numSamples, 35);
    // There is one impulse channel, so input 1, which has no channel of its own, uses the last
    // one, channel 0.
    const auto reference = directConvolution (x, h, { { 0, 0, 0 }, { 1, 0, 1 } }, 2, numSamples);

    OptimizedConvolution c;
    ASSERT_TRUE (c.init (2, 2, makeImpulse (h), nullptr));
    Channels out (2, std::vector<float> ((size_t) numSamples));
    c.process (numSamples, readPointers (x).data(), writePointers (out).data(), true);

    EXPECT_LT (relativeError (out[0], reference[0]), 1e-5);
    EXPECT_LT (relativeError (out[1], reference[1]), 1e-5);
}

TEST (OptimizedConvolution, initFailuresAreReportedAndRenderSilence)
{
    const auto h = randomChannels (2, 500, 36);

    struct Case { int ins, outs; std::initializer_list<ConvChannelMixItem> items; int expected; bool emptyImpulse; };
    // Input 2 of two inputs gives errorRoutingInput. Output -1, or output 2 of two outputs, gives
    // errorRoutingOutput. A zero-length impulse gives -18, and impulse channel 5 of 2 gives -20.
    for (const auto& c : { Case { 2, 2, { { 0, 0, 0 }, { 2, 0, 1 } }, OptimizedConvolution::errorRoutingInput, false },
                           Case { 2, 2, { { 0, 0, 0 }, { 1, 0, -1 } }, OptimizedConvolution::errorRoutingOutput, false },
                           Case { 2, 2, { { 0, 0, 2 } }, OptimizedConvolution::errorRoutingOutput, false },
                           Case { 2, 2, { { 0, 0, 0 } }, -18, true },
                           Case { 2, 2, { { 0, 5, 0 } }, -20, false } })
    {
        SCOPED_TRACE (c.expected);
        OptimizedConvolution conv;
        auto* impulse = c.emptyImpulse ? new juce::AudioBuffer<float> (2, 0) : makeImpulse (h);
        EXPECT_FALSE (conv.init (c.ins, c.outs, impulse, makeRouting (c.items)));
        EXPECT_EQ (conv.getErrorCode(), c.expected);

        // The inputs are 1 and the outputs are prefilled with 3, so only true silence passes the
        // checks below.
        Channels in (2, std::vector<float> (64, 1.0f)), out (2, std::vector<float> (64, 3.0f));
        conv.process (64, readPointers (in).data(), writePointers (out).data(), true);
        EXPECT_EQ (out[0][10], 0.0f);
        EXPECT_EQ (out[1][10], 0.0f);

        // The in-place path also gives silence after a failed init.
        conv.processInPlace (64, writePointers (in).data(), 2);
        EXPECT_EQ (in[0][10], 0.0f);
    }
}

TEST (OptimizedConvolution, emptyRoutingSucceedsAndRendersSilence)
{
    OptimizedConvolution c;
    // An empty routing list counts as success, yet every output is silent.
    EXPECT_TRUE (c.init (2, 2, makeImpulse (randomChannels (1, 100, 37)), makeRouting ({})));
    Channels in (2, std::vector<float> (64, 1.0f)), out (2, std::vector<float> (64, 3.0f));
    c.process (64, readPointers (in).data(), writePointers (out).data(), true);
    EXPECT_EQ (out[0][0], 0.0f);
    EXPECT_EQ (out[1][63], 0.0f);
}

TEST (OptimizedConvolution, processInPlaceMatchesSeparateBuffersWithoutAllocating)
{
    const int numSamples = 20000;
    // The impulse is far longer than the smaller blocks, and each output sums two impulse
    // channels, one from each input.
    const auto h = randomChannels (4, 24006, 38);
    const auto x = randomChannels (2, numSamples, 39);
    auto routing = [] { return makeRouting ({ { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } }); };

    OptimizedConvolution separate, inPlace;
    ASSERT_TRUE (separate.init (2, 2, makeImpulse (h), routing()));
    ASSERT_TRUE (inPlace.init (2, 2, makeImpulse (h), routing()));
    // The in-place convolver is prepared for 8193 samples, the largest block in the sequence
    // below.
    inPlace.prepareForBlockSize (8193);

    Channels out (2, std::vector<float> ((size_t) numSamples)), io = x;
    const std::vector<int> blocks { 64, 1, 8193, 513 };

    // Plain loop with stack pointer arrays: only the convolvers may show up in the count.
    TestSupport::ScopedAllocationCounter counter;
    // The sizes 64, 1, 8193 and 513 repeat, and the last block is cut to the samples left.
    for (int offset = 0, next = 0; offset < numSamples; next = (next + 1) % 4)
    {
        const int block = std::min (blocks[(size_t) next], numSamples - offset);
        const float* in[] = { x[0].data() + offset, x[1].data() + offset };
        float* o[] = { out[0].data() + offset, out[1].data() + offset };
        float* inOut[] = { io[0].data() + offset, io[1].data() + offset };
        separate.process (block, in, o, true);
        inPlace.processInPlace (block, inOut, 2);
        offset += block;
    }
    EXPECT_EQ (counter.getCount(), 0u);

    // The two convolvers get the same input and routing, so the match must be exact, not
    // approximate.
    EXPECT_EQ (out, io);

    // Channel counts that do not match the convolver's give silence.
    inPlace.processInPlace (64, writePointers (io).data(), 1);
    EXPECT_EQ (io[0][5], 0.0f);
}

//==============================================================================
TEST (TimeConvolution, appliesTheImpulseInTimeOrder)
{
    TimeConvolution c;
    EXPECT_EQ (c.getType(), 0);
    ASSERT_TRUE (c.init (1, 1, makeImpulse ({ { 0.0f, 0.5f, 0.25f } }), nullptr));

    std::vector<float> x { 1.0f, 0.0f, 0.0f, 0.0f };
    float* ch[] = { x.data() };
    c.processInPlace (4, ch, 1);
    // A unit impulse returns the impulse response itself from sample 0, so there is no added
    // latency.
    EXPECT_EQ (x, std::vector<float> ({ 0.0f, 0.5f, 0.25f, 0.0f }));
}

TEST (TimeConvolution, matchesDirectConvolutionAcrossBlocksAndZeroesExtraChannels)
{
    const int numSamples = 3000;
    const auto h = randomChannels (2, 255, 40);
    const auto x = randomChannels (3, numSamples, 41);
    const auto reference = directConvolution (x, h, { { 0, 0, 0 }, { 1, 1, 1 } }, 2, numSamples);

    TimeConvolution c;
    ASSERT_TRUE (c.init (2, 2, makeImpulse (h), nullptr));
    auto io = x;
    // The sizes sit around the 255-sample impulse (254, 255, 256) and also include 1 and 1000, so
    // history is carried across block boundaries of every kind.
    runInBlocks (numSamples, { 1, 100, 254, 255, 256, 1000 }, [&] (int offset, int block)
    {
        c.processInPlace (block, writePointers (io, offset).data(), 3);
    });

    EXPECT_LT (relativeError (io[0], reference[0]), 1e-5);
    EXPECT_LT (relativeError (io[1], reference[1]), 1e-5);
    for (float s : io[2])
        ASSERT_EQ (s, 0.0f);

    // After reset the earlier input must leave no tail: the silent block stays silent, including
    // the first 254 samples where a tail would show.
    c.reset();
    Channels silence (2, std::vector<float> (300, 0.0f));
    c.processInPlace (300, writePointers (silence).data(), 2);
    for (float s : silence[1])
        ASSERT_EQ (s, 0.0f);
}

TEST (TimeConvolution, emptyImpulseGivesSilence)
{
    // A zero-length impulse and a zero-channel impulse both init successfully, and both zero the
    // signal.
    for (auto* impulse : { new juce::AudioBuffer<float> (1, 0), new juce::AudioBuffer<float> (0, 10) })
    {
        TimeConvolution c;
        ASSERT_TRUE (c.init (1, 1, impulse, nullptr));
        std::vector<float> x (16, 1.0f);
        float* ch[] = { x.data() };
        c.processInPlace (16, ch, 1);
        EXPECT_EQ (x, std::vector<float> (16, 0.0f));
    }
}
