/*
 * Tests MainDataParameters, the "Parameters" ValueTree node. It covers the curves and routing a
 * fresh node holds, scalar getters that fall back to defaults on missing or non-finite values,
 * setters that return false and notify nobody when nothing changes, automatic routing chosen from
 * input, output and impulse channel counts, restoring from a parent tree, and a few small settings
 * nodes. Notifications are asynchronous, so counts are read only after pumpMessages or pumpUntil
 * has run the message loop.
 */
#include <gtest/gtest.h>

#include "impulses/MainDataParameters.h"
#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"

#include <limits>

using namespace ZaVoz;

namespace
{
// A two-point envelope from v0 at 0 to v1 at 1. With v0 = v1 it is flat, the form the defaults are
// stored in.
juce::ValueTree curveTree (double v0, double v1)
{
    Envelope e;
    e.addPoint (0.0, v0, true, false);
    e.addPoint (1.0, v1, false, true);
    return e.toValueTree();
}
} // namespace

TEST (MainDataParameters, freshNodeHoldsDefaultCurvesAndNoRouting)
{
    MainDataParameters p;
    EXPECT_TRUE (p.getState().hasType ("Parameters"));
    EXPECT_FALSE (p.getInterconnectionLayout().isValid());
    EXPECT_TRUE (p.getConvChannelMixLayout().empty());
    // A fresh node has no routing stored, but the routing mode list is already available.
    EXPECT_EQ (p.getRoutingModes(), (std::vector<int> { 1000, 2000, 2001, 2500, 3000, 3001, 4000 }));

    struct Case
    {
        juce::ValueTree stored;
        // A reference into p; it stays valid because p outlives the loop.
        const Envelope& def;
        double value;
    };
    const Case cases[] {
        { p.getVolumeEnvelope(), p.getVolumeDefault(), 1.0 },
        { p.getLowPassEnvelope(), p.getLowPassDefault(), 1.0 },
        { p.getHighPassEnvelope(), p.getHighPassDefault(), 0.0 },
        { p.getStereoWidthEnvelope(), p.getStereoWidthDefault(), 0.5 },
        { p.getPanEnvelope(), p.getPanDefault(), 0.5 },
        { p.getEarlyReflectionsGainEnvelope(), p.getEarlyReflectionsGainDefault(), 0.5 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.stored.isValid());
        EXPECT_TRUE (Envelope (c.stored).isEqualTo (c.def));
        // Each default is a flat two-point curve at its level: 1.0 for volume and low-pass, 0.0
        // for high-pass, and 0.5 for width, pan and early-reflections gain.
        EXPECT_TRUE (c.stored.isEquivalentTo (curveTree (c.value, c.value))) << c.value;
        // The stored tree also records its point-id counter, 2 after two points.
        EXPECT_EQ ((int) c.stored["IdCount"], 2);
    }

    // No scalar is written at construction.
    EXPECT_EQ (p.getState().getNumProperties(), 0);
}

