/*
 * Tests `ZNKernel` built from a `ConvolutionPluginV2_MainData` whose library entry is a seeded
 * impulse stored at 48 kHz. `setSource` takes the main data, rate and channel counts; `setUp (0,
 * 0)` then builds the impulse in the calling thread. The result is read through `isValid`,
 * `getConvolution().getImpulse()` and the main data's `engineErrorText`. The tests cover how pitch
 * sets the fetch rate, trimming, routing, `processKernel` output including aliased buffers,
 * equality by stamps, and shaping steps that apply only when their main-data flags are set.
 */
#include "engine/ZNKernel.h"
#include "impulses/ChannelRouting.h"
#include "impulses/ConvolutionPluginV2_MainData.h"

#include "support/AllocationCounter.h"
#include "tests/engine/ConvolutionReference.h"
#include "tests/impulses/ImpulseTestSupport.h"

#include <gtest/gtest.h>

using namespace ZaVoz;

namespace
{
constexpr double testRate = 48000.0;

/** A main data whose content-library entry is a seeded impulse stored at 48 kHz. */
struct KernelFixture
{
    // Members are declared `impulse`, `owner`, `library`, `mainData`, so each is constructed
    // before the next one that this list builds from it.
    explicit KernelFixture (int numChannels = 4, int numSamples = 1000)
        : impulse (ImpulseTest::makeImpulse (numChannels, numSamples, 11)),
          library ("Entry", ImpulseTest::makeImpulseTreeData (impulse, testRate)),
          mainData (owner, { &library })
    {
        // Selects the library entry by name; the routing defaults to true stereo.
        mainData.arrangement.setMemoryAccessIdentifier ("Entry");
        setRouting (RoutingMode::trueStereo);
    }

    // Both overloads store the layout as the interconnection parameter, so the next build reads
    // it.
    void setRouting (int mode) { mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (mode))); }
    void setRouting (const ConvChannelMixLayout& items) { mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (items)); }

    // Each call makes a fresh kernel, so parameter changes made between builds always reach the
    // next one.
    std::unique_ptr<ZNKernel> build (int ins = 2, int outs = 2)
    {
        auto k = std::make_unique<ZNKernel>();
        k->setSource (&mainData, testRate, ins, outs);
        k->setUp (0, 0);   // builds in this thread
        return k;
    }

    /** What the main data hands the build at the given rate. */
    std::shared_ptr<AudioSampleBufferZn> fetched (double atRate)
    {
        // `gain` and `peaks` are output arguments of the fetch; this helper discards them.
        float gain = 1.0f;
        std::shared_ptr<AudioPeakFinder::MagnitudePeakArray> peaks;
        return mainData.getImpulseResponse (atRate, gain, peaks);
    }

    juce::AudioBuffer<float> impulse;
    ImpulseTest::FakeOwner owner;
    ImpulseTest::Library library;
    ConvolutionPluginV2_MainData mainData;
};

// The whole text the build reports for an invalid source or pitch, compared exactly with
// `engineErrorText`.
const juce::String pitchError = "convPluginData == nullptr || sampleRate < 1. || pitch < 0.1 || pitch > 5";
}

TEST (ZNKernel, pitchChoosesTheRateTheImpulseIsFetchedAt)
{
    // The ratio is 2^(-pitch / 12): 12 gives 0.5, so the 1000-sample impulse is fetched at 24 kHz
    // and has 500 samples. 40 gives about 0.099 and -30 about 5.66, both outside the 0.1..5 range,
    // so the build is invalid.
    struct Case { float pitch; bool valid; int expectedLength; };
    const Case cases[] = {
        { 0.0f, true, 1000 },     // ratio 1
        { 12.0f, true, 500 },     // ratio 0.5: fetched at 24 kHz
        { -12.0f, true, 2000 },   // ratio 2
        { 40.0f, false, 0 },      // ratio 0.099
        { -30.0f, false, 0 },     // ratio 5.66
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        KernelFixture f;
        f.mainData.parameters.setFloat (MainDataParameters::getPitchId(), c.pitch);
        const auto k = f.build();

        EXPECT_EQ (k->isValid(), c.valid);

        if (c.valid)
            EXPECT_EQ (k->getConvolution().getImpulse()->getNumSamples(), c.expectedLength);
        else
            EXPECT_EQ (f.mainData.engineErrorText.get(), pitchError);
    }
}

