/*
 * Tests the kernel processor from the audio side through `Rig`: `Player` plays the audio thread
 * with a constant 1.0 input, so each recorded sample shows the gains of the kernels it mixes. The
 * tests cover when a kernel takes over and how it fades, the countdown that holds back repeated
 * changes, the ready ring, reset, the destructor and a rebuild under the data lock. Builds are
 * held back with a closed `BuildGate`, then let go, and `waitUntil`/`playUntil` poll for the
 * processor's counters. The ledger counts kernels made and deleted, and tests that snapshot `made`
 * first end by requiring every kernel made since then to be deleted exactly once.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "engine/FakeKernel.h"
#include "support/AllocationCounter.h"

using namespace KernelTests;

namespace
{
// 256-sample blocks at 48 kHz: one block is about 5.3 ms.
constexpr int blockSize = 256;
constexpr int rate = 48000;

/** Plays the audio thread: blocks of a constant 1.0 input, either in place (in = null, out
    holds the input) or from a separate input with stale garbage left in out. */
struct Player
{
    // The input is filled with 1.0 once and never changes. The histories reserve 1 << 20 samples
    // (4096 blocks) each, so appending inside an allocation-counted section does not count as an
    // allocation until that many samples are recorded.
    Player (Rig& r, bool processInPlace) : rig (r), inPlace (processInPlace)
    {
        in.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), 1.0f, blockSize);

        left.reserve (1 << 20);
        right.reserve (1 << 20);
    }

    void block()
    {
        // In place, `out` is the input and must hold 1.0. With a separate input, 7.0 is stale
        // garbage that stays visible if the processor reads `out` as input or leaves samples
        // unwritten.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out.getWritePointer (ch), inPlace ? 1.0f : 7.0f, blockSize);

        // A null input pointer is how `Rig::process` is asked to process in place.
        rig.process (out, inPlace ? nullptr : &in);

        // Both channels are appended to the histories that the fade checks index by sample.
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
        right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + blockSize);
    }

    /** The last block holds value on both channels. */
    bool lastBlockIs (float value) const
    {
        // Exact float comparison: a fade sample or leftover 7.0 makes the block fail.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (out.getSample (ch, i) != value)
                    return false;

        return true;
    }

    Rig& rig;
    const bool inPlace;
    juce::AudioBuffer<float> in { 2, blockSize }, out { 2, blockSize };
    std::vector<float> left, right;
};

/** Plays blocks, pausing between them, until done() or the step budget runs out. */
template <class Done>
bool playUntil (Player& player, Done done, int maxBlocks = 20000)
{
    // `done` is checked before every block, and the 1 ms sleep gives builder threads time between
    // blocks. After `maxBlocks` blocks the result is whatever `done` says then.
    for (int i = 0; i < maxBlocks; ++i)
    {
        if (done())
            return true;

        player.block();
        juce::Thread::sleep (1);
    }

    return done();
}
} // namespace

//==============================================================================
class TransitionKernelHandOver : public ::testing::TestWithParam<bool> {};

