// What the modules leave alone in their host's process: they start no process (a fork costs the
// host's audio thread copy-on-write page faults) and make no desktop while no editor is open,
// whatever other programs do on the display.

#include "HostProbes.h"
#include "EditorHostWindow.h"
#include "ModuleFixture.h"
#include "support/ExistingDesktop.h"
#include "support/ForkCounter.h"
#include "support/MessageLoop.h"

using namespace Integration;

namespace
{
/** An instance of the module, prepared; skipped where forks cannot be counted. */
class HostProcess : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (TestSupport::countForks() < 0)
            GTEST_SKIP() << "counts forks on Linux";
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (int blockSize)
    {
        auto plugin = load (GetParam(), 48000.0, blockSize);

        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, blockSize);

        return plugin;
    }
};

/** Whether the module's own desktop exists (1 or 0; -1 where it cannot be seen). */
int hostProcessModuleDesktop (Format f)
{
    return HostProbes::moduleDesktopExists (moduleBinary (f).getFullPathName().toStdString());
}

/** Plays noise through the instance in blocks of 64 for about the given time, with the host's
    messages dispatched between every few blocks. */
void hostProcessPlay (juce::AudioPluginInstance& plugin, int milliseconds)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    juce::Random random (44);
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    do
    {
        for (int b = 0; b < 8; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (ch, i, 0.05f * (random.nextFloat() * 2.0f - 1.0f));

            plugin.processBlock (buffer, midi);
        }

        TestSupport::pumpMessages (10);
    }
    while (juce::Time::getMillisecondCounterHiRes() < end);
}
} // namespace

TEST_P (HostProcess, aWindowMovedByAnotherProgramMakesNoDesktopAndForksNothing)
{
    auto plugin = loadPrepared (64);
    ASSERT_NE (plugin, nullptr);
    hostProcessPlay (*plugin, 100);
    ASSERT_EQ (hostProcessModuleDesktop (GetParam()), 0);
    const int forksBefore = TestSupport::countForks();

    // The module's X connection hears of every top-level window on the display: each move sends
    // it a structure event.
    ASSERT_TRUE (HostProbes::moveAWindowOfAnotherClient (20, [&] { hostProcessPlay (*plugin, 25); }));
    hostProcessPlay (*plugin, 1000);   // the last events reach the module and are handled

    EXPECT_EQ (TestSupport::countForks(), forksBefore);
    EXPECT_EQ (hostProcessModuleDesktop (GetParam()), 0);
    EXPECT_EQ (TestSupport::existingDesktop(), nullptr);   // nor in the host's own JUCE
}

TEST_P (HostProcess, openingAndClosingTheEditorForksNothing)
{
    auto plugin = loadPrepared (512);
    ASSERT_NE (plugin, nullptr);

    // The host's own desktop is made first: what is counted from here on is the module's.
    juce::Desktop::getInstance();
    TestSupport::pumpMessages (100);
    const int forksBefore = TestSupport::countForks();

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EditorHostWindow window (*editor);
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return window.getWidth() == 800 && window.getHeight() == 494; }, 10000));

        // The editor's window needs the module's desktop: the probe sees it.
        EXPECT_EQ (hostProcessModuleDesktop (GetParam()), 1);
        TestSupport::pumpMessages (200);   // settles before closing, as in the other editor tests
    }

    TestSupport::pumpMessages (200);
    EXPECT_EQ (TestSupport::countForks(), forksBefore);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostProcess, ::testing::Values (Format::vst3, Format::vst2), formatTestName);
