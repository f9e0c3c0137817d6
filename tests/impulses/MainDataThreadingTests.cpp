#include "impulses/ChannelRouting.h"
#include "impulses/ConvolutionPluginV2_MainData.h"

#include "support/MessageLoop.h"
#include "tests/impulses/ImpulseTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ZaVoz;

// Host preparation, state restores and parameter changes from their own threads while audio runs:
// built to be run under ThreadSanitizer (ZEP2_TSAN), where a race or a lock-order inversion is
// reported; a deadlock shows as threads that never finish.
TEST (MainDataThreading, prepareRestoreAndChangesFromThreeThreadsNeitherRaceNorDeadlock)
{
    const auto impulse = ImpulseTest::makeImpulse (4, 2400, 41);
    ImpulseTest::FakeOwner owner;
    ImpulseTest::Library library ("Entry", ImpulseTest::makeImpulseTreeData (impulse, 96000.0));
    ConvolutionPluginV2_MainData mainData (owner, { &library });
    mainData.arrangement.setMemoryAccessIdentifier ("Entry");
    mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (RoutingMode::trueStereo)));

    {
        const juce::ScopedLock sl (owner.setupLock);
        owner.prepared = true;
        mainData.prepareToPlay();
    }

    // Two states to switch between.
    mainData.parameters.setFloat (MainDataParameters::getPitchId(), 2.0f);
    const auto stateA = mainData.toValueTree();
    mainData.parameters.setFloat (MainDataParameters::getPitchId(), -2.0f);
    mainData.parameters.setFloat (MainDataParameters::getEndPositionId(), 0.5f);
    const auto stateB = mainData.toValueTree();

    std::atomic<bool> stop { false };
    std::atomic<int> audioBlocks { 0 }, prepares { 0 }, restores { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> in (2, 256), out (2, 256);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (in.getWritePointer (c), 0.25f, 256);

        while (! stop.load())
        {
            {
                const juce::ScopedLock sl (owner.callbackLock);
                mainData.processBlock (out, in);
            }
            ++audioBlocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::thread host ([&]
    {
        while (! stop.load())
        {
            {
                // The base processor prepares its product under its set-up lock.
                const juce::ScopedLock sl (owner.setupLock);
                mainData.prepareToPlay();
            }
            ++prepares;
            std::this_thread::sleep_for (std::chrono::milliseconds (15));
        }
    });

    std::thread presets ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            mainData.fromValueTree (i % 2 == 0 ? stateA : stateB);
            (void) mainData.toValueTree();
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    // This thread is the message thread: parameter changes and their change callbacks.
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    for (int i = 0; juce::Time::getMillisecondCounter() < end; ++i)
    {
        mainData.parameters.setFloat (MainDataParameters::getBeginPositionId(), (float) (i % 5) * 0.05f);
        mainData.updateInterconnectionLayout();
        TestSupport::pumpMessages (5);
    }

    // A deadlock leaves a thread hanging here, and the test runner's time limit reports it.
    stop = true;
    audio.join();
    host.join();
    presets.join();

    EXPECT_GT (audioBlocks.load(), 0);
    EXPECT_GT (prepares.load(), 0);
    EXPECT_GT (restores.load(), 0);

    // Whatever the order, the data ends in a usable state.
    mainData.fromValueTree (stateA);
    {
        const juce::ScopedLock sl (owner.callbackLock);
        auto* current = static_cast<ZNKernel*> (mainData.getKernelProcessor().getCurrentKernel());
        ASSERT_NE (current, nullptr);
        EXPECT_TRUE (current->isValid());
    }
}
