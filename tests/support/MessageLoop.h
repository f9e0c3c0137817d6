#pragma once

#include <functional>
#include <juce_events/juce_events.h>

namespace TestSupport
{
/** Message thread only: dispatches messages for about the given time, and at least those
    already queued. */
void pumpMessages (int milliseconds);

/** Message thread only: dispatches messages until the condition holds or the time runs out
    (and then those still queued). Returns the condition's last value. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Message thread only: dispatches the messages queued until the queue is empty (or the time
    runs out, should something keep posting; generous, as a busy machine may hold this thread
    up for a while between two messages). */
void deliverQueuedMessages (int timeoutMilliseconds = 1000);
}
