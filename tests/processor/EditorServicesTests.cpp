/*
 * Exercises the editor-facing services of StateTestProduct: the message and ad hoc message queues,
 * the active preset and view flags with their broadcasters, the aux send lifecycle, timed
 * parameter gestures, the version description, and reads racing state changes. Each test builds
 * its own product. ChangeCounter objects attached to its broadcasters report cumulative
 * notification counts from settle(). GestureRecorder listens as an AudioProcessorListener to
 * timestamp gesture begins and ends. The last test runs a reader thread against a writer loop on
 * the test thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "processor/StateTestProduct.h"
#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"

using TestSupport::StateTestProduct;

namespace
{
/** Records the host gestures of parameter 0 with their times. */
struct GestureRecorder : public juce::AudioProcessorListener
{
    // Only the gesture callbacks record anything; value and processor changes are ignored.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        // Stamps every begin whatever the index, so the timed test depends on the call for index 5
        // never reaching here.
        begins.push_back (juce::Time::getMillisecondCounterHiRes());
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        ends.push_back (juce::Time::getMillisecondCounterHiRes());
    }

    // One entry per callback, so the sizes count gestures.
    std::vector<double> begins, ends;
};
}

TEST (EditorServices, messageListsCollectNoticesUntilTaken)
{
    StateTestProduct p;
    // Separate counters show that each broadcaster fires on its own.
    TestSupport::ChangeCounter messages (p.getMessagesBroadcaster()), adHoc (p.getAdHocMessagesBroadcaster());

    p.postMessage ("first");
    // The thread is joined before settling, so both posts are queued before counting, and both
    // land in one list in posting order.
    std::thread ([&p] { p.postMessage ("from another thread"); }).join();
    // GE rather than EQ lets several posts be announced by a single broadcast.
    EXPECT_GE (messages.settle(), 1);
    // takeMessages hands back the posts in order and empties the list, which the next check
    // confirms.
    EXPECT_EQ (p.takeMessages(), juce::StringArray ({ "first", "from another thread" }));
    EXPECT_TRUE (p.takeMessages().isEmpty());

    // An empty queue pops an empty string rather than failing.
    EXPECT_EQ (p.popAdHocMessage(), "");
    // An empty ad hoc message is dropped without a broadcast, so settle counts 0.
    p.postAdHocMessage ({});
    EXPECT_EQ (adHoc.settle(), 0);

    p.postAdHocMessage ("one");
    p.postAdHocMessage ("two");
    EXPECT_GE (adHoc.settle(), 1);
    // Ad hoc messages come out first in, first out, one per pop.
    EXPECT_EQ (p.popAdHocMessage(), "one");
    EXPECT_EQ (p.popAdHocMessage(), "two");
    EXPECT_EQ (p.popAdHocMessage(), "");
}

TEST (EditorServices, activePresetAnnouncesOnlyChangesWhileViewFlagsAlwaysAnnounce)
{
    StateTestProduct p;
    TestSupport::ChangeCounter preset (p.getActivePresetBroadcaster()), flags (p.getViewFlagsBroadcaster());

    EXPECT_EQ (p.getActivePreset(), "");
    p.setActivePreset ("Hall");
    // settle returns the running total, so a count still at 1 after repeating "Hall" means the
    // repeat was not announced.
    EXPECT_EQ (preset.settle(), 1);
    p.setActivePreset ("Hall");
    EXPECT_EQ (preset.settle(), 1);
    p.setActivePreset ("hall"); // compared exactly
    EXPECT_EQ (preset.settle(), 2);
    EXPECT_EQ (p.getActivePreset(), "hall");

    EXPECT_FALSE (p.isTopBarVisible());
    p.setTopBarVisible (true);
    // View flags announce on every set, even when the value is unchanged, which is why the count
    // reaches 2.
    EXPECT_EQ (flags.settle(), 1);
    p.setTopBarVisible (true);
    EXPECT_EQ (flags.settle(), 2);

    p.setBottomBarVisible (true);
    p.setLeftBarVisible (false);
    // Each bar flag is independent; the right bar was never set and keeps its default of false.
    EXPECT_TRUE (p.isTopBarVisible());
    EXPECT_TRUE (p.isBottomBarVisible());
    EXPECT_FALSE (p.isLeftBarVisible());
    EXPECT_FALSE (p.isRightBarVisible());
}

TEST (EditorServices, auxSendActivationKeepsReusesAndRenames)
{
    StateTestProduct p;
    // No send has been activated yet, so the name is empty.
    EXPECT_EQ (p.getAuxSendName(), "");

    p.activateAuxSend ("Bus");
    // The pointer is kept to check object identity across the later calls.
    const auto first = p.getActiveAuxSend();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (p.getAuxSendName(), "Bus");

    p.activateAuxSend ("Other"); // already active: nothing changes
    EXPECT_EQ (p.getActiveAuxSend(), first);
    EXPECT_EQ (p.getAuxSendName(), "Bus");

    p.deactivateAuxSend();
    EXPECT_EQ (p.getActiveAuxSend(), nullptr);
    // Deactivation moves the send into the kept slot instead of discarding it, and its name
    // survives.
    EXPECT_EQ (p.getKeptAuxSend(), first);
    EXPECT_EQ (p.getAuxSendName(), "Bus");

    p.deactivateAuxSend(); // nothing active: the kept send stays
    EXPECT_EQ (p.getKeptAuxSend(), first);

    // Activating while a send is kept reuses that same object, empties the kept slot and applies
    // the new name.
    p.activateAuxSend ("Renamed");
    EXPECT_EQ (p.getActiveAuxSend(), first);
    EXPECT_EQ (p.getKeptAuxSend(), nullptr);
    EXPECT_EQ (p.getAuxSendName(), "Renamed");
}

