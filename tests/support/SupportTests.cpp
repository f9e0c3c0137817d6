/*
 * Checks the test helpers themselves: the allocation counter sees only its own thread, pumpUntil
 * delivers messages posted with callAsync, and a component snapshot is scaled, written as a PNG
 * and read back at the scaled size.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/Screenshots.h"

TEST (TestSupport, allocationCounterSeesOnlyItsThread)
{
    TestSupport::ScopedAllocationCounter counter;
    std::vector<int> v (10);
    // Ten ints in one vector are one allocation.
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
    // The flag is set only when the pumped message loop runs the posted call, within 2000 ms.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return called.load(); }, 2000));
}

TEST (TestSupport, screenshotIsWrittenAndReadBack)
{
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2080c0)); }
    } filled;
    filled.setSize (20, 10);

    const auto image = TestSupport::saveScreenshot (filled, "support-filled", 1.5f);
    // Scale 1.5 turns 20 x 10 into 30 x 15, so the pixel at (15, 7) lies inside the filled area;
    // the height is checked on the file read back below.
    EXPECT_EQ (image.getWidth(), 30);
    EXPECT_EQ (image.getPixelAt (15, 7), juce::Colour (0xff2080c0));

    const auto file = TestSupport::getScreenshotFolder().getChildFile ("support-filled.png");
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reread.isValid());
    EXPECT_EQ (reread.getHeight(), 15);
}
