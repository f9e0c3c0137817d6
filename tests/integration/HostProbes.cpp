/*
 * Answers the integration tests' questions about their own process: its thread count, heap bytes
 * in use, the X windows it made, the screen's pixels, the X errors raised, and whether a module's
 * JUCE desktop exists; it can also act as another X client or as a window manager. On Linux each X
 * probe builds an X11 value that opens a connection of its own and closes it on return. X error
 * recording instead installs one handler for the whole process, which appends messages to a
 * mutex-guarded list. Windows answers only the thread and memory probes; the rest of Windows and
 * every other platform return -1, false or empty results.
 */
#include "HostProbes.h"

#if defined(__linux__)
 #include <climits>
 #include <cstdio>
 #include <cstdlib>
 #include <cstring>
 #include <fstream>
 #include <iterator>
 #include <mutex>
 #include <dirent.h>
 #include <dlfcn.h>
 #include <elf.h>
 #include <link.h>
 #include <malloc.h>
 #include <unistd.h>
 #include <X11/Xlib.h>
 #include <X11/Xatom.h>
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
    /** Connects to the named display, or to $DISPLAY. */
    explicit X11 (const char* displayName = nullptr)
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        // Without the library every function pointer stays null and so does display, which every
        // probe reads as "no display".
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
        createSimpleWindow = reinterpret_cast<decltype (createSimpleWindow)> (dlsym (library, "XCreateSimpleWindow"));
        mapWindow = reinterpret_cast<decltype (mapWindow)> (dlsym (library, "XMapWindow"));
        moveWindow = reinterpret_cast<decltype (moveWindow)> (dlsym (library, "XMoveWindow"));
        destroyWindow = reinterpret_cast<decltype (destroyWindow)> (dlsym (library, "XDestroyWindow"));
        changeProperty = reinterpret_cast<decltype (changeProperty)> (dlsym (library, "XChangeProperty"));

        // Only the eight functions the reading probes need decide whether to connect; the
        // window-making and property-changing ones are checked by the probes that use them.
        if (openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr && queryTree != nullptr
            && freeMemory != nullptr && sync != nullptr && internAtom != nullptr && getWindowProperty != nullptr)
            display = openDisplay (displayName);
    }

    ~X11()
    {
        if (display != nullptr)
            closeDisplay (display);
        // The library stays loaded: JUCE and the modules use it too.
    }

    // Never passed to dlclose.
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
    Window (*createSimpleWindow) (Display*, Window, int, int, unsigned int, unsigned int, unsigned int, unsigned long,
                                  unsigned long) = nullptr;
    int (*mapWindow) (Display*, Window) = nullptr;
    int (*moveWindow) (Display*, Window, int, int) = nullptr;
    int (*destroyWindow) (Display*, Window) = nullptr;
    int (*changeProperty) (Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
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

    // Asks for at most one item of any type; a 32-bit property comes back from Xlib as an array of
    // long, hence the read as long.
    if (x.getWindowProperty (x.display, window, pidAtom, 0, 1, False, AnyPropertyType, &type, &format, &items,
                             &bytesLeft, &data) == Success
        && data != nullptr && format == 32 && items == 1)
        pid = *reinterpret_cast<long*> (data);

    // Freed even when the format or count did not match and the value was ignored.
    if (data != nullptr)
        x.freeMemory (data);

    return pid;
}

// Counts the descendants of window, not window itself, whose _NET_WM_PID equals pid: a root with
// one matching child that itself has one matching child gives 2. A failed XQueryTree counts its
// subtree as 0.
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
    // Function-local statics are made on first use, so the handler can run before or after any
    // other static is built.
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
    // snprintf truncates a longer message to fit the 96 bytes.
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
    // Looked up once; if libX11 cannot be opened the null result is kept and every later call sees
    // it.
    static const auto set = []() -> HostProbesSetXErrorHandler
    {
        void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return library != nullptr ? reinterpret_cast<HostProbesSetXErrorHandler> (dlsym (library, "XSetErrorHandler")) : nullptr;
    }();
    return set;
}

/** The address a symbol of the shared object at path has in its file (for a shared object, the
    offset from where it is loaded), looked up in its full symbol table, which also lists the
    symbols it does not export; 0 when the file or the symbol is not there. */
