# Linux: JUCE's window system is compiled from a copy of its juce_gui_basics module, made here at
# configure time, with one mend of our own applied to juce_linux_XWindowSystem.cpp.
# JUCE 7.0.5 looks some window-manager atoms up only if they already exist (WM_PROTOCOLS,
# WM_STATE, WM_CHANGE_STATE, _NET_WM_STATE, _NET_WM_WINDOW_TYPE) and then sends requests with
# them unchecked. On an X server without a window manager they do not exist: the requests carry
# atom 0 (None) and the server answers BadAtom. JUCE installs an X error handler only in a
# standalone application, so in a host without a handler of its own Xlib's default one ends the
# host. Here no request is sent with such an atom when it is None. Every target that links
# juce_gui_basics (the library, hence both modules and the tests, and the hosting library) gets
# the mended copy.
# Configuration stops if the mend no longer applies to this JUCE.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/TextMends.cmake)

set(_zep2_gui_file "native/x11/juce_linux_XWindowSystem.cpp")
zep2_read_juce_module_file(juce_gui_basics "${_zep2_gui_file}" _zep2_gui_text _zep2_gui_source)

# 1. Every new window: the protocol list only when the server knows WM_PROTOCOLS, and only with
#    the protocols it knows.
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
"    // Set window manager protocols
    xchangeProperty (windowH, atoms.protocols, XA_ATOM, 32, atoms.protocolList, 2);"
"    // Set window manager protocols
    {
        Atom knownProtocols[2];
        int numKnownProtocols = 0;

        for (int i = 0; i < 2; ++i)
            if (atoms.protocolList[i] != None)
                knownProtocols[numKnownProtocols++] = atoms.protocolList[i];

        if (atoms.protocols != None && numKnownProtocols > 0)
            xchangeProperty (windowH, atoms.protocols, XA_ATOM, 32, knownProtocols, numKnownProtocols);
    }")

# 2. isMinimised (asked whenever a component checks whether it is showing): no WM_STATE, no
#    window manager to have minimised the window.
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
"bool XWindowSystem::isMinimised (::Window windowH) const
{
    jassert (windowH != 0);
"
"bool XWindowSystem::isMinimised (::Window windowH) const
{
    jassert (windowH != 0);

    if (atoms.state == None)
        return false;
")

# 3. setMinimised: the request to the window manager needs WM_CHANGE_STATE.
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
"    if (shouldBeMinimised)
    {
        auto root = X11Symbols::getInstance()->xRootWindow (display, X11Symbols::getInstance()->xDefaultScreen (display));"
"    if (shouldBeMinimised && atoms.changeState != None)
    {
        auto root = X11Symbols::getInstance()->xRootWindow (display, X11Symbols::getInstance()->xDefaultScreen (display));")

# 4. Leaving full screen: the request to the window manager needs _NET_WM_STATE.
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
"            Atom fs = XWindowSystemUtilities::Atoms::getIfExists (display, \"_NET_WM_STATE_FULLSCREEN\");

            if (fs != None)"
"            Atom fs = XWindowSystemUtilities::Atoms::getIfExists (display, \"_NET_WM_STATE_FULLSCREEN\");

            if (fs != None && atoms.windowState != None)")

# 5. A window without decorations: the KDE override type is set through _NET_WM_WINDOW_TYPE.
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
"    hints = XWindowSystemUtilities::Atoms::getIfExists (display, \"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE\");

    if (hints != None)"
"    hints = XWindowSystemUtilities::Atoms::getIfExists (display, \"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE\");

    if (hints != None && atoms.windowType != None)")

zep2_use_mended_module(juce_gui_basics "${_zep2_gui_file}" "${_zep2_gui_text}")
