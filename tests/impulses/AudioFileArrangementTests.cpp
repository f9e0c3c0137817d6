/*
 * Tests MultiPlatformFileLocation, AudioFileArrangement and AudioFileArrangementCache. A location
 * holds a stored absolute path, a relative path and a reference type that picks one
 * FileAccessCallback, whose folder anchors the relative path. resolveFile returns an existing file
 * inside that folder, or an empty string and a "No files found at:" error. An arrangement is
 * either a memory-access identifier, which drops its items, or a list of items, each a location
 * and a track. The list renders into one buffer at a requested rate, and per-item problems are
 * collected in the error text. The cache renders again only on a new hash, a new rate or a failed
 * render.
 */
#include "impulses/AudioFileArrangement.h"
#include "impulses/BuiltInImpulse.h"

#include "support/ChangeCounter.h"
#include "support/MessageLoop.h"
#include "tests/impulses/CraftedImpulseFiles.h"
#include "tests/impulses/ImpulseTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace ZaVoz;
using Callbacks = juce::Array<FileAccessCallback*>;

namespace
{
/** A temporary folder tree: <root>/library/{a.wav, sub/b.wav} and <root>/outside.wav. */
struct Folders
{
    // createTempFile only picks an unused name; creating library/sub makes the root and library
    // folders too. a.wav has 2 channels of 300 samples, b.wav 1 of 100 and outside.wav 1 of 50.
    Folders()
    {
        root = juce::File::createTempFile ("arrangement");
        library = root.getChildFile ("library");
        library.getChildFile ("sub").createDirectory();
        ImpulseTest::writeWav (library.getChildFile ("a.wav"), ImpulseTest::makeImpulse (2, 300, 1), 48000.0);
        ImpulseTest::writeWav (library.getChildFile ("sub/b.wav"), ImpulseTest::makeImpulse (1, 100, 2), 48000.0);
        ImpulseTest::writeWav (root.getChildFile ("outside.wav"), ImpulseTest::makeImpulse (1, 50, 3), 48000.0);
    }

    // Removes the whole tree, so each test starts from fresh files.
    ~Folders() { root.deleteRecursively(); }

    juce::File root, library;
};

// Builds the stored form a location reads. type chooses the reference callback; an unknown type
// falls back to the first callback, as a test below shows.
juce::ValueTree locationTree (const juce::String& absolute, const juce::String& relative, bool savedOnWindows,
                              const juce::String& type = "Library")
{
    juce::ValueTree t ("MultiPlatformFileLocation");
    t.setProperty ("SavedOnWindows", savedOnWindows, nullptr);
    t.setProperty ("AbsolutePath", absolute, nullptr);
    t.setProperty ("RelativePath", relative, nullptr);
    t.setProperty ("ReferencePathType", type, nullptr);
    return t;
}
}

