/*
 * Drives a ConvolutionPluginV2_MainData as the product does, over a fake owner and a test content
 * library holding a four-channel impulse stored at 96 kHz, and checks its audio against a direct
 * convolution of that impulse resampled to 48 kHz and trimmed. MainDataFixture wires the parts
 * together; Recorder feeds input block by block under the owner's callback lock and collects the
 * output. Parameters set before prepare() go into the first kernel; after it, a change is built
 * while blocks run, and the new kernel takes over through a one-second cross-fade. Other tests
 * cover the coalescing countdown, the prepared-size-independent stage plan, state round trips,
 * allocation-free kernel supply and teardown during a build.
 */
#include "impulses/ChannelRouting.h"
#include "impulses/ConvolutionPluginV2_MainData.h"
#include "impulses/ProcessorMainDataOwner.h"   // compiled here; the product uses it

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "tests/engine/ConvolutionReference.h"
#include "tests/impulses/ImpulseTestSupport.h"

#include <gtest/gtest.h>

using namespace ZaVoz;

namespace
{
constexpr double storedRate = 96000.0;   // the test library's impulse rate
constexpr int storedLength = 1200;       // 600 samples at 48 kHz

/** A main data over a test content-library entry, driven like the product drives it. */
struct MainDataFixture
{
    // The default length gives 600 samples at 48 kHz; the plan test passes 120000 to get 60000 and
    // reach all three stage lines.
    explicit MainDataFixture (int lengthAtStoredRate = storedLength)
        : impulse (ImpulseTest::makeImpulse (4, lengthAtStoredRate, 21)),
          library ("TestEntry", ImpulseTest::makeImpulseTreeData (impulse, storedRate)),
          mainData (owner, { &library })
    {
        // Must match the library entry's name, or the arrangement finds no impulse.
        mainData.arrangement.setMemoryAccessIdentifier ("TestEntry");
        // True stereo by default; tests that want another mode replace the layout before
        // prepare().
        mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (RoutingMode::trueStereo)));
    }

    void prepare()
    {
        // The owner's flag goes up before prepareToPlay; tests that call releaseResources clear it
        // again themselves.
        owner.prepared = true;
        mainData.prepareToPlay();
    }

    /** One block on the "audio thread" (here: under the callback lock, as the host wrapper does). */
    void process (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
    {
        const juce::ScopedLock sl (owner.callbackLock);
        mainData.processBlock (out, in);
    }

    // Read under the callback lock, so the pointer is never taken while a block is switching
    // kernels.
    ZNKernel* current()
    {
        const juce::ScopedLock sl (owner.callbackLock);
        return static_cast<ZNKernel*> (mainData.getKernelProcessor().getCurrentKernel());
    }

    /** The impulse the kernel should use: resampled to 48 kHz, trimmed to [begin, end). */
    ConvolutionTest::Channels expectedImpulse (double begin, double end, double pitch = 0.0) const
    {
        // Pitch is in semitones: +12 gives ratio 0.5, so the 96 kHz impulse is resampled to 24 kHz
        // and its 1200 samples become about 300, playing an octave higher at 48 kHz.
        const double ratio = std::pow (2.0, -pitch / 12.0);
        std::unique_ptr<juce::AudioBuffer<float>> r (resampleAudioBuffer (impulse, storedRate, 48000.0 * ratio));
        const int length = r->getNumSamples();
        // The positions are stored as floats.
        const int s = (int) (length * (double) (float) begin), e = (int) (length * (double) (float) end);
        // One vector per impulse channel, since true-stereo routes use IR indices 0 to 3.
        ConvolutionTest::Channels h (4);

        for (int c = 0; c < 4; ++c)
            h[(size_t) c].assign (r->getReadPointer (c) + s, r->getReadPointer (c) + e);

        return h;
    }

    // Converts the layout into reference routes field by field, so the reference mixes exactly
    // what the kernel does.
    static std::vector<ConvolutionTest::Route> routes (int mode)
    {
        std::vector<ConvolutionTest::Route> result;
        for (const auto& item : makeConvChannelMixLayout (mode))
            result.push_back ({ item.In, item.IR, item.Out });
        return result;
    }

    juce::AudioBuffer<float> impulse;
    ImpulseTest::FakeOwner owner;
    ImpulseTest::Library library;
    // Declaration order is needed: the library is built from impulse, and mainData takes owner and
    // library, so mainData is also destroyed first.
    ConvolutionPluginV2_MainData mainData;
};

