#pragma once

#include <atomic>
#include <juce_events/juce_events.h>

#include "tests/support/MessageLoop.h"

namespace TestSupport
{
/** Counts the change messages it receives. Made with a broadcaster, it listens to it until it goes
    (so it must go before the broadcaster); made without one, the test adds and removes it. */
struct ChangeCounter : juce::ChangeListener
{
    ChangeCounter() = default;
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (&b) { broadcaster->addChangeListener (this); }
    ~ChangeCounter() override
    {
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers the pending change messages, then the count. */
    int settle()
    {
        pumpMessages (30);
        return count;
    }

    std::atomic<int> count { 0 };

private:
    juce::ChangeBroadcaster* broadcaster = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ChangeCounter)
};
} // namespace TestSupport