//==============================================================================
// Stored paths come from state blocks and presets: they are resolved only where they belong.
TEST (MultiPlatformFileLocation, storedPathsResolveOnlyInsideTheirFolder)
{
    Folders f;
    // The callback's folder is the reference that relative paths are resolved from.
    ImpulseTest::Library library ("x", {});
    library.folder = f.library.getFullPathName();
    const juce::Array<FileAccessCallback*> callbacks { &library };

    const auto a = f.library.getChildFile ("a.wav").getFullPathName();
    const auto outside = f.root.getChildFile ("outside.wav").getFullPathName();

    struct Case
    {
        const char* what;
        juce::String absolute, relative;
        bool savedOnWindows;
        juce::String expected;   // empty: "No files found at:"
    };

    // An existing absolute path is taken; a missing or foreign one falls back to the relative
    // path. A relative path is refused when it climbs out of the folder, is itself absolute,
    // carries a drive name or starts at the home folder. Separators are converted only for paths
    // saved on Windows.
    const Case cases[] = {
        { "absolute path that exists", a, "", false, a },
        { "missing absolute falls back to relative", "/nowhere/a.wav", "a.wav", false, a },
        { "Windows absolute path is foreign here", "C:\\library\\a.wav", "", true, {} },
        { "Windows absolute path falls back to relative", "C:\\x\\a.wav", "a.wav", true, a },
        { "Windows separators in a relative path", "", "sub\\b.wav", true, f.library.getChildFile ("sub/b.wav").getFullPathName() },
        // Kept as they stand: only where the backslash is the separator do they name the file.
        { "backslashes kept when not saved on Windows", "", "sub\\b.wav", false,
          juce::File::getSeparatorChar() == '\\' ? f.library.getChildFile ("sub/b.wav").getFullPathName() : juce::String() },
        { "relative path climbing out", "", "../outside.wav", false, {} },
        { "relative path climbing out through a sub-folder", "", "sub/../../outside.wav", false, {} },
        { "relative path that climbs but stays inside", "", "sub/../a.wav", false, a },
        { "relative path that is absolute", "", outside, false, {} },
        { "relative path with a drive name", "", "C:../outside.wav", false, {} },
        { "dot components are skipped", "", "./sub/./b.wav", false, f.library.getChildFile ("sub/b.wav").getFullPathName() },
        { "relative path to the home folder", "", "~/outside.wav", false, {} },
        { "a folder is not a file", f.library.getFullPathName(), "sub", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const MultiPlatformFileLocation location (locationTree (c.absolute, c.relative, c.savedOnWindows), callbacks);
        juce::String error;
        const auto path = location.resolveFile (error);

        // A found file comes with an empty error. A refusal gives an empty path and the "No files
        // found at:" message.
        EXPECT_EQ (path, c.expected);

        if (c.expected.isEmpty())
            EXPECT_TRUE (error.startsWith ("No files found at:\n")) << error;
        else
            EXPECT_TRUE (error.isEmpty()) << error;
    }
}

TEST (MultiPlatformFileLocation, emptyReferenceFolderResolvesNothingRelative)
{
    Folders f;
    ImpulseTest::Library library ("x", {});   // reference folder ""
    const juce::Array<FileAccessCallback*> callbacks { &library };

    // Hung from the working folder it would be found; an empty reference must not do that.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    f.library.setAsCurrentWorkingDirectory();

    const MultiPlatformFileLocation location (locationTree ("", "a.wav", false), callbacks);
    juce::String error;
    EXPECT_TRUE (location.resolveFile (error).isEmpty());
    EXPECT_TRUE (error.startsWith ("No files found at:\n"));
    // Without a reference folder there is no relative file at all, not one under the working
    // folder.
    EXPECT_EQ (location.getRelativeFile(), juce::File());

    previous.setAsCurrentWorkingDirectory();
}

TEST (MultiPlatformFileLocation, referenceChosenByTypeElseFirstAndNoneWithoutCallbacks)
{
    ImpulseTest::Library first ("x", {}, "First"), second ("y", {}, "Second");
    const juce::Array<FileAccessCallback*> both { &first, &second };

    // A matching type wins; an unknown type falls back to the first callback.
    EXPECT_EQ (MultiPlatformFileLocation (locationTree ("", "r", false, "Second"), both).getReference(), &second);
    EXPECT_EQ (MultiPlatformFileLocation (locationTree ("", "r", false, "Unknown"), both).getReference(), &first);

    // Without callbacks there is no reference. Even the absolute path is dropped, and resolving
    // gives nothing with no error, unlike a missing file.
    const MultiPlatformFileLocation none (locationTree ("/a.wav", "r", false), {});
    juce::String error;
    EXPECT_EQ (none.getReference(), nullptr);
    EXPECT_TRUE (none.getAbsolutePath().isEmpty());
    EXPECT_TRUE (none.resolveFile (error).isEmpty());
    EXPECT_TRUE (error.isEmpty());
}

TEST (MultiPlatformFileLocation, writesPathsAsStoredAndNotSavedOnWindows)
{
    ImpulseTest::Library library ("x", {}, "Kind");
    const MultiPlatformFileLocation location ("/data/ir.wav", "ir.wav", &library);
    const auto tree = location.toValueTree();

    // A location built from paths writes SavedOnWindows as false on every platform.
    EXPECT_FALSE ((bool) tree["SavedOnWindows"]);
    EXPECT_EQ (tree["AbsolutePath"].toString(), "/data/ir.wav");
    EXPECT_EQ (tree["RelativePath"].toString(), "ir.wav");
    EXPECT_EQ (tree["ReferencePathType"].toString(), "Kind");
    // With no callback, ReferencePathType is left out entirely, not written empty.
    EXPECT_FALSE (MultiPlatformFileLocation ("/a", "b", nullptr).toValueTree().hasProperty ("ReferencePathType"));
}

//==============================================================================
TEST (AudioFileArrangement, contentLibraryEntryDropsItemsAndRendersAtTheRate)
{
    // A 4-channel, 960-sample impulse stored at 96 kHz. Rendered at 48 kHz it becomes 960 · 48000
    // / 96000 = 480 samples.
    auto impulse = ImpulseTest::makeImpulse (4, 960, 7);
    ImpulseTest::Library library ("Entry", ImpulseTest::makeImpulseTreeData (impulse, 96000.0));
    AudioFileArrangement arrangement (Callbacks { &library });

    arrangement.addItem ({ MultiPlatformFileLocation ("/x.wav", "", &library), 0 });
    arrangement.setMemoryAccessIdentifier ("Entry");

    // Setting an identifier dropped the item added before it, and the channel count comes from the
    // memory entry.
    EXPECT_EQ (arrangement.getNumItems(), 0);
    EXPECT_EQ (arrangement.getNumChannels(), 4);
    // With only an identifier, the content hash is that identifier's hashCode64.
    EXPECT_EQ (arrangement.getContentHash(), juce::String ("Entry").hashCode64());

    juce::String error;
    std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->getNumChannels(), 4);
    EXPECT_EQ (rendered->getNumSamples(), 480);
    EXPECT_EQ (rendered->getSampleRate(), 48000.0);
    EXPECT_TRUE (error.isEmpty());

    arrangement.setMemoryAccessIdentifier ("Unknown");
    // An identifier no callback knows renders nothing and reports no channels, yet leaves no error
    // text.
    EXPECT_EQ (arrangement.renderToBuffer (48000.0, error), nullptr);
    EXPECT_EQ (arrangement.getNumChannels(), 0);
    EXPECT_TRUE (error.isEmpty());
}

