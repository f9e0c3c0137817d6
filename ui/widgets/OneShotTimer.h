#pragma once

#include <functional>
#include <utility>

#include <juce_events/juce_events.h>

namespace ZaVoz
{
/** A timer that runs its action once per startTimer. Held as a member it dies with its owner, so
    nothing fires after the owner is gone (unlike juce::Timer::callAfterDelay). Message thread. */
class OneShotTimer : public juce::Timer
{
public:
    explicit OneShotTimer (std::function<void()> timerAction) : action (std::move (timerAction)) {}
    ~OneShotTimer() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        action();
    }

private:
    std::function<void()> action;

    JUCE_DECLARE_NON_COPYABLE (OneShotTimer)
};
} // namespace ZaVoz
