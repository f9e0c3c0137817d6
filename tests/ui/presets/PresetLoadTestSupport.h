#pragma once

// What the preset box and preset tree tests share to watch a load on a preset thread: a product
// whose restore can be held at a gate, and an audio thread that shows the fades and suspension.

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/MessageLoop.h"
#include "tests/support/Polling.h"
#include "tests/support/TempFolder.h"

#include "processor/StateTestProduct.h"

namespace TestSupport
{
/** The state test product whose product-tree restore waits at a gate: a load on the "Preset
    setter" thread can be held in the middle. The gate starts open. */
class GatedPresetProduct : public StateTestProduct
{
public:
    using StateTestProduct::StateTestProduct;

    void restoreProductStateTrees (juce::ValueTree root) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            restoring.signal();
            gate.wait (-1);
        }
        StateTestProduct::restoreProductStateTrees (root);
    }

    juce::WaitableEvent gate { true };     // manual reset
    juce::WaitableEvent restoring { true }; // set once a threaded restore waits at the gate
};

/** Runs blocks of ones through the processor the way a host's audio thread does, and keeps the
    last output sample, so that fades and suspension can be watched. Once made, it has run a
    block: the host is playing when the test starts a load, however late the thread first ran. */
class PresetAudioFeeder
{
public:
    explicit PresetAudioFeeder (TestSupport::TestProductProcessor& p) : processor (p)
    {
        thread = std::thread ([this]
        {
            auto buffer = TestSupport::makeConstantBuffer (2, 256, 1.0f);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 256);

                {
                    // What a block showed is recorded before the callback lock is free again, so a
                    // suspension (which takes it) always comes after the record of the block before.
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    const bool suspended = TestSupport::runHostBlock (processor, buffer, midi);

                    const float last = buffer.getSample (0, 255);
                    lastLevel.store (last);
                    lastSuspended.store (suspended);

                    if (! suspended && last < 0.01f)
                        sawSilenceWhileRunning.store (true);
                }

                ++blocksRun;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        EXPECT_TRUE (pollUntil ([this] { return blocksRun.load() > 0; })) << "the audio thread never ran";
    }

    ~PresetAudioFeeder()
    {
        stop.store (true);
        thread.join();
    }

    /** True once the processor runs and its output is back at full level. */
    bool outputAtFullLevel() const { return ! lastSuspended.load() && lastLevel.load() == 1.0f; }

    std::atomic<float> lastLevel { 1.0f };      // last sample of the last block
    std::atomic<bool> lastSuspended { false };  // the last block was cleared for a suspension
    std::atomic<bool> sawSilenceWhileRunning { false }; // the fade-out reached silence before a suspension
    std::atomic<int> blocksRun { 0 };

private:
    TestSupport::TestProductProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** A temporary root for the processor's settings file with the preset folder "Test Presets" in
    it, for the tests of a preset loader (the preset box or the preset tree). */
struct PresetLoaderTest : public ::testing::Test
{
    explicit PresetLoaderTest (const char* tempName) : temp (tempName) {}

    const TempFolder temp;
    juce::File root = temp.getFolder();
    juce::File folder = root.getChildFile ("Test Presets");

    /** A processor with a settings file under root and its preset folder (which holds the empty
        "Factory Presets/Default.TestPreset"). */
    template <typename Product = GatedPresetProduct>
    std::unique_ptr<Product> makeProcessor()
    {
        auto p = std::make_unique<Product> (StateTestProduct::Options(), root);
        p->setPresetFolder (folder, "TestPreset");
        p->gate.signal();
        return p;
    }

    /** Writes the processor's state with the gain and product value given as a preset file. */
    static juce::File writePreset (StateTestProduct& p, const juce::File& file, float gain, int value)
    {
        const float oldGain = p.gain->get();
        const int oldValue = p.productValue.load();
        p.gain->setValue (gain);
        p.productValue = value;
        const auto block = p.state();
        p.gain->setValue (oldGain);
        p.productValue = oldValue;
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        return file;
    }

    /** Every file below the folder with its bytes, by its path relative to the folder. (Not as
        juce::MemoryBlock: JUCE copies and compares an empty block through memcpy and memcmp with
        its null data.) */
    static std::map<juce::String, std::vector<char>> snapshot (const juce::File& under)
    {
        std::map<juce::String, std::vector<char>> files;
        for (const auto& f : under.findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            const auto* data = static_cast<const char*> (bytes.getData());
            files[f.getRelativePathFrom (under)] = std::vector<char> (data, data + bytes.getSize());
        }
        return files;
    }
};

/** The two moments a preset loader (the preset box or the preset tree) can be closed during a
    load: while the preset thread still restores, or after it, with the loader's fade-in command
    not yet delivered. */
enum class LoaderClosed { stillLoading, loadedButCommandNotDelivered };

/** Starts a load of the preset (which writes productValue 7) in the loader, holds it at the
    product's gate and closes the loader at the given moment. The close must wait for the load,
    and the output must come back although no loader is left to deliver the fade-in. The loader's
    destructor signals closing. Call with the product prepared and audio not yet running. */
template <typename Loader>
void closeLoaderDuringALoad (GatedPresetProduct& p, std::unique_ptr<Loader> loader, juce::WaitableEvent& closing,
                             const std::function<bool (Loader&)>& startLoad, LoaderClosed when)
{
    PresetAudioFeeder audio (p);
    p.gate.reset();
    ASSERT_TRUE (startLoad (*loader));
    ASSERT_TRUE (p.restoring.wait (5000));
    EXPECT_TRUE (audio.sawSilenceWhileRunning.load());

    std::thread opener ([&]
    {
        if (when == LoaderClosed::stillLoading)
            closing.wait (-1);
        p.gate.signal();
    });

    if (when == LoaderClosed::loadedButCommandNotDelivered)
    {
        opener.join();
        EXPECT_TRUE (loader->waitForThreadToExit (5000));
        EXPECT_EQ (loader->getPendingFadeIns(), 1); // its command 10001 waits in the queue
    }

    loader.reset();

    if (opener.joinable())
        opener.join();

    EXPECT_EQ (p.productValue.load(), 7);
    TestSupport::pumpMessages (20); // the orphaned command 10001 finds no loader
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return audio.outputAtFullLevel(); }, 5000));
}
} // namespace TestSupport