TEST (AudioFileArrangement, builtInEntryRendersFourChannels)
{
    struct BuiltIn : ImpulseTest::Library
    {
        BuiltIn() : Library ("ZEP2_20171130", {}) {}
        // Serves the built-in impulse only under its own identifier; any other id gets empty data.
        MemoryAccessData getMemoryAccessData (juce::String id) override
        {
            if (id != identifier)
                return {};
            return { id, BuiltInImpulse::getData(), BuiltInImpulse::getSize() };
        }
    } library;

    AudioFileArrangement arrangement (Callbacks { &library });
    arrangement.setMemoryAccessIdentifier ("ZEP2_20171130");
    EXPECT_EQ (arrangement.getNumChannels(), 4);

    juce::String error;
    std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->getNumChannels(), 4);
    EXPECT_EQ (rendered->getNumSamples(), 96022 / 4);
}

TEST (AudioFileArrangement, itemsFillTheirChannelsPaddedToTheLongest)
{
    Folders f;
    ImpulseTest::Library library ("x", {});
    library.folder = f.library.getFullPathName();
    AudioFileArrangement arrangement (Callbacks { &library });

    // Channels 1 and 0 of a.wav (300 samples) in swapped order, then b.wav (100 samples).
    arrangement.addItem ({ MultiPlatformFileLocation ("", "a.wav", &library), 1 });
    arrangement.addItem ({ MultiPlatformFileLocation ("", "a.wav", &library), 0 });
    arrangement.addItem ({ MultiPlatformFileLocation ("", "sub/b.wav", &library), 0 });
    // Each item fills one output channel in order: 4 items give 4 channels, and the length is the
    // longest item (300). b.wav is zero-padded from 100, and track 5 of a 2-channel file stays
    // silent.
    arrangement.addItem ({ MultiPlatformFileLocation ("", "a.wav", &library), 5 });   // beyond the file: silent

    juce::String error;
    std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
    ASSERT_NE (rendered, nullptr);
    EXPECT_TRUE (error.isEmpty()) << error;
    ASSERT_EQ (rendered->getNumChannels(), 4);
    ASSERT_EQ (rendered->getNumSamples(), 300);

    const auto a = ImpulseTest::makeImpulse (2, 300, 1);
    const auto b = ImpulseTest::makeImpulse (1, 100, 2);

    for (int i = 0; i < 300; ++i)
    {
        ASSERT_NEAR (rendered->audio.getSample (0, i), a.getSample (1, i), 1.0e-6f);
        ASSERT_NEAR (rendered->audio.getSample (1, i), a.getSample (0, i), 1.0e-6f);
        ASSERT_NEAR (rendered->audio.getSample (2, i), i < 100 ? b.getSample (0, i) : 0.0f, 1.0e-6f);
        ASSERT_EQ (rendered->audio.getSample (3, i), 0.0f);
    }
}

