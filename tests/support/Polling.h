#pragma once

#include <juce_core/juce_core.h>

namespace TestSupport
{
/** Any thread: checks the condition every millisecond until it holds or timeoutMilliseconds have
    passed, and returns its last value. For what another thread (a test's audio thread) brings
    about in its own time; on the message thread use pumpUntil, which also delivers messages. */
template <typename Condition>
bool pollUntil (Condition condition, int timeoutMilliseconds = 20000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        juce::Thread::sleep (1);
    }

    return true;
}
} // namespace TestSupport
