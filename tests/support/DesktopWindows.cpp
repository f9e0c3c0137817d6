#include "support/DesktopWindows.h"

#include <initializer_list>

#if defined(__linux__)
 #include <dlfcn.h>
 #include <pthread.h>
 #include <signal.h>
 #include <time.h>
#endif

namespace TestSupport
{
#if defined(__linux__)
namespace
{
/** The connection kept open for the life of the process, held where a leak checker sees it is
    kept, not lost. (volatile: the compiler must not drop a store that nothing reads.) */
void* volatile desktopWindowsKeptDisplay = nullptr;

/** Holds SIGPIPE back from the calling thread for its life, then drops a SIGPIPE raised meanwhile
    (it is directed at this thread) before the thread's mask comes back. The signal's disposition
    is never touched. Reports whether one was dropped. */
class DesktopWindowsPipeGuard
{
public:
    DesktopWindowsPipeGuard()
    {
        sigemptyset (&pipeOnly);
        sigaddset (&pipeOnly, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &pipeOnly, &previous);
    }

    ~DesktopWindowsPipeGuard() { pthread_sigmask (SIG_SETMASK, &previous, nullptr); }

    bool dropRaisedPipeSignals()
    {
        // A SIGPIPE that was pending before belongs to whoever blocked it.
        if (sigismember (&previous, SIGPIPE))
            return false;

        bool dropped = false;
        const timespec noWait {};
        while (sigtimedwait (&pipeOnly, nullptr, &noWait) == SIGPIPE)
            dropped = true;

        return dropped;
    }

private:
    sigset_t pipeOnly, previous;
};
} // namespace
#endif

bool prepareDesktopWindows (const char* displayName)
{
#if defined(__linux__)
    // libX11 is loaded the way JUCE loads it, at run time, so the tests link nothing more;
    // Xlib's types are opaque pointers here.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using ErrorHandler = int (*) (void* display, void* event);
    if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
        setHandler ([] (void*, void*) { return 0; });

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return false;

    // A bare server resets when its last client leaves and then drops every client whose
    // connection set-up it has not read yet: with test processes coming and going, this one's
    // set-up can be written into a connection the server has just closed. That write must fail
    // the attempt, not end the process with SIGPIPE; the attempt is then repeated. Once this
    // connection stands the server no longer resets while the process runs, so the later
    // connections (JUCE's own, the loaded modules') cannot meet a reset.
    constexpr int attempts = 10;

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        DesktopWindowsPipeGuard guard;
        void* display = openDisplay (displayName);

        // The connection stays open for the life of the process: a bare server resets,
        // forgetting its atoms, when its last client leaves, which would be before JUCE connects.
        // The atoms are those JUCE's window system looks up without creating them when it starts.
        if (display != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                internAtom (display, name, 0);

        const bool dropped = guard.dropRaisedPipeSignals();

        if (display != nullptr)
        {
            desktopWindowsKeptDisplay = display;
            return true;
        }

        // No server, or one that refused us: trying again would not help.
        if (! dropped)
            return false;

        const timespec pause { 0, 10 * 1000 * 1000 };
        nanosleep (&pause, nullptr);
    }
#else
    (void) displayName;
#endif
    return false;
}
}
