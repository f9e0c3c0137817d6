#include <atomic>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "engine/FakeKernel.h"

using namespace KernelTests;

// The audio thread renders while another thread changes the data in every way the processor
// allows (changes, direct submissions, synchronous rebuilds, resets). Run it under
// ThreadSanitizer (ZEP2_TSAN) to check the hand-over for data races; in every build it checks
// that the output stays a convex mix of kernel gains and that every kernel is deleted once.
TEST (TransitionKernelProcessorStress, audioThreadAgainstDataChanges)
{
    constexpr int blockSize = 64;
    constexpr float maxGain = 2.0f;
    const int firstId = ledger().made.load();

    std::atomic<bool> outputOutOfRange { false };
    std::atomic<int> blocksRendered { 0 };

    {
        Rig rig;
        rig.source.buildMs = 2;
        rig.source.delaySamples = 0;
        rig.source.set (1.0f, 0);
        rig.processor->prepare (2, blockSize, 2000, 48000, 500);
        rig.processor->updateKernel (true);

        std::atomic<bool> stop { false };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (in.getWritePointer (ch), 1.0f, blockSize);

            while (! stop.load())
            {
                rig.process (out, &in);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float y = out.getSample (ch, i);
                        if (! (y >= 0.0f && y <= maxGain + 1.0e-4f))
                            outputOutOfRange = true;
                    }

                blocksRendered.fetch_add (1);
                std::this_thread::yield();
            }
        });

        std::mt19937 random (20171130);
        std::uniform_int_distribution<int> action (0, 99), pause (0, 2);
        std::uniform_real_distribution<float> gain (0.25f, maxGain);

        // At least a second and a few thousand blocks, however loaded the machine is.
        const auto start = juce::Time::getMillisecondCounter();
        auto running = [&]
        {
            const auto elapsed = juce::Time::getMillisecondCounter() - start;
            return elapsed < 20000 && (elapsed < 1000 || blocksRendered.load() < 3000);
        };

        for (int stamp = 1; running(); ++stamp)
        {
            rig.source.set (gain (random), stamp);
            const int what = action (random);

            if (what < 70)
                rig.processor->updateKernel (false);
            else if (what < 88)
                rig.processor->submitKernel (rig.source.createKernel());
            else if (what < 94)
                rig.processor->reset();
            else
                rig.processor->updateKernel (true);

            juce::Thread::sleep (pause (random));
        }

        stop = true;
        audio.join();
    }

    EXPECT_GT (blocksRendered.load(), 100);
    EXPECT_FALSE (outputOutOfRange.load());
    EXPECT_EQ (ledger().buildsInside.load(), 0);
    EXPECT_EQ (countKernelsNotDeletedOnce (firstId), 0);
}
