#pragma once

namespace TestSupport
{
/** Call once before JUCE starts (TestMain does): readies a bare X server (Xvfb, no window
    manager) for JUCE's desktop windows (editor windows, menus, value bubbles).
    - JUCE looks some window-manager atoms up without creating them (WM_PROTOCOLS, WM_STATE, ...)
      and then uses them unchecked on every window; a bare server has them only if a client made
      them, and forgets its atoms whenever its last client leaves. This makes the atoms and keeps
      its connection open for the life of the process.
    - JUCE installs its tolerant X error handler only in standalone applications; a test process
      keeps Xlib's default one, which ends the process on the first X error a window-manager-less
      server provokes (harmless in a host). This installs a handler that ignores X errors.
    - A server that drops the connection while it is being set up (a bare server resetting
      because its last other client left) costs the attempt, never the process: the set-up's write
      into the dropped connection raises no SIGPIPE here, and the connection is tried again.
    Returns whether the connection is open. displayName null means $DISPLAY. Without a display,
    or off Linux, it does nothing and returns false. */
bool prepareDesktopWindows (const char* displayName = nullptr);
}
