#include "processor/TestProductProcessor.h"
#include "processor/ZEP2AudioProcessor.h"
#include "support/MessageLoop.h"
#include "support/SettingsRoot.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace ZaVoz;

namespace
{
/** The product as it is, except that every piece leaves its processing hook as ones: what comes
    out of the block entry is then the output fade level itself. */
class SuspensionStressProduct : public ZEP2AudioProcessor
{
public:
    void processBlockInternal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ZEP2AudioProcessor::processBlockInternal (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, buffer.getNumSamples());
    }
};

/** Runs blocks as a host's audio thread does (under the callback lock, cleared while suspended),
    switching the real-time mode now and then as the VST3 client may before a block. */
class SuspensionStressAudio
{
public:
    explicit SuspensionStressAudio (SuspensionStressProduct& p) : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~SuspensionStressAudio()
    {
        stop.store (true);
        thread.join();
    }

    /** The output level of the last block and how many blocks ran. */
    float getLastLevel() const noexcept { return lastLevel.load(); }
    int getNumBlocks() const noexcept { return numBlocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (11);
        bool offline = false;

        while (! stop.load())
        {
            if (random.nextInt (40) == 0)
                processor.setNonRealtime (offline = ! offline);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.1f * (random.nextFloat() - 0.5f));

            TestSupport::runHostBlock (processor, buffer, midi);

            lastLevel.store (buffer.getSample (0, 255));
            ++numBlocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    SuspensionStressProduct& processor;
    std::atomic<bool> stop { false };
    std::atomic<float> lastLevel { 0.0f };
    std::atomic<int> numBlocks { 0 };
    std::thread thread;
};
} // namespace

TEST (SuspensionStress, restoresAndSwitchesFromTwoThreadsWithAudioRunningAlwaysEndAtFullLevel)
{
    const TestSupport::ScopedSettingsRoot settingsRoot ("zep2-suspension-stress");
    {
        SuspensionStressProduct processor;
        processor.prepareToPlay (48000.0, 256);

        // Two host states that differ in the output gain.
        juce::MemoryBlock quieter, louder;
        processor.getOutputGainParameter().setValueNotifyingHost (0.5f);
        processor.getStateInformation (quieter);
        processor.getOutputGainParameter().setValueNotifyingHost (0.9f);
        processor.getStateInformation (louder);

        SuspensionStressAudio audio (processor);
        juce::Random random (20240611);

        for (int round = 0; round < 8; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));

            // The host thread keeps restoring, re-preparing and writing the parameter while the
            // message thread runs one faded operation.
            std::atomic<bool> roundDone { false };
            const auto hostSeed = random.nextInt64();
            std::thread host ([&processor, &roundDone, &quieter, &louder, hostSeed]
            {
                juce::Random hostRandom (hostSeed);

                while (! roundDone.load())
                {
                    switch (hostRandom.nextInt (4))
                    {
                        case 0:  processor.setStateInformation (quieter.getData(), (int) quieter.getSize()); break;
                        case 1:  processor.setStateInformation (louder.getData(), (int) louder.getSize()); break;
                        case 2:  processor.reprepare(); break;
                        default: processor.getOutputGainParameter().setValueNotifyingHost (hostRandom.nextFloat()); break;
                    }

                    std::this_thread::sleep_for (std::chrono::milliseconds (hostRandom.nextInt (20)));
                }
            });

            TestSupport::pumpMessages (random.nextInt (50));

            switch (round % 3)
            {
                case 0:  processor.switchABState(); break;
                case 1:  processor.copyStateToABSlot(); break;
                default: processor.restoreDefaultState(); break;
            }

            roundDone.store (true);
            host.join();

            // Every suspension has ended: the level comes back to 1 and stays there.
            const int blocksBefore = audio.getNumBlocks();
            EXPECT_TRUE (TestSupport::pumpUntil ([&]
            {
                return processor.getSuspendCount() == 0 && processor.getNumPendingJobs() == 0
                       && audio.getNumBlocks() > blocksBefore + 2 && audio.getLastLevel() == 1.0f;
            }, 5000)) << "level " << audio.getLastLevel() << ", suspend count " << processor.getSuspendCount()
                      << ", pending jobs " << processor.getNumPendingJobs();
        }
    }
}
