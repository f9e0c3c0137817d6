/*
 * Exercises the built module in both formats through JUCE's hosting. It checks the reported
 * identity and layouts, and compares rendered output against a double-precision direct convolution
 * of the reference impulse. It also covers the output gain's ramp and floor, the limiter, state
 * round trips and damaged state, program naming, allocation-free processing, and instances coming
 * and going concurrently. Most tests load a fresh instance with load, prepare it, and render with
 * HostTools::render, whose callback picks each block's size. The output is then judged against
 * ModuleFixture's references, with the fixed offset gain either passed to directConvolution or
 * multiplied in.
 */
#include "ModuleFixture.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#if ! JUCE_WINDOWS
 #include <dlfcn.h>
#endif

using namespace Integration;

namespace
{
// 10^(-8/20) is about 0.398107. Every expected output at a 0 dB parameter carries this factor.
constexpr double offsetGain = 0.39810717; // the product's fixed -8 dB

class ModuleTest : public ::testing::TestWithParam<Format>
{
};

juce::AudioProcessorParameter& outputGain (juce::AudioPluginInstance& plugin)
{
    // The tests take the first parameter as the output gain;
    // reportsIdentityParameterLatencyAndLayouts checks its name.
    return *plugin.getParameters()[0];
}

/** Normalised parameter value of a gain in dB: 0 is minus infinity, (0, 1] maps onto -120..+24. */
float normalisedForDb (double db)
{
    // For example, 0 dB gives 120/144, about 0.8333; -6 dB gives 114/144; -20 dB gives 100/144.
    return (float) ((db + 120.0) / 144.0);
}

juce::ValueTree readStateTree (const juce::MemoryBlock& block)
{
    // Bytes that are not a serialised ValueTree give an invalid tree.
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}
} // namespace

TEST_P (ModuleTest, reportsIdentityParameterLatencyAndLayouts)
{
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "ZEP2 Processor");
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Velmora");
    EXPECT_FALSE (description.isInstrument);
    // VST3 subcategory "Fx"; the VST2 module is a room effect, which hosts show as a reverb.
    EXPECT_EQ (description.category, GetParam() == Format::vst3 ? "Fx" : "Reverb");

    ASSERT_GE (plugin->getParameters().size(), 1);
    EXPECT_EQ (outputGain (*plugin).getName (100), "Output Gain");
    // The VST3 client adds its own bypass parameter; the product has exactly one.
    int productParameters = 0;
    for (auto* p : plugin->getParameters())
        productParameters += p != plugin->getBypassParameter() ? 1 : 0;
    EXPECT_EQ (productParameters, 1);
    EXPECT_NEAR (outputGain (*plugin).getValue(), normalisedForDb (0.0), 1e-6);

    plugin->prepareToPlay (48000.0, 512);
    // Zero latency is what lets the convolution test compare from the very first sample.
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    // The layout changes below are made on an unprepared instance.
    plugin->releaseResources();

    EXPECT_TRUE (HostTools::setChannelLayout (*plugin, 2, 2));
    EXPECT_TRUE (HostTools::setChannelLayout (*plugin, 1, 2));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    if (GetParam() == Format::vst3) // JUCE's VST2 hosting cannot learn of a refusal
        EXPECT_FALSE (HostTools::setChannelLayout (*plugin, 2, 1));
}

TEST_P (ModuleTest, rendersTheDirectConvolutionFromTheFirstSample)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto& impulse = referenceImpulse (rate);
        ASSERT_EQ (impulse.getNumChannels(), 4);

        // The input runs 20000 samples past the impulse's length, so the early clicks ring out in
        // full within the compared range.
        const int length = impulse.getNumSamples() + 20000;
        const auto input = sparseInput (length, 7);
        const auto expected = directConvolution (input, impulse, length, offsetGain);

        for (const int blockSize : { 32, 64, 480, 512, 1024, 0 })
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", block " + std::to_string (blockSize));
            // Block size 0 stands for random sizes: the instance is prepared for 2048, and each
            // block takes 1 + nextInt(2048), from 1 to 2048 samples.
            const int maxBlock = blockSize > 0 ? blockSize : 2048;
            auto plugin = load (GetParam(), rate, maxBlock);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (rate, maxBlock);

            // Seeding from the block size and rate makes each case's sequence of sizes repeatable.
            juce::Random random (blockSize + (int) rate);
            const auto result = HostTools::render (*plugin, input, [&] (int) {
                return blockSize > 0 ? blockSize : 1 + random.nextInt (maxBlock);
            });
            plugin->releaseResources();

            ASSERT_TRUE (result.finite);
            const auto d = compare (result.output, expected);
            ASSERT_GT (d.maxReference, 0.01);
            EXPECT_LT (d.maxReference, 0.9); // below the limiter threshold, so the limiter stays out
            // The tolerance is relative: a reference peak of 0.5 allows an error of at most 1e-5.
            EXPECT_LE (d.maxError, 2e-5 * d.maxReference);
        }
    }
}