std::uint64_t hostProbesSymbolValue (const std::string& path, const char* name)
{
    // A missing file reads as no bytes, so the first fits check fails and the result is 0.
    std::ifstream file (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    // Written as a subtraction so that a huge offset or size from a damaged header cannot overflow
    // offset + size.
    const auto fits = [&] (std::uint64_t offset, std::uint64_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
    const auto readAt = [&] (auto& value, std::uint64_t offset) {
        std::memcpy (&value, bytes.data() + offset, sizeof (value));
    };

    Elf64_Ehdr header {};
    if (! fits (0, sizeof (header)))
        return 0;

    readAt (header, 0);
    // Only 64-bit ELF with standard-sized section headers is read; the whole section header table
    // must lie inside the file.
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof (Elf64_Shdr) || ! fits (header.e_shoff, (std::uint64_t) header.e_shnum * sizeof (Elf64_Shdr)))
        return 0;

    const auto section = [&] (std::uint64_t index) {
        Elf64_Shdr s {};
        readAt (s, header.e_shoff + index * sizeof (Elf64_Shdr));
        return s;
    };

    for (std::uint64_t i = 0; i < header.e_shnum; ++i)
    {
        const auto symbols = section (i);
        // SHT_SYMTAB is the full table, unlike the dynamic one of exported symbols only; its
        // sh_link gives the section of its names.
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header.e_shnum || ! fits (symbols.sh_offset, symbols.sh_size))
            continue;

        const auto names = section (symbols.sh_link);
        if (! fits (names.sh_offset, names.sh_size))
            continue;

        const std::size_t nameLength = std::strlen (name);

        for (std::uint64_t at = 0; at + sizeof (Elf64_Sym) <= symbols.sh_size; at += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol {};
            readAt (symbol, symbols.sh_offset + at);

            // Comparing nameLength + 1 bytes includes the terminator, so "abc" does not match a
            // symbol named "abcd"; the length check keeps that read inside the names section. A
            // symbol whose value is 0 looks the same as a missing one.
            if (symbol.st_name < names.sh_size && names.sh_size - symbol.st_name > nameLength
                && std::memcmp (bytes.data() + names.sh_offset + symbol.st_name, name, nameLength + 1) == 0)
                return symbol.st_value;
        }
    }

    return 0;
}

/** Sets bias to where the shared object at path was loaded (what its symbols' values are offset
    by); false when it is not loaded. */
bool hostProbesLoadBias (const std::string& path, std::uintptr_t& bias)
{
    struct Search
    {
        std::string realPath;
        std::uintptr_t bias = 0;
        bool found = false;
    };

    char resolved[PATH_MAX];
    // Both sides are compared as canonical paths, so a relative or symlinked path still finds the
    // loaded object.
    if (realpath (path.c_str(), resolved) == nullptr)
        return false;

    Search search { resolved };
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) {
        auto& s = *static_cast<Search*> (data);
        char loaded[PATH_MAX];

        // An empty name is the main program, which is skipped; returning 1 stops dl_iterate_phdr
        // at the first match.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0 && realpath (info->dlpi_name, loaded) != nullptr
            && s.realPath == loaded)
        {
            s.bias = (std::uintptr_t) info->dlpi_addr;
            s.found = true;
            return 1;
        }

        return 0;
    }, &search);

    bias = search.bias;
    return search.found;
}
} // namespace

// Each entry of /proc/self/task other than "." and ".." is one thread; -1 when /proc cannot be
// read.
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
    // Bytes handed out from the main heap plus those in separately mapped blocks; freed memory the
    // allocator keeps is not counted.
    const auto info = mallinfo2();
    return (std::int64_t) (info.uordblks + info.hblkhd);
}

// Counts every window anywhere below the root whose _NET_WM_PID is this process, whichever
// connection made it; -1 when no display can be opened.
int countDisplayWindows()
{
    X11 x;

    if (x.display == nullptr)
        return -1;

    x.sync (x.display, False);
    return hostProbesCountBelow (x, DefaultRootWindow (x.display), x.internAtom (x.display, "_NET_WM_PID", False), (long) getpid());
}

// Returns an empty Pixels, with width and height 0, when there is no display, the area is empty,
// or XGetImage fails.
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

    // Scales a colour field of any width to 0..255: for a 5-bit red mask 0xf800 and value 0xf800,
    // shift is 11 and 31 * 255 / 31 gives 255; an 8-bit mask keeps its value. A zero mask gives 0.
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
            // XGetPixel and XDestroyImage are Xutil macros that call through the image's own
            // function table, so they need no symbol from the loaded library.
            const unsigned long p = XGetPixel (image, i, y);
            pixels.argb[(size_t) y * (size_t) width + (size_t) i] = 0xff000000u | (channel (p, image->red_mask) << 16)
                                                                  | (channel (p, image->green_mask) << 8)
                                                                  | channel (p, image->blue_mask);
        }

    XDestroyImage (image);
    return pixels;
}