/** Feeds x through the main data block by block and collects the output. */
struct Recorder
{
    Recorder (MainDataFixture& fixture, const ConvolutionTest::Channels& input) : f (fixture), x (input)
    {
        // Output starts as zeros with the input's shape; x must have at least one channel.
        y.assign (x.size(), std::vector<float> (x[0].size(), 0.0f));
    }

    /** Processes one block at the current position; returns the block's length. */
    int step (int blockSize)
    {
        // The last block is cut to what remains: with 9000 samples and blocks 512, 100, 1024, 37,
        // five cycles reach 8365, then 512 and 100 reach 8977, and the 1024 step processes only
        // 23.
        const int n = juce::jmin (blockSize, (int) x[0].size() - position);
        juce::AudioBuffer<float> in ((int) x.size(), n), out ((int) x.size(), n);

        for (int c = 0; c < (int) x.size(); ++c)
            in.copyFrom (c, 0, x[(size_t) c].data() + position, n);

        f.process (out, in);

        for (int c = 0; c < (int) x.size(); ++c)
            std::copy (out.getReadPointer (c), out.getReadPointer (c) + n, y[(size_t) c].data() + position);

        position += n;
        return n;
    }

    MainDataFixture& f;
    // Held by reference, so the input must outlive the recorder.
    const ConvolutionTest::Channels& x;
    ConvolutionTest::Channels y;
    int position = 0;
};

/** Waits (up to 20 s of wall time) until no requested kernel is still waiting for
    "ThreadStarter" or building. Audio in these tests runs far faster than real time, so on a busy
    machine a build would otherwise still be running when the recording ends. */
void waitForKernelBuilds (MainDataFixture& f)
{
    const auto& kernels = f.mainData.getKernelProcessor();
    const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;

    // Polls every millisecond; on timeout it just returns and the caller's checks fail instead.
    while ((kernels.getNumStartingKernels() > 0 || kernels.getNumRunningBuilds() > 0)
           && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (1);
}

std::vector<float> slice (const std::vector<float>& v, int n) { return { v.begin(), v.begin() + n }; }
std::vector<double> slice (const std::vector<double>& v, int n) { return { v.begin(), v.begin() + n }; }
}

//==============================================================================
TEST (ConvolutionPluginV2_MainData, preparedMainDataConvolvesLikeADirectConvolution)
{
    struct Case { const char* what; int mode; double begin, end; };
    const Case cases[] = {
        { "true stereo, trimmed", RoutingMode::trueStereo, 0.1, 0.7 },
        { "stereo to stereo, whole impulse", RoutingMode::stereoToStereo, 0.0, 1.0 },
        { "stereo to stereo, late part only", RoutingMode::stereoToStereoLLRR, 0.5, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MainDataFixture f;
        f.mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (c.mode)));
        f.mainData.parameters.setFloat (MainDataParameters::getBeginPositionId(), (float) c.begin);
        f.mainData.parameters.setFloat (MainDataParameters::getEndPositionId(), (float) c.end);
        f.prepare();

        ASSERT_NE (f.current(), nullptr);
        // The engine's error text is printed if the kernel failed to build.
        ASSERT_TRUE (f.current()->isValid()) << f.mainData.engineErrorText.get();

        const int n = 9000;
        const auto x = ConvolutionTest::randomChannels (2, n, 3);
        Recorder rec (f, x);
        // Cycling irregular sizes makes blocks straddle the engine's internal boundaries.
        const int blocks[] = { 512, 100, 1024, 37 };

        {
            // Processing after prepare must not allocate in any block.
            const TestSupport::ScopedAllocationCounter allocations;
            for (int b = 0; rec.position < n; ++b)
                rec.step (blocks[b % 4]);
            EXPECT_EQ (allocations.getCount(), 0);
        }

        // The reference uses the same float-rounded trim as the kernel's positions.
        const auto expected = ConvolutionTest::directConvolution (x, f.expectedImpulse (c.begin, c.end),
                                                                  MainDataFixture::routes (c.mode), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (ConvolutionTest::relativeError (rec.y[(size_t) ch], expected[(size_t) ch]), 1.0e-5);
    }
}

