/*
 * Tests of the ZEP2 product processor, each building its own processor inside ProductFixture so
 * that the product's settings file lives in a temporary folder. They check that a restored state
 * names no files and leaves auto gain off, and that processing across a kernel change allocates
 * nothing. They also check that meters are fed only while an editor is open and that mono input
 * reaches both outputs under a limiter that holds full scale. The rest cover damaged settings
 * files that must neither break creation nor be overwritten, the limiter lamp going out over
 * cleared blocks, and that an instance without an editor makes no desktop and forks nothing.
 */
#include "processor/ZEP2AudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ExistingDesktop.h"
#include "support/ForkCounter.h"
#include "support/MessageLoop.h"
#include "support/SettingsRoot.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ZaVoz;

namespace
{
/** Keeps the settings file of the product in a temporary folder for the test's life. */
struct ProductFixture : public ::testing::Test
{
    const TestSupport::ScopedSettingsRoot settingsRoot { "zep2-product" };
    // A reference into settingsRoot, so it must stay declared after it: members initialise in
    // declaration order, and the folder has to exist first.
    const juce::File& root = settingsRoot.getFolder();
};

// Clears every channel first, so channels at or above numInputs stay silent; samples lie within
// ±0.05, a peak near -26 dBFS.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, int numInputs)
{
    buffer.clear();
    for (int ch = 0; ch < numInputs; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.05f * (random.nextFloat() * 2.0f - 1.0f));
}
} // namespace

TEST_F (ProductFixture, aRestoredStateNeverNamesFilesNorTurnsAutoGainOn)
{
    ZEP2AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::MemoryBlock block;
    processor.writeState (block);
    auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    auto mainData = tree.getChildWithName ("ConvolutionPluginMainData");
    ASSERT_TRUE (mainData.isValid());

    // A state that names a file on disk, with auto gain on and a routing of its own.
    auto arrangement = mainData.getChildWithName ("AudioFileArrangement");
    ASSERT_TRUE (arrangement.isValid());
    // The arrangement is emptied and then given one item whose path lies in the temporary folder,
    // so the named file cannot exist on disk.
    arrangement.removeAllChildren (nullptr);
    arrangement.setProperty ("MemoryAccessIdentifier", "", nullptr);
    juce::ValueTree item ("Item");
    juce::ValueTree location ("MultiPlatformFileLocation");
    location.setProperty ("Path", root.getChildFile ("missing.wav").getFullPathName(), nullptr);
    item.appendChild (location, nullptr);
    arrangement.appendChild (item, nullptr);
    mainData.getChildWithName ("Parameters").setProperty ("AutoGain", true, nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // Re-serialised with ValueTree's own writer, the format readFromData just read the block in.
    ASSERT_TRUE (processor.readState (out.getData(), (int) out.getDataSize(), true));

    auto& data = processor.getMainData();
    EXPECT_FALSE (data.parameters.getAutoGain());
    EXPECT_EQ (data.parameters.getAutoGainMethod(), 1);
    // The cleared identifier must come back as the product's own one, and the file item must be
    // dropped.
    EXPECT_EQ (data.arrangement.getMemoryAccessIdentifier(), "ZEP2_20171130");
    EXPECT_EQ (data.arrangement.getNumItems(), 0);
    // No error text shows that the dropped file reference never reached the engine.
    EXPECT_TRUE (data.engineErrorText.get().isEmpty()) << data.engineErrorText.get();
    EXPECT_TRUE (data.getKernelStatus());
}

TEST_F (ProductFixture, processingAllocatesNothingThroughAKernelChangeAndCrossFade)
{
    ZEP2AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.editorOpened(); // meters fed too

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (3);
    std::size_t allocations = 0;
    const int kernelsBefore = processor.getMainData().getNumKernelsCreated();

    for (int b = 0; b < 400; ++b) // a little over four seconds of audio
    {
        // The pitch change at block 20, about 0.21 s in, is what forces the new kernel counted
        // after the loop.
        if (b == 20)
            processor.getMainData().parameters.setFloat (MainDataParameters::getPitchId(), 1.0f);

        fillNoise (buffer, random, 2);
        {
            // Only the processBlock call is counted; fillNoise, the finiteness checks and message
            // pumping run outside the counter.
            TestSupport::ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations += counter.getCount();
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

        // One message per block lets work posted to the message thread run between blocks, as it
        // would in a host.
        TestSupport::pumpMessages (1);
    }

    EXPECT_GT (processor.getMainData().getNumKernelsCreated(), kernelsBefore);
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (processor.getOutputMeter().getPeak (0), 0.0f);
    processor.editorClosed();
}

TEST_F (ProductFixture, metersAreFedOnlyWhileAnEditorIsOpen)
{
    ZEP2AudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (4);

    fillNoise (buffer, random, 2);
    processor.processBlock (buffer, midi);
    // The noise peaks near 0.05, so a zero peak here shows the meter was not fed rather than fed
    // silence.
    EXPECT_EQ (processor.getInputMeter().getPeak (0), 0.0f);

    processor.editorOpened();
    fillNoise (buffer, random, 2);
    processor.processBlock (buffer, midi);
    EXPECT_GT (processor.getInputMeter().getPeak (0), 0.0f);
    processor.editorClosed();
}

TEST_F (ProductFixture, monoInputFeedsBothOutputsAndTheLimiterHoldsFullScale)
{
    ZEP2AudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak[2] = {};

    for (int b = 0; b < 40; ++b)
    {
        buffer.clear();
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 4.0f * std::sin (0.05f * (float) (b * 512 + i))); // +12 dBFS

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            peak[ch] = std::max (peak[ch], buffer.getMagnitude (ch, 0, 512));
    }

    // Both peaks above 0.5 show the mono input reached the right output too; the ceiling allows
    // 1e-6 of float rounding above 1.
    EXPECT_GT (peak[0], 0.5f);
    EXPECT_GT (peak[1], 0.5f);
    EXPECT_LE (std::max (peak[0], peak[1]), 1.0f + 1e-6f);
    EXPECT_TRUE (processor.isLimiterActive (0) || processor.isLimiterActive (1));
}

TEST_F (ProductFixture, damagedSettingsFileNeitherHangsNorCrashesCreationAndIsKept)
{
    // Each of these hung or crashed the plug-in while it was created (that is, in every host's
    // plug-in scan), through JUCE's XML parser.
    const std::string appearance = "<PROPERTIES><VALUE name=\"ScaleFactor\" val=\"1.5\"/><VALUE name=\"Appearance\" val=\"";
    const std::string texts[] = {
        "<PROPERTIES>=<?-\"?>=\n",
        "<PROPERTIES>E\xff",
        "<?<?xml>\xff",
        "<!DOCTYPE x [<!ENTITY a \"&xa;\">]><PROPERTIES><VALUE name=\"k\" val=\"&a;\"/></PROPERTIES>",
        appearance + "&lt;PROPERTIES&gt;=&lt;?-&quot;?&gt;=&#10;\"/></PROPERTIES>",
        appearance + "&lt;!DOCTYPE x [&lt;!ENTITY a &quot;&amp;xa;&quot;&gt;]&gt;&lt;CurrentState a=&quot;&amp;a;&quot;/&gt;\"/></PROPERTIES>",
    };

    // The settings file the product reads when it is created, inside the temporary folder.
    const auto settings = root.getChildFile ("Velmora/ZEP2 Processor/ZEP2 Processor.settings");
    ASSERT_TRUE (settings.create().wasOk());

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (settings.replaceWithData (text.data(), text.size()));
        {
            ZEP2AudioProcessor processor;
            processor.prepareToPlay (48000.0, 256);
            EXPECT_TRUE (processor.getMainData().getKernelStatus());
        }

        // Never overwritten, not even by the appearance saved when the processor went.
        juce::MemoryBlock after;
        ASSERT_TRUE (settings.loadFileAsData (after));
        EXPECT_EQ (after, juce::MemoryBlock (text.data(), text.size()));
    }
}

