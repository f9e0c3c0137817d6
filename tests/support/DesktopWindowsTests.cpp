#include <gtest/gtest.h>

#include "support/DesktopWindows.h"

#if defined(__linux__)
 #include <atomic>
 #include <cerrno>
 #include <chrono>
 #include <cstddef>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <string>
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <thread>
 #include <unistd.h>
 #include <vector>

namespace
{
/** A display that drops every connection while it is being set up, the way a bare X server does
    when it resets: a client that has connected but whose set-up the server has not read yet is
    closed. In a real server the client's write of its set-up then meets the closed connection only
    when the close falls between the client's check of the connection and its write; here it
    always does. The server stops reading each connection as it takes it, so the client still finds
    the connection writable and writes into a broken pipe. The client is held back between its
    connect and its write by its cookie file, a FIFO that opens only once the connection has been
    taken (Xlib reads the cookies after connecting and before writing the set-up). */
class DesktopWindowsDroppingDisplay
{
public:
    DesktopWindowsDroppingDisplay()
    {
        cookiePath = "/tmp/zep2-dropping-display-" + std::to_string (getpid());
        unlink (cookiePath.c_str());
        if (mkfifo (cookiePath.c_str(), 0600) != 0)
            return;

        // An X server of display N listens on the abstract socket "/tmp/.X11-unix/XN" (Xlib tries it
        // first); a number whose name is taken belongs to a real server.
        for (int number = 7000 + (int) (getpid() % 1000); number < 9000 && listener < 0; ++number)
        {
            const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string (number);
            address = {};
            address.sun_family = AF_UNIX;
            std::memcpy (address.sun_path + 1, path.data(), path.size());
            addressLength = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size());

            if (fd >= 0 && bind (fd, reinterpret_cast<const sockaddr*> (&address), addressLength) == 0 && listen (fd, 16) == 0)
            {
                listener = fd;
                displayName = ":" + std::to_string (number);
            }
            else if (fd >= 0)
            {
                close (fd);
            }
        }

        if (listener >= 0)
            server = std::thread ([this] { serve(); });
    }

    ~DesktopWindowsDroppingDisplay()
    {
        if (listener >= 0)
        {
            // A connection of our own wakes the server's accept; it then sees that it should stop.
            stopping = true;
            const int waker = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            connect (waker, reinterpret_cast<const sockaddr*> (&address), addressLength);
            server.join();
            close (waker);
            close (listener);
        }

        for (int fd : taken)
            close (fd);

        unlink (cookiePath.c_str());
    }

    bool isListening() const { return listener >= 0; }
    const char* getName() const { return displayName.c_str(); }
    const char* getCookiePath() const { return cookiePath.c_str(); }
    int getNumConnectionsDropped() const { return dropped.load(); }

private:
    void serve()
    {
        for (;;)
        {
            const int client = accept (listener, nullptr, nullptr);

            if (client < 0 || stopping)
            {
                if (client >= 0)
                    close (client);
                return;
            }

            shutdown (client, SHUT_RD);
            taken.push_back (client);
            ++dropped;
            releaseCookieReader();
        }
    }

    /** Lets the client's cookie read finish with no cookies: waits (bounded) for it to open the
        FIFO, then closes the writing end at once. */
    void releaseCookieReader()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (std::chrono::steady_clock::now() < giveUp)
        {
            const int fd = open (cookiePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

            if (fd >= 0)
            {
                close (fd);
                return;
            }

            if (errno != ENXIO) // ENXIO: nobody reads it yet
                return;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    std::string cookiePath, displayName;
    sockaddr_un address {};
    socklen_t addressLength = 0;
    int listener = -1;
    std::atomic<bool> stopping { false };
    std::thread server;
    std::vector<int> taken;      // server thread only until it is joined
    std::atomic<int> dropped { 0 };
};

/** Sets an environment variable for its life. */
class DesktopWindowsScopedEnvironment
{
public:
    DesktopWindowsScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old, hadValue = true;

        setenv (name, value, 1);
    }

    ~DesktopWindowsScopedEnvironment()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

// SIGPIPE keeps its default action here: without the guard the first set-up write ends the test
// process, as it ended test processes under a resetting Xvfb.
TEST (DesktopWindows, aDisplayDroppingTheSetUpCostsTheAttemptNotTheProcess)
{
    DesktopWindowsDroppingDisplay display;
    ASSERT_TRUE (display.isListening());
    const DesktopWindowsScopedEnvironment cookies ("XAUTHORITY", display.getCookiePath());

    EXPECT_FALSE (TestSupport::prepareDesktopWindows (display.getName()));
    EXPECT_GT (display.getNumConnectionsDropped(), 1) << "a dropped set-up is tried again";
}
#else
TEST (DesktopWindows, aDisplayDroppingTheSetUpCostsTheAttemptNotTheProcess)
{
    GTEST_SKIP() << "X displays are a Linux matter";
}
#endif
