/*
 * Tests the peak analysis and the auto-gain it feeds. AudioPeakFinder::findPeaks is checked on
 * small hand-made buffers. ConvolutionPluginV2_MainData is driven through AnalysisFixture, whose
 * fetch calls getImpulseResponse; that call returns the impulse and writes the gain and peak array
 * into its out-parameters. The tests check the clamped peak gain, that an unchanged fetch reuses
 * the same peak array and broadcasts nothing, that the gain reaches a ZNKernel built over the main
 * data, and that the fingerprint changes with each of its inputs.
 */
#include "impulses/AudioPeakFinder.h"
#include "impulses/ChannelRouting.h"
#include "impulses/ConvolutionPluginV2_MainData.h"

#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"
#include "tests/impulses/ImpulseTestSupport.h"

#include <gtest/gtest.h>

using namespace ZaVoz;

namespace
{
// Channel count and length come from the first vector, and each vector is copied into its own
// channel from sample 0. The default rate of 1000 Hz turns index i into i/1000 s, so index 12
// reads back as time 0.012.
AudioSampleBufferZn bufferOf (std::initializer_list<std::vector<float>> channels, double rate = 1000.0)
{
    AudioSampleBufferZn b ((int) channels.size(), (int) channels.begin()->size(), rate);
    int c = 0;
    for (const auto& ch : channels)
        b.audio.copyFrom (c++, 0, ch.data(), (int) ch.size());
    return b;
}

/** A main data with the analysis switched on, over a library impulse at 44.1 kHz. */
struct AnalysisFixture
{
    // The members are built in declaration order (owner, library, mainData), so the owner and
    // library exist before mainData is given them. The arrangement is then pointed at "Entry", the
    // one identifier the library answers.
    explicit AnalysisFixture (const juce::AudioBuffer<float>& impulse)
        : library ("Entry", ImpulseTest::makeImpulseTreeData (impulse, 44100.0)),
          mainData (owner, { &library })
    {
        mainData.arrangement.setMemoryAccessIdentifier ("Entry");
        mainData.analysisEnabled = true;
    }

    // Always asks at 44.1 kHz, the rate at which the fixture stores the impulse.
    std::shared_ptr<AudioSampleBufferZn> fetch (float& gain, std::shared_ptr<AudioPeakFinder::MagnitudePeakArray>& peaks)
    {
        return mainData.getImpulseResponse (44100.0, gain, peaks);
    }

    ImpulseTest::FakeOwner owner;
    ImpulseTest::Library library;
    ConvolutionPluginV2_MainData mainData;
};

/** A smooth bump peaking at the given height, so that resampling keeps its peak. */
juce::AudioBuffer<float> bump (float height)
{
    // A raised-cosine window over samples 800 to 1199 on both channels. At i = 200 (sample 1000),
    // 0.5 × (1 − cos π) = 1, so the top equals height exactly; the kernel test below reads sample
    // 1000 for this reason.
    juce::AudioBuffer<float> b (2, 2000);
    b.clear();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 400; ++i)
            b.setSample (c, 800 + i, height * 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / 400.0f)));
    return b;
}
}