TEST_P (ModuleTest, outputGainRampsExponentiallyAndMinusInfinityIsMinus100dB)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    const auto& impulse = referenceImpulse (rate);
    const int length = impulse.getNumSamples() + 24000;
    const auto input = sparseInput (length, 3);
    // This reference is at gain 1; the expected gain, the offset included, is multiplied in per
    // sample below.
    const auto unity = directConvolution (input, impulse, length, 1.0);

    auto plugin = load (GetParam(), rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, block);

    // The change reaches the processor with the block at changeAt; the ramp lasts 0.1 s.
    const int changeAt = 20 * block;
    const int rampLength = 4800;
    const double g0 = offsetGain, g1 = offsetGain * 0.1; // 0 dB → -20 dB
    // position counts the samples handed out so far, so the parameter is set just before the block
    // that starts at changeAt, 20 × 480 = 9600.
    int position = 0;

    const auto result = HostTools::render (*plugin, input, [&] (int) {
        if (position == changeAt)
            outputGain (*plugin).setValueNotifyingHost (normalisedForDb (-20.0));
        position += block;
        return block;
    });

    // factor is the per-sample step, 0.1^(1/4800). The expected gain at n is
    // g0·factor^(n−changeAt+1), so the first sample of the changed block has already taken one
    // step, and g1 holds from changeAt+4800 on.
    const double factor = std::pow (g1 / g0, 1.0 / rampLength);
    double worst = 0.0, peak = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < length; ++n)
        {
            double g = g0;
            if (n >= changeAt)
                g = n - changeAt < rampLength ? g0 * std::pow (factor, n - changeAt + 1) : g1;

            const double expected = unity[(size_t) ch][(size_t) n] * g;
            worst = std::max (worst, std::abs (result.output.getSample (ch, n) - expected));
            peak = std::max (peak, std::abs (expected));
        }

    EXPECT_LE (worst, 1e-3 * peak);

    // Minus infinity: the gain settles at the floor of 0.00001 (-100 dB), not at 0.
    outputGain (*plugin).setValueNotifyingHost (0.0f);
    // Rendering continues on the same instance. The window checked starts at half the length, long
    // after any ramp.
    const auto quiet = HostTools::render (*plugin, input, [] (int) { return block; });
    const int n = input.getNumSamples() / 2;
    double ratioSum = 0.0;
    int counted = 0;

    // Only samples whose unity reference exceeds 1e-3 are used, so no ratio divides by a value
    // near 0.
    for (int i = n; i < n + 4000; ++i)
        if (std::abs (unity[0][(size_t) i]) > 1e-3)
        {
            ratioSum += quiet.output.getSample (0, i) / unity[0][(size_t) i];
            ++counted;
        }

    ASSERT_GT (counted, 100);
    // The ratio is taken against the unity reference, so the whole gain, offset included, must be
    // 0.00001 there, within 0.1 %.
    EXPECT_NEAR (ratioSum / counted, 0.00001, 0.00001 * 1e-3);
}

TEST_P (ModuleTest, limiterHoldsAHotInputAtFullScaleAndReleases)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    // At 48 kHz, the loud part lasts 0.5 s of the 4 s input.
    const int loud = 24000, total = 4 * 48000;

    juce::AudioBuffer<float> hot (2, total), quietOnly (2, total);
    hot.clear();
    quietOnly.clear();

    for (int i = 0; i < total; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const float phase = (float) (juce::MathConstants<double>::twoPi * 220.0 * i / rate);
            // The quiet part is shifted in phase per channel, so the two channels differ.
            const float quiet = 0.01f * std::sin (phase + (float) ch);
            hot.setSample (ch, i, i < loud ? 2.0f * std::sin (phase) : quiet); // +6 dBFS, then quiet
            // The reference input has the same quiet part but silence where hot is loud.
            quietOnly.setSample (ch, i, i < loud ? 0.0f : quiet);
        }

    auto a = load (GetParam(), rate, block);
    // Two instances keep the loud history of one out of the other's state.
    auto b = load (GetParam(), rate, block);
    ASSERT_TRUE (a != nullptr && b != nullptr);
    a->prepareToPlay (rate, block);
    b->prepareToPlay (rate, block);
    const auto limited = HostTools::render (*a, hot, [] (int) { return block; });
    const auto reference = HostTools::render (*b, quietOnly, [] (int) { return block; });

    ASSERT_TRUE (limited.finite);
    EXPECT_LE (limited.peak, 1.0f + 1e-6f);
    // limitedBlocks, as the render reports it, must show that the limiter acted.
    EXPECT_GT (limited.limitedBlocks, 0);

    // Once the loud part has left the impulse and the limiter has released, the output is the
    // one an instance that never heard it gives.
    const int settled = loud + 48000 + 24000;
    double worst = 0.0, peak = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < total; ++i)
        {
            worst = std::max (worst, (double) std::abs (limited.output.getSample (ch, i) - reference.output.getSample (ch, i)));
            peak = std::max (peak, (double) std::abs (reference.output.getSample (ch, i)));
        }

    ASSERT_GT (peak, 1e-4);
    // The difference must stay within 0.01 % of the reference's peak.
    EXPECT_LE (worst, 1e-4 * peak);
}