TEST (ConvolutionPluginV2_MainData, changeReachesTheAudioThroughACrossFadeWithoutAGap)
{
    struct Case { const char* what; juce::Identifier key; float value; double begin, end, pitch; };
    const Case cases[] = {
        { "end position", MainDataParameters::getEndPositionId(), 0.5f, 0.0, 0.5, 0.0 },
        { "pitch", MainDataParameters::getPitchId(), 12.0f, 0.0, 1.0, 12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MainDataFixture f;
        f.prepare();

        const int n = 48000 * 4;
        // The cross-fade length in samples: one second at 48 kHz.
        const int transition = 48000;
        const auto x = ConvolutionTest::randomChannels (2, n, 4);
        Recorder rec (f, x);

        // 100 ms of audio on the first kernel before the change.
        while (rec.position < 4800)
            rec.step (480);

        f.mainData.parameters.setFloat (c.key, c.value);
        // Proves the change was seen before any audio that could switch kernels is processed.
        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return f.mainData.isKernelWorkPending(); }, 2000));

        auto* old = f.current();
        int switchedAt = -1;

        // Runs until the switch, then the full fade plus another 100 ms so the tail of the fade is
        // checked against the new kernel alone.
        while (rec.position < n && (switchedAt < 0 || rec.position < switchedAt + transition + 4800))
        {
            const int start = rec.position;
            rec.step (480);

            // The switch is dated to the start of the block in which the current kernel changed,
            // which is where the weight below starts rising.
            if (switchedAt < 0 && f.current() != old)
                switchedAt = start;
            else if (switchedAt < 0)
                waitForKernelBuilds (f);   // give the build and "ThreadStarter" time, as real audio would
        }

        ASSERT_GE (switchedAt, 4800);
        ASSERT_LE (switchedAt + transition, rec.position);
        const int total = rec.position;

        const auto routes = MainDataFixture::routes (RoutingMode::trueStereo);
        const auto before = ConvolutionTest::directConvolution (x, f.expectedImpulse (0.0, 1.0), routes, 2, total);
        const auto after = ConvolutionTest::directConvolution (x, f.expectedImpulse (c.begin, c.end, c.pitch), routes, 2, total);

        for (int ch = 0; ch < 2; ++ch)
        {
            double peak = 0.0, worst = 0.0;

            for (int i = 0; i < total; ++i)
            {
                // Linear fade from the switch: 24000 samples after it, w is 0.5 and both
                // references count half.
                const double w = i < switchedAt ? 0.0 : juce::jmin (1.0, (double) (i - switchedAt) / transition);
                const double expected = (1.0 - w) * before[(size_t) ch][(size_t) i] + w * after[(size_t) ch][(size_t) i];
                peak = std::max (peak, std::abs (expected));
                worst = std::max (worst, std::abs ((double) rec.y[(size_t) ch][(size_t) i] - expected));
            }

            // Measured against the peak of the expected signal, so quiet passages do not inflate
            // the error.
            EXPECT_LT (worst / peak, 1.0e-4) << "channel " << ch;
        }
    }
}

