/*
 * Feeds the state reader blocks that are empty, cut short, crafted with impossible counts or
 * sizes, nested very deep, of the wrong root type, random, or damaged in one byte. Each must be
 * refused and must leave the processor unchanged. A Snapshot compares the written state, restore
 * and prepare counts and active channel count before and after. On request the same blocks are
 * written as seed files into the source tree, and a second test replays those seeds through the
 * host entry and the fuzz target's checks. A last test checks that a refused block returns while
 * another thread holds the callback lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "fuzz/StateBlockFuzz.h"
#include "processor/StateTestProduct.h"

using TestSupport::StateTestProduct;

namespace
{
/** Pieces of JUCE's binary value-tree form, for crafting blocks by hand. */
struct Crafter
{
    juce::MemoryOutputStream out;

    // Each method appends to the one stream and returns *this so calls chain. text writes a
    // null-terminated string and count a compressed int, the two forms JUCE's value-tree writer
    // uses for names and counts.
    Crafter& text (const char* s)       { out.writeString (s); return *this; }
    Crafter& count (int n)              { out.writeCompressedInt (n); return *this; }
    Crafter& byte (int b)               { out.writeByte ((char) b); return *this; }
    juce::MemoryBlock block()           { return out.getMemoryBlock(); }
};

struct NamedBlock
{
    juce::String name;
    juce::MemoryBlock bytes;
};

/** Blocks a host or a damaged file could hand over, each of which must restore nothing. */
std::vector<NamedBlock> makeCorruptBlocks (const juce::MemoryBlock& valid)
{
    std::vector<NamedBlock> blocks;
    blocks.push_back ({ "empty", {} });

    // Prefixes of the valid block: 1 and 5 bytes, a third, half, and one byte short of the whole.
    for (size_t length : { (size_t) 1, (size_t) 5, valid.getSize() / 3, valid.getSize() / 2, valid.getSize() - 1 })
        blocks.push_back ({ "truncated-" + juce::String ((int) length), juce::MemoryBlock (valid.getData(), length) });

    // Root type "Data" followed by the largest int as property count, with no properties after it.
    blocks.push_back ({ "huge-property-count", Crafter().text ("Data").count (0x7fffffff).block() });
    blocks.push_back ({ "huge-child-count", Crafter().text ("Data").count (0).count (0x7fffffff).block() });
    blocks.push_back ({ "negative-child-count", Crafter().text ("Data").count (0).count (-1).block() });
    // One property "p0" whose value size claims nearly 2^31 bytes while only one short string
    // follows.
    blocks.push_back ({ "huge-value-size", Crafter().text ("Data").count (1).text ("p0").count (0x7ffffff0).byte (5).text ("x").block() });
    blocks.push_back ({ "value-size-past-the-end", Crafter().text ("Data").count (1).text ("p0").count (200).byte (4).block() });
    blocks.push_back ({ "huge-array", Crafter().text ("Data").count (1).text ("a").count (5).byte (7).count (0x7fffffff).count (0).block() });

    {
        Crafter deep;
        // Writes 20000 levels, each with no properties and one child, closed by a childless leaf:
        // 20001 trees deep.
        for (int i = 0; i < 20000; ++i)
            deep.text (i == 0 ? "Data" : "n").count (0).count (1);
        deep.text ("n").count (0).count (0);
        blocks.push_back ({ "deep-nesting", deep.block() });
    }

    {
        // A well-formed tree that is not a state block.
        juce::ValueTree other ("Other");
        other.appendChild (juce::ValueTree ("Parameters").setProperty ("p0", 0.0, nullptr), nullptr);
        juce::MemoryOutputStream out;
        other.writeToStream (out);
        blocks.push_back ({ "wrong-root-type", out.getMemoryBlock() });
    }

    {
        // A fixed seed makes the noise block, and its seed file, the same on every run.
        juce::Random random (1234);
        juce::MemoryBlock noise (4096);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        blocks.push_back ({ "noise", noise });
    }

    {
        // The valid block with its property count damaged (a count byte JUCE never writes).
        juce::MemoryBlock flipped (valid);
        // Index 5 is the first byte after "Data" and its terminator, where the root's property
        // count starts.
        static_cast<char*> (flipped.getData())[5] = (char) 0xff;
        blocks.push_back ({ "damaged-count-byte", flipped });
    }

    return blocks;
}

/** What a state restore could touch, for comparing before and after. */
struct Snapshot
{
    juce::MemoryBlock state;
    // The counts show a restore or re-prepare that ran, even if the written bytes came out equal.
    int restoreCount, prepareCount, activeChannels;

    static Snapshot of (StateTestProduct& p)
    {
        return { p.state(), p.restoreCount, p.prepareCount.load(), p.getActiveAudioChannels() };
    }

    bool operator== (const Snapshot& o) const
    {
        return state == o.state && restoreCount == o.restoreCount && prepareCount == o.prepareCount
            && activeChannels == o.activeChannels;
    }
};