// A change from gain a to gain b reaches a constant input as exactly a (1 - t/T) + b t/T over
// the cross-fade, starting at a block start, after the warm-up was fed block by block; and the
// audio thread allocates nothing through the wait, the countdown's follow-up request, the
// warm-up and the cross-fade.
TEST_P (TransitionKernelHandOver, crossFadeIsLinearGaplessAndAllocatesNothing)
{
    // Lengths in samples: the fade is 4800 (0.1 s), the warm-up 1200, and the wait 20 s. The
    // 300-sample kernel delay makes a kernel that skipped its warm-up start with 300 zeros, which
    // the fade check would catch.
    constexpr int transition = 4800, warmUp = 1200, wait = rate * 20, delay = 300;
    constexpr float a = 0.5f, b = 2.0f;
    // Snapshot of the ledger so only kernels made by this test are checked at the end.
    const int firstId = ledger().made.load();

    {
        Rig rig;
        BuildGate gate;
        rig.source.delaySamples = delay;   // a kernel not fed its warm-up would start with a gap
        rig.source.gate = &gate;
        rig.source.set (a, 1);
        rig.processor->prepare (2, blockSize, transition, wait, warmUp);
        // The first kernel, at gain a, is in place before any audio is played.
        rig.processor->updateKernel (true);

        Player player (rig, GetParam());
        for (int i = 0; i < 4; ++i)
            player.block();   // fills the current kernel's delay

        // Histories restart here so sample indexes count from the moment of the change.
        player.left.clear();
        player.right.clear();

        // With the gate closed the new kernel's build stalls, so the old kernel must keep playing
        // while the new one is queued.
        gate.open = false;
        rig.source.set (b, 2);
        rig.processor->updateKernel (false);
        ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumReadyKernels() == 1; }));
        const int newId = rig.source.lastId.load();

        std::size_t allocations = 0;
        int countdownAfterHold = 0;
        int followUpsAfterHold = 0;
        std::size_t heldSamples = 0;

        {
            TestSupport::ScopedAllocationCounter counter;

            // Held for twice the countdown: the follow-up kernel it requests equals the incoming one.
            for (int i = 0; i < 2 * transition / blockSize; ++i)
                player.block();

            heldSamples = player.left.size();
            countdownAfterHold = rig.processor->getRebuildCountdown();
            followUpsAfterHold = rig.source.audioCreateCalls.load();

            // Opening the gate lets the stalled build finish; playing continues until no kernel is
            // incoming, that is until it has taken over.
            gate.open = true;
            playUntil (player, [&] { return ! rig.processor->hasIncomingKernel(); });

            // 4800 / 256 + 4 = 22 more blocks (5632 samples) cover the whole fade and some samples
            // after it.
            for (int i = 0; i < transition / blockSize + 4; ++i)
                player.block();

            allocations = counter.getCount();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (countdownAfterHold, -1);
        EXPECT_EQ (followUpsAfterHold, 1);

        for (std::size_t i = 0; i < heldSamples; ++i)
            ASSERT_EQ (player.left[i], a) << "sample " << i << " while the new kernel was building";

        // The first sample that moved away from a by more than 1e-6.
        std::size_t firstChanged = 0;
        while (firstChanged < player.left.size() && std::abs (player.left[firstChanged] - a) < 1.0e-6f)
            ++firstChanged;

        ASSERT_LT (firstChanged, player.left.size());
        const std::size_t takeOver = firstChanged - 1;   // its first sample still weighs the new kernel 0
        EXPECT_EQ (takeOver % blockSize, 0u) << "take-over only at a block start";
        ASSERT_GE (player.left.size(), takeOver + transition + blockSize);

        for (const auto* channel : { &player.left, &player.right })
        {
            for (int t = 0; t < transition; ++t)
            {
                // Linear weight of the new kernel: halfway, at t = 2400, gives 0.5 × 0.5 + 2 × 0.5
                // = 1.25.
                const double expected = a * (1.0 - (double) t / transition) + b * (double) t / transition;
                ASSERT_NEAR ((*channel)[takeOver + (std::size_t) t], expected, 2.0e-5) << "fade sample " << t;
            }

            // Once the fade ends, every remaining sample must be exactly b within 1e-6.
            for (std::size_t i = takeOver + transition; i < channel->size(); ++i)
                ASSERT_NEAR ((*channel)[i], b, 1.0e-6) << "after the fade, sample " << i;
        }

        auto* newKernel = rig.current();
        ASSERT_NE (newKernel, nullptr);
        EXPECT_EQ (newKernel->id, newId);

        // Fed whole blocks until the warm-up was used up, then rendered as current.
        const auto warmUpFed = (juce::int64) ((warmUp + blockSize - 1) / blockSize * blockSize);
        EXPECT_EQ (newKernel->samplesRendered.load(), warmUpFed + (juce::int64) (player.left.size() - takeOver));
    }

    EXPECT_EQ (countKernelsNotDeletedOnce (firstId), 0);
}

// Runs the hand-over test with a separate input (garbage in `out`) and in place.
INSTANTIATE_TEST_SUITE_P (InputModes, TransitionKernelHandOver, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "inPlace" : "separateInput"; });

