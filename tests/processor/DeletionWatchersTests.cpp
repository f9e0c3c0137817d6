/*
 * Tests the deletion-notification types. DeletionListener::startWatching registers a listener with
 * a DeletionBroadcaster, whose deletion message calls its listeners newest first, only once, and
 * clears the registration on both sides. RecordingListener logs its name on each message and can
 * run a hook inside objectDeleted; one test uses this to unregister other listeners during the
 * broadcast. DeletionChecker watches one object and reports null and invalid once that object
 * dies.
 */
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "processor/DeletionWatchers.h"

using namespace ZaVoz;

namespace
{
/** Records, in a shared log, its name each time a broadcaster it watches dies. */
struct RecordingListener : DeletionListener
{
    RecordingListener (std::vector<int>& logToUse, int nameToUse) : log (logToUse), name (nameToUse) {}

    void objectDeleted (DeletionBroadcaster* b) override
    {
        log.push_back (name);
        if (onDeleted)
            onDeleted (b);
    }

    // watched is inherited; the last test shows it has one entry per startWatching call, repeats
    // included.
    int numWatched() const { return watched.size(); }

    std::vector<int>& log;
    int name;
    // An optional hook run after logging, while the deletion message is still being sent.
    std::function<void (DeletionBroadcaster*)> onDeleted;
};
} // namespace

TEST (DeletionWatchers, broadcasterTellsListenersLastRegisteredFirstAndOnlyOnce)
{
    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2), third (log, 3);
    {
        DeletionBroadcaster broadcaster;
        for (auto* l : { &first, &second, &third })
            DeletionListener::startWatching (&broadcaster, l);

        broadcaster.sendDeletionMessage();
        // Listeners are told newest first.
        EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));
    }
    // The destructor sends nothing after an explicit send.
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));
    // After the message, first no longer watches anything.
    EXPECT_EQ (first.numWatched(), 0);
}

TEST (DeletionWatchers, handlerRemovingOtherListenersDoesNotCallThem)
{
    std::vector<int> log;
    RecordingListener first (log, 1), second (log, 2), third (log, 3);
    auto broadcaster = std::make_unique<DeletionBroadcaster>();
    for (auto* l : { &first, &second, &third })
        DeletionListener::startWatching (broadcaster.get(), l);

    // The last listener unregisters the other two while the message is going out.
    third.onDeleted = [&] (DeletionBroadcaster* b) {
        DeletionListener::stopWatching (b, &second);
        DeletionListener::stopWatching (b, &first);
    };
    // Destroying the broadcaster sends the message. third is called first and removes the other
    // two, so neither of them is ever called.
    broadcaster.reset();

    EXPECT_EQ (std::count (log.begin(), log.end(), 1), 0);
    EXPECT_EQ (std::count (log.begin(), log.end(), 2), 0);
    EXPECT_EQ (first.numWatched(), 0);
    EXPECT_EQ (second.numWatched(), 0);
}

TEST (DeletionWatchers, checkerIsClearedWhenItsObjectDies)
{
    auto object = std::make_unique<DeletionBroadcaster>();
    DeletionChecker checker (object.get());
    EXPECT_TRUE (checker.isValid());
    EXPECT_EQ (checker.getObject(), object.get());

    object.reset();
    EXPECT_FALSE (checker.isValid());
    // The checker both reports invalid and hands back null once its object has gone.
    EXPECT_EQ (checker.getObject(), nullptr);
}

TEST (DeletionWatchers, destroyedWatchersLeaveNoPointerBehind)
{
    DeletionBroadcaster a, b;

    // A checker destroyed first unregisters itself.
    std::make_unique<DeletionChecker> (&a).reset();
    EXPECT_EQ (a.getNumListeners(), 0);

    // A listener on two broadcasters unregisters from both.
    std::vector<int> log;
    {
        RecordingListener listener (log, 1);
        DeletionListener::startWatching (&a, &listener);
        DeletionListener::startWatching (&b, &listener);
        EXPECT_EQ (a.getNumListeners(), 1);
        EXPECT_EQ (b.getNumListeners(), 1);
    }
    EXPECT_EQ (a.getNumListeners(), 0);
    EXPECT_EQ (b.getNumListeners(), 0);
    // A listener destroyed before its broadcasters unregisters and is never called.
    EXPECT_TRUE (log.empty());
}

TEST (DeletionWatchers, watchingTwiceRegistersOnceAndOneMessageForgetsBoth)
{
    std::vector<int> log;
    RecordingListener listener (log, 1);
    {
        DeletionBroadcaster broadcaster;
        DeletionListener::startWatching (&broadcaster, &listener);
        DeletionListener::startWatching (&broadcaster, &listener);
        EXPECT_EQ (broadcaster.getNumListeners(), 1);
        // The broadcaster holds the listener once while the listener records two watches; the
        // single message at the end of the scope clears both.
        EXPECT_EQ (listener.numWatched(), 2);
    }
    EXPECT_EQ (log, (std::vector<int> { 1 }));
    EXPECT_EQ (listener.numWatched(), 0);
}