TEST (MainDataParameters, scalarsReadTheirDefaultsWhenMissingOrNotFinite)
{
    MainDataParameters p;
    struct Case
    {
        const char* name;
        std::function<double()> read;
        double missing;
    };
    // The expected values are what each getter returns when its property is absent.
    const std::vector<Case> cases {
        { "Pitch", [&] { return p.getPitch(); }, 0.0 },
        { "DecayPerSecond", [&] { return p.getDecayPerSecond(); }, 0.0 },
        { "EarlyReflectionsDensity", [&] { return p.getEarlyReflectionsDensity(); }, 0.0 },
        { "EarlyReflectionsPeakDistanceMs", [&] { return p.getEarlyReflectionsPeakDistanceMs(); }, 2.0 },
        { "EarlyReflectionsAnalysisWindowSizeMs", [&] { return p.getEarlyReflectionsAnalysisWindowSizeMs(); }, 300.0 },
        { "EarlyReflectionsRelativeThresholdDB", [&] { return p.getEarlyReflectionsRelativeThresholdDB(); }, 36.0 },
        { "ModulationType", [&] { return p.getModulationType(); }, 1.0 },
        { "ModulationRise", [&] { return p.getModulationRise(); }, 3.0 },
        { "ModulationDelayMs", [&] { return p.getModulationDelayMs(); }, 250.0 },
        { "BeginPosition", [&] { return p.getBeginPosition(); }, 0.0 },
        { "EndPosition", [&] { return p.getEndPosition(); }, 1.0 },
        { "AutoGain", [&] { return p.getAutoGain() ? 1.0 : 0.0; }, 1.0 },
        { "AutoGainMethod", [&] { return p.getAutoGainMethod(); }, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.read(), c.missing) << c.name;

    // A damaged state: NaN, infinity and numbers beyond the int range read as the defaults.
    juce::ValueTree damaged ("Parameters");
    // NaN, both infinities, and 1e30 (beyond the int range of the int-read parameters) must all
    // fall back to the defaults.
    damaged.setProperty ("Pitch", std::numeric_limits<double>::quiet_NaN(), nullptr)
           .setProperty ("EndPosition", std::numeric_limits<double>::infinity(), nullptr)
           .setProperty ("ModulationType", 1.0e30, nullptr)
           .setProperty ("AutoGainMethod", -std::numeric_limits<double>::infinity(), nullptr);
    p.setState (damaged);
    EXPECT_EQ (p.getPitch(), 0.0);
    EXPECT_EQ (p.getEndPosition(), 1.0);
    EXPECT_EQ (p.getModulationType(), 1);
    EXPECT_EQ (p.getAutoGainMethod(), 1);
    // With an explicit fallback of 5, getDouble returns 5 for the NaN pitch, so the fallback comes
    // from the caller.
    EXPECT_EQ (p.getDouble (MainDataParameters::getPitchId(), 5.0), 5.0);

    // Stored values, an int read as a double, and the analysis threshold floor.
    juce::ValueTree stored ("Parameters");
    // An int 3 stored for Pitch reads back as 3.0. A threshold of 0 dB is raised to the 0.1 dB
    // floor.
    stored.setProperty ("Pitch", 3, nullptr)
          .setProperty ("ModulationType", 2, nullptr)
          .setProperty ("EarlyReflectionsRelativeThresholdDB", 0.0, nullptr);
    p.setState (stored);
    EXPECT_EQ (p.getPitch(), 3.0);
    EXPECT_EQ (p.getModulationType(), 2);
    EXPECT_EQ (p.getEarlyReflectionsRelativeThresholdDB(), 0.1);
}

TEST (MainDataParameters, equalTreeChangesNothingAndTellsNobody)
{
    MainDataParameters p;
    // Counts the volume broadcaster, the routing broadcaster, and notifications from the node
    // itself.
    TestSupport::ChangeCounter volume (p.volumeBroadcaster), routing (p.changeBroadcaster), node (p);

    const int counter = p.getChangeCounter();
    // The flat 1.0 curve equals the stored default, so the setter returns false and the change
    // counter stays put.
    EXPECT_FALSE (p.setVolumeEnvelope (curveTree (1.0, 1.0)));
    EXPECT_EQ (p.getChangeCounter(), counter);

    // A differing curve returns true and bumps the counter; both the volume and node listeners are
    // told once.
    EXPECT_TRUE (p.setVolumeEnvelope (curveTree (1.0, 0.2)));
    EXPECT_GT (p.getChangeCounter(), counter);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return volume.count == 1 && node.count == 1; }, 2000));

    const ConvChannelMixLayout stereo { { 0, 0, 0 }, { 1, 1, 1 } };
    EXPECT_TRUE (p.setInterconnectionLayout (writeConvChannelMixLayout (stereo)));
    // Writing the same layout again returns false, so routing still sees one notification and
    // volume none.
    EXPECT_FALSE (p.setInterconnectionLayout (writeConvChannelMixLayout (stereo)));
    TestSupport::pumpMessages (50);
    EXPECT_EQ (routing.count, 1);
    EXPECT_EQ (volume.count, 1);
    EXPECT_EQ (p.getConvChannelMixLayout(), stereo);
}

TEST (MainDataParameters, automaticRoutingStoresOnlyWhatChanges)
{
    MainDataParameters p;
    TestSupport::ChangeCounter routing (p.changeBroadcaster);
    int impulseChannels = 2;
    // The lambda reads impulseChannels by reference, so each later call sees the count the test
    // set last.
    auto n = [&] { return impulseChannels; };

    // Two inputs, two outputs and a two-channel impulse select mode 3000, which is stored and
    // returned.
    EXPECT_EQ (p.updateInterconnectionLayout (2, 2, n), std::optional<int> (3000));
    EXPECT_EQ (p.getConvChannelMixLayout(), makeConvChannelMixLayout (3000));

    // Same layout again: no change reported, no message.
    const int counter = p.getChangeCounter();
    // Choosing the layout already stored returns nullopt and does not bump the counter.
    EXPECT_EQ (p.updateInterconnectionLayout (2, 2, n), std::nullopt);
    EXPECT_EQ (p.getChangeCounter(), counter);

    // An impulse the choice cannot place leaves the stored routing as it was.
    impulseChannels = 3;
    // With a three-channel impulse no mode is chosen for either output count, and the 3000 layout
    // is kept.
    EXPECT_EQ (p.updateInterconnectionLayout (2, 2, n), std::nullopt);
    EXPECT_EQ (p.updateInterconnectionLayout (2, 1, n), std::nullopt);
    EXPECT_EQ (p.getConvChannelMixLayout(), makeConvChannelMixLayout (3000));

    impulseChannels = 4;
    EXPECT_EQ (p.updateInterconnectionLayout (2, 2, n), std::optional<int> (4000));
    // One input, two outputs and a four-channel impulse select 2001, whose layout replaces the
    // stored one.
    EXPECT_EQ (p.updateInterconnectionLayout (1, 2, n), std::optional<int> (2001));
    EXPECT_EQ (p.getConvChannelMixLayout(), (ConvChannelMixLayout { { 0, 0, 0 }, { 0, 3, 1 } }));

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return routing.count >= 1; }, 2000));
}