TEST (ConvolutionPluginV2_MainData, changesWithinOneSecondGiveOneKernelNowAndOneAfterTheCountdown)
{
    MainDataFixture f;
    f.prepare();
    const int afterPrepare = f.mainData.getNumKernelsCreated();
    // Preparing builds exactly one kernel.
    EXPECT_EQ (afterPrepare, 1);

    f.mainData.parameters.setFloat (MainDataParameters::getPitchId(), 1.0f);
    // Both pitch changes arrive before the messages are pumped, so they give one kernel, not two.
    f.mainData.parameters.setFloat (MainDataParameters::getPitchId(), 1.5f);   // coalesced with the first
    TestSupport::pumpMessages (100);
    EXPECT_EQ (f.mainData.getNumKernelsCreated(), afterPrepare + 1);

    // A change within the second after a build starts the countdown instead of building at once.
    f.mainData.parameters.setFloat (MainDataParameters::getPitchId(), 2.0f);
    TestSupport::pumpMessages (100);
    EXPECT_EQ (f.mainData.getNumKernelsCreated(), afterPrepare + 1);   // the countdown runs

    const auto x = ConvolutionTest::randomChannels (2, 48000 * 4, 6);
    Recorder rec (f, x);

    // The countdown advances with processed audio, so blocks are fed until the follow-up kernel
    // appears.
    while (f.mainData.getNumKernelsCreated() == afterPrepare + 1 && rec.position < 60000)
        rec.step (512);

    EXPECT_EQ (f.mainData.getNumKernelsCreated(), afterPrepare + 2);
    // The follow-up needs at least 48000 samples, one second at 48 kHz.
    EXPECT_GE (rec.position, 48000);

    // The follow-up kernel carries the latest data and ends up sounding.
    const auto latest = f.mainData.parameters.getChangeCounter();
    // The follow-up carries the latest change counter; blocks run until that kernel sounds or the
    // input ends.
    while (rec.position < (int) x[0].size() && f.current()->getParametersStamp() != latest)
    {
        rec.step (512);
        waitForKernelBuilds (f);
    }

    EXPECT_EQ (f.current()->getParametersStamp(), latest);
}

TEST (ConvolutionPluginV2_MainData, noKernelWhileUnpreparedAndPreparationBuildsWithTheNewValue)
{
    MainDataFixture f;
    // A change before preparing creates no kernel and leaves no work pending.
    f.mainData.parameters.setBool (MainDataParameters::getAutoGainId(), false);
    TestSupport::pumpMessages (100);

    EXPECT_EQ (f.mainData.getNumKernelsCreated(), 0);
    EXPECT_FALSE (f.mainData.isKernelWorkPending());
    EXPECT_EQ (f.current(), nullptr);

    f.prepare();
    ASSERT_NE (f.current(), nullptr);
    EXPECT_TRUE (f.current()->isBuilt());
    // The first kernel is built in prepare() and already includes the change made before it.
    EXPECT_EQ (f.current()->getParametersStamp(), f.mainData.parameters.getChangeCounter());

    // After release, changes are ignored again.
    f.mainData.releaseResources();
    // Without lowering the flag the owner would still look prepared.
    f.owner.prepared = false;
    const int created = f.mainData.getNumKernelsCreated();
    f.mainData.parameters.setFloat (MainDataParameters::getPitchId(), 3.0f);
    TestSupport::pumpMessages (100);
    EXPECT_EQ (f.mainData.getNumKernelsCreated(), created);
}

