#include "HostProbes.h"

#if defined(__linux__)
 #include <cstdio>
 #include <mutex>
 #include <dirent.h>
 #include <dlfcn.h>
 #include <malloc.h>
 #include <unistd.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#elif defined(_WIN32)
 #include <windows.h>
 #include <psapi.h>
 #include <tlhelp32.h>
#endif

namespace HostProbes
{
#if defined(__linux__)
namespace
{
/** libX11, loaded at run time as JUCE loads it, with one connection of its own. */
struct X11
{
    X11()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (library == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (library, "XCloseDisplay"));
        getImage = reinterpret_cast<decltype (getImage)> (dlsym (library, "XGetImage"));
        queryTree = reinterpret_cast<decltype (queryTree)> (dlsym (library, "XQueryTree"));
        freeMemory = reinterpret_cast<decltype (freeMemory)> (dlsym (library, "XFree"));
        sync = reinterpret_cast<decltype (sync)> (dlsym (library, "XSync"));
        internAtom = reinterpret_cast<decltype (internAtom)> (dlsym (library, "XInternAtom"));
        getWindowProperty = reinterpret_cast<decltype (getWindowProperty)> (dlsym (library, "XGetWindowProperty"));

        if (openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr && queryTree != nullptr
            && freeMemory != nullptr && sync != nullptr && internAtom != nullptr && getWindowProperty != nullptr)
            display = openDisplay (nullptr);
    }

    ~X11()
    {
        if (display != nullptr)
            closeDisplay (display);
        // The library stays loaded: JUCE and the modules use it too.
    }

    void* library = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*freeMemory) (void*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    int (*getWindowProperty) (Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
};

/** The process that made a window, as it says in _NET_WM_PID (JUCE sets it on the windows it
    makes, in the host and in the modules alike); 0 when it does not say. */
long hostProbesWindowProcess (X11& x, Window window, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    long pid = 0;

    if (x.getWindowProperty (x.display, window, pidAtom, 0, 1, False, AnyPropertyType, &type, &format, &items,
                             &bytesLeft, &data) == Success
        && data != nullptr && format == 32 && items == 1)
        pid = *reinterpret_cast<long*> (data);

    if (data != nullptr)
        x.freeMemory (data);

    return pid;
}

int hostProbesCountBelow (X11& x, Window window, Atom pidAtom, long pid)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (x.queryTree (x.display, window, &root, &parent, &children, &count) == 0)
        return 0;

    int total = 0;

    for (unsigned int i = 0; i < count; ++i)
        total += (hostProbesWindowProcess (x, children[i], pidAtom) == pid ? 1 : 0)
               + hostProbesCountBelow (x, children[i], pidAtom, pid);

    if (children != nullptr)
        x.freeMemory (children);

    return total;
}

std::mutex& hostProbesXErrorLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& hostProbesXErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

/** Called by Xlib on whichever thread reads a connection's error; touches no connection. */
int hostProbesRecordXError (Display*, XErrorEvent* event)
{
    char text[96];
    std::snprintf (text, sizeof (text), "X error %d on request %d.%d, resource 0x%lx", (int) event->error_code,
                   (int) event->request_code, (int) event->minor_code, (unsigned long) event->resourceid);
    const std::lock_guard<std::mutex> lock (hostProbesXErrorLock());
    hostProbesXErrors().push_back (text);
    return 0;
}

using HostProbesSetXErrorHandler = XErrorHandler (*) (XErrorHandler);

/** Xlib's XSetErrorHandler, from the libX11 that JUCE and the modules load (one handler serves
    every connection of the process). */
HostProbesSetXErrorHandler hostProbesSetXErrorHandler()
{
    static const auto set = []() -> HostProbesSetXErrorHandler
    {
        void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<HostProbesSetXErrorHandler> (dlsym (library, "XSetErrorHandler")) : nullptr;
    }();
    return set;
}
} // namespace

int countThreads()
{
    int count = 0;

    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;

        closedir (tasks);
        return count;
    }

    return -1;
}

std::int64_t heapBytesInUse()
{
    const auto info = mallinfo2();
    return (std::int64_t) (info.uordblks + info.hblkhd);
}

int countDisplayWindows()
{
    X11 x;

    if (x.display == nullptr)
        return -1;

    x.sync (x.display, False);
    return hostProbesCountBelow (x, DefaultRootWindow (x.display), x.internAtom (x.display, "_NET_WM_PID", False), (long) getpid());
}

Pixels captureScreen (int left, int top, int width, int height)
{
    Pixels pixels;
    X11 x;

    if (x.display == nullptr || width <= 0 || height <= 0)
        return pixels;

    x.sync (x.display, False);
    XImage* image = x.getImage (x.display, DefaultRootWindow (x.display), left, top, (unsigned int) width,
                                (unsigned int) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize ((size_t) width * (size_t) height);

    const auto channel = [] (unsigned long value, unsigned long mask)
    {
        if (mask == 0)
            return 0u;

        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        return (unsigned int) (((value & mask) >> shift) * 255 / (mask >> shift));
    };

    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width; ++i)
        {
            const unsigned long p = XGetPixel (image, i, y);
            pixels.argb[(size_t) y * (size_t) width + (size_t) i] = 0xff000000u | (channel (p, image->red_mask) << 16)
                                                                  | (channel (p, image->green_mask) << 8)
                                                                  | channel (p, image->blue_mask);
        }

    XDestroyImage (image);
    return pixels;
}

bool recordXErrors()
{
    const auto set = hostProbesSetXErrorHandler();

    if (set == nullptr)
        return false;

    set (hostProbesRecordXError);
    return true;
}

std::vector<std::string> recordedXErrors()
{
    const std::lock_guard<std::mutex> lock (hostProbesXErrorLock());
    return hostProbesXErrors();
}

bool xErrorRecorderStillInstalled()
{
    const auto set = hostProbesSetXErrorHandler();
    return set != nullptr && set (hostProbesRecordXError) == hostProbesRecordXError;
}

#elif defined(_WIN32)
int countThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;

    int count = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof (entry);

    for (BOOL more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;

    CloseHandle (snapshot);
    return count;
}

std::int64_t heapBytesInUse()
{
    PROCESS_MEMORY_COUNTERS_EX counters {};

    if (! K32GetProcessMemoryInfo (GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*> (&counters), sizeof (counters)))
        return -1;

    return (std::int64_t) counters.PrivateUsage;
}

int countDisplayWindows() { return -1; }
Pixels captureScreen (int, int, int, int) { return {}; }
bool recordXErrors() { return false; }
std::vector<std::string> recordedXErrors() { return {}; }
bool xErrorRecorderStillInstalled() { return false; }

#else
int countThreads() { return -1; }
std::int64_t heapBytesInUse() { return -1; }
int countDisplayWindows() { return -1; }
Pixels captureScreen (int, int, int, int) { return {}; }
bool recordXErrors() { return false; }
std::vector<std::string> recordedXErrors() { return {}; }
bool xErrorRecorderStillInstalled() { return false; }
#endif
}
