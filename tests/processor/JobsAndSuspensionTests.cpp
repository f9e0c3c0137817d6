#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "processor/TestProductProcessor.h"
#include "support/MessageLoop.h"
#include "support/Polling.h"

using TestSupport::TestProductProcessor;

namespace
{
/** Runs blocks of ones and returns the last block's output. */
juce::AudioBuffer<float> runOnes (TestProductProcessor& p, int numBlocks, int blockSize)
{
    juce::AudioBuffer<float> buffer;
    for (int i = 0; i < numBlocks; ++i)
    {
        buffer = TestSupport::makeConstantBuffer (2, blockSize, 1.0f);
        p.runBlock (buffer);
    }
    return buffer;
}

/** The processor's own clock, but the message thread is held (as if pre-empted on a busy
    machine) for the given time after each of its readings, such as those of the fade waits. */
void holdMessageThreadAfterClockReadings (TestProductProcessor& p, int holdMs)
{
    if (holdMs <= 0)
        return;

    p.millisecondClock = [holdMs]
    {
        const auto now = (juce::int64) juce::Time::getMillisecondCounterHiRes();
        if (juce::MessageManager::existsAndIsCurrentThread())
            juce::Thread::sleep (holdMs);
        return now;
    };
}
}

TEST (JobsAndSuspension, nestedSuspensionFadesAndFlagsOnlyAtTheOutermostLevel)
{
    // Before any preparation, on the message thread.
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
    TestProductProcessor p;

    p.suspendProcessingFaded (true);
    EXPECT_TRUE (p.isSuspended());
    EXPECT_EQ (p.getNumPendingJobs(), 1); // the fade-out

    p.suspendProcessingFaded (true);
    EXPECT_EQ (p.getSuspendCount(), 2);
    EXPECT_EQ (p.getNumPendingJobs(), 1);

    p.resumeProcessingFaded (true);
    EXPECT_TRUE (p.isSuspended());
    EXPECT_EQ (p.getNumPendingJobs(), 1);

    p.resumeProcessingFaded (true);
    EXPECT_FALSE (p.isSuspended());
    EXPECT_EQ (p.getSuspendCount(), 0);
    EXPECT_EQ (p.getNumPendingJobs(), 2); // fade-out and fade-in, both with delay 0

    // They run back to back before the first sample: the fade-in starts from the level the
    // fade-out reached, still 1, so the first audio passes unchanged.
    p.prepare (48000.0, 64);
    const auto out = runOnes (p, 1, 64);
    EXPECT_EQ (p.getNumPendingJobs(), 0);
    EXPECT_EQ (out.findMinMax (0, 0, 64), juce::Range<float> (1.0f, 1.0f));
}

TEST (JobsAndSuspension, fadesOffTheMessageThreadQueueNothing)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);

    std::thread worker ([&p]
    {
        p.suspendProcessingFaded (true);
        p.resumeProcessingFaded (true);
    });
    worker.join();

    EXPECT_EQ (p.getNumPendingJobs(), 0);
    EXPECT_EQ (p.getSuspendCount(), 0);
    EXPECT_FALSE (p.isSuspended());
}

TEST (JobsAndSuspension, runningPendingJobsRunsTheParkedJobFirst)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);

    // A fade-out due after 480 samples: the first block parks it with 416 samples to go.
    ASSERT_TRUE (p.addFadeLevelJob (0.01f, 0.0001f, 0.0f));
    runOnes (p, 1, 64);
    EXPECT_EQ (p.getNumPendingJobs(), 1);

    // A later fade-in, then everything runs at once (as the queue thread does when audio stops).
    ASSERT_TRUE (p.addFadeLevelJob (0.0f, 0.0001f, 1.0f));
    p.runPendingJobs();
    EXPECT_EQ (p.getNumPendingJobs(), 0);

    // Run in queue order the fade-in wins; the output must not end silent.
    const auto out = runOnes (p, 20, 64);
    EXPECT_EQ (out.findMinMax (0, 0, 64), juce::Range<float> (1.0f, 1.0f));
}

TEST (JobsAndSuspension, queueThreadRunsJobsWhileNoAudioIsProcessed)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);
    ASSERT_TRUE (p.addFadeLevelJob (0.0f, 0.001f, 0.0f));

    // Host bypass keeps running blocks but processes no audio, so the job waits for the queue thread.
    auto bypassed = TestSupport::makeConstantBuffer (2, 64, 1.0f);
    EXPECT_TRUE (TestSupport::pumpUntil ([&]
    {
        p.runBypassedBlock (bypassed);
        juce::Thread::sleep (5);
        return p.getNumPendingJobs() == 0;
    }, 5000));

    // The fade (48 samples) was started by the queue thread and applies to the next audio.
    const auto out = runOnes (p, 1, 64);
    EXPECT_LT (out.getSample (0, 10), 1.0f);
    EXPECT_EQ (out.getSample (0, 63), 0.0f);
}

