#include "support/DesktopWindows.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace TestSupport
{
void allowDesktopWindows()
{
#if JUCE_LINUX
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    // JUCE loads libX11 at run time; Xlib's types are opaque pointers here.
    using ErrorHandler = int (*) (void* display, void* event);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
#endif
}
}
