#pragma once

// What the editor benchmarks share: JUCE started once for the whole run on a bare X server made
// ready as the tests do it, and the message loop driven as a host drives it.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DesktopWindows.h"

namespace juce
{
// JUCE's Linux message loop: dispatches one message (or waits for one).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace BenchDesktop
{
inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& initialiser()
{
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    return juce;
}

/** Call at the start of every editor benchmark: the X server readied and JUCE started, once for
    the whole run. */
inline void start()
{
    if (initialiser() != nullptr)
        return;

    TestSupport::prepareDesktopWindows();
    initialiser() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

/** Called by main after the run: JUCE shuts down while the objects it deletes at shutdown are
    still alive (as a static it would go after function-local statics it still refers to). */
inline void stop()
{
    initialiser().reset();
}

/** Dispatches what is queued until nothing is left. */
inline void deliverQueuedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace BenchDesktop