// A host may prepare any largest block and then deliver smaller or split blocks: the kernel's
// plan never depends on the prepared size (head 64 from 0, mid 512 from 1024, tail 8192 from
// 16384), and any block pattern is the exact, zero-latency convolution.
TEST (ConvolutionPluginV2_MainData, everyPreparedBlockSizeGetsTheSamePlanAndIrregularBlocksStayExact)
{
    MainDataFixture f (120000);   // 60000 samples at 48 kHz: head, mid and tail lines
    const auto h = f.expectedImpulse (0.0, 1.0);
    const int L = (int) h[0].size();
    ASSERT_EQ (L, 60000);

    // Bursts before and inside each line's reach, then the whole tail: cheap to check directly.
    const int n = 3 * 16384 + L;
    auto x = ConvolutionTest::randomChannels (2, n, 41);
    for (auto& ch : x)
        for (int i = 0; i < n; ++i)
            if (! (i < 300 || (i >= 1500 && i < 1800) || (i >= 20000 && i < 20300)))
                ch[(size_t) i] = 0.0f;

    const auto expected = ConvolutionTest::directConvolution (x, h, MainDataFixture::routes (RoutingMode::trueStereo), 2, n);

    // Includes sizes below the head segment, odd sizes and sizes beyond the mid segment.
    for (int prepared : { 1, 37, 64, 127, 128, 500, 1000, 4096, 8192 })
    {
        SCOPED_TRACE ("prepared " + std::to_string (prepared));
        // The owner reports this as the largest block for the coming prepare().
        f.owner.blockSize = prepared;
        f.prepare();
        ASSERT_NE (f.current(), nullptr);
        ASSERT_TRUE (f.current()->isValid()) << f.mainData.engineErrorText.get();

        auto* facade = f.current()->getConvolution().getEngine();
        ASSERT_NE (facade, nullptr);
        const auto& plan = facade->getEngine().getStagePlan();
        EXPECT_EQ (plan.blockSize, 64);
        EXPECT_TRUE (plan.head.active && plan.mid.active && plan.tail.active);
        // Each exponent gives an FFT of twice the segment: 2^7 = 128 for 64, 2^10 = 1024 for 512,
        // 2^14 = 16384 for 8192.
        EXPECT_EQ (plan.head.exponent, 7);
        EXPECT_EQ (plan.head.segment, 64);
        EXPECT_EQ (plan.head.start, 0);
        EXPECT_EQ (plan.head.length, 1024);
        EXPECT_EQ (plan.mid.exponent, 10);
        EXPECT_EQ (plan.mid.segment, 512);
        EXPECT_EQ (plan.mid.start, 1024);
        // Mid covers samples 1024 to 16384; tail takes the remaining 60000 - 16384 = 43616.
        EXPECT_EQ (plan.mid.length, 16384 - 1024);
        EXPECT_EQ (plan.tail.exponent, 14);
        EXPECT_EQ (plan.tail.segment, 8192);
        EXPECT_EQ (plan.tail.start, 16384);
        EXPECT_EQ (plan.tail.length, L - 16384);

        // Blocks of the prepared size, single samples, and random sizes mostly far below it.
        const auto randomBlocks = ConvolutionTest::randomBlockSizes ((unsigned) prepared, prepared, 200);
        // The prepared size, single samples and about a seventh of it: 500 gives 71, 1 gives 1.
        std::vector<int> blocks { prepared, 1, std::max (1, prepared / 7) };
        blocks.insert (blocks.end(), randomBlocks.begin(), randomBlocks.end());

        Recorder rec (f, x);
        {
            const TestSupport::ScopedAllocationCounter allocations;
            for (size_t b = 0; rec.position < n; ++b)
                rec.step (blocks[b % blocks.size()]);
            EXPECT_EQ (allocations.getCount(), 0);
        }

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (ConvolutionTest::relativeError (rec.y[(size_t) ch], expected[(size_t) ch]), 1.0e-5) << "output " << ch;

        // Releases and lowers the flag so the next size is prepared from scratch.
        f.mainData.releaseResources();
        f.owner.prepared = false;
    }
}

TEST (ConvolutionPluginV2_MainData, preparedRestoreBuildsBeforeReturningUnpreparedBuildsNothing)
{
    MainDataFixture source;
    source.mainData.parameters.setFloat (MainDataParameters::getPitchId(), 2.0f);
    // Taken from an unprepared source, so the state holds pitch 2 without any kernel having been
    // built.
    const auto state = source.mainData.toValueTree();

    MainDataFixture unprepared;
    // A restore while unprepared builds nothing.
    unprepared.mainData.fromValueTree (state);
    EXPECT_EQ (unprepared.mainData.getNumKernelsCreated(), 0);
    EXPECT_EQ (unprepared.current(), nullptr);

    MainDataFixture prepared;
    prepared.prepare();
    const int createdBefore = prepared.mainData.getNumKernelsCreated();
    // Prepared, the restore builds its kernel before returning, so the audio never runs with the
    // old data.
    prepared.mainData.fromValueTree (state);

    // A new kernel (it may sit where the deleted one was, so its address proves nothing).
    auto* after = prepared.current();
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (prepared.mainData.getNumKernelsCreated(), createdBefore + 1);
    EXPECT_TRUE (after->isBuilt());
    EXPECT_TRUE (after->isValid());
    EXPECT_EQ (after->getParametersStamp(), prepared.mainData.parameters.getChangeCounter());
    EXPECT_EQ (after->getArrangementStamp(), prepared.mainData.arrangement.getContentHash());
    // -1: the restore leaves no follow-up countdown running.
    EXPECT_EQ (prepared.mainData.getKernelProcessor().getRebuildCountdown(), -1);

    // The change messages of the restore arrive later; their kernel equals the current one.
    TestSupport::pumpMessages (200);
    // Silent blocks with short sleeps give any kernel from the later change messages a chance to
    // replace the current one; it must not.
    juce::AudioBuffer<float> in (2, 512), out (2, 512);
    in.clear();
    for (int i = 0; i < 20; ++i)
    {
        prepared.process (out, in);
        juce::Thread::sleep (2);
    }
    EXPECT_EQ (prepared.current(), after);
}

