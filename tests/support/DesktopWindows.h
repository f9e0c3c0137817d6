#pragma once

namespace TestSupport
{
/** Call before a test puts a window on the desktop (a popup menu, a value bubble, an editor
    window). On Linux JUCE installs its tolerant X error handler only in standalone applications;
    a test process keeps Xlib's default one, which ends the process on the first X error. Under
    Xvfb without a window manager JUCE's borderless windows set a window-type property whose
    atom does not exist (BadAtom), harmless in a host. This installs a handler that ignores X
    errors, once per process. Does nothing on other platforms. */
void allowDesktopWindows();
}