TEST_P (ModuleTest, stateRestoresBitIdenticallyAndCorruptBlocksChangeNothing)
{
    auto a = load (GetParam(), 48000.0, 512);
    ASSERT_NE (a, nullptr);
    outputGain (*a).setValueNotifyingHost (normalisedForDb (-6.0));
    a->prepareToPlay (48000.0, 512);
    const auto saved = saveState (*a);
    ASSERT_GT (saved.getSize(), 0u);

    // Unwrapping and rewrapping the same bytes must give the saved block back byte for byte. This
    // checks ModuleFixture's offsets and XML handling before tests rely on them.
    const auto inner = unwrapPluginState (GetParam(), saved);
    const auto rewrapped = wrapPluginState (GetParam(), saved, inner);
    ASSERT_EQ (rewrapped.getSize(), saved.getSize());
    for (size_t i = 0; i < saved.getSize(); ++i)
        ASSERT_EQ (rewrapped[i], saved[i]) << "byte " << i;
    const auto tree = readStateTree (inner);
    ASSERT_EQ (tree.getType().toString(), "Data");
    const auto parameters = tree.getChildWithName ("ConvolutionPluginMainData").getChildWithName ("Parameters");
    ASSERT_TRUE (parameters.isValid());
    // The default of true means a missing AutoGain property fails this check too.
    EXPECT_FALSE ((bool) parameters.getProperty ("AutoGain", true));

    auto b = load (GetParam(), 48000.0, 512);
    ASSERT_NE (b, nullptr);
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    // b saves exactly the bytes a saved, so the state carries everything needed.
    EXPECT_EQ (saveState (*b), saved);
    EXPECT_NEAR (outputGain (*b).getValue(), normalisedForDb (-6.0), 1e-6);

    // Damaged copies: the instance keeps its state and its sound.
    b->prepareToPlay (48000.0, 512);
    const auto input = sparseInput (30000, 11);
    // This output is the baseline that the instance must still produce after the damaged loads.
    const auto before = HostTools::render (*b, input, [] (int) { return 512; });

    juce::Random random (14);
    for (int attempt = 0; attempt < 12; ++attempt)
    {
        juce::MemoryBlock damaged (saved);
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());

        switch (attempt % 3)
        {
            // Of the 12 attempts, 4 of each kind: cutting the block to a random length below its
            // size, flipping one of the first 200 bytes, or overwriting bytes 4 to 11.
            case 0: damaged.setSize ((size_t) random.nextInt ((int) damaged.getSize())); break;
            case 1: bytes[random.nextInt (juce::jmin (200, (int) damaged.getSize()))] ^= 0xff; break;
            default: for (int i = 0; i < 8; ++i) bytes[4 + i] = 0x7f; break; // huge sizes near the root
        }

        b->setStateInformation (damaged.getData(), (int) damaged.getSize());
    }

    // Resetting clears the processing state, so this render starts from the same point as the
    // baseline.
    b->reset();
    const auto after = HostTools::render (*b, input, [] (int) { return 512; });
    ASSERT_TRUE (after.finite);
    EXPECT_EQ (saveState (*b), saved);
    // compare takes double vectors, so the baseline's 30000 samples per channel are copied into
    // them.
    EXPECT_LE (compare (after.output, { std::vector<double> (before.output.getReadPointer (0), before.output.getReadPointer (0) + 30000),
                                        std::vector<double> (before.output.getReadPointer (1), before.output.getReadPointer (1) + 30000) }).maxError,
               1e-6);
}