TEST (MainDataParameters, stateRoundTripAndRestoreWithMissingParts)
{
    MainDataParameters a;
    a.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (4000)));
    a.setPanEnvelope (curveTree (0.1, 0.9));
    a.setInt (MainDataParameters::getAutoGainMethodId(), 2);
    a.setBool (MainDataParameters::getAutoGainId(), false);

    // setStateFromParent finds the node among the parent's children, so a's node is placed under a
    // parent first.
    juce::ValueTree parent ("ConvolutionPluginMainData");
    parent.appendChild (a.getState(), nullptr);

    MainDataParameters b;
    TestSupport::ChangeCounter routing (b.changeBroadcaster), er (b.earlyReflectionsGainBroadcaster);
    b.setStateFromParent (parent);
    EXPECT_TRUE (b.getState().isEquivalentTo (a.getState()));
    EXPECT_EQ (b.getConvChannelMixLayout(), makeConvChannelMixLayout (4000));
    EXPECT_TRUE (Envelope (b.getPanEnvelope()).isEqualTo (Envelope (curveTree (0.1, 0.9))));
    EXPECT_EQ (b.getAutoGainMethod(), 2);
    EXPECT_FALSE (b.getAutoGain());
    // A whole state applied tells the routing and curve broadcasters.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return routing.count == 1 && er.count == 1; }, 2000));

    // A state without the volume curve: the getter gives an invalid tree, read as no points.
    juce::ValueTree partial ("Parameters");
    // A state without the volume curve makes the getter return an invalid tree, which an Envelope
    // reads as zero points. The default envelopes are kept separately and do not change.
    b.setState (partial);
    EXPECT_FALSE (b.getVolumeEnvelope().isValid());
    EXPECT_EQ (Envelope (b.getVolumeEnvelope()).getNumPoints(), 0);
    // The defaults stay as they were.
    EXPECT_TRUE (Envelope (curveTree (1.0, 1.0)).isEqualTo (b.getVolumeDefault()));
}

TEST (MainDataParameters, autoGainValueStoresTrueOnlyWhenMissing)
{
    MainDataParameters p;
    // Reading the value on a fresh node writes AutoGain = true into the state, because the
    // property was missing.
    EXPECT_TRUE ((bool) p.getAutoGainAsValue().getValue());
    EXPECT_TRUE (p.getState().hasProperty ("AutoGain"));

    p.setBool (MainDataParameters::getAutoGainId(), false);
    const int counter = p.getChangeCounter();
    // Once false is stored, reading the value leaves it alone and bumps no counter.
    auto value = p.getAutoGainAsValue();
    EXPECT_FALSE ((bool) value.getValue());
    EXPECT_EQ (p.getChangeCounter(), counter);

    // The Value is bound to the stored property, so assigning it updates what getAutoGain returns.
    value = true; // the editor's switch writes through the value
    EXPECT_TRUE (p.getAutoGain());
}

TEST (MainDataParameters, smallSettingsNodes)
{
    EXPECT_EQ (ImpulseFileAttributes().getType().toString(), "ImpulseFileAttributes");
    EXPECT_EQ (ZoomSettings ("IRZoomSettings").getType().toString(), "IRZoomSettings");

    IRFileBrowserSettings browser;
    EXPECT_EQ (browser.getType().toString(), "IRFileBrowserSettings");
    TestSupport::ChangeCounter told (browser.browserBroadcaster);
    // Even an empty state notifies the browser broadcaster once.
    browser.setState ({});
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return told.count == 1; }, 2000));

    AudioThumbnailSettings thumbnails;
    // The typed setters store plain properties that read back under their names.
    thumbnails.setFloat (AudioThumbnailSettings::getLogResolutionId(), 120.0f);
    thumbnails.setInt (AudioThumbnailSettings::getShowSingleChannelId(), 0);
    thumbnails.setBool (AudioThumbnailSettings::getLogarithmicId(), true);
    const auto state = thumbnails.getState();
    EXPECT_TRUE (state.hasType ("AudioThumbnailSettings"));
    EXPECT_EQ ((double) state["LogResolution"], 120.0);
    EXPECT_EQ ((int) state["ShowSingleChannel"], 0);
    EXPECT_TRUE ((bool) state["Logarithmic"]);
}
