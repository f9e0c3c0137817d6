// The modules' editors on an X server of the test's own, in a host that keeps Xlib's default
// error handling: without a window manager, where one X error would end such a host; and with a
// window manager's work area announced, where JUCE asks the display's scale.

#include "HostProbes.h"
#include "ModuleFixture.h"

#if JUCE_LINUX

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Integration;

namespace
{
/** An X server of the test's own: no window manager and no client before ours, so it knows only
    the atoms it makes itself. (The suite's shared server has every atom some test process made.) */
class BareXServer
{
public:
    BareXServer()
    {
        int output[2];
        if (::pipe2 (output, O_CLOEXEC) != 0)
            return;

        // -displayfd: the server picks a free display and writes its number once it accepts
        // clients. -noreset: it keeps running between the host's connections.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, output[1], 1);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* arguments[] = { "Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", nullptr };

        if (posix_spawnp (&process, "Xvfb", &actions, nullptr, const_cast<char* const*> (arguments), environ) != 0)
            process = 0;

        posix_spawn_file_actions_destroy (&actions);
        ::close (output[1]);

        juce::String number;
        char c = 0;
        while (process != 0 && ::read (output[0], &c, 1) == 1 && c != '\n')
            number += juce::String::charToString (c);

        ::close (output[0]);

        if (number.isNotEmpty() && number.containsOnly ("0123456789"))
            name = ":" + number;
    }

    ~BareXServer()
    {
        // Asked to end, the server removes its lock file and socket.
        if (process != 0)
        {
            ::kill (process, SIGTERM);
            ::waitpid (process, nullptr, 0);
        }
    }

    juce::String name;   // empty when the server did not start

private:
    pid_t process = 0;
};

class BareDisplay : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (BareDisplay, editorOpensAndClosesWithoutRaisingAnXError)
{
    BareXServer server;
    ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";

    juce::ChildProcess host;
    ASSERT_TRUE (host.start (juce::StringArray { ZEP2_BARE_DISPLAY_HOST, moduleFile (GetParam()).getFullPathName(), server.name }));
    const auto output = host.readAllProcessOutput();
    EXPECT_EQ (host.getExitCode(), 0u) << output;   // lists the errors raised
    EXPECT_TRUE (output.contains ("x-errors 0"));
}

// Where a window manager announces the screen's work area, JUCE asks each display's scale as its
// desktop is made, which it did through child processes.
TEST_P (BareDisplay, editorOpensAndClosesWithoutForkingWhereAWindowManagerAnnouncesAWorkArea)
{
    BareXServer server;
    ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_TRUE (HostProbes::announceAWorkArea (server.name.toStdString()));

    juce::ChildProcess host;
    ASSERT_TRUE (host.start (juce::StringArray { ZEP2_BARE_DISPLAY_HOST, moduleFile (GetParam()).getFullPathName(), server.name }));
    const auto output = host.readAllProcessOutput();
    EXPECT_EQ (host.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("forks 0")) << output;
}

INSTANTIATE_TEST_SUITE_P (Formats, BareDisplay, ::testing::Values (Format::vst3, Format::vst2), formatTestName);

#endif