TEST (AudioFileArrangement, itemProblemsAreReportedAndLeaveTheirChannelSilent)
{
    Folders f;
    ImpulseTest::Library library ("x", {});
    library.folder = f.library.getFullPathName();
    f.library.getChildFile ("junk.wav").replaceWithText ("not audio");
    AudioFileArrangement arrangement (Callbacks { &library });

    // A negative track, a missing file and a non-audio file each leave their channel silent. Only
    // the fourth item sounds, and all three problems are collected in the one error string.
    arrangement.addItem ({ MultiPlatformFileLocation ("", "a.wav", &library), -1 });
    arrangement.addItem ({ MultiPlatformFileLocation ("", "missing.wav", &library), 0 });
    arrangement.addItem ({ MultiPlatformFileLocation ("", "junk.wav", &library), 0 });
    arrangement.addItem ({ MultiPlatformFileLocation ("", "a.wav", &library), 0 });

    juce::String error;
    std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->getNumChannels(), 4);
    EXPECT_EQ (rendered->getNumSamples(), 300);
    // Channel 0 holds the invalid track -1, so it must be silent.
    EXPECT_EQ (rendered->audio.getMagnitude (0, 0, 300), 0.0f);
    EXPECT_GT (rendered->audio.getMagnitude (3, 0, 300), 0.0f);

    EXPECT_TRUE (error.contains ("Invalid track number -1")) << error;
    EXPECT_TRUE (error.contains ("No files found at:\n")) << error;
    EXPECT_TRUE (error.contains ("Could not open file:" + f.library.getChildFile ("junk.wav").getFullPathName())) << error;
}

