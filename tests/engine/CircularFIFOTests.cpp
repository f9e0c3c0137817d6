#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "engine/CircularFIFO.h"
#include "support/AllocationCounter.h"

using namespace ZaVoz;

namespace
{
using PlainRing = CircularFIFO<int*, juce::DummyCriticalSection, juce::DummyCriticalSection>;

/** Counts its own destruction, so a test can see which objects a ring deleted. */
struct Tracked
{
    explicit Tracked (int& counter) : deletions (counter) {}
    virtual ~Tracked() { ++deletions; }
    int& deletions;
};

using OwnedRing = CircularFIFOOwned<Tracked*, juce::CriticalSection, juce::DummyCriticalSection>;
} // namespace

TEST (CircularFIFO, keepsOneSlotFreeAndRefusesPushWhenFull)
{
    for (int capacity : { 2, 3, 100 })
    {
        SCOPED_TRACE (capacity);
        PlainRing ring (capacity);
        std::vector<int> items ((size_t) capacity);

        EXPECT_EQ (ring.getFreeSlots(), capacity);
        for (int i = 0; i < capacity - 1; ++i)
            ASSERT_TRUE (ring.push (&items[(size_t) i]));

        EXPECT_EQ (ring.getNumQueued(), capacity - 1);
        EXPECT_EQ (ring.getFreeSlots(), 1);
        EXPECT_FALSE (ring.push (&items.back()));
        EXPECT_EQ (ring.getNumQueued(), capacity - 1);

        // The refused push left the ring as it was: everything comes out in push order.
        for (int i = 0; i < capacity - 1; ++i)
            EXPECT_EQ (ring.pop(), &items[(size_t) i]);
        EXPECT_EQ (ring.pop(), nullptr);
        EXPECT_EQ (ring.getFreeSlots(), capacity);
    }
}

TEST (CircularFIFO, popOnEmptyRingReturnsNullAndChangesNothing)
{
    PlainRing ring (3);
    EXPECT_EQ (ring.pop(), nullptr);
    EXPECT_EQ (ring.getNumQueued(), 0);

    int a = 0;
    ASSERT_TRUE (ring.push (&a));
    EXPECT_EQ (ring.pop(), &a);
    EXPECT_EQ (ring.pop(), nullptr);
    EXPECT_EQ (ring.getNumQueued(), 0);
}

TEST (CircularFIFO, indicesWrapAndKeepPushOrder)
{
    PlainRing ring (3);
    int items[6] = {};

    // Many rounds of two pushes and two pops move both indices past the end several times.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (ring.push (&items[2 * round]));
        ASSERT_TRUE (ring.push (&items[2 * round + 1]));
        EXPECT_FALSE (ring.push (&items[0]));
        EXPECT_EQ (ring.getNumQueued(), 2);
        EXPECT_EQ (ring.pop(), &items[2 * round]);
        EXPECT_EQ (ring.pop(), &items[2 * round + 1]);
        EXPECT_EQ (ring.getNumQueued(), 0);
    }
}

TEST (CircularFIFO, pushAndPopAllocateNothing)
{
    CircularFIFO<int*, juce::CriticalSection, juce::CriticalSection> ring (4);
    int a = 0;

    TestSupport::ScopedAllocationCounter counter;
    for (int i = 0; i < 10; ++i)
    {
        ring.push (&a);
        ring.pop();
    }
    EXPECT_EQ (counter.getCount(), 0u);
}

TEST (CircularFIFO, plainClearDropsItemsWithoutDeletingThem)
{
    int deletions = 0;
    Tracked a (deletions), b (deletions);

    CircularFIFO<Tracked*, juce::CriticalSection, juce::DummyCriticalSection> ring (3);
    ring.push (&a);
    ring.push (&b);
    ring.clear();

    EXPECT_EQ (ring.getNumQueued(), 0);
    EXPECT_EQ (ring.pop(), nullptr);
    EXPECT_EQ (deletions, 0);
}

TEST (CircularFIFO, ownedClearDeletesQueuedObjectsAndSkipsNull)
{
    int deletions = 0;
    OwnedRing ring (4);
    ring.push (new Tracked (deletions));
    ring.push (nullptr);
    ring.push (new Tracked (deletions));

    ring.clear();
    EXPECT_EQ (deletions, 2);
    EXPECT_EQ (ring.getNumQueued(), 0);

    // The ring is usable again after clearing.
    auto* again = new Tracked (deletions);
    ASSERT_TRUE (ring.push (again));
    EXPECT_EQ (ring.pop(), again);
    delete again;
}

TEST (CircularFIFO, destroyingOwnedRingDeletesOnlyWhatIsStillQueued)
{
    int deletions = 0;
    Tracked* popped = nullptr;
    {
        OwnedRing ring (3);
        ring.push (new Tracked (deletions));
        ring.push (new Tracked (deletions));
        popped = ring.pop();
    }
    EXPECT_EQ (deletions, 1);
    delete popped;
    EXPECT_EQ (deletions, 2);
}

namespace
{
/** Writers push disjoint runs of numbered items, one reader pops them all; the reader checks
    that every item arrives exactly once and that each writer's items keep their order. A side
    that finds the ring full (or empty) sleeps until the other side has popped (or pushed): a
    yield would hand the core to whatever else runs on a busy machine for a whole time slice
    per item, while a woken thread runs again at once. Handovers themselves stay lock-free. */
template <typename Ring>
void runHandOver (int numWriters, int itemsPerWriter, int capacity)
{
    Ring ring (capacity);
    const int total = numWriters * itemsPerWriter;
    std::vector<int> items ((size_t) total);
    for (int i = 0; i < total; ++i)
        items[(size_t) i] = i;

    juce::WaitableEvent pushed, popped; // auto-reset: a signal nobody waits for yet is kept

    std::vector<std::thread> writers;
    for (int w = 0; w < numWriters; ++w)
        writers.emplace_back ([&, w] {
            for (int i = 0; i < itemsPerWriter; ++i)
            {
                while (! ring.push (&items[(size_t) (w * itemsPerWriter + i)]))
                    popped.wait (100);

                pushed.signal();
            }
        });

    std::vector<int> lastSeen ((size_t) numWriters, -1);
    std::vector<int> seen ((size_t) total, 0);
    int received = 0;
    bool inOrder = true;
    while (received < total)
    {
        if (auto* item = ring.pop())
        {
            const int value = *item;    // the item itself must be visible once its pointer is
            const int writer = value / itemsPerWriter;
            inOrder = inOrder && value > lastSeen[(size_t) writer];
            lastSeen[(size_t) writer] = value;
            ++seen[(size_t) value];
            ++received;
            popped.signal();
        }
        else
        {
            pushed.wait (100);
        }
    }

    for (auto& t : writers)
        t.join();

    EXPECT_TRUE (inOrder);
    EXPECT_EQ (std::count (seen.begin(), seen.end(), 1), total);
    EXPECT_EQ (ring.pop(), nullptr);
}
} // namespace

TEST (CircularFIFOStress, oneWriterOneReaderWithoutLocksHandsOverEveryItemInOrder)
{
    runHandOver<CircularFIFO<int*, juce::DummyCriticalSection, juce::DummyCriticalSection>> (1, 200000, 3);
}

TEST (CircularFIFOStress, twoLockedWritersAndOneReaderHandOverEveryItem)
{
    runHandOver<CircularFIFO<int*, juce::CriticalSection, juce::DummyCriticalSection>> (2, 100000, 8);
}