//==============================================================================
TEST (TransitionKernelProcessor, clearsOutputUntilFirstKernelIsBuiltThenStartsWithoutFade)
{
    Rig rig;
    BuildGate gate;
    gate.open = false;
    rig.source.gate = &gate;
    rig.source.set (0.75f, 1);
    // The transition is a full second and the warm-up 12000 samples. The test expects no fade at
    // the start even so, because there is no previous kernel to fade from.
    rig.processor->prepare (2, blockSize, rate, rate * 20, rate / 4);

    Player player (rig, false);
    player.block();
    // With a separate input, `out` was 7.0, so silence means the processor cleared it with no
    // kernel present.
    EXPECT_TRUE (player.lastBlockIs (0.0f)) << "no kernel at all";

    rig.processor->updateKernel (false);
    ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumReadyKernels() == 1; }));

    for (int i = 0; i < 3; ++i)
    {
        player.block();
        EXPECT_TRUE (player.lastBlockIs (0.0f)) << "first kernel still building";
    }

    EXPECT_TRUE (rig.processor->hasIncomingKernel());
    // From here each block must be either full silence or the full 0.75, never a value in between.
    gate.open = true;

    bool started = false;
    for (int i = 0; i < 10000 && ! started; ++i)
    {
        player.block();
        started = player.lastBlockIs (0.75f);

        if (! started)
        {
            ASSERT_TRUE (player.lastBlockIs (0.0f)) << "silence or the full gain, never a fade";
            juce::Thread::sleep (1);
        }
    }

    EXPECT_TRUE (started);
}

// The first change arms the countdown at the transition length, and a second change inside it only
// updates the data. Two creations (the initial kernel and the first change) must be all that
// happen on this side.
TEST (TransitionKernelProcessor, changesWithinOneTransitionGiveOneKernelNowAndOneWhenCountdownRunsOut)
{
    constexpr int transition = 4800;
    Rig rig;
    rig.processor->prepare (2, blockSize, transition, rate * 20, blockSize);
    rig.source.set (1.0f, 1);
    rig.processor->updateKernel (true);

    rig.source.set (2.0f, 2);
    rig.processor->updateKernel (false);
    EXPECT_EQ (rig.processor->getRebuildCountdown(), transition);
    rig.source.set (3.0f, 3);
    rig.processor->updateKernel (false);
    EXPECT_EQ (rig.source.createCalls.load(), 2) << "the second change waits for the countdown";

    Player player (rig, true);
    // 4800 / 256 = 18 blocks consume 4608 samples, leaving 4800 - 4608 = 192 on the countdown, so
    // no request yet.
    for (int i = 0; i < transition / blockSize; ++i)
        player.block();

    EXPECT_EQ (rig.source.audioCreateCalls.load(), 0);
    EXPECT_EQ (rig.processor->getRebuildCountdown(), transition - transition / blockSize * blockSize);

    // This block passes the end of the countdown: one request from the audio thread, and the
    // countdown drops to -1 (disarmed).
    player.block();
    EXPECT_EQ (rig.source.audioCreateCalls.load(), 1);
    EXPECT_EQ (rig.processor->getRebuildCountdown(), -1);

    // The follow-up must end up playing the latest data, gain 3, with no further creations.
    EXPECT_TRUE (playUntil (player, [&] {
        return player.lastBlockIs (3.0f) && ! rig.processor->isKernelWorkPending();
    }));
    EXPECT_EQ (rig.source.createCalls.load(), 2);
    EXPECT_EQ (rig.source.audioCreateCalls.load(), 1);
}

TEST (TransitionKernelProcessor, kernelEqualToCurrentIsDroppedWithoutFade)
{
    Rig rig;
    // Warm-up 0, so a kernel that differs from the current one would take over at once.
    rig.processor->prepare (2, blockSize, 4800, rate * 20, 0);
    rig.source.set (1.0f, 1);
    rig.processor->updateKernel (true);
    auto* original = rig.current();

    rig.source.set (5.0f, 1);   // same stamps: made from the same data
    rig.processor->updateKernel (false);
    ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumReadyKernels() == 1; }));
    const int sameId = rig.source.lastId.load();

    Player player (rig, true);
    player.block();
    // Output stays 1.0: the equal kernel never became incoming and the current one is untouched.
    EXPECT_TRUE (player.lastBlockIs (1.0f));
    EXPECT_FALSE (rig.processor->hasIncomingKernel());
    EXPECT_EQ (rig.current(), original);
    // The dropped kernel must still be deleted exactly once.
    EXPECT_TRUE (waitUntil ([&] { return ledger().deletions[(size_t) sameId].load() == 1; }));
}

