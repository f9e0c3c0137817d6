#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/** What a host test can observe of the process and the screen from outside a loaded module.
    Kept apart from JUCE's headers: the X11 and Windows headers it needs clash with them. */
namespace HostProbes
{
/** Threads of this process; -1 where they cannot be counted. */
int countThreads();

/** Heap bytes in use by this process (Linux: the C library's allocator; Windows: the private
    bytes). -1 where it cannot be read. */
std::int64_t heapBytesInUse();

/** Windows of this process on the X display, at every level (a window a module leaves behind
    stays counted), known by the process id JUCE sets on the windows it makes; -1 without an X
    display, or off Linux. Other processes' windows on the same display are not counted. */
int countDisplayWindows();

/** The screen's pixels in an area, as 0xAARRGGBB with full alpha; empty without an X display or
    off Linux. */
struct Pixels
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;   // rows top to bottom
};

Pixels captureScreen (int x, int y, int width, int height);

/** Installs, for the rest of the process, an X error handler that records every X error (of any
    connection: the host's and each loaded module's) instead of ending the process, as Xlib's
    default handler does in a host without one of its own. False without libX11, or off Linux. */
bool recordXErrors();

/** The X errors recorded so far, one text each: error code, request code and resource. */
std::vector<std::string> recordedXErrors();

/** Whether the recording handler is still the process's (nothing installed another since). */
bool xErrorRecorderStillInstalled();

/** Whether the JUCE desktop of the loaded module whose shared object is at binaryPath exists: 1
    or 0, read from the module's own static through the object's symbol table; -1 where that
    cannot be read (off Linux, not loaded, or no symbol table). */
int moduleDesktopExists (const std::string& binaryPath);

/** Acts as another program on the X display: on a connection of its own it makes a top-level
    window, maps it and moves it the given number of times, each move answered by the server
    before betweenMoves is called, then destroys the window. False without an X display, or off
    Linux. */
bool moveAWindowOfAnotherClient (int moves, const std::function<void()>& betweenMoves);

/** Acts as a window manager on the named display: announces the screen's work area on the root
    window (_NET_WORKAREA), which tells JUCE to ask the display's scale as it makes its desktop.
    False without that display, or off Linux. */
bool announceAWorkArea (const std::string& displayName);
}