TEST (EditorServices, tenChangesMakeOneGestureThatClosesAboutOneSecondAfterTheLast)
{
    StateTestProduct p;
    GestureRecorder recorder;
    // The qualified call registers with AudioProcessor's own listener list.
    p.juce::AudioProcessor::addListener (&recorder);

    double lastCall = 0.0;
    // Ten restarts 60 ms apart must stay one gesture: each call pushes the close back instead of
    // opening a new gesture.
    for (int i = 0; i < 10; ++i)
    {
        p.beginTimedParameterGesture (0);
        // Only the last call's stamp survives the loop, and it is the reference for measuring the
        // close.
        lastCall = juce::Time::getMillisecondCounterHiRes();
        TestSupport::pumpMessages (60);
    }

    // Index 5 names no parameter, so nothing may be recorded or reopened.
    p.beginTimedParameterGesture (5); // no such parameter: ignored

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return ! recorder.ends.empty(); }, 3000));
    // Extra pumping gives a stray second begin or end time to arrive before the counts are
    // checked.
    TestSupport::pumpMessages (200);
    p.juce::AudioProcessor::removeListener (&recorder);

    ASSERT_EQ (recorder.begins.size(), 1u);
    ASSERT_EQ (recorder.ends.size(), 1u);
    const double closedAfter = recorder.ends[0] - lastCall;
    // The close should come about one second after the last call: at least 900 ms, with slack up
    // to 2000 ms for a slow message loop.
    EXPECT_GE (closedAfter, 900.0);
    EXPECT_LE (closedAfter, 2000.0);
}

TEST (EditorServices, versionDescriptionNamesTheWrapper)
{
    // The description abbreviates the library name, so the expected text applies the same
    // replacement.
    const auto juceVersion = juce::SystemStats::getJUCEVersion().replace ("JUCE", "J");
    struct Case { juce::AudioProcessor::WrapperType type; const char* suffix; };
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Undefined, "" },
                           Case { juce::AudioProcessor::wrapperType_VST, " VST" },
                           Case { juce::AudioProcessor::wrapperType_VST3, " VST3" },
                           Case { juce::AudioProcessor::wrapperType_Standalone, " StandAlone" } })
    {
        // The wrapper type applies to the next construction, so it is set before each product is
        // built.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        StateTestProduct p;
        // For VST3 the expected text is "v0.0.1 R VST3 64  plugin " followed by the version. An
        // undefined wrapper adds an empty suffix, which leaves "R 64".
        EXPECT_EQ (p.getVersionDescription(), "v0.0.1 R" + juce::String (c.suffix) + " 64  plugin " + juceVersion);
    }

    // Restores the default so that products built later are not tagged with the last wrapper type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

TEST (EditorServices, readersOnOtherThreadsMeetRestoresAndSendChangesSafely)
{
    // Two saved states: one taken before any send exists, one with an active send and a preset.
    juce::MemoryBlock withSend, withoutSend;
    {
        StateTestProduct source;
        // Taken before activation, so this block carries no send.
        withoutSend = source.state();
        source.activateAuxSend ("Shared");
        source.setActivePreset ("From block");
        withSend = source.state();
    }

    StateTestProduct p;
    p.prepare (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    // The reader calls every getter and serializes the full state in a loop while the writer below
    // mutates the same state.
    std::thread reader ([&]
    {
        while (! stop)
        {
            juce::ignoreUnused (p.getAuxSendName(), p.getActivePreset(), p.isTopBarVisible());
            juce::MemoryBlock block;
            p.getStateInformation (block);
            // Counted so that the writer can wait until reading is under way.
            ++reads;
        }
    });

    // The writes start once the reader runs: a scheduler may otherwise finish them first
    // (Windows' unfair locks did, under Wine).
    while (reads.load() == 0)
        std::this_thread::yield();

    // Each iteration walks the whole send lifecycle plus a restore while the reader runs.
    for (int i = 0; i < 200; ++i)
    {
        p.activateAuxSend ("Bus " + juce::String (i));
        p.setActivePreset ("Preset " + juce::String (i));
        p.setTopBarVisible ((i & 1) != 0);
        // Restores the send-less block mid-loop, so the reader meets restores interleaved with
        // send changes.
        p.readState (withoutSend.getData(), (int) withoutSend.getSize(), false);
        p.deactivateAuxSend();
        // A local copy of the kept send outlives the exchange below and is then cleared.
        auto sends = p.getKeptAuxSend();
        p.exchangeAuxSends (nullptr, nullptr); // a restore dropping both sends
        sends = nullptr;
    }

    // The permanent data (and its send) arrive with the first host restore only.
    p.setStateInformation (withSend.getData(), (int) withSend.getSize());

    stop = true;
    reader.join();
    EXPECT_GT (reads.load(), 0);
    // The host restore brings back the block's preset, replacing the last name set in the loop.
    EXPECT_EQ (p.getActivePreset(), "From block");
}