TEST (TransitionKernelProcessor, readyRingOverflowKeepsNewestKernel)
{
    const int firstId = ledger().made.load();

    {
        Rig rig;
        BuildGate gate;
        // A short 480-sample transition keeps the final take-overs quick.
        rig.processor->prepare (2, blockSize, 480, rate * 20, 0);
        rig.source.set (1.0f, 1);
        rig.processor->updateKernel (true);

        Player player (rig, true);
        auto submit = [&] (float gain, int stamp)
        {
            rig.source.set (gain, stamp);
            rig.processor->submitKernel (rig.source.createKernel());
            return rig.source.lastId.load();
        };

        // The gate is pointed to only for kernel 2, so its build stalls and it stays incoming.
        // Later kernels are built freely and pile up in the ready queue behind it.
        gate.open = false;
        rig.source.gate = &gate;
        submit (2.0f, 2);
        ASSERT_TRUE (playUntil (player, [&] { return rig.processor->hasIncomingKernel(); }));
        rig.source.gate = nullptr;

        const int third = submit (3.0f, 3);
        ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumReadyKernels() == 1; }));
        const int fourth = submit (4.0f, 4);
        ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumReadyKernels() == 2; }));

        // Only one slot left: the ring is flushed into the deletion queue, then the newest queued.
        submit (5.0f, 5);
        EXPECT_TRUE (waitUntil ([&] {
            return ledger().deletions[(size_t) third].load() == 1 && ledger().deletions[(size_t) fourth].load() == 1;
        }));
        // After the flush only the newest kernel, gain 5, is left queued.
        EXPECT_EQ (rig.processor->getNumReadyKernels(), 1);

        gate.open = true;
        // Once kernel 2 is let through, the queued gain-5 kernel takes over and nothing stays
        // pending.
        EXPECT_TRUE (playUntil (player, [&] {
            return player.lastBlockIs (5.0f) && ! rig.processor->isKernelWorkPending();
        }));
    }

    EXPECT_EQ (countKernelsNotDeletedOnce (firstId), 0);
}

TEST (TransitionKernelProcessor, resetPromotesOnlyABuiltIncomingKernel)
{
    Rig rig;
    BuildGate gate;
    rig.processor->prepare (2, blockSize, 4800, rate * 20, rate);   // long warm-up: no take-over by itself
    rig.source.set (1.0f, 1);
    rig.processor->updateKernel (true);

    gate.open = false;
    rig.source.gate = &gate;
    rig.source.set (2.0f, 2);
    rig.processor->updateKernel (false);

    Player player (rig, true);
    // Kernel 2 is now incoming but its build is stalled by the gate.
    ASSERT_TRUE (playUntil (player, [&] { return rig.processor->hasIncomingKernel(); }));

    rig.processor->reset();
    EXPECT_TRUE (rig.processor->hasIncomingKernel()) << "a kernel still building stays incoming";
    player.block();
    // The current kernel keeps playing after a reset while the incoming one builds.
    EXPECT_TRUE (player.lastBlockIs (1.0f));

    gate.open = true;
    // Waits until no build is running, so the incoming kernel is fully built before the second
    // reset.
    ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumRunningBuilds() == 0; }));

    rig.processor->reset();
    EXPECT_FALSE (rig.processor->hasIncomingKernel());
    player.block();
    EXPECT_TRUE (player.lastBlockIs (2.0f)) << "current at once, without a fade";
}

TEST (TransitionKernelProcessor, emptyStockKeepsCountdownArmedAndNothingIsBuiltOnAudioThread)
{
    constexpr int transition = 4800;
    Rig rig;
    // A wait of 0 and a warm-up of one block.
    rig.processor->prepare (2, blockSize, transition, 0, blockSize);   // a wait of 0
    rig.source.set (1.0f, 1);
    rig.processor->updateKernel (true);

    // With `refuseStock` set, the source turns down the audio thread's requests; the test counts
    // those refusals in `audioMisses`.
    rig.source.refuseStock = true;
    rig.source.set (2.0f, 2);
    rig.processor->updateKernel (false);   // message side: built right here, as asked

    Player player (rig, true);
    for (int i = 0; i < transition / blockSize + 4; ++i)
        player.block();

    // After 22 blocks, about 5632 samples, past the 4800 transition, the countdown sits at 0
    // instead of disarming, because no request succeeded.
    EXPECT_EQ (rig.processor->getRebuildCountdown(), 0) << "still armed";
    EXPECT_GE (rig.source.audioMisses.load(), 4) << "asked again on every block";
    EXPECT_EQ (rig.source.createCalls.load(), 2) << "the audio thread never makes a kernel itself";

    rig.source.refuseStock = false;
    rig.source.set (3.0f, 3);
    // The first block after stock is allowed again makes the one request, and the countdown
    // disarms.
    player.block();
    EXPECT_EQ (rig.source.audioCreateCalls.load(), 1);
    EXPECT_EQ (rig.processor->getRebuildCountdown(), -1);

    ASSERT_TRUE (playUntil (player, [&] {
        return player.lastBlockIs (3.0f) && ! rig.processor->isKernelWorkPending();
    }));
    auto* followUp = rig.current();
    ASSERT_NE (followUp, nullptr);
    EXPECT_EQ (followUp->stamp, 3);
    // The test thread plays the audio thread here, so this checks the follow-up was built on
    // another thread.
    EXPECT_NE (followUp->buildThread, std::this_thread::get_id());
}