TEST (ZNKernel, trimKeepsTheChosenSpanAndAtLeastOneSample)
{
    // `begin` and `end` are fractions of the 1000 samples: 0.25..0.75 keeps 500 samples from 250.
    // Begin 1.0 clamps to the last sample, 999. An end before begin keeps one sample at begin, and
    // out-of-range values clamp to the whole impulse.
    struct Case { float begin, end; int first, length; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0, 1000 },
        { 0.25f, 0.75f, 250, 500 },
        { 0.5f, 0.5f, 500, 1 },
        { 1.0f, 1.0f, 999, 1 },
        { 0.8f, 0.2f, 800, 1 },     // end before begin
        { -3.0f, 7.0f, 0, 1000 },   // out of range: clamped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.begin) + " .. " + juce::String (c.end));
        KernelFixture f;
        f.mainData.parameters.setFloat (MainDataParameters::getBeginPositionId(), c.begin);
        f.mainData.parameters.setFloat (MainDataParameters::getEndPositionId(), c.end);
        const auto k = f.build();
        // The untrimmed impulse at the test rate is the reference the kept span is compared with.
        const auto source = f.fetched (testRate);

        ASSERT_TRUE (k->isValid());
        const auto* h = k->getConvolution().getImpulse();
        ASSERT_EQ (h->getNumSamples(), c.length);
        ASSERT_EQ (h->getNumChannels(), 4);

        // Exact equality: at pitch 0 the trim copies samples and changes no value.
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ (h->getSample (ch, i), source->audio.getSample (ch, c.first + i));
    }
}

TEST (ZNKernel, routingDecidesTheImpulseChannelsAndFailuresAreReported)
{
    KernelFixture f;
    // Both items name impulse channel 0, so the built impulse has one channel.
    f.setRouting ({ { 0, 0, 0 }, { 1, 0, 1 } });
    auto k = f.build();
    ASSERT_TRUE (k->isValid());
    EXPECT_EQ (k->getConvolution().getImpulse()->getNumChannels(), 1);

    // A routing naming impulse channels beyond the impulse gets silent extra channels.
    f.setRouting ({ { 0, 5, 0 } });
    k = f.build();
    ASSERT_TRUE (k->isValid());
    EXPECT_EQ (k->getConvolution().getImpulse()->getNumChannels(), 6);
    EXPECT_EQ (k->getConvolution().getImpulse()->getMagnitude (5, 0, 1000), 0.0f);

    // Items that do not fit the processor's channels are dropped; none left is an error.
    f.setRouting ({ { 3, 0, 0 } });
    k = f.build();
    EXPECT_FALSE (k->isValid());
    EXPECT_EQ (f.mainData.engineErrorText.get(), "numIRs <=0");

    f.setRouting (RoutingMode::trueStereo);
    // A name with no library entry makes the fetch fail.
    f.mainData.arrangement.setMemoryAccessIdentifier ("Unknown");
    k = f.build();
    EXPECT_FALSE (k->isValid());
    EXPECT_EQ (f.mainData.engineErrorText.get(), "!firBuffer");
}

TEST (ZNKernel, processKernelConvolvesClearsExtraOutputsAndToleratesAliasing)
{
    // A 300-sample impulse against 5000 input samples.
    KernelFixture f (4, 300);
    f.setRouting (RoutingMode::trueStereo);
    const auto k = f.build();
    ASSERT_TRUE (k->isValid());

    const int n = 5000;   // more than one internal piece
    const auto x = ConvolutionTest::randomChannels (2, n, 5);
    const auto h = f.fetched (testRate);
    ConvolutionTest::Channels hc (4);

    // The fetched impulse is copied into plain vectors for the double-precision reference.
    for (int c = 0; c < 4; ++c)
        hc[(size_t) c].assign (h->audio.getReadPointer (c), h->audio.getReadPointer (c) + h->getNumSamples());

    const std::vector<ConvolutionTest::Route> routes { { 0, 0, 0 }, { 0, 1, 1 }, { 1, 2, 0 }, { 1, 3, 1 } };
    const auto expected = ConvolutionTest::directConvolution (x, hc, routes, 2, n);

    // Separate buffers, output wider than the kernel: channels 2 and 3 are cleared.
    juce::AudioBuffer<float> in (2, n), out (4, n);
    for (int c = 0; c < 2; ++c)
        in.copyFrom (c, 0, x[(size_t) c].data(), n);
    // All four outputs start at 7.0, so the two the kernel does not feed must be cleared to show
    // 0.
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 7.0f, n);

    {
        // `processKernel` must allocate nothing over the whole 5000-sample call.
        const TestSupport::ScopedAllocationCounter allocations;
        k->processKernel (out, in);
        EXPECT_EQ (allocations.getCount(), 0);
    }

    for (int c = 0; c < 2; ++c)
        EXPECT_LT (ConvolutionTest::relativeError (std::vector<float> (out.getReadPointer (c), out.getReadPointer (c) + n),
                                                   expected[(size_t) c]), 1.0e-5);
    EXPECT_EQ (out.getMagnitude (2, 0, n), 0.0f);
    EXPECT_EQ (out.getMagnitude (3, 0, n), 0.0f);

    // In place (the input in the output buffer), as the kernel processor may hand it.
    const auto k2 = f.build();
    juce::AudioBuffer<float> inPlace (2, n);
    for (int c = 0; c < 2; ++c)
        inPlace.copyFrom (c, 0, x[(size_t) c].data(), n);
    k2->processKernel (inPlace, inPlace);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (inPlace.getSample (c, i), out.getSample (c, i));

    // An invalid kernel renders silence.
    ZNKernel unbuilt;
    unbuilt.processKernel (inPlace, inPlace);
    EXPECT_EQ (inPlace.getMagnitude (0, n), 0.0f);
}