// A file's header is a claim: each of these once made the render allocate gigabytes or hundreds
// of megabytes (a 1 Hz rate resampled to 48 kHz, or a length the file cannot hold).
TEST (AudioFileArrangement, filesClaimingMoreThanTheyHoldAreRefused)
{
    Folders f;
    ImpulseTest::Library library ("x", {});
    library.folder = f.library.getFullPathName();

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "rate-1hz.wav", CraftedImpulseFiles::wavAtOneHertz() },
        { "one-gigabyte-claimed.wav", CraftedImpulseFiles::wavClaimingOneGigabyte() },
        { "frames-claimed.aiff", CraftedImpulseFiles::aiffClaimingMoreFrames() },
        { "samples-claimed.flac", CraftedImpulseFiles::flacClaimingMoreSamples() },
        { "rate-1.tovan3", ImpulseTest::makeImpulseTreeData (ImpulseTest::makeImpulse (1, 1000, 4), 1.0) },
        { "rate-1.tovan", CraftedImpulseFiles::legacyImpulse ("1", 1000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = f.library.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        AudioFileArrangement arrangement (Callbacks { &library });
        arrangement.addItem ({ MultiPlatformFileLocation ("", c.name, &library), 0 });
        // a.wav sets the length to 300, so a refused file adds nothing and its channel 0 stays
        // silent. The error must name the file's full path.
        arrangement.addItem ({ MultiPlatformFileLocation ("", "a.wav", &library), 0 });

        juce::String error;
        std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
        ASSERT_NE (rendered, nullptr);
        EXPECT_EQ (rendered->getNumSamples(), 300);    // a.wav's
        EXPECT_EQ (rendered->audio.getMagnitude (0, 0, 300), 0.0f);
        EXPECT_TRUE (error.contains ("Could not open file:" + file.getFullPathName())) << error;
    }

    // The same kinds of file with a plausible rate render.
    const auto legacy = CraftedImpulseFiles::legacyImpulse ("44100", 1000);
    ASSERT_TRUE (f.library.getChildFile ("plausible.tovan").replaceWithData (legacy.getData(), legacy.getSize()));
    AudioFileArrangement arrangement (Callbacks { &library });
    arrangement.addItem ({ MultiPlatformFileLocation ("", "plausible.tovan", &library), 0 });
    juce::String error;
    std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
    ASSERT_NE (rendered, nullptr);
    EXPECT_TRUE (error.isEmpty()) << error;
    // 1000 · 48000 / 44100 ≈ 1088.4, giving 1088 samples.
    EXPECT_EQ (rendered->getNumSamples(), 1088);   // 1000 * 48000 / 44100
}

// The impulse-file fuzz seeds: a file of every kind the readers know renders, the crafted ones
// are refused. Named "<kind>-..." or "bad-<kind>-...".
TEST (AudioFileArrangement, fuzzSeedsOfEveryFileKindRenderOrAreRefused)
{
    // Seeds are named "<kind>-..." or "bad-<kind>-...". The kind is the text after an optional
    // "bad-" up to the next '-', and it becomes the copy's extension. For example, "bad-wav-x" is
    // copied as "bad-wav-x.wav" with kind wav.
    const auto seeds = juce::File (ZEP2_TEST_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/impulseFile")
                           .findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (seeds.isEmpty());

    Folders f;
    ImpulseTest::Library library ("x", {});
    library.folder = f.library.getFullPathName();
    int rendered = 0, refused = 0;

    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName());
        const bool bad = seed.getFileName().startsWith ("bad-");
        const auto kind = seed.getFileName().fromFirstOccurrenceOf (bad ? "bad-" : "", false, false).upToFirstOccurrenceOf ("-", false, false);
        const auto file = f.library.getChildFile (seed.getFileName() + "." + kind);
        ASSERT_TRUE (seed.copyFileTo (file));

        AudioFileArrangement arrangement (Callbacks { &library });
        // Given by absolute path only; the copy sits inside the library folder, so it resolves.
        arrangement.addItem ({ MultiPlatformFileLocation (file.getFullPathName(), {}, &library), 0 });
        juce::String error;
        std::unique_ptr<AudioSampleBufferZn> result (arrangement.renderToBuffer (48000.0, error));
        ASSERT_NE (result, nullptr);

        // A bad seed must still give a buffer, with the refusal reported in the error text.
        if (bad)
        {
            EXPECT_TRUE (error.contains ("Could not open file:")) << error;
            ++refused;
        }
        else
        {
            EXPECT_TRUE (error.isEmpty()) << error;
            // A good seed must render without error and with some signal in channel 0.
            EXPECT_GT (result->audio.getMagnitude (0, 0, result->getNumSamples()), 0.0f);
            ++rendered;
        }
    }

    EXPECT_GE (rendered, 7);   // WAV, AIFF, FLAC, Ogg, MP3, legacy and impulse tree files
    // At least five crafted files must be refused.
    EXPECT_GE (refused, 5);
}