// The handler serves every connection in the process and replaces whatever handler was installed
// before; false only when libX11 cannot be loaded.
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

// Reinstalls the recorder and reports whether the handler it replaced was the recorder itself;
// either way the recorder is installed afterwards.
bool xErrorRecorderStillInstalled()
{
    const auto set = hostProbesSetXErrorHandler();
    return set != nullptr && set (hostProbesRecordXError) == hostProbesRecordXError;
}

// Returns 1 when the module's Desktop::instance pointer is set, 0 when it is null, and -1 when the
// symbol is absent from the file or the file is not loaded in this process.
int moduleDesktopExists (const std::string& binaryPath)
{
    // Every module holds JUCE of its own, hidden; its desktop is the static Desktop::instance.
    const auto offset = hostProbesSymbolValue (binaryPath, "_ZN4juce7Desktop8instanceE");
    std::uintptr_t bias = 0;

    if (offset == 0 || ! hostProbesLoadBias (binaryPath, bias))
        return -1;

    const auto* instance = reinterpret_cast<void* const*> (bias + offset);
    return __atomic_load_n (instance, __ATOMIC_ACQUIRE) != nullptr ? 1 : 0;
}

bool moveAWindowOfAnotherClient (int moves, const std::function<void()>& betweenMoves)
{
    X11 x;

    if (x.display == nullptr || x.createSimpleWindow == nullptr || x.mapWindow == nullptr || x.moveWindow == nullptr
        || x.destroyWindow == nullptr)
        return false;

    // A 200 x 150 window at (100, 100) on the root, with no border and colours of pixel 0.
    const auto window = x.createSimpleWindow (x.display, DefaultRootWindow (x.display), 100, 100, 200, 150, 0, 0, 0);
    x.mapWindow (x.display, window);
    x.sync (x.display, False);

    for (int i = 0; i < moves; ++i)
    {
        // Positions cycle through x = 100..433 and y = 100..238: move 12 goes to (174, 146). Each
        // move is synced before betweenMoves runs.
        x.moveWindow (x.display, window, 100 + 37 * (i % 10), 100 + 23 * (i % 7));
        x.sync (x.display, False);

        if (betweenMoves)
            betweenMoves();
    }

    x.destroyWindow (x.display, window);
    x.sync (x.display, False);
    return true;
}

bool announceAWorkArea (const std::string& displayName)
{
    // Connects to the given display rather than $DISPLAY, so it can reach a server the test
    // started itself.
    X11 x (displayName.c_str());

    if (x.display == nullptr || x.changeProperty == nullptr)
        return false;

    // The whole first screen, as a window manager without panels announces it.
    const int screen = DefaultScreen (x.display);
    // Four 32-bit CARDINALs, x, y, width and height, passed as longs as Xlib expects for format
    // 32; for a 1280 x 1024 screen that is 0, 0, 1280, 1024.
    const long area[4] = { 0, 0, DisplayWidth (x.display, screen), DisplayHeight (x.display, screen) };
    x.changeProperty (x.display, DefaultRootWindow (x.display), x.internAtom (x.display, "_NET_WORKAREA", False),
                      XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (area), 4);
    x.sync (x.display, False);
    return true;
}

#elif defined(_WIN32)
// The snapshot lists every thread on the system; only those owned by this process are counted.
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

    // PrivateUsage is the process's private commit charge, which counts more than heap
    // allocations; -1 when it cannot be read.
    return (std::int64_t) counters.PrivateUsage;
}

// These probes have no Windows form; they give the same results as on a platform without X.
int countDisplayWindows() { return -1; }
Pixels captureScreen (int, int, int, int) { return {}; }
bool recordXErrors() { return false; }
std::vector<std::string> recordedXErrors() { return {}; }
bool xErrorRecorderStillInstalled() { return false; }
int moduleDesktopExists (const std::string&) { return -1; }
bool moveAWindowOfAnotherClient (int, const std::function<void()>&) { return false; }
bool announceAWorkArea (const std::string&) { return false; }

#else
// Without Linux or Windows every probe returns -1, false or empty.
int countThreads() { return -1; }
std::int64_t heapBytesInUse() { return -1; }
int countDisplayWindows() { return -1; }
Pixels captureScreen (int, int, int, int) { return {}; }
bool recordXErrors() { return false; }
std::vector<std::string> recordedXErrors() { return {}; }
bool xErrorRecorderStillInstalled() { return false; }
int moduleDesktopExists (const std::string&) { return -1; }
bool moveAWindowOfAnotherClient (int, const std::function<void()>&) { return false; }
bool announceAWorkArea (const std::string&) { return false; }
#endif
}
