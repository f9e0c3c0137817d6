#include <gtest/gtest.h>
#include <thread>

#include "processor/TestProductProcessor.h"
#include "support/MessageLoop.h"

using TestSupport::TestProductProcessor;

namespace
{
void setOfflineFactor (TestProductProcessor& p, int offlineFactor)
{
    juce::ValueTree t ("ZNAudioProcessorData");
    t.setProperty (ZaVoz::OverSamplingConfiguration::offlineFactorId, offlineFactor, nullptr);
    p.getOverSamplingConfiguration().readFromTree (t);
}

/** As JUCE's VST3 client does before every block: on the audio thread, under the callback lock. */
int switchOnAudioThread (TestProductProcessor& p, bool offline)
{
    int preparesSeenThere = -1;
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        p.setNonRealtime (offline);
        preparesSeenThere = p.prepareCount.load();
    });
    audio.join();
    return preparesSeenThere;
}
}

TEST (RealtimeSwitch, setUpChangeRepreparesLaterOnTheMessageThreadNotOnTheAudioThread)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);
    setOfflineFactor (p, 2); // the offline factor differs, so going offline changes the set-up
    const int prepares = p.prepareCount.load();

    EXPECT_EQ (switchOnAudioThread (p, true), prepares) << "re-prepared on the audio thread";
    EXPECT_TRUE (p.isNonRealtime());

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return p.prepareCount.load() == prepares + 1; }, 3000));
    EXPECT_EQ (p.getOversamplingManager().getAppliedFactor(), 2);
    EXPECT_FALSE (p.isSuspended());

    // And back to real time: factor 1 again.
    switchOnAudioThread (p, false);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return p.prepareCount.load() == prepares + 2; }, 3000));
    EXPECT_EQ (p.getOversamplingManager().getAppliedFactor(), 1);
}

TEST (RealtimeSwitch, switchOnTheAudioThreadWithoutSetUpChangeDoesNotReprepare)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);
    const int prepares = p.prepareCount.load();

    switchOnAudioThread (p, true);
    TestSupport::pumpMessages (200);
    EXPECT_EQ (p.prepareCount.load(), prepares);

    // The same flag again is no change at all.
    p.setNonRealtime (true);
    TestSupport::pumpMessages (100);
    EXPECT_EQ (p.prepareCount.load(), prepares);
}
