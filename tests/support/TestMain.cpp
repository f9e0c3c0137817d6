#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/DesktopWindows.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    TestSupport::prepareDesktopWindows(); // before JUCE looks the atoms up
    // Message manager, timers and async updates behave as in a host's message thread.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