TEST (ModuleIdentity, theOneProgramIsNamedInTheVst3ProgramListAndStaysUnnamedInVst2)
{
    auto vst3 = load (Format::vst3, 48000.0, 512);
    ASSERT_NE (vst3, nullptr);
    struct ComponentOf : juce::ExtensionsVisitor
    {
        // Only the VST3 visit is overridden; it captures the component pointer.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        void* component = nullptr;
    } visitor;
    vst3->getExtensions (visitor);
    auto* component = static_cast<Steinberg::Vst::IComponent*> (visitor.component);
    ASSERT_NE (component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // queryInterface adds a reference under the VST3 reference-counting rules, which release()
    // gives back below.
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // String128 holds UTF-16, read up to its terminator.
    const auto programName = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
    EXPECT_EQ (programName, "Default");
    units->release();

    auto vst2 = load (Format::vst2, 48000.0, 512);
    ASSERT_NE (vst2, nullptr);
    EXPECT_EQ (vst2->getNumPrograms(), 1);
    // VST2 reports the same single program, with an empty name.
    EXPECT_EQ (vst2->getProgramName (0), "");
}

TEST_P (ModuleTest, processingAllocatesNothingAfterWarmUp)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "A Windows DLL binds operator new to its own C++ runtime: the module's allocations never reach this executable's counter";
   #else
    // The 20 warm-up blocks run uncounted, so allocations made on first use are excluded.
    constexpr int block = 512, warmUpBlocks = 20, countedBlocks = 300;
    auto plugin = load (GetParam(), 48000.0, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, block);

    const auto input = sparseInput (block * (warmUpBlocks + countedBlocks), 5);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    const auto processBlocks = [&] (int first, int count)
    {
        for (int b = first; b < first + count; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, b * block, block);

            plugin->processBlock (buffer, midi);
        }
    };

    processBlocks (0, warmUpBlocks);
    std::size_t allocations = 0;
    {
        // The counter's scope ends before EXPECT_EQ, so the test framework's own allocations are
        // not counted.
        TestSupport::ScopedAllocationCounter counter;
        processBlocks (warmUpBlocks, countedBlocks);
        allocations = counter.getCount();
    }
    EXPECT_EQ (allocations, 0u) << "operator new calls on the audio thread over " << countedBlocks << " blocks";

    // The count means something only if the module's own allocations reach the counter: saving
    // the state allocates inside the module.
    const auto moduleBinaryFile = moduleBinary (GetParam());
    // dladdr finds the shared object holding an address; the address counts as the module's if
    // that object's path is moduleBinary.
    const auto isInModule = [&] (const void* address)
    {
        Dl_info info {};
        return dladdr (address, &info) != 0 && info.dli_fname != nullptr
                && juce::File (info.dli_fname) == moduleBinaryFile;
    };

    TestSupport::ScopedAllocationCounter counter;
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // At least one recorded caller must lie in the module. Otherwise the zero above says nothing
    // about the module.
    const auto callers = counter.getRecentCallers();
    EXPECT_TRUE (std::any_of (callers.begin(), callers.end(), isInModule))
        << counter.getCount() << " allocations while saving the state, none of them by the module";
   #endif
}

INSTANTIATE_TEST_SUITE_P (Formats, ModuleTest, ::testing::Values (Format::vst3, Format::vst2), formatTestName);

TEST (ModuleInstances, fiftyInstancesComeAndGoInTwoThreadsWhileAudioRuns)
{
    // JUCE's VST2 hosting keeps an unguarded list of loaded modules, so the host side serialises
    // loading and unloading; the instances themselves live, prepare and process concurrently.
    std::mutex hostLock;
    // failures counts load failures and non-finite samples alike.
    std::atomic<int> failures { 0 };

    // Each of the two workers loads, runs and unloads 25 instances: 50 in all.
    const auto worker = [&] (int seed) {
        juce::Random random (seed);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;

        for (int k = 0; k < 25; ++k)
        {
            std::unique_ptr<juce::AudioPluginInstance> plugin;
            {
                const std::lock_guard<std::mutex> l (hostLock);
                juce::String error;
                plugin = HostTools::loadPlugin (moduleFile (Format::vst2), 48000.0, 256, error);
            }

            if (plugin == nullptr)
            {
                ++failures;
                continue;
            }

            plugin->prepareToPlay (48000.0, 256);

            for (int b = 0; b < 20; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        block.setSample (ch, i, 0.1f * (random.nextFloat() - 0.5f));

                plugin->processBlock (block, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (! std::isfinite (block.getSample (ch, i)))
                            ++failures;
            }

            plugin->releaseResources();
            // The lock is held while the instance is destroyed, which is where the module is
            // unloaded, and released at the end of each round.
            const std::lock_guard<std::mutex> l (hostLock);
            plugin.reset();
        }
    };

    // The host's message thread keeps running meanwhile, as in a real host: hosting calls from
    // the workers may need it.
    std::atomic<int> finished { 0 };
    std::thread first ([&] { worker (1); ++finished; }), second ([&] { worker (2); ++finished; });
    // The main thread dispatches messages for up to 240 s until both workers have finished; the
    // threads are joined either way.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return finished.load() == 2; }, 240000));
    first.join();
    second.join();
    EXPECT_EQ (failures.load(), 0);
}
