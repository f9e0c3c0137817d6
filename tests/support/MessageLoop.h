#pragma once

#include <functional>
#include <juce_events/juce_events.h>

namespace TestSupport
{
/** Message thread only: dispatches messages for about the given time. */
void pumpMessages (int milliseconds);

/** Message thread only: dispatches messages until the condition holds or the time runs out.
    Returns the condition's last value. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Message thread only: dispatches the messages queued until the queue is empty (or the time
    runs out, should something keep posting). */
void deliverQueuedMessages (int timeoutMilliseconds = 200);
}