TEST (ConvolutionPluginV2_MainData, stateRoundTripSoundsTheSameOnASecondInstance)
{
    MainDataFixture a;
    a.mainData.parameters.setFloat (MainDataParameters::getPitchId(), -3.0f);
    a.mainData.parameters.setFloat (MainDataParameters::getBeginPositionId(), 0.05f);
    a.mainData.parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (RoutingMode::stereoToStereo)));
    a.prepare();

    MainDataFixture b;
    // Differs from the source so a restore that left it behind would show in the tree comparison.
    b.mainData.parameters.setFloat (MainDataParameters::getEndPositionId(), 0.2f);   // overwritten by the restore
    b.prepare();
    b.mainData.fromValueTree (a.mainData.toValueTree());

    const auto treeA = a.mainData.toValueTree();
    const auto treeB = b.mainData.toValueTree();
    // The saved state has seven child trees; both instances must produce equivalent ones.
    ASSERT_EQ (treeA.getNumChildren(), 7);
    EXPECT_TRUE (treeB.isEquivalentTo (treeA)) << treeA.toXmlString() << treeB.toXmlString();
    EXPECT_TRUE ((bool) treeA.getChildWithName ("AudioThumbnailSettings")["Logarithmic"]);

    const auto x = ConvolutionTest::randomChannels (2, 6000, 9);
    Recorder ra (a, x), rb (b, x);
    // Both instances get the same blocks in lockstep, so their outputs must match sample for
    // sample.
    while (ra.position < 6000)
    {
        ra.step (256);
        rb.step (256);
    }

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (ra.y[(size_t) ch], rb.y[(size_t) ch]);
}

TEST (ConvolutionPluginV2_MainData, stateWithoutArrangementEmptiesIt)
{
    MainDataFixture f;
    auto state = f.mainData.toValueTree();
    // A state missing the arrangement child must clear the arrangement, not keep the old one.
    state.removeChild (state.getChildWithName ("AudioFileArrangement"), nullptr);

    f.mainData.fromValueTree (state);
    EXPECT_TRUE (f.mainData.arrangement.getMemoryAccessIdentifier().isEmpty());
    EXPECT_EQ (f.mainData.arrangement.getNumItems(), 0);
    EXPECT_EQ (f.mainData.arrangement.getContentHash(), 0);

    // The build then finds an impulse without channels and says so; the kernel renders silence.
    f.prepare();
    ASSERT_NE (f.current(), nullptr);
    EXPECT_FALSE (f.current()->isValid());
    // An empty arrangement gives an impulse without channels; the kernel is created but invalid
    // and reports this text.
    EXPECT_EQ (f.mainData.engineErrorText.get(), "numIRs <=0");

    juce::AudioBuffer<float> in (2, 256), out (2, 256);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (in.getWritePointer (c), 0.5f, 256);
    f.process (out, in);
    // An invalid kernel outputs silence even for a constant 0.5 input.
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
    EXPECT_FALSE (f.mainData.getKernelStatus());
}