//==============================================================================
TEST (AudioPeakFinder, keepsTheStrongestSeparatedPeaksPerChannel)
{
    // Samples 10 and 12 fall inside one separation window, so only the larger magnitude survives.
    // The magnitude is the absolute value, so −0.9 is kept as 0.9.
    std::vector<float> a (300, 0.0f), silent (300, 0.0f);
    a[10] = 0.5f;
    a[12] = -0.9f;   // within the distance of 10: replaces the peak at 10
    a[100] = 0.3f;
    a[200] = 0.7f;
    a[205] = 0.2f;   // near the peak at 200 and weaker: ignored

    const auto buffer = bufferOf ({ a, silent });
    // A count of 2 keeps 0.9 and 0.7 and drops the weaker 0.3 at 100. The silent channel still
    // gets an entry, but that entry is empty.
    const auto two = AudioPeakFinder::findPeaks (buffer, 2, 5, 300);
    ASSERT_EQ (two->size(), 2u);
    ASSERT_EQ ((*two)[0].size(), 2u);
    EXPECT_EQ ((*two)[0][0].magnitude, 0.9f);
    // Sample 12 at 1000 Hz gives 0.012 s.
    EXPECT_DOUBLE_EQ ((*two)[0][0].time, 0.012);
    EXPECT_EQ ((*two)[0][0].gain, 1.0f);
    EXPECT_EQ ((*two)[0][1].magnitude, 0.7f);
    EXPECT_TRUE ((*two)[1].empty());

    const auto all = AudioPeakFinder::findPeaks (buffer, 10, 5, 300);
    EXPECT_EQ ((*all)[0].size(), 3u);   // 0.9, 0.7, 0.3

    // A zero or negative count yields no peaks rather than failing.
    EXPECT_TRUE ((*AudioPeakFinder::findPeaks (buffer, 0, 5, 300))[0].empty());
    EXPECT_TRUE ((*AudioPeakFinder::findPeaks (buffer, -3, 5, 300))[0].empty());
    // A length of 150 excludes the 0.7 at sample 200, leaving 0.9 and 0.3.
    EXPECT_EQ ((*AudioPeakFinder::findPeaks (buffer, 10, 5, 150))[0].size(), 2u);   // only the first 150 samples

    // removeBelow (0.5) drops the 0.3 peak, leaving two.
    auto cut = *all;
    cut.removeBelow (0.5f);
    EXPECT_EQ (cut[0].size(), 2u);
}

//==============================================================================
TEST (ImpulseAnalysis, peakMethodGainIsTheInversePeakClamped)
{
    struct Case { float peak; float gain; };
    // Gain is 1/peak, clamped to [0.001, 100]. 0.5 gives 2. 0.00001 gives 100000, clamped to 100.
    // A peak of 0 also gives 100. 2000 gives 0.0005, raised to 0.001.
    const Case cases[] = { { 0.5f, 2.0f }, { 0.00001f, 100.0f }, { 0.0f, 100.0f }, { 2000.0f, 0.001f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        AnalysisFixture f (bump (c.peak));
        f.mainData.parameters.setInt (MainDataParameters::getAutoGainMethodId(), 2);

        // Starts at −1 so that an out-parameter left unwritten fails the check.
        float gain = -1.0f;
        std::shared_ptr<AudioPeakFinder::MagnitudePeakArray> peaks;
        ASSERT_NE (f.fetch (gain, peaks), nullptr);
        // A relative tolerance of 0.1% allows for small changes to the peak as the impulse is
        // processed.
        EXPECT_NEAR (gain, c.gain, c.gain * 1.0e-3f);
        EXPECT_EQ (f.mainData.getAutoGain(), gain);
    }
}

// Change messages arrive asynchronously, so each fetch is followed by pumping the message loop
// before the counts are read.
TEST (ImpulseAnalysis, repeatsOnlyWhenAnInputChangedAndFeedsTheKernelGain)
{
    AnalysisFixture f (bump (0.5f));
    f.mainData.parameters.setInt (MainDataParameters::getAutoGainMethodId(), 2);
    TestSupport::ChangeCounter gainChanges, peakChanges;
    f.mainData.autoGainBroadcaster.addChangeListener (&gainChanges);
    f.mainData.peaksBroadcaster.addChangeListener (&peakChanges);

    float gain = 1.0f;
    std::shared_ptr<AudioPeakFinder::MagnitudePeakArray> first, second;
    f.fetch (gain, first);
    TestSupport::pumpMessages (50);
    EXPECT_EQ (gainChanges.count, 1);
    EXPECT_EQ (peakChanges.count, 1);

    f.fetch (gain, second);
    TestSupport::pumpMessages (50);
    // Unchanged inputs return the very same shared array: the analysis did not run again.
    EXPECT_EQ (second, first);
    EXPECT_EQ (gainChanges.count, 1);
    EXPECT_EQ (peakChanges.count, 1);

    // Raising the relative threshold changes the analysis inputs, so the peaks are recomputed and
    // broadcast. The peak-based gain stays 2, so no gain message is sent.
    f.mainData.parameters.setFloat (MainDataParameters::getEarlyReflectionsRelativeThresholdDBId(), 20.0f);
    f.fetch (gain, second);
    TestSupport::pumpMessages (50);
    EXPECT_NE (second, first);
    EXPECT_EQ (peakChanges.count, 2);
    EXPECT_EQ (gainChanges.count, 1);   // same gain: not told again

    // The gain reaches the kernel while "AutoGain" is on.
    f.mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (RoutingMode::stereoToStereo)));
    ZNKernel k;
    k.setSource (&f.mainData, 44100.0, 2, 2);
    k.setUp (0, 0);
    ASSERT_TRUE (k.isValid());
    const auto source = f.fetch (gain, second);
    // At sample 1000 the bump is at its 0.5 top. The kernel's copy must be 2× the source there,
    // which shows the auto-gain of 2 was applied.
    EXPECT_NEAR (k.getConvolution().getImpulse()->getSample (0, 1000), 2.0f * source->audio.getSample (0, 1000), 1.0e-3f);

    // The counters are declared after f and so are destroyed first; detaching them here keeps the
    // broadcasters from holding pointers to destroyed listeners.
    f.mainData.autoGainBroadcaster.removeChangeListener (&gainChanges);
    f.mainData.peaksBroadcaster.removeChangeListener (&peakChanges);
}