TEST (JobsAndSuspension, aFullRingIsDrainedBeforeTheNextPush)
{
    TestProductProcessor p;
    p.prepare (48000.0, 64);

    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE (p.addFadeLevelJob (1.0f, 0.1f, (float) (i % 2))) << "push " << i;

    EXPECT_LE (p.getNumPendingJobs(), 99);
}

TEST (JobsAndSuspension, overlappingSuspensionsOfTwoThreadsAlwaysBringTheLevelBack)
{
    // The message thread fades (A/B, defaults); a host thread restores without fading. Whichever
    // resumes last, the level must come back once the last suspension has ended.
    enum class Side { message, host };
    struct Step { Side side; bool suspend; bool fade; };
    struct Case { const char* name; std::vector<Step> steps; };

    const Case cases[] = {
        { "host resumes last", { { Side::message, true, true }, { Side::host, true, false },
                                 { Side::message, false, true }, { Side::host, false, false } } },
        { "host asks for a fade it cannot make", { { Side::message, true, true }, { Side::host, true, true },
                                                   { Side::message, false, true }, { Side::host, false, true } } },
        { "message resumes last", { { Side::host, true, false }, { Side::message, true, true },
                                    { Side::host, false, false }, { Side::message, false, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestProductProcessor p;
        p.prepare (48000.0, 512);

        for (const auto& step : c.steps)
        {
            auto run = [&p, step]
            {
                if (step.suspend)
                    p.suspendProcessingFaded (step.fade);
                else
                    p.resumeProcessingFaded (step.fade);
            };

            if (step.side == Side::message)
                run();
            else
                std::thread (run).join();
        }

        EXPECT_EQ (p.getSuspendCount(), 0);
        EXPECT_FALSE (p.isSuspended());

        // 0.32 s of audio: longer than any fade.
        const auto out = runOnes (p, 30, 512);
        EXPECT_EQ (out.findMinMax (0, 0, 512), juce::Range<float> (1.0f, 1.0f));
        EXPECT_EQ (p.getNumPendingJobs(), 0);
    }
}

TEST (JobsAndSuspension, aFadedSuspensionWaitsForALateAudioThreadToEndTheFadeOut)
{
    // A host's audio thread running late, as on a busy machine: a 256-sample block every 20 ms,
    // a quarter of real time, so the 0.2 s fade-out takes about 0.75 s. Suspending before it has
    // ended cuts the sound off mid-fade: a click. Also with the message thread held after each
    // clock reading, while blocks go on.
    for (const int holdMs : { 0, 30 })
    {
        SCOPED_TRACE ("held " + std::to_string (holdMs) + " ms");
        TestProductProcessor p;
        holdMessageThreadAfterClockReadings (p, holdMs);
        p.prepare (48000.0, 256);

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<float> lastRunningLevel { 1.0f }; // last sample of the last block not cleared for a suspension

        std::thread audio ([&]
        {
            auto buffer = TestSupport::makeConstantBuffer (2, 256, 1.0f);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 256);

                {
                    // Recorded under the callback lock, so the suspension never overtakes the record.
                    const juce::ScopedLock sl (p.getCallbackLock());
                    if (! TestSupport::runHostBlock (p, buffer, midi))
                        lastRunningLevel.store (buffer.getSample (0, 255));
                }

                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });

        ASSERT_TRUE (TestSupport::pollUntil ([&] { return blocks.load() > 0; }));
        p.suspendProcessingFaded (true);
        EXPECT_TRUE (p.isSuspended());
        EXPECT_EQ (lastRunningLevel.load(), 0.0f);

        p.resumeProcessingFaded (true);
        EXPECT_TRUE (TestSupport::pollUntil ([&] { return lastRunningLevel.load() == 1.0f; }));

        stop.store (true);
        audio.join();
    }
}

TEST (JobsAndSuspension, aBlockStampedBetweenTheFadeWaitsReadingsNeverEndsItEarly)
{
    // The message thread is pre-empted right after each clock reading in the fade wait, and the
    // audio thread processes a block meanwhile, stamped a millisecond later than that reading.
    // Time is a counter here that moves only with those blocks, so the readings come in this
    // order whatever the machine does. A newer stamp means audio is still coming: the wait must
    // last until the fade has run its course.
    TestProductProcessor p;
    p.prepare (48000.0, 256);

    std::atomic<juce::int64> clockMs { 1000 };
    std::atomic<float> lastRunningLevel { 1.0f }; // last sample of the last block not cleared for a suspension

    const auto audioBlock = [&p, &lastRunningLevel]
    {
        auto buffer = TestSupport::makeConstantBuffer (2, 256, 1.0f);
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (p.getCallbackLock());
        if (! TestSupport::runHostBlock (p, buffer, midi))
            lastRunningLevel.store (buffer.getSample (0, 255));
    };

    p.millisecondClock = [&clockMs, &audioBlock]
    {
        const auto now = clockMs.load();
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            ++clockMs;
            std::thread (audioBlock).join();
        }
        return now;
    };

    std::thread (audioBlock).join(); // audio comes until the click
    p.suspendProcessingFaded (true);
    EXPECT_EQ (lastRunningLevel.load(), 0.0f); // the fade-out ended before the cut

    p.resumeProcessingFaded (true);
    EXPECT_EQ (lastRunningLevel.load(), 1.0f); // and the fade-in before the wait returned
}

TEST (JobsAndSuspension, aFadedSwitchHoldsTheMessageThreadOnlyWhileSamplesAreProcessed)
{
    // What the host's audio thread does while the message thread makes a faded suspend and
    // resume (an A/B switch, a reset, a preset load). Where samples keep coming the fade-out must
    // end before the cut; where none come (an empty block processes none) the message thread may
    // be held only for the fades' nominal waits plus a short grace, about 0.45 s here, not up to
    // the 10 s limit of each wait.
    enum class Host { realTime, emptyBlocks, stopped, bypassed, lateButRunning };
    struct Case
    {
        const char* name;
        Host before;       // until the click
        Host atClick;      // from just before the click on
        bool fadeOutHeard; // the last processed sample before the cut is silent
    };

    const Case cases[] = {
        { "real time", Host::realTime, Host::realTime, true },
        { "only empty blocks", Host::emptyBlocks, Host::emptyBlocks, false },
        { "audio, then only empty blocks", Host::realTime, Host::emptyBlocks, false },
        { "stopped 100 ms before", Host::realTime, Host::stopped, false },
        { "host bypass", Host::bypassed, Host::bypassed, false },
        { "late but running", Host::lateButRunning, Host::lateButRunning, true },
    };

    constexpr int blockSize = 256; // 5.3 ms at 48 kHz

    for (const auto& c : cases)
    for (const int holdMs : { 0, 30 }) // and with the message thread held after each clock reading
    {
        SCOPED_TRACE (c.name + std::string (", held ") + std::to_string (holdMs) + " ms");
        TestProductProcessor p;
        holdMessageThreadAfterClockReadings (p, holdMs);
        p.prepare (48000.0, blockSize);

        std::atomic<Host> host { c.before };
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<float> lastRunningLevel { 1.0f }; // last sample of the last processed, unsuspended block

        std::thread audio ([&]
        {
            auto buffer = TestSupport::makeConstantBuffer (2, blockSize, 1.0f);
            juce::AudioBuffer<float> empty (2, 0);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                const auto mode = host.load();

                if (mode == Host::stopped)
                {
                    juce::Thread::sleep (5);
                    continue;
                }

                if (mode == Host::emptyBlocks)
                {
                    TestSupport::runHostBlock (p, empty, midi);
                }
                else
                {
                    for (int ch = 0; ch < 2; ++ch)
                        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);

                    // Recorded under the callback lock, so the suspension never overtakes the record.
                    const juce::ScopedLock sl (p.getCallbackLock());
                    const bool bypassed = mode == Host::bypassed;
                    if (! TestSupport::runHostBlock (p, buffer, midi, bypassed) && ! bypassed)
                        lastRunningLevel.store (buffer.getSample (0, blockSize - 1));
                }

                ++blocks;
                juce::Thread::sleep (mode == Host::lateButRunning ? 20 : 5); // a quarter of real time, or real time
            }
        });

        ASSERT_TRUE (TestSupport::pollUntil ([&] { return blocks.load() > 2; }));

        if (c.atClick != c.before)
        {
            host.store (c.atClick);
            const int seen = blocks.load();

            if (c.atClick == Host::stopped)
                juce::Thread::sleep (100);
            else
                ASSERT_TRUE (TestSupport::pollUntil ([&] { return blocks.load() > seen + 1; }));
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        p.suspendProcessingFaded (true);
        const bool fadeOutHeard = lastRunningLevel.load() == 0.0f;
        p.resumeProcessingFaded (true);
        const auto heldMs = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_EQ (fadeOutHeard, c.fadeOutHeard);
        if (! c.fadeOutHeard)
            EXPECT_LT (heldMs, 1000.0);

        // Nothing piles up: the audio thread or, without processed samples, the queue thread
        // runs both fades; where audio runs, the level comes back.
        EXPECT_TRUE (TestSupport::pollUntil ([&] { return p.getNumPendingJobs() == 0; }, 10000));
        if (c.fadeOutHeard)
            EXPECT_TRUE (TestSupport::pollUntil ([&] { return lastRunningLevel.load() == 1.0f; }));

        stop.store (true);
        audio.join();
    }
}