juce::File seedFolder()
{
    // Seeds live under the test source folder, so files written by the first test stay for later
    // runs and the fuzz corpus.
    return juce::File (ZEP2_TEST_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/stateBlock");
}

StateTestProduct& makeDistinct (StateTestProduct& p)
{
    // Values are set away from their defaults, so any restore that applied even part of a block
    // would change the snapshot.
    p.gain->setValueNotifyingHost (0.3f);
    p.productValue = 9;
    p.editorSize.setInt ("GuiWidth", 700);
    p.setActivePreset ("Before");
    return p;
}
}

TEST (StateBlockCorruption, corruptOrCraftedBlocksRestoreNothingAndDoNotSuspend)
{
    StateTestProduct source;
    makeDistinct (source);
    const auto valid = source.state();

    StateTestProduct p;
    makeDistinct (p);
    // The processor is prepared so that a restore which re-prepared would show in prepareCount.
    p.prepare (48000.0, 256);
    const auto before = Snapshot::of (p);

    for (const auto& block : makeCorruptBlocks (valid))
    {
        SCOPED_TRACE (block.name);
        EXPECT_FALSE (p.readState (block.bytes.getData(), (int) block.bytes.getSize(), true));
        // setStateInformation returns nothing, so only the unchanged snapshot shows that it
        // refused the block too.
        p.setStateInformation (block.bytes.getData(), (int) block.bytes.getSize());
        EXPECT_TRUE (Snapshot::of (p) == before);
        EXPECT_FALSE (p.isSuspended());
    }

    // Every prefix of a valid block is refused.
    for (size_t length = 0; length < valid.getSize(); ++length)
        ASSERT_FALSE (p.readState (valid.getData(), (int) length, true)) << length;

    // Null data and a negative size are refused before anything is read.
    EXPECT_FALSE (p.readState (nullptr, 100, true));
    EXPECT_FALSE (p.readState (valid.getData(), -1, true));
    EXPECT_TRUE (Snapshot::of (p) == before);

    // The block itself, and with bytes after its end (JUCE's reader ignores them), is taken.
    juce::MemoryBlock withTail (valid);
    withTail.append ("tail", 4);
    // The valid block with four extra bytes after its end is taken, without permanent data.
    EXPECT_TRUE (p.readState (withTail.getData(), (int) withTail.getSize(), false));

    // Regenerates the fuzz seeds: ZEP2_WRITE_STATE_SEEDS=1 zep2_tests --gtest_filter=StateBlockCorruption.*
    if (juce::SystemStats::getEnvironmentVariable ("ZEP2_WRITE_STATE_SEEDS", {}).isNotEmpty())
    {
        const auto folder = seedFolder();
        folder.createDirectory();
        folder.getChildFile ("valid").replaceWithData (valid.getData(), valid.getSize());
        folder.getChildFile ("valid-with-tail").replaceWithData (withTail.getData(), withTail.getSize());
        for (const auto& block : makeCorruptBlocks (valid))
            folder.getChildFile ("bad-" + block.name).replaceWithData (block.bytes.getData(), block.bytes.getSize());
    }
}

TEST (StateBlockCorruption, fuzzSeedsReplayThroughTheHostEntry)
{
    // Lists files non-recursively; the test fails if the seeds have not been written yet.
    const auto files = seedFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty());

    StateTestProduct p;
    makeDistinct (p);
    const auto before = Snapshot::of (p);

    for (const auto& file : files)
    {
        // Only "bad-" seeds are expected to leave the state unchanged; the valid ones would
        // restore.
        if (! file.getFileName().startsWith ("bad-"))
            continue;

        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_TRUE (Snapshot::of (p) == before);
    }

    // Every seed through the fuzz target's own checks, on a prepared processor.
    StateTestProduct fuzzed;
    fuzzed.prepare (48000.0, 256);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_TRUE (ZEP2Fuzz::stateBlockKeepsItsPromises (fuzzed, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()));
    }

    juce::MemoryBlock valid;
    ASSERT_TRUE (seedFolder().getChildFile ("valid").loadFileAsData (valid));
    // The valid seed is the block of the first test's source, which carries gain 0.3.
    EXPECT_TRUE (p.readState (valid.getData(), (int) valid.getSize(), true));
    EXPECT_FLOAT_EQ (p.gain->get(), 0.3f);
}

TEST (StateBlockCorruption, refusedBlockDoesNotWaitForTheAudioCallback)
{
    // Suspending takes the callback lock; a refused block must not even try while audio runs.
    StateTestProduct p;
    // The block claims the largest int as child count, which the reader refuses.
    const auto bad = Crafter().text ("Data").count (0).count (0x7fffffff).block();

    // holding tells this thread the lock is taken; release ends the hold.
    std::atomic<bool> holding { false }, release { false };
    std::thread audio ([&]
    {
        const juce::ScopedLock sl (p.getCallbackLock());
        holding = true;
        while (! release)
            juce::Thread::sleep (1);
    });

    while (! holding)
        juce::Thread::sleep (1);

    // The restore runs on its own thread, so waiting on it can time out instead of hanging the
    // test.
    auto restore = std::async (std::launch::async, [&] { return p.readState (bad.getData(), (int) bad.getSize(), true); });
    const bool returnedWhileAudioRan = restore.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    // Release is set before join even when the restore timed out, so the audio thread always ends.
    release = true;
    audio.join();
    EXPECT_TRUE (returnedWhileAudioRan);
    EXPECT_FALSE (restore.get());
}
