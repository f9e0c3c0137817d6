#pragma once

namespace TestSupport
{
/** Call once before JUCE starts (TestMain does): readies a bare X server (Xvfb, no window
    manager) for JUCE's desktop windows. JUCE looks some window-manager atoms up without creating them
    (WM_PROTOCOLS, WM_STATE, ...) and then uses them unchecked on every window; a bare server has
    them only if a client made them (and forgets its atoms whenever its last client leaves), and
    the failed request ends the process. This
    makes the atoms and keeps its connection open for the life of the process. Without a display,
    or off Linux, it does nothing. */
void prepareDesktopWindows();
}