TEST (ImpulseAnalysis, defaultsSearchTheFirst300msAndDropPeaks36dBBelowTheLoudest)
{
    // One second of decaying noise, loud in its first 10 ms.
    auto impulse = ImpulseTest::makeImpulse (2, 44100, 31);
    // Boosts the first 441 samples (10 ms at 44.1 kHz) twentyfold, so the loudest peaks sit at the
    // start.
    impulse.applyGain (0, 441, 20.0f);
    AnalysisFixture f (impulse);

    float gain = 1.0f;
    std::shared_ptr<AudioPeakFinder::MagnitudePeakArray> peaks;
    f.fetch (gain, peaks);
    ASSERT_NE (peaks, nullptr);
    ASSERT_EQ (peaks->size(), 2u);

    const float loudest = juce::jmax ((*peaks)[0].front().magnitude, (*peaks)[1].front().magnitude);
    EXPECT_NE (gain, 1.0f);   // the loudness estimate ran

    for (const auto& channel : *peaks)
    {
        EXPECT_FALSE (channel.empty());
        // The default window is 300 ms, or 13230 samples. The default 2 ms spacing gives 88
        // samples, and 13230 / 88 ≈ 150.3, so at most 150 peaks fit.
        EXPECT_LE (channel.size(), 150u);   // 13230 samples / 88 apart

        for (size_t i = 0; i < channel.size(); ++i)
        {
            EXPECT_LT (channel[i].time, 0.3);
            // 36 dB below the loudest is a factor of 10^(−36/20) ≈ 0.0158.
            EXPECT_GE (channel[i].magnitude, loudest * 0.0158f);
            if (i > 0)
                EXPECT_LE (channel[i].magnitude, channel[i - 1].magnitude);
        }
    }
}

TEST (ImpulseAnalysis, fingerprintFollowsEveryInput)
{
    // Each following line changes one of the five arguments by one step from this base.
    const auto base = ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 300.0, 1, 12345);
    EXPECT_EQ (base, ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 300.0, 1, 12345));
    EXPECT_NE (base, ConvolutionPluginV2_MainData::makeAnalysisFingerprint (89, 36.0, 300.0, 1, 12345));
    EXPECT_NE (base, ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.5, 300.0, 1, 12345));
    EXPECT_NE (base, ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 301.0, 1, 12345));
    EXPECT_NE (base, ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 300.0, 2, 12345));
    EXPECT_NE (base, ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 300.0, 1, 12346));
    // A zero input does not blank the others out.
    EXPECT_NE (ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 300.0, 0, 1),
               ConvolutionPluginV2_MainData::makeAnalysisFingerprint (88, 36.0, 300.0, 0, 2));
}
