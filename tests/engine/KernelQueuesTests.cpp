/*
 * Exercises the kernel queues with Counted objects whose constructions and deletions feed two
 * process-wide atomics: CreationQueue's nine-object stock, BackgroundCreationQueue refilling
 * itself, DeletionQueue's capacity, a BackgroundDeleteQueue100 shared through
 * juce::SharedResourcePointer, and BackgroundDeleteQueue's shutdown. The counters are never reset,
 * so later tests measure deletions as a difference from a count taken at their start.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <set>

#include "engine/FakeKernel.h"
#include "engine/KernelQueues.h"

using namespace ZaVoz;

namespace
{
std::atomic<int> liveCounted { 0 };
std::atomic<int> deletedCounted { 0 };

/** Counts construction and destruction. */
struct Counted
{
    Counted() { liveCounted.fetch_add (1); }
    // Virtual, so a queue of Counted that deletes a SlowToDelete runs the derived destructor and
    // its sleep.
    virtual ~Counted()
    {
        liveCounted.fetch_sub (1);
        deletedCounted.fetch_add (1);
    }
};

/** A destructor that takes longer than any stop time-out, as one joining a build would. */
std::atomic<bool> slowDestructorStarted { false };
std::atomic<bool> slowDestructorFinished { false };

struct SlowToDelete : Counted
{
    ~SlowToDelete() override
    {
        slowDestructorStarted = true;
        // 1.5 s between the two flags; the test reads the second only after the queue's destructor
        // has returned.
        juce::Thread::sleep (1500);
        slowDestructorFinished = true;
    }
};
} // namespace

TEST (KernelQueues, creationQueueHoldsNineAndTakesUntilEmpty)
{
    {
        CreationQueue<Counted> queue;
        queue.fill();
        EXPECT_EQ (queue.getNumQueued(), 9);
        queue.fill();
        EXPECT_EQ (queue.getNumQueued(), 9) << "never 10";

        // A set that ends with nine members shows the nine takes gave distinct, non-null objects.
        std::set<Counted*> taken;
        for (int i = 0; i < 9; ++i)
            taken.insert (queue.take());

        EXPECT_EQ (taken.size(), 9u);
        EXPECT_EQ (taken.count (nullptr), 0u);
        EXPECT_EQ (queue.take(), nullptr) << "empty until filled again";

        for (auto* k : taken)
            delete k;

        // These nine are left in the queue, so leaving the scope must delete them for the live
        // count to reach 0.
        queue.fill();
    }

    EXPECT_EQ (liveCounted.load(), 0) << "the queue deletes what it still holds";
}

TEST (KernelQueues, backgroundCreationQueueTopsItselfUp)
{
    BackgroundCreationQueue<KernelTests::FakeKernel> queue;
    ASSERT_TRUE (KernelTests::waitUntil ([&] { return queue.getNumQueued() == 9; }));

    // Taking two drops the stock to seven; the background thread must bring it back to nine.
    delete queue.take();
    delete queue.take();
    EXPECT_TRUE (KernelTests::waitUntil ([&] { return queue.getNumQueued() == 9; }));
}

TEST (KernelQueues, deletionQueueRefusesTheHundredthAndDeletesAll)
{
    const int deletedBefore = deletedCounted.load();
    DeletionQueue<Counted> queue (100);

    // A queue built with 100 holds 99 objects.
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE (queue.push (new Counted()));

    // A stack object: since the push fails the queue never owns it, and deleteAll leaves it alone.
    Counted refused;
    EXPECT_FALSE (queue.push (&refused)) << "a full queue leaves the object with the pusher";

    queue.deleteAll();
    EXPECT_EQ (deletedCounted.load() - deletedBefore, 99);
    EXPECT_TRUE (queue.push (nullptr));
    queue.deleteAll();   // a null entry is skipped
    EXPECT_EQ (queue.getNumQueued(), 0);
}

TEST (KernelQueues, sharedDeleteQueueFreesInBackgroundAndOnLastRelease)
{
    using Shared = juce::SharedResourcePointer<BackgroundDeleteQueue100<Counted>>;
    const int deletedBefore = deletedCounted.load();

    {
        Shared first;
        Shared second;
        EXPECT_EQ (&first.get(), &second.get());
        EXPECT_EQ (first.getReferenceCount(), 2);

        first->push (new Counted());
        EXPECT_TRUE (KernelTests::waitUntil ([&] { return deletedCounted.load() - deletedBefore == 1; }));

        // Pushed just before both holders release, so the thread may not have reached them; the
        // count of 6 below still needs all five deleted.
        for (int i = 0; i < 5; ++i)
            second->push (new Counted());
    }

    // Whatever the thread had not reached is deleted by the last holder's release.
    EXPECT_EQ (deletedCounted.load() - deletedBefore, 6);
}

TEST (KernelQueues, deleteQueueShutdownWaitsForADestructorInProgress)
{
    {
        BackgroundDeleteQueue<Counted> queue;
        queue.push (new SlowToDelete());
        // Leaving this scope runs the queue's destructor while the 1.5 s destructor is still
        // sleeping.
        ASSERT_TRUE (KernelTests::waitUntil ([] { return slowDestructorStarted.load(); }));
    }

    EXPECT_TRUE (slowDestructorFinished.load()) << "the deleting thread was not killed";
}