#if ! JUCE_WINDOWS
// Opening a FIFO for reading waits for a writer: the render held the main-data lock for ever.
TEST (AudioFileArrangement, itemsNamingAFifoDoNotBlockTheRender)
{
    Folders f;
    ImpulseTest::Library library ("x", {});
    library.folder = f.library.getFullPathName();
    AudioFileArrangement arrangement (Callbacks { &library });

    juce::StringArray fifos;
    // Each FIFO gets an audio file extension and is added as an item, so every reader kind meets
    // one. Mode 0600 limits access to the user.
    for (const auto* name : { "fifo.wav", "fifo.tovan", "fifo.tovan3" })
    {
        fifos.add (f.library.getChildFile (name).getFullPathName());
        ASSERT_EQ (mkfifo (fifos.strings.getLast().toRawUTF8(), 0600), 0);
        arrangement.addItem ({ MultiPlatformFileLocation ("", name, &library), 0 });
    }

    std::atomic<bool> done { false };
    juce::String error;
    // The render runs on its own thread so that a blocking open cannot hang the test itself.
    std::thread render ([&] {
        std::unique_ptr<AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));
        done = true;
    });

    // Waits up to 1000 × 10 ms = 10 s for the render to finish.
    for (int i = 0; i < 1000 && ! done; ++i)
        juce::Thread::sleep (10);

    // Records the outcome before releasing the readers, since the release below lets even a
    // blocked render finish.
    const bool blocked = ! done;

    // Release a blocked reader (a writer that opens and closes gives it an end of file).
    while (! done)
        for (const auto& path : fifos)
            if (const int fd = open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                close (fd);

    // Once done is set, the render thread has finished its work, so the join cannot hang.
    render.join();
    EXPECT_FALSE (blocked);

    // Every FIFO must be reported as a file that could not be opened.
    for (const auto& path : fifos)
        EXPECT_TRUE (error.contains ("Could not open file:" + path)) << error;
}
#endif

TEST (AudioFileArrangement, storedTrackNumbersOutsideTheIntRangeAreRefused)
{
    ImpulseTest::Library library ("x", {});
    juce::ValueTree tree ("AudioFileArrangement");

    // 1e300, NaN and 2^40 do not fit in an int and must read back as -1. The in-range 3 is kept.
    for (const juce::var& track : { juce::var (1.0e300), juce::var (std::numeric_limits<double>::quiet_NaN()),
                                    juce::var ((juce::int64) 1 << 40), juce::var (3) })
    {
        juce::ValueTree item ("Item");
        item.setProperty ("TrackNumber", track, nullptr);
        tree.appendChild (item, nullptr);
    }

    AudioFileArrangement arrangement (Callbacks { &library });
    arrangement.fromValueTree (tree);
    const auto read = arrangement.toValueTree();
    // All four items survive; only their out-of-range track numbers are replaced.
    ASSERT_EQ (read.getNumChildren(), 4);
    EXPECT_EQ ((int) read.getChild (0)["TrackNumber"], -1);
    EXPECT_EQ ((int) read.getChild (1)["TrackNumber"], -1);
    EXPECT_EQ ((int) read.getChild (2)["TrackNumber"], -1);
    EXPECT_EQ ((int) read.getChild (3)["TrackNumber"], 3);
}

