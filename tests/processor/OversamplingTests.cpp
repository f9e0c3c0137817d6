/*
 * Checks how oversampling settings are stored and how the manager turns them into an applied
 * factor, FIR or minimum-phase filters and a reported latency. OverSamplingConfiguration is read
 * from and written to a juce::ValueTree. OversamplingManager::configure takes that configuration
 * plus a ProcessorSetup, and needsConfigure reports whether a later configure would change what
 * was applied. FIR design, convolver choice and minimum-phase limits are also called directly. The
 * last test drives the same path through a test processor's re-prepare step.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "processor/OversamplingManager.h"
#include "processor/TestProductProcessor.h"

using ZaVoz::OverSamplingConfiguration;
using ZaVoz::OversamplingConvolver;
using ZaVoz::OversamplingManager;

namespace
{
// Builds the setup that configure and needsConfigure compare against; nonRealtime marks offline
// rendering, which is where the offline factor can take over.
OversamplingManager::ProcessorSetup setupAt (double rate, int channels = 2, bool offline = false)
{
    OversamplingManager::ProcessorSetup s;
    s.sampleRate = rate;
    s.numProcessingChannels = channels;
    s.nonRealtime = offline;
    return s;
}

// Writes just these three keys, so by the rule tested first (missing keys take defaults) minimum
// phase, its order and the cutoff fall back to their defaults on every call.
void setFactors (OverSamplingConfiguration& c, int factor, int offlineFactor = 0, int filterSize = 64)
{
    juce::ValueTree t ("ZNAudioProcessorData");
    t.setProperty (OverSamplingConfiguration::factorId, factor, nullptr);
    t.setProperty (OverSamplingConfiguration::offlineFactorId, offlineFactor, nullptr);
    t.setProperty (OverSamplingConfiguration::bandlimitFilterSizeId, filterSize, nullptr);
    c.readFromTree (t);
}
}

TEST (OverSamplingConfiguration, roundTripsThroughTheStateTreeAndMissingKeysTakeDefaults)
{
    // The constructor's value becomes the default cutoff, as the checks below show.
    OverSamplingConfiguration source (0.93);
    const auto defaults = source.getCurrent();
    EXPECT_EQ (defaults.factor, 1);
    EXPECT_EQ (defaults.offlineFactor, 0);
    EXPECT_EQ (defaults.cutOffNyquist, 0.93);
    EXPECT_EQ (defaults.bandlimitFilterSize, 64);
    EXPECT_FALSE (defaults.useMinimumPhase);
    EXPECT_EQ (defaults.minimumPhaseOrder, 4);

    juce::ValueTree stored ("ZNAudioProcessorData");
    stored.setProperty (OverSamplingConfiguration::factorId, 4, nullptr);
    stored.setProperty (OverSamplingConfiguration::offlineFactorId, 8, nullptr);
    stored.setProperty (OverSamplingConfiguration::useMinimumPhaseId, true, nullptr);
    stored.setProperty (OverSamplingConfiguration::minimumPhaseOrderId, 6, nullptr);
    stored.setProperty (OverSamplingConfiguration::cutOffNyquistId, 0.8, nullptr);
    stored.setProperty (OverSamplingConfiguration::bandlimitFilterSizeId, 32, nullptr);
    source.readFromTree (stored);

    juce::ValueTree written ("ZNAudioProcessorData");
    source.writeToTree (written);
    // Six keys for six settings, so writing adds nothing beyond what readFromTree reads back.
    EXPECT_EQ (written.getNumProperties(), 6);
    EXPECT_TRUE (written.getProperty (OverSamplingConfiguration::cutOffNyquistId).isDouble());
    EXPECT_TRUE (written.getProperty (OverSamplingConfiguration::useMinimumPhaseId).isBool());

    OverSamplingConfiguration copy (0.93);
    copy.readFromTree (written);
    // Equality of the whole settings struct shows every value survived the write and the read.
    EXPECT_TRUE (copy.getCurrent() == source.getCurrent());

    // A state without oversampling keys brings every setting back to its default.
    copy.readFromTree (juce::ValueTree ("ZNAudioProcessorData"));
    EXPECT_TRUE (copy.getCurrent() == defaults);
}

TEST (OversamplingManager, productDefaultsBuildNoFilterAndAddNoLatency)
{
    OverSamplingConfiguration config (0.93);
    OversamplingManager m;

    for (double rate : { 44100.0, 96000.0 })
    {
        // invalidate forces a fresh configure at each rate; factor 1 has nothing to filter, so
        // latency is 0 and the same setup then needs no configure.
        m.invalidate();
        EXPECT_TRUE (m.configure (config, setupAt (rate)));
        EXPECT_EQ (m.getLatency(), 0);
        EXPECT_EQ (m.getAppliedFactor(), 1);
        EXPECT_FALSE (m.needsConfigure (config, setupAt (rate)));
    }

    // A restored factor of 4 is applied, but with the filter switches off nothing is built.
    setFactors (config, 4);
    EXPECT_TRUE (m.needsConfigure (config, setupAt (96000.0)));
    EXPECT_TRUE (m.configure (config, setupAt (96000.0)));
    EXPECT_EQ (m.getAppliedFactor(), 4);
    EXPECT_EQ (m.getLatency(), 0);
    // The holders stay empty because upSamplingFilterEnabled and downSamplingFilterEnabled are
    // left at their default, which here is off.
    EXPECT_EQ (m.getUpSamplingFir(), nullptr);
    EXPECT_EQ (m.getDownSamplingFir(), nullptr);
}

TEST (OversamplingManager, outOfRangeFactorIsAppliedAsOneAndThenCountsAsApplied)
{
    // Each of these stored values is applied as 1, and the same configuration then needs no
    // configure, so a bad stored factor does not cause repeated reconfiguring.
    for (int factor : { 0, -3, 257, 300 })
    {
        OverSamplingConfiguration config (0.93);
        setFactors (config, factor);
        OversamplingManager m;
        EXPECT_TRUE (m.configure (config, setupAt (48000.0))) << factor;
        EXPECT_EQ (m.getAppliedFactor(), 1) << factor;
        EXPECT_FALSE (m.needsConfigure (config, setupAt (48000.0))) << factor;
    }
}

TEST (OversamplingManager, offlineFactorRulesWhileRenderingOffline)
{
    OverSamplingConfiguration config (0.93);
    OversamplingManager m;

    // Offline, an offline factor of 2 wins over the realtime factor of 1; the same configuration
    // in a realtime setup then differs from what was applied.
    setFactors (config, 1, 2);
    m.configure (config, setupAt (48000.0, 2, true));
    EXPECT_EQ (m.getAppliedFactor(), 2);
    EXPECT_TRUE (m.needsConfigure (config, setupAt (48000.0, 2, false)));

    // An offline factor of 0 makes offline rendering use the realtime factor, here 3.
    setFactors (config, 3, 0);
    m.configure (config, setupAt (48000.0, 2, true));
    EXPECT_EQ (m.getAppliedFactor(), 3);
}

TEST (OversamplingManager, sampleRateZeroLeavesItUnconfigured)
{
    OverSamplingConfiguration config (0.93);
    OversamplingManager m;
    // With a sample rate of 0 configure refuses, the applied factor stays at the -1 it has after
    // invalidate, and needsConfigure keeps asking for a configure.
    m.invalidate();
    EXPECT_FALSE (m.configure (config, setupAt (0.0)));
    EXPECT_EQ (m.getAppliedFactor(), -1);
    EXPECT_TRUE (m.needsConfigure (config, setupAt (0.0)));
}

TEST (OversamplingManager, firTapsAndLatencyFollowFactorAndFilterSize)
{
    // Worked numbers: taps = factor × filterSize (2×64 = 128, 3×21 = 63, 4×1 = 4); the oversampled
    // latency is taps/2 when even and (taps−1)/2 when odd (63 gives 31); baseLatency is that
    // divided by the factor, rounded down (31/3 = 10, 2/4 = 0).
    struct Case { int factor, filterSize, taps, oversampledLatency, baseLatency; };
    const Case cases[] = {
        { 2, 64, 128, 64, 32 },
        { 3, 64, 192, 96, 32 },
        { 3, 21, 63, 31, 10 },
        { 4, 1, 4, 2, 0 },
    };

    for (const auto& c : cases)
    {
        OverSamplingConfiguration config (0.93);
        setFactors (config, c.factor, 0, c.filterSize);
        OversamplingManager m;
        // Both switches must be on, or no FIR is built, as the product-defaults test shows.
        m.upSamplingFilterEnabled = true;
        m.downSamplingFilterEnabled = true;
        ASSERT_TRUE (m.configure (config, setupAt (48000.0)));

        for (const auto* fir : { m.getUpSamplingFir(), m.getDownSamplingFir() })
        {
            ASSERT_NE (fir, nullptr);
            ASSERT_NE (fir->convolver->getImpulse(), nullptr);
            EXPECT_EQ (fir->convolver->getImpulse()->getNumSamples(), c.taps) << "factor " << c.factor;
            EXPECT_EQ (fir->latency, c.oversampledLatency) << "factor " << c.factor;
            EXPECT_EQ (fir->convolver->getType(), (int) OversamplingConvolver::time);
        }

        // The base-rate latencies of up- and down-sampling are summed, e.g. 2 × 10 = 20 for factor
        // 3 with filter size 21.
        EXPECT_EQ (m.getLatency(), 2 * c.baseLatency) << "both directions add up";
    }
}

TEST (OversamplingManager, firDesignIsALinearPhaseLowPassWithUnityGain)
{
    for (int taps : { 129, 128 })
    {
        std::vector<float> h ((size_t) taps);
        // The returned latency is the centre of symmetry: 64 both for 129 taps, (129−1)/2, and for
        // 128 taps, 128/2.
        const int latency = OversamplingManager::designLowPassFir (h.data(), taps, 0.93 * 0.25);
        EXPECT_EQ (latency, taps % 2 == 0 ? taps / 2 : (taps - 1) / 2);

        // Symmetric around the latency, so the delay is exactly `latency` samples.
        const int first = taps % 2 == 0 ? 1 : 0;
        if (first == 1)
            EXPECT_EQ (h[0], 0.0f);
        for (int i = first; i < taps; ++i)
            EXPECT_NEAR (h[(size_t) i], h[(size_t) (taps - 1 - i + first)], 1.0e-7f) << i;

        // The plain sum of the taps is the gain at DC, which must be 1; the sum with alternating
        // signs is the gain at Nyquist, which must be about 0.
        double dc = 0.0, nyquist = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            dc += h[(size_t) i];
            nyquist += (i % 2 == 0 ? 1.0 : -1.0) * h[(size_t) i];
        }
        EXPECT_NEAR (dc, 1.0, 1.0e-3) << taps;
        EXPECT_NEAR (nyquist, 0.0, 1.0e-3) << taps;
    }
}

TEST (OversamplingManager, sizeDependentConvolverSwitchesAt256Taps)
{
    struct Case { int filterSize; int expectedType; };
    // At 255 taps the sizeDependent holder gets the time-domain convolver, from 256 on the
    // optimised one; the impulse length equals the filter size here, so the switch follows that
    // size.
    for (const auto& c : { Case { 255, OversamplingConvolver::time }, Case { 256, OversamplingConvolver::optimised } })
    {
        OverSamplingConfiguration config (0.93);
        setFactors (config, 1, 0, c.filterSize);
        OversamplingManager m;
        OversamplingManager::FirFilterHolder holder;
        // sizeDependent lets buildFirFilter pick the convolver kind from the impulse length.
        holder.sizeDependent = true;
        m.buildFirFilter (holder, 2, 48000.0, 1, 0.93, c.filterSize);
        EXPECT_EQ (holder.convolver->getType(), c.expectedType) << c.filterSize;
        EXPECT_EQ (holder.convolver->getImpulse()->getNumSamples(), c.filterSize);
    }

    // Switching kinds replaces the convolver of an existing holder.
    OversamplingManager m;
    OversamplingManager::FirFilterHolder holder;
    holder.sizeDependent = true;
    // Building twice into one holder: the second, longer build must replace the time-domain
    // convolver instead of keeping it.
    m.buildFirFilter (holder, 2, 48000.0, 1, 0.93, 255);
    m.buildFirFilter (holder, 2, 48000.0, 1, 0.93, 256);
    EXPECT_EQ (holder.convolver->getType(), (int) OversamplingConvolver::optimised);
}

TEST (OversamplingManager, minimumPhaseFiltersRespectOrderAndChannelLimits)
{
    // The second argument is accepted up to 16 and the last up to 50; 17 or 51 return nullptr.
    EXPECT_NE (OversamplingManager::designMinimumPhaseFilter (48000.0, 2, 2, 0.93, 50), nullptr);
    EXPECT_NE (OversamplingManager::designMinimumPhaseFilter (48000.0, 16, 2, 0.93, 4), nullptr);
    EXPECT_EQ (OversamplingManager::designMinimumPhaseFilter (48000.0, 2, 2, 0.93, 51), nullptr);
    EXPECT_EQ (OversamplingManager::designMinimumPhaseFilter (48000.0, 17, 2, 0.93, 4), nullptr);

    OverSamplingConfiguration config (0.93);
    juce::ValueTree t ("ZNAudioProcessorData");
    t.setProperty (OverSamplingConfiguration::factorId, 2, nullptr);
    t.setProperty (OverSamplingConfiguration::useMinimumPhaseId, true, nullptr);
    // Only the factor and minimum phase are set, so the order takes its default of 4.
    config.readFromTree (t);

    OversamplingManager m;
    m.upSamplingFilterEnabled = true;
    m.configure (config, setupAt (48000.0));
    ASSERT_NE (m.getUpSamplingMinimumPhase(), nullptr);
    EXPECT_EQ (m.getUpSamplingMinimumPhase()->getOrder(), 4);
    EXPECT_EQ (m.getLatency(), 0) << "minimum-phase filters add no latency";
    // At the cutoff, 48000 × 0.5 × 0.93 = 22320 Hz, the magnitude is √0.5 ≈ 0.707, a −3 dB point.
    EXPECT_NEAR (m.getUpSamplingMinimumPhase()->getMagnitudeResponse (48000.0 * 0.5 * 0.93), std::sqrt (0.5), 1.0e-9);
}

TEST (OversamplingRestore, aRestoredOutOfRangeFactorDoesNotRepreparePerRestore)
{
    TestSupport::TestProductProcessor p;
    p.prepare (48000.0, 64);
    // The count after the first prepare is the baseline the re-prepare checks compare against.
    const int prepares = p.prepareCount.load();

    setFactors (p.getOverSamplingConfiguration(), 300);
    p.reprepareIfNeeded(); // applied as 1, the same as before
    EXPECT_EQ (p.prepareCount.load(), prepares);

    // A real change of factor to 4 re-prepares exactly once, and the reported latency stays 0.
    setFactors (p.getOverSamplingConfiguration(), 4);
    p.reprepareIfNeeded();
    EXPECT_EQ (p.prepareCount.load(), prepares + 1);
    EXPECT_EQ (p.getLatencySamples(), 0);

    // A second call with nothing changed does not prepare again.
    p.reprepareIfNeeded();
    EXPECT_EQ (p.prepareCount.load(), prepares + 1);
}
