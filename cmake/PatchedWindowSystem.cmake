# Linux: JUCE's window system is compiled from a copy of its juce_gui_basics module, made here at
# configure time, with mends of our own applied to juce_linux_XWindowSystem.cpp and
# juce_ComponentPeer.cpp. Every target that links juce_gui_basics (the library, hence both modules
# and the tests, and the hosting library) gets the mended copy.
#
# Mends 1-5: JUCE 7.0.5 looks some window-manager atoms up only if they already exist
# (WM_PROTOCOLS, WM_STATE, WM_CHANGE_STATE, _NET_WM_STATE, _NET_WM_WINDOW_TYPE) and then sends
# requests with them unchecked. On an X server without a window manager they do not exist: the
# requests carry atom 0 (None) and the server answers BadAtom. JUCE installs an X error handler
# only in a standalone application, so in a host without a handler of its own Xlib's default one
# ends the host. Here no request is sent with such an atom when it is None.
#
# Mends 6-8: a plug-in lives in its host's process, and a fork costs the host's audio thread
# copy-on-write page faults. JUCE asked the desktop's settings through child processes
# (gsettings, dconf) whenever its desktop was made or its X settings changed, and a structure
# event of any window on the display (the module's X connection listens to the root window)
# made the desktop, so a window moved by another program forked the host while no editor was
# open. Here the window system starts no process and reads the X settings only, and asking for
# peers never makes the desktop.
#
# Configuration stops if a mend no longer applies to this JUCE.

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

# 6. Dark mode (asked as the desktop is made, and again whenever the X settings change): the X
#    settings' theme name only; without one, not dark. (The product draws its own skin and never
#    asks.)
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
[=[
        ChildProcess gsettings;

        if (File ("/usr/bin/gsettings").existsAsFile()
            && gsettings.start ("/usr/bin/gsettings get org.gnome.desktop.interface gtk-theme", ChildProcess::wantStdOut))
        {
            if (gsettings.waitForProcessToFinish (200))
                return gsettings.readAllProcessOutput();
        }

        return {};
    }();]=]
[=[
        // No process is started to ask the desktop: this runs in a host's process.
        return {};
    }();]=])

# 7. A display's scale (asked as the desktop is made, on a server with a window manager): the X
#    settings' scaling factor, else the display's DPI. (In a plug-in JUCE then uses 1 whatever
#    this says.)
zep2_mend_text(_zep2_gui_text "${_zep2_gui_source}"
[=[
        if (name.isNotEmpty())
        {
            // Ubuntu and derived distributions now save a per-display scale factor as a configuration
            // variable. This can be changed in the Monitor system settings panel.
            ChildProcess dconf;

            if (File ("/usr/bin/dconf").existsAsFile()
                && dconf.start ("/usr/bin/dconf read /com/ubuntu/user-interface/scale-factor", ChildProcess::wantStdOut))
            {
                if (dconf.waitForProcessToFinish (200))
                {
                    auto jsonOutput = dconf.readAllProcessOutput().replaceCharacter ('\'', '"');

                    if (dconf.getExitCode() == 0 && jsonOutput.isNotEmpty())
                    {
                        auto jsonVar = JSON::parse (jsonOutput);

                        if (auto* object = jsonVar.getDynamicObject())
                        {
                            auto scaleFactorVar = object->getProperty (name);

                            if (! scaleFactorVar.isVoid())
                            {
                                auto scaleFactor = ((double) scaleFactorVar) / 8.0;

                                if (scaleFactor > 0.0)
                                    return scaleFactor;
                            }
                        }
                    }
                }
            }
        }

        {
            // Other gnome based distros now use gsettings for a global scale factor
            ChildProcess gsettings;

            if (File ("/usr/bin/gsettings").existsAsFile()
                && gsettings.start ("/usr/bin/gsettings get org.gnome.desktop.interface scaling-factor", ChildProcess::wantStdOut))
            {
                if (gsettings.waitForProcessToFinish (200))
                {
                    auto gsettingsOutput = StringArray::fromTokens (gsettings.readAllProcessOutput(), true);

                    if (gsettingsOutput.size() >= 2 && gsettingsOutput[1].length() > 0)
                    {
                        auto scaleFactor = gsettingsOutput[1].getDoubleValue();

                        if (scaleFactor > 0.0)
                            return scaleFactor;

                        return 1.0;
                    }
                }
            }
        }
]=]
[=[
        // No process is started to ask the desktop (dconf, gsettings): this runs in a host's
        // process.
        ignoreUnused (name);
]=])

zep2_read_juce_module_file(juce_gui_basics "windows/juce_ComponentPeer.cpp" _zep2_peer_text _zep2_peer_source)

# 8. Asking for peers (as the X event handler does for a structure event of any window on the
#    display) reads the desktop only if it exists: without one there are no peers.
zep2_mend_text(_zep2_peer_text "${_zep2_peer_source}"
[=[
int ComponentPeer::getNumPeers() noexcept
{
    return Desktop::getInstance().peers.size();
}

ComponentPeer* ComponentPeer::getPeer (const int index) noexcept
{
    return Desktop::getInstance().peers [index];
}

ComponentPeer* ComponentPeer::getPeerFor (const Component* const component) noexcept
{
    for (auto* peer : Desktop::getInstance().peers)
        if (&(peer->getComponent()) == component)
            return peer;

    return nullptr;
}

bool ComponentPeer::isValidPeer (const ComponentPeer* const peer) noexcept
{
    return Desktop::getInstance().peers.contains (const_cast<ComponentPeer*> (peer));
}
]=]
[=[
// Every peer registers with the desktop, so without a desktop there are none: these lookups never
// make one (making it asks the system's settings, which a plug-in's host must not pay for).
int ComponentPeer::getNumPeers() noexcept
{
    return Desktop::instance != nullptr ? Desktop::instance->peers.size() : 0;
}

ComponentPeer* ComponentPeer::getPeer (const int index) noexcept
{
    return Desktop::instance != nullptr ? Desktop::instance->peers [index] : nullptr;
}

ComponentPeer* ComponentPeer::getPeerFor (const Component* const component) noexcept
{
    if (Desktop::instance != nullptr)
        for (auto* peer : Desktop::instance->peers)
            if (&(peer->getComponent()) == component)
                return peer;

    return nullptr;
}

bool ComponentPeer::isValidPeer (const ComponentPeer* const peer) noexcept
{
    return Desktop::instance != nullptr && Desktop::instance->peers.contains (const_cast<ComponentPeer*> (peer));
}
]=])

zep2_use_mended_module(juce_gui_basics "${_zep2_gui_file}" "${_zep2_gui_text}"
                       "windows/juce_ComponentPeer.cpp" "${_zep2_peer_text}")