//==============================================================================
TEST (TransitionKernelProcessor, destructorAbortsAndJoinsBuildsInProgress)
{
    const int firstId = ledger().made.load();

    {
        Rig rig;
        BuildGate gate;   // never opened
        gate.open = false;
        rig.processor->prepare (2, blockSize, 4800, rate * 20, 0);
        rig.source.set (1.0f, 1);
        rig.processor->updateKernel (true);
        // Only kernels submitted from here on stall on the never-opened gate.
        rig.source.gate = &gate;

        Player player (rig, true);
        rig.source.set (2.0f, 2);
        rig.processor->submitKernel (rig.source.createKernel());
        ASSERT_TRUE (playUntil (player, [&] { return rig.processor->hasIncomingKernel(); }));
        const int incomingId = rig.source.lastId.load();

        // A second building kernel goes to the shared deletion queue, its build told to stop.
        rig.source.set (3.0f, 3);
        rig.processor->submitKernel (rig.source.createKernel());
        const int retiredId = rig.source.lastId.load();
        ASSERT_TRUE (waitUntil ([&] { return rig.processor->getNumReadyKernels() == 1; }));
        // Flushing moves the ready kernel 3 out of the ring so its deletion can be observed.
        rig.processor->flushReadyQueue();
        EXPECT_TRUE (waitUntil ([&] { return ledger().deletions[(size_t) retiredId].load() == 1; }));

        // Destroys the processor itself, not a processor reset; kernel 2's build is still stalled
        // on the gate at this point.
        rig.processor.reset();
        // The incoming kernel, stuck in a build that never got past the gate, is deleted exactly
        // once by the destructor.
        EXPECT_EQ (ledger().deletions[(size_t) incomingId].load(), 1);
        EXPECT_EQ (ledger().buildsInside.load(), 0) << "no build outlives its processor";
    }

    EXPECT_EQ (countKernelsNotDeletedOnce (firstId), 0);
}

// A state restore holds the data's lock while it rebuilds synchronously; a build blocked on that
// lock must not be waited for there, yet must be gone before the processor is.
TEST (TransitionKernelProcessor, synchronousRebuildUnderDataLockLeavesOneKernelAndReapsAbortedBuild)
{
    const int firstId = ledger().made.load();

    {
        Rig rig;
        BuildGate gate;
        rig.processor->prepare (2, blockSize, 4800, rate * 20, 0);
        rig.source.set (1.0f, 1);
        rig.processor->updateKernel (true);

        gate.open = false;
        rig.source.gate = &gate;
        rig.source.set (2.0f, 2);
        rig.processor->updateKernel (false);
        const int buildingId = rig.source.lastId.load();

        Player player (rig, true);
        // Kernel 2 is incoming with its build stalled on the gate.
        ASSERT_TRUE (playUntil (player, [&] { return rig.processor->hasIncomingKernel(); }));
        rig.source.gate = nullptr;

        {
            const juce::ScopedLock restoreHoldsData (rig.source.dataLock);
            gate.open = true;   // the build now blocks on the data lock
            // The 20 ms sleep gives the released build time to reach the data lock and block on
            // it.
            juce::Thread::sleep (20);

            rig.source.set (3.0f, 3);
            // Synchronous rebuild while the lock is held, so the blocked build cannot finish
            // first.
            rig.processor->updateKernel (true);

            // The rebuild leaves one kernel: no countdown, no incoming kernel, nothing ready or
            // starting.
            EXPECT_EQ (rig.processor->getRebuildCountdown(), -1);
            EXPECT_FALSE (rig.processor->hasIncomingKernel());
            EXPECT_EQ (rig.processor->getNumReadyKernels() + rig.processor->getNumStartingKernels(), 0);
        }

        player.block();
        EXPECT_TRUE (player.lastBlockIs (3.0f));
        // After the lock is released, the aborted build's kernel is deleted exactly once.
        EXPECT_TRUE (waitUntil ([&] { return ledger().deletions[(size_t) buildingId].load() == 1; }));
    }

    EXPECT_EQ (countKernelsNotDeletedOnce (firstId), 0);
}