TEST_F (ProductFixture, limiterLampGoesOutOverBlocksThatCameBackCleared)
{
    ZEP2AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    auto runHot = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 8.0f * std::sin (0.05f * (float) i)); // +18 dBFS
        processor.processBlock (buffer, midi);
    };

    for (int b = 0; b < 20; ++b)
        runHot();
    // The lamp must be lit before the cleared blocks, or the final checks would prove nothing.
    ASSERT_TRUE (processor.isLimiterActive (0));

    // No current kernel: the kernel processor hands back cleared blocks from now on.
    processor.getMainData().getKernelProcessor().clearKernels();

    // 47 × 512 = 24064 samples, just over the 24000 of half a second at 48 kHz.
    for (int b = 0; b < 47; ++b) // half a second: any envelope below 100 ends below 1
    {
        runHot();
        // The input is still hot, so a zero magnitude shows the block came back cleared.
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    }

    EXPECT_FALSE (processor.isLimiterActive (0));
    EXPECT_FALSE (processor.isLimiterActive (1));
}

TEST_F (ProductFixture, anInstanceWithoutEditorLeavesTheDesktopAndChildProcessesAlone)
{
    // The desktop check below means nothing once another test has made the desktop.
    if (TestSupport::existingDesktop() != nullptr)
        GTEST_SKIP() << "an earlier test in this process made the desktop";

    const int forksBefore = TestSupport::countForks();
   #if JUCE_LINUX
    EXPECT_GE (forksBefore, 0);
   #endif
    {
        ZEP2AudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);

        // The constructor changed every skin colour; with no editor open no repaint is due, and
        // the timer's step, run now as it would run 500 ms later, touches nothing.
        auto& skin = processor.getSkinDb().get();
        EXPECT_FALSE (skin.isRepaintPending());

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (5);

        for (int b = 0; b < 60; ++b) // 0.64 s of audio, longer than the repaint delay
        {
            fillNoise (buffer, random, 2);
            processor.processBlock (buffer, midi);
            TestSupport::pumpMessages (1);
        }

        // The timer's step is run directly; it must neither create the desktop nor start a
        // process.
        skin.repaintDesktopComponents();
        EXPECT_EQ (TestSupport::existingDesktop(), nullptr);
        EXPECT_EQ (TestSupport::countForks(), forksBefore);

        // Once an editor is open, a colour change is repainted after the delay again.
        processor.editorOpened();
        skin.setColour ("FlatDesign__Text", juce::Colours::red);
        // With an editor open, the same kind of colour change schedules a repaint again, so the
        // earlier false result is due to the missing editor.
        EXPECT_TRUE (skin.isRepaintPending());
        processor.editorClosed();
    }

    EXPECT_EQ (TestSupport::existingDesktop(), nullptr);
    EXPECT_EQ (TestSupport::countForks(), forksBefore);
}