TEST (ZNKernel, processKernelReadsACopyWheneverAnInputSharesMemoryWithAnOutput)
{
    // Input 1 lives in output 0's memory: the engine must still read the input, not what it
    // has written (the mid line writes a whole block before the head line reads it). Separate
    // buffers give the reference.
    KernelFixture f (4, 3000);
    f.setRouting (RoutingMode::trueStereo);
    const int n = 5000;
    const auto x = ConvolutionTest::randomChannels (2, n, 6);

    juce::AudioBuffer<float> in (2, n), separate (2, n);
    for (int c = 0; c < 2; ++c)
        in.copyFrom (c, 0, x[(size_t) c].data(), n);
    f.build()->processKernel (separate, in);

    // Input 0 gets its own buffer; input 1 is read from `shared` channel 0, which is also output
    // 0.
    juce::AudioBuffer<float> shared (2, n), firstInput (1, n);
    firstInput.copyFrom (0, 0, x[0].data(), n);
    shared.copyFrom (0, 0, x[1].data(), n);
    float* crossed[] = { firstInput.getWritePointer (0), shared.getWritePointer (0) };
    juce::AudioBuffer<float> crossedIn (crossed, 2, n);
    // The result must equal the separate-buffer run exactly.
    f.build()->processKernel (shared, crossedIn);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (shared.getSample (c, i), separate.getSample (c, i)) << c << " " << i;
}

TEST (ZNKernel, stampsMakeKernelsEqual)
{
    KernelFixture f;
    // No `setUp` here: `setSource` alone records the stamps that `isEqual` compares.
    ZNKernel a, b;
    a.setSource (&f.mainData, testRate, 2, 2);
    b.setSource (&f.mainData, testRate, 2, 2);
    EXPECT_TRUE (a.isEqual (b));

    // Changing the pitch and re-reading `b`'s source makes the stamps differ.
    f.mainData.parameters.setFloat (MainDataParameters::getPitchId(), 1.0f);
    b.setSource (&f.mainData, testRate, 2, 2);
    EXPECT_FALSE (a.isEqual (b));

    // `a` takes the new pitch, so only the changed arrangement separates them.
    a.setSource (&f.mainData, testRate, 2, 2);
    f.mainData.arrangement.setMemoryAccessIdentifier ("Other");
    b.setSource (&f.mainData, testRate, 2, 2);
    EXPECT_FALSE (a.isEqual (b));
    EXPECT_EQ (b.getArrangementStamp(), f.mainData.arrangement.getContentHash());
}

//==============================================================================
// The shaping steps stay off in the product; they are built and proved with their flags set.

TEST (ZNKernel, decayAndVolumeApplyOnlyWithEarlyReflectionsEnabled)
{
    // 48010 samples at 48 kHz is just over one second, so sample 48000 exists.
    KernelFixture f (4, 48010);
    f.mainData.parameters.setFloat (MainDataParameters::getDecayPerSecondId(), -60.0f);
    const auto plain = f.build();
    const auto source = f.fetched (testRate);

    // Without `earlyReflectionsEnabled` the decay setting leaves the impulse unchanged.
    for (int i : { 0, 1000, 48000 })
        EXPECT_EQ (plain->getConvolution().getImpulse()->getSample (0, i), source->audio.getSample (0, i));

    f.mainData.earlyReflectionsEnabled = true;
    const auto decayed = f.build();
    const auto* h = decayed->getConvolution().getImpulse();
    // -60 dB per second gives 0.001 at one second and sqrt(0.001), about 0.0316 (-30 dB), at half
    // a second.
    EXPECT_NEAR (h->getSample (1, 48000) / source->audio.getSample (1, 48000), 0.001, 1.0e-6);
    EXPECT_NEAR (h->getSample (1, 24000) / source->audio.getSample (1, 24000), std::sqrt (0.001), 1.0e-6);

    // A flat volume curve at 0.5 is -100 dB.
    f.mainData.parameters.setFloat (MainDataParameters::getDecayPerSecondId(), 0.0f);
    Envelope half;
    half.addPoint (0.0, 0.5, true, false);
    half.addPoint (1.0, 0.5, false, true);
    f.mainData.parameters.setVolumeEnvelope (half.toValueTree());
    const auto quiet = f.build();
    // The expected ratio is 1e-5, which is -100 dB in amplitude.
    EXPECT_NEAR (quiet->getConvolution().getImpulse()->getSample (2, 100) / source->audio.getSample (2, 100), 1.0e-5, 1.0e-9);
}

