#include "support/MessageLoop.h"

namespace juce
{
// Defined by JUCE's Linux message loop; the plug-in client drives the loop through it too.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace TestSupport
{
void pumpMessages (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    for (;;)
    {
        if (condition())
            return true;

        // Time is up, but what is already queued is still delivered: on a busy machine the
        // whole time can pass before this thread runs again, with nothing dispatched.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
        {
            deliverQueuedMessages();
            return condition();
        }

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

void deliverQueuedMessages (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (juce::dispatchNextMessageOnSystemQueue (true) && juce::Time::getMillisecondCounterHiRes() < end)
    {
    }
}
}
