#pragma once

#include <cstdint>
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
}