TEST (AudioFileArrangement, treeRoundTripAndChangeMessages)
{
    ImpulseTest::Library library ("x", {});
    AudioFileArrangement source (Callbacks { &library }), copy (Callbacks { &library });
    source.addItem ({ MultiPlatformFileLocation ("/a.wav", "a.wav", &library), 1 });
    source.addItem ({ MultiPlatformFileLocation ("/b.wav", "b.wav", &library), 0 });

    TestSupport::ChangeCounter changes;
    copy.addChangeListener (&changes);

    // fromValueTree sends one change message. It is delivered asynchronously, which is why
    // messages are pumped before counting.
    copy.fromValueTree (source.toValueTree());
    EXPECT_TRUE (copy.toValueTree().isEquivalentTo (source.toValueTree()));
    EXPECT_EQ (copy.getContentHash(), source.getContentHash());
    TestSupport::pumpMessages (50);
    EXPECT_EQ (changes.count, 1);

    copy.copyFrom (source);   // silent
    TestSupport::pumpMessages (50);
    EXPECT_EQ (changes.count, 1);

    copy.setMemoryAccessIdentifier ("E");
    TestSupport::pumpMessages (50);
    copy.setMemoryAccessIdentifier ("E");   // unchanged, still told
    TestSupport::pumpMessages (50);
    // Three in all: one from fromValueTree and one from each setMemoryAccessIdentifier call,
    // including the unchanged one.
    EXPECT_EQ (changes.count, 3);

    // Order and track take part in the hash; an empty arrangement hashes to 0 after clear.
    AudioFileArrangement swapped (Callbacks { &library });
    swapped.addItem ({ MultiPlatformFileLocation ("/b.wav", "b.wav", &library), 0 });
    swapped.addItem ({ MultiPlatformFileLocation ("/a.wav", "a.wav", &library), 1 });
    EXPECT_NE (swapped.getContentHash(), source.getContentHash());
    swapped.clear();
    // clear leaves no identifier and no items, so the hash becomes 0.
    EXPECT_EQ (swapped.getContentHash(), 0);

    copy.removeChangeListener (&changes);
}

//==============================================================================
TEST (AudioFileArrangementCache, rendersAgainOnlyWhenHashOrRateChangedOrLastRenderFailed)
{
    auto impulse = ImpulseTest::makeImpulse (2, 200, 9);
    ImpulseTest::Library library ("Entry", ImpulseTest::makeImpulseTreeData (impulse, 48000.0));
    AudioFileArrangement arrangement (Callbacks { &library });
    AudioFileArrangementCache cache (Callbacks { &library });
    juce::String error;

    arrangement.setMemoryAccessIdentifier ("Missing");
    // A failed render is not cached, so both calls render, and the count reaches 2.
    EXPECT_EQ (cache.getBuffer (arrangement, 48000.0, error), nullptr);
    EXPECT_EQ (cache.getBuffer (arrangement, 48000.0, error), nullptr);
    EXPECT_EQ (cache.getRenderCount(), 2);   // a failed render is tried again

    arrangement.setMemoryAccessIdentifier ("Entry");
    const auto first = cache.getBuffer (arrangement, 48000.0, error);
    ASSERT_NE (first, nullptr);
    // A successful render is cached: the same buffer pointer comes back without another render.
    EXPECT_EQ (cache.getBuffer (arrangement, 48000.0, error), first);
    EXPECT_EQ (cache.getRenderCount(), 3);

    // Only the rate changed, yet that alone forces a new render.
    const auto otherRate = cache.getBuffer (arrangement, 24000.0, error);
    ASSERT_NE (otherRate, nullptr);
    EXPECT_EQ (otherRate->getSampleRate(), 24000.0);
    EXPECT_EQ (cache.getRenderCount(), 4);

    arrangement.clear();
    // clear and the same identifier restore the old hash, so the buffer cached at 24 kHz is
    // reused.
    arrangement.setMemoryAccessIdentifier ("Entry");   // same hash as before: nothing to do
    cache.getBuffer (arrangement, 24000.0, error);
    EXPECT_EQ (cache.getRenderCount(), 4);

    // Adding an item changes the hash at the same rate, so the cache renders again.
    arrangement.addItem ({ MultiPlatformFileLocation ("/x.wav", "", &library), 0 });
    cache.getBuffer (arrangement, 24000.0, error);
    EXPECT_EQ (cache.getRenderCount(), 5);
}