TEST (ConvolutionPluginV2_MainData, createKernelMakesOneWhenTheQueueIsEmpty)
{
    MainDataFixture f;
    std::vector<std::unique_ptr<TransitionKernelProcessor::Kernel>> kernels;

    for (int i = 0; i < 12; ++i)
    {
        // createKernel allocates whenever its stock is empty, so all twelve calls succeed.
        kernels.emplace_back (f.mainData.createKernel());
        ASSERT_NE (kernels.back(), nullptr);
    }

    // The audio-thread variant never allocates: it answers null when the stock is empty.
    while (auto* k = f.mainData.createKernelWithoutAllocation())
        kernels.emplace_back (k);

    // Once the stock is drained, the audio-thread variant answers null and still allocates
    // nothing.
    const TestSupport::ScopedAllocationCounter allocations;
    EXPECT_EQ (f.mainData.createKernelWithoutAllocation(), nullptr);
    EXPECT_EQ (allocations.getCount(), 0);
}

TEST (ConvolutionPluginV2_MainData, routingChoicePostsTheModeNameOnlyWhenEnabled)
{
    MainDataFixture f;
    // An empty layout makes updateInterconnectionLayout choose a mode from the owner's channel
    // counts.
    f.mainData.parameters.setInterconnectionLayout (juce::ValueTree ("ConvChannelMixLayout"));

    f.owner.inputs = 1;
    f.owner.outputs = 1;
    // With one input and one output mono is chosen, but no message is posted while messages are
    // disabled.
    f.mainData.updateInterconnectionLayout();
    EXPECT_TRUE (f.owner.messages.isEmpty());
    EXPECT_FALSE (f.mainData.parameters.getConvChannelMixLayout().empty());

    f.mainData.routingMessagesEnabled = true;
    // Two in, two out with the fixture's four-channel impulse selects true stereo.
    f.owner.inputs = 2;
    f.owner.outputs = 2;
    f.mainData.updateInterconnectionLayout();
    ASSERT_EQ (f.owner.messages.size(), 1);
    EXPECT_EQ (f.owner.messages[0], getRoutingModeName (RoutingMode::trueStereo));

    // The same choice again posts nothing, since the mode is unchanged.
    f.mainData.updateInterconnectionLayout();   // unchanged: no second message
    EXPECT_EQ (f.owner.messages.size(), 1);
}

TEST (ConvolutionPluginV2_MainData, teardownDuringABuildWaitsForItBeforeTheDataGoes)
{
    // A library that answers every identifier, slowly once asked to: the build thread sits in it.
    struct SlowLibrary : ImpulseTest::Library
    {
        using Library::Library;
        MemoryAccessData getMemoryAccessData (juce::String id) override
        {
            // Sleeping after setting inside keeps the build thread in this call long enough for
            // the teardown to overlap it.
            if (slow.load())
            {
                inside = true;
                juce::Thread::sleep (300);
            }
            // Answers every identifier with the same impulse data, so "First" and "Second" both
            // load.
            return { id, data.getData(), (int) data.getSize() };
        }
        std::atomic<bool> slow { false }, inside { false };
    };

    SlowLibrary library ("any", ImpulseTest::makeImpulseTreeData (ImpulseTest::makeImpulse (4, 1200, 5), storedRate));
    ImpulseTest::FakeOwner owner;
    auto mainData = std::make_unique<ConvolutionPluginV2_MainData> (owner, juce::Array<FileAccessCallback*> { &library });
    mainData->arrangement.setMemoryAccessIdentifier ("First");
    mainData->parameters.setInterconnectionLayout (writeConvChannelMixLayout (makeConvChannelMixLayout (RoutingMode::trueStereo)));
    owner.prepared = true;
    mainData->prepareToPlay();

    // From here on, every lookup, including the one for the next build, is slow.
    library.slow = true;
    mainData->arrangement.setMemoryAccessIdentifier ("Second");   // a new render on the build thread
    // Waits until the build thread is inside the slow lookup before tearing down.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return library.inside.load(); }, 3000));
    EXPECT_GT (mainData->getKernelProcessor().getNumRunningBuilds(), 0);

    mainData.reset();   // must wait for the build, which is still reading the arrangement and the cache
    // Reaching this line without a crash or hang is the test.
    SUCCEED();
}
