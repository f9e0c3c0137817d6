#include <atomic>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

TEST (TestSupport, allocationCounterSeesOnlyItsThread)
{
    TestSupport::ScopedAllocationCounter counter;
    std::vector<int> v (10);
    EXPECT_EQ (counter.getCount(), 1u);

    std::thread other ([] { std::vector<int> w (5); });
    other.join();
    // The thread object itself may allocate on this thread; the vector on the other never counts.
    EXPECT_LE (counter.getCount(), 2u);
}

TEST (TestSupport, pumpUntilDeliversAsyncCalls)
{
    std::atomic<bool> called { false };
    juce::MessageManager::callAsync ([&] { called = true; });
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return called.load(); }, 2000));
}