TEST (ZNKernel, modulationSplitSoundsLikeTheUnsplitKernel)
{
    KernelFixture f (4, 2000);
    f.mainData.parameters.setInt (MainDataParameters::getModulationTypeId(), 2);
    f.mainData.parameters.setFloat (MainDataParameters::getModulationDelayMsId(), 10.0f);
    // `plain` is built before `modulationEnabled` is set, so it has no split.
    const auto plain = f.build();

    f.mainData.modulationEnabled = true;
    const auto split = f.build();
    ASSERT_TRUE (split->isValid()) << f.mainData.engineErrorText.get();
    // Each of the 4 impulse channels gets a twin, making 8, while the kernel still has 4 outputs.
    EXPECT_EQ (split->getConvolution().getImpulse()->getNumChannels(), 8);
    EXPECT_EQ (split->getNumKernelOutputs(), 4);

    // Each channel and its twin add up to the original, so the sum sounds the same.
    const int n = 3000;
    const auto x = ConvolutionTest::randomChannels (2, n, 8);
    juce::AudioBuffer<float> in (2, n), a (2, n), b (2, n);
    for (int c = 0; c < 2; ++c)
        in.copyFrom (c, 0, x[(size_t) c].data(), n);

    plain->processKernel (a, in);
    split->processKernel (b, in);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (b.getSample (c, i), a.getSample (c, i), 1.0e-4f);
}

TEST (ZNKernel, earlyReflectionReshapingRemovesStrongPeaksForNegativeDensity)
{
    // Two clear peaks on silence: 1.0 at 10 ms and 0.001 at 50 ms.
    juce::AudioBuffer<float> impulse (2, 4800);
    impulse.clear();
    for (int c = 0; c < 2; ++c)
    {
        impulse.setSample (c, 480, 1.0f);
        impulse.setSample (c, 2400, 0.001f);
    }

    ImpulseTest::FakeOwner owner;
    // Stored and built at 44100 Hz, so the expected peaks stay at indexes 480 and 2400.
    ImpulseTest::Library library ("Entry", ImpulseTest::makeImpulseTreeData (impulse, 44100.0));
    ConvolutionPluginV2_MainData mainData (owner, { &library });
    mainData.arrangement.setMemoryAccessIdentifier ("Entry");
    mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (RoutingMode::stereoToStereo)));
    mainData.parameters.setInt (MainDataParameters::getAutoGainMethodId(), 2);
    mainData.parameters.setFloat (MainDataParameters::getEarlyReflectionsDensityId(), -0.5f);   // removes above -18 dB
    mainData.analysisEnabled = true;
    mainData.earlyReflectionsEnabled = true;
    // Auto gain is off, so the quiet peak is expected at its stored 0.001.
    mainData.parameters.setBool (MainDataParameters::getAutoGainId(), false);

    ZNKernel k;
    k.setSource (&mainData, 44100.0, 2, 2);
    k.setUp (0, 0);
    ASSERT_TRUE (k.isValid()) << mainData.engineErrorText.get();

    const auto* h = k.getConvolution().getImpulse();
    EXPECT_NEAR (h->getSample (0, 480), 0.0f, 1.0e-6f);      // the loud peak is gone
    EXPECT_NEAR (h->getSample (0, 2400), 0.001f, 1.0e-6f);   // the quiet one stays

    // Peaks are published on the main data; channel 0's first peak is reported with gain 0.
    const auto peaks = mainData.peaks.get();
    ASSERT_NE (peaks, nullptr);
    ASSERT_FALSE ((*peaks)[0].empty());
    EXPECT_EQ ((*peaks)[0][0].gain, 0.0f);
}
