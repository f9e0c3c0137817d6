// A host with no X error handler of its own, as most plain Xlib hosts are: there, Xlib's default
// handler ends the process on the first X error any code in it provokes, a loaded module's
// included. This one records the errors instead, opens and closes a module's editor on the
// display it is given (meant to be a server without a window manager), lets every connection
// settle and lists what was raised.
//
// Usage: zep2_bare_display_host <module: VST3 bundle or VST2 shared object> <display name>
// Prints each kind of X error raised with its count, then "x-errors <total>", then "forks <n>":
// the processes forked from when the host's own desktop was made until the module was unloaded.
// Exit code 0 when no error was raised.

#include "HostProbes.h"
#include "EditorHostWindow.h"
#include "host/PluginHost.h"
#include "support/ForkCounter.h"
#include "support/MessageLoop.h"

#include <cstdlib>
#include <iostream>
#include <map>

namespace
{
/** Opens the editor twice, each time for about two seconds, and closes it. */
bool bareDisplayHostRun (const juce::File& module)
{
    juce::String error;
    auto plugin = HostTools::loadPlugin (module, 48000.0, 512, error);

    if (plugin == nullptr)
    {
        std::cout << "cannot load the module: " << error << std::endl;
        return false;
    }

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cout << "no editor" << std::endl;
            return false;
        }

        Integration::EditorHostWindow window (*editor);

        if (! TestSupport::pumpUntil ([&] { return window.getWidth() == 800 && window.getHeight() == 494; }, 10000))
            std::cout << "the editor did not take its size: " << window.getWidth() << " x " << window.getHeight() << std::endl;

        TestSupport::pumpMessages (2000);
    }

    // Whatever the closing sent reaches the server and its answers are read.
    TestSupport::pumpMessages (500);
    plugin.reset();
    TestSupport::pumpMessages (500);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cout << "usage: zep2_bare_display_host <module> <display>" << std::endl;
        return 2;
    }

    setenv ("DISPLAY", argv[2], 1);

    // The modules keep their settings file in a home folder of this run's own.
    const auto home = juce::File::createTempFile ("zep2-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    if (! HostProbes::recordXErrors())
    {
        std::cout << "no libX11" << std::endl;
        return 2;
    }

    bool ran = false;
    int forks = -1;
    {
        // Once the instances and JUCE are gone, so is each module's X connection: closing one
        // reads every error the server still had to send it.
        juce::ScopedJuceInitialiser_GUI juce;

        // The host's own desktop is made first: what is counted from here on is the module's.
        juce::Desktop::getInstance();
        const int forksBefore = TestSupport::countForks();
        ran = bareDisplayHostRun (juce::File (argv[1]));
        forks = TestSupport::countForks() - forksBefore;
    }

    home.deleteRecursively();
    const auto errors = HostProbes::recordedXErrors();
    std::map<std::string, int> counts;

    for (const auto& e : errors)
        ++counts[e];

    for (const auto& [e, count] : counts)
        std::cout << e << " (" << count << " times)" << std::endl;

    std::cout << "x-errors " << errors.size() << std::endl;
    std::cout << "forks " << forks << std::endl;

    if (! HostProbes::xErrorRecorderStillInstalled())
    {
        std::cout << "something replaced the host's X error handler" << std::endl;
        return 1;
    }

    return ran && errors.empty() ? 0 : 1;
}
