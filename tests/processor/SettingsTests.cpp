#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "processor/Settings.h"
#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"

using namespace ZaVoz;

namespace
{
const juce::Identifier nodeType ("TestNode");
const juce::Identifier gain ("Gain");
const juce::Identifier count ("Count");
const juce::Identifier flag ("Flag");

/** A node that, like the data nodes, tells a broadcaster of its own on every state applied. */
struct NodeWithExtraBroadcaster : Settings
{
    NodeWithExtraBroadcaster() : Settings (nodeType) { extraStateBroadcasters.push_back (&extra); }
    juce::ChangeBroadcaster extra;
};
} // namespace

TEST (Settings, settersStoreOnlyRealChangesButAlwaysCallTheCallback)
{
    Settings node (nodeType);
    int callbacks = 0;
    node.setPropertyCallback (gain, [&] { ++callbacks; });

    // An absent property is stored even when it equals the getter's default; a stored change
    // counts twice (the setter and the tree's own notification).
    node.setFloat (gain, 0.0f);
    EXPECT_TRUE (node.getState().hasProperty (gain));
    EXPECT_EQ (node.getChangeCounter(), 2);
    EXPECT_EQ (callbacks, 1);

    // Same value again: nothing stored, counter unchanged, callback still called.
    node.setFloat (gain, 0.0f);
    EXPECT_EQ (node.getChangeCounter(), 2);
    EXPECT_EQ (callbacks, 2);

    // A stored double that differs only below float precision counts as equal.
    node.getPropertyAsValue (gain) = 0.1;
    const int before = node.getChangeCounter();
    node.setFloat (gain, 0.1f);
    EXPECT_EQ (node.getChangeCounter(), before);
    EXPECT_EQ ((double) node.getState()[gain], 0.1);

    node.setInt (count, 3);
    node.setBool (flag, true);
    const int afterBoth = node.getChangeCounter();
    node.setInt (count, 3);
    node.setBool (flag, true);
    EXPECT_EQ (node.getChangeCounter(), afterBoth);
    node.setInt (count, 4);
    node.setBool (flag, false);
    EXPECT_EQ (node.getChangeCounter(), afterBoth + 4);
    EXPECT_EQ (node.getInt (count, 0), 4);
    EXPECT_FALSE (node.getBool (flag, true));
}

TEST (Settings, gettersReturnDefaultForAbsentProperty)
{
    PresetIndepenentState state;
    EXPECT_EQ (state.getType().toString(), "PresetIndependentState");
    EXPECT_EQ (state.getInt ("GuiWidth", state.defaultWidth), 800);
    EXPECT_EQ (state.getInt ("GuiHeight", state.defaultHeight), 494);
    EXPECT_TRUE (state.getBool ("Missing", true));
    EXPECT_EQ (state.getFloat ("Missing", 1.5f), 1.5f);
    EXPECT_EQ (state.getDouble ("Missing", 2.5), 2.5);
}

TEST (Settings, invalidStateLeavesEmptyTreeOfNodeTypeAndCallsEveryCallback)
{
    NodeWithExtraBroadcaster node;
    TestSupport::ChangeCounter own (node), applied (node.stateAppliedBroadcaster), extra (node.extra);

    int gainCalls = 0, countCalls = 0;
    node.setPropertyCallback (gain, [&] { ++gainCalls; });
    node.setPropertyCallback (count, [&] { ++countCalls; });
    node.setInt (count, 7);
    TestSupport::pumpMessages (20);
    own.count = 0;
    countCalls = 0;

    const int before = node.getChangeCounter();
    node.setState (juce::ValueTree());
    EXPECT_EQ (node.getState().getType(), nodeType);
    EXPECT_EQ (node.getState().getNumProperties(), 0);
    EXPECT_EQ (node.getChangeCounter(), before + 1);

    // A parent tree without the node's type empties the node the same way.
    node.setInt (count, 7);
    node.setStateFromParent (juce::ValueTree ("Parent"));
    EXPECT_EQ (node.getState().getNumProperties(), 0);
    EXPECT_EQ (gainCalls, 2);
    EXPECT_EQ (countCalls, 3);    // two states applied and one setter

    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return applied.count > 0 && extra.count > 0 && own.count > 0; }));
}

TEST (Settings, setStateCopiesTheSourceAndDetachesEarlierValues)
{
    Settings node (nodeType);
    auto oldValue = node.getPropertyAsValue (gain);

    juce::ValueTree source (nodeType);
    source.setProperty (gain, 2.0, nullptr);
    node.setState (source);
    EXPECT_EQ (node.getDouble (gain, 0.0), 2.0);

    // A deep copy was taken: later changes of the source do not reach the node.
    source.setProperty (gain, 3.0, nullptr);
    EXPECT_EQ (node.getDouble (gain, 0.0), 2.0);

    // The value obtained before stays bound to the replaced tree.
    oldValue = 5.0;
    EXPECT_EQ (node.getDouble (gain, 0.0), 2.0);
    node.setFloat (gain, 4.0f);
    EXPECT_EQ ((double) oldValue.getValue(), 5.0);
}

