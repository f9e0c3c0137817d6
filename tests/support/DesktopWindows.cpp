#include "support/DesktopWindows.h"

#include <initializer_list>

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace TestSupport
{
void prepareDesktopWindows()
{
#if defined(__linux__)
    // libX11 is loaded the way JUCE loads it, at run time, so the tests link nothing more.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // The connection stays open for the life of the process: a bare server resets, forgetting its
    // atoms, when its last client leaves, which would be before JUCE connects.
    // The atoms are those JUCE's window system looks up without creating them when it starts.
    if (void* display = openDisplay (nullptr))
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
#endif
}
}