TEST (Settings, setTreeReplacesOnlyDifferentTreesAndGetTreeFindsThem)
{
    Settings node (nodeType);
    TestSupport::ChangeCounter listener (node);

    EXPECT_FALSE (node.getTree ("Envelope").isValid());

    juce::ValueTree first ("Points");
    first.setProperty ("x", 1, nullptr);
    EXPECT_TRUE (node.setTree ("Envelope", first));
    EXPECT_EQ (node.getTree ("Envelope"), first);    // the tree object itself, not a copy
    EXPECT_EQ (node.getChangeCounter(), 1);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.count == 1; }));

    // An equivalent tree changes nothing and sends nothing.
    EXPECT_FALSE (node.setTree ("Envelope", first.createCopy()));
    EXPECT_EQ (node.getChangeCounter(), 1);
    TestSupport::pumpMessages (30);
    EXPECT_EQ (listener.count, 1);

    juce::ValueTree second ("Points");
    second.setProperty ("x", 2, nullptr);
    EXPECT_TRUE (node.setTree ("Envelope", second));
    EXPECT_EQ (node.getTree ("Envelope"), second);
    EXPECT_EQ (node.getState().getChildWithName ("Envelope").getNumChildren(), 1);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.count == 2; }));
}

TEST (Settings, childNodesShareTheParentsOwnLockAndItsChildTree)
{
    const juce::Identifier childType ("Child"), grandchildType ("Grandchild");
    Settings parent (nodeType), child (childType), grandchild (grandchildType);

    juce::ValueTree state (nodeType);
    juce::ValueTree childState (childType);
    childState.setProperty (gain, 1.0, nullptr);
    childState.appendChild (juce::ValueTree (grandchildType), nullptr);
    state.appendChild (childState, nullptr);
    parent.setState (state);

    parent.addChildNode (childType, child);
    child.addChildNode (grandchildType, grandchild);

    EXPECT_EQ (&child.getLock(), &parent.getLock());
    // The whole family shares one lock, grandchildren included.
    EXPECT_EQ (&grandchild.getLock(), &parent.getLock());
    EXPECT_EQ (child.getDouble (gain, 0.0), 1.0);

    // One tree: a write through the child shows in the parent and counts there too.
    const int parentBefore = parent.getChangeCounter();
    child.setFloat (gain, 2.0f);
    EXPECT_EQ (parent.getChild (childType)[gain], juce::var (2.0));
    EXPECT_GT (parent.getChangeCounter(), parentBefore);

    // A new parent state re-attaches the child to the new child tree.
    childState = juce::ValueTree (childType);
    childState.setProperty (gain, 9.0, nullptr);
    state = juce::ValueTree (nodeType);
    state.appendChild (childState, nullptr);
    parent.setState (state);
    EXPECT_EQ (child.getDouble (gain, 0.0), 9.0);
    child.setInt (count, 5);
    EXPECT_EQ ((int) parent.getState().getChildWithName (childType)[count], 5);
}

TEST (SettingsStress, twoWritersAndAReaderSeeConsistentState)
{
    Settings node (nodeType);
    TestSupport::ChangeCounter listener (node);
    std::atomic<int> callbacks { 0 };
    node.setPropertyCallback (count, [&] { ++callbacks; });

    constexpr int iterations = 3000;
    std::atomic<int> finished { 0 };

    auto writer = [&] (int id) {
        for (int i = 0; i < iterations; ++i)
        {
            node.setInt (count, i * 2 + id);
            node.setFloat (gain, (float) i);
            if (i % 100 == 0)
            {
                juce::ValueTree s (nodeType);
                s.setProperty (count, -1, nullptr);
                node.setState (s);
            }
            if (i % 50 == 0)
                node.setTree ("Sub", juce::ValueTree ("Leaf").setProperty ("i", i, nullptr));
        }
        ++finished;
    };

    std::atomic<bool> readerSawBadCounter { false };
    auto reader = [&] {
        int lastCounter = 0;
        while (finished.load() < 2)
        {
            const int c = node.getChangeCounter();
            readerSawBadCounter = readerSawBadCounter || c < lastCounter;
            lastCounter = c;
            auto copy = node.getState();
            (void) copy.getNumProperties();
            (void) node.getInt (count, 0);
            (void) node.getFloat (gain, 0.0f);
            (void) node.getTree ("Sub");
            (void) node.getChild ("Sub");
        }
    };

    std::thread w1 (writer, 0), w2 (writer, 1), r (reader);
    // This thread pumps the change messages the writers post.
    TestSupport::pumpUntil ([&] { return finished.load() == 2; }, 60000);
    w1.join();
    w2.join();
    r.join();

    EXPECT_FALSE (readerSawBadCounter.load());
    EXPECT_GE (callbacks.load(), 2 * iterations);
    EXPECT_EQ (node.getState().getType(), nodeType);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return listener.count > 0; }));
}
