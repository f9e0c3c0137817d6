/*
 * Tests the preset store of ZNAudioProcessor through StateTestProduct. Setting a preset folder
 * creates a "Factory Presets" folder with an empty default file, installs the product's factory
 * presets and records their hash in the settings, then clears and reinstalls them when that hash
 * changes. loadPresetFile restores a saved state block but keeps permanent data such as the editor
 * size, and refuses paths that are not regular files or exceed maxPresetFileBytes. Link tests
 * check that clearing stays inside the factory folder. Within one test every processor shares one
 * settings file, so the stored hash carries over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include <juce_cryptography/juce_cryptography.h>

#include "processor/StateTestProduct.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using TestSupport::StateTestProduct;
using ZaVoz::ZNAudioProcessor;

namespace
{
// Bytes of a C string without its terminating zero, the same bytes a preset file of that text
// holds.
juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

struct PresetStoreTest : public ::testing::Test
{
    // The temporary file only supplies an unused path; SetUp creates the folder there and TearDown
    // deletes it with everything below.
    juce::TemporaryFile temp { "state-presets" };
    juce::File root = temp.getFile();
    juce::File folder = root.getChildFile ("Test Presets");
    juce::File factory = folder.getChildFile ("Factory Presets");

    void SetUp() override { ASSERT_TRUE (root.createDirectory()); }
    void TearDown() override { root.deleteRecursively(); }

    /** A processor with its own settings file under root and the given factory presets. */
    std::unique_ptr<StateTestProduct> makeProcessor (std::vector<std::pair<juce::String, juce::MemoryBlock>> presets = {})
    {
        // Passing root gives the processor a settings file there, shared by every processor this
        // test makes, so the stored factory hash carries from one to the next.
        auto p = std::make_unique<StateTestProduct> (StateTestProduct::Options(), root);
        p->factoryPresets = std::move (presets);
        // setPresetFolder does the installing, so the factory presets must be assigned before it
        // runs.
        p->setPresetFolder (folder, "TestPreset");
        return p;
    }
};
}

TEST_F (PresetStoreTest, freshFolderGetsTheFactoryFolderAndAnEmptyDefaultFile)
{
    auto p = makeProcessor();

    EXPECT_EQ (p->getPresetFolder(), folder);
    EXPECT_EQ (p->getPresetFileExtension(), "TestPreset");
    EXPECT_EQ (p->getPresetFilePattern(), "*.TestPreset");
    EXPECT_TRUE (factory.isDirectory());

    const auto defaultFile = factory.getChildFile ("Default.TestPreset");
    EXPECT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (defaultFile.getSize(), 0);
    // With no factory presets only the default file is created.
    EXPECT_EQ (factory.getNumberOfChildFiles (juce::File::findFiles), 1);

    // The empty default file loads as nothing and changes nothing.
    p->gain->setValueNotifyingHost (0.9f);
    // An empty file loads as a failure, and the gain set just before stays.
    EXPECT_FALSE (p->loadPresetFile (defaultFile));
    EXPECT_FLOAT_EQ (p->gain->get(), 0.9f);
}

TEST_F (PresetStoreTest, withoutASettingsFileOnlyTheExtensionIsKept)
{
    // Without a settings file the folder is neither adopted nor created, though the extension is
    // kept.
    StateTestProduct p; // no settings file
    p.setPresetFolder (folder, "TestPreset");

    EXPECT_EQ (p.getPresetFileExtension(), "TestPreset");
    EXPECT_EQ (p.getPresetFolder(), juce::File());
    EXPECT_FALSE (folder.exists());
}

TEST_F (PresetStoreTest, factoryPresetsAreInstalledNeverOverwrittenAndReplacedWhenTheirHashChanges)
{
    {
        // An empty preset hashes as the digest of no bytes, as every earlier install stored it.
        auto p = makeProcessor ({ { "Hall", bytesOf ("hall") }, { "Room", bytesOf ("room") }, { "Empty", {} } });
        // The stored hash joins the MD5 hex of each preset's bytes in list order, as checked
        // further down; the empty preset's digest comes last.
        EXPECT_TRUE (p->properties->getValue ("FactoryPresetHash", {}).endsWith ("d41d8cd98f00b204e9800998ecf8427e"));
    }

    EXPECT_EQ (factory.getChildFile ("Hall.TestPreset").loadFileAsString(), "hall");
    EXPECT_EQ (factory.getChildFile ("Room.TestPreset").loadFileAsString(), "room");
    EXPECT_TRUE (factory.getChildFile ("Empty.TestPreset").existsAsFile());
    EXPECT_EQ (factory.getChildFile ("Empty.TestPreset").getSize(), 0);

    // The user edits one and puts files of their own below the factory folder.
    ASSERT_TRUE (factory.getChildFile ("Hall.TestPreset").replaceWithText ("edited"));
    ASSERT_TRUE (factory.getChildFile ("Mine.TestPreset").replaceWithText ("mine"));
    ASSERT_TRUE (factory.getChildFile ("Sub").getChildFile ("Deep.TestPreset").create().wasOk());
    ASSERT_TRUE (factory.getChildFile ("notes.txt").replaceWithText ("keep"));

    // The same list again: nothing is overwritten or deleted.
    makeProcessor ({ { "Hall", bytesOf ("hall") }, { "Room", bytesOf ("room") }, { "Empty", {} } });
    EXPECT_EQ (factory.getChildFile ("Hall.TestPreset").loadFileAsString(), "edited");
    EXPECT_TRUE (factory.getChildFile ("Mine.TestPreset").existsAsFile());

    // A changed list: every preset file below the factory folder goes, the listed ones come back.
    {
        // Clearing deletes every .TestPreset file below the factory folder, sub-folders included,
        // keeps other files, and the default file exists again; neither Room nor remove__Room
        // exists as a file afterwards.
        auto p = makeProcessor ({ { "Hall", bytesOf ("hall 2") }, { "remove__Room", bytesOf ("gone") } });
        EXPECT_EQ (factory.getChildFile ("Hall.TestPreset").loadFileAsString(), "hall 2");
        EXPECT_FALSE (factory.getChildFile ("Room.TestPreset").exists());
        EXPECT_FALSE (factory.getChildFile ("remove__Room.TestPreset").exists());
        EXPECT_FALSE (factory.getChildFile ("Mine.TestPreset").exists());
        EXPECT_FALSE (factory.getChildFile ("Sub").getChildFile ("Deep.TestPreset").exists());
        EXPECT_TRUE (factory.getChildFile ("notes.txt").existsAsFile());
        EXPECT_TRUE (factory.getChildFile ("Default.TestPreset").existsAsFile());

        // Every listed entry counts in the hash, including remove__Room, whose bytes "gone" are
        // hashed though no file of that name is written.
        const auto expectedHash = juce::MD5 (bytesOf ("hall 2")).toHexString() + juce::MD5 (bytesOf ("gone")).toHexString();
        EXPECT_EQ (p->properties->getValue ("FactoryPresetHash", "none"), expectedHash);
    }
}

TEST_F (PresetStoreTest, loadingAPresetFileRestoresItWithoutThePermanentData)
{
    auto p = makeProcessor();
    p->gain->setValueNotifyingHost (0.2f);
    p->productValue = 4;
    p->editorSize.setInt ("GuiWidth", 640);

    const auto file = folder.getChildFile ("Mine.TestPreset");
    // state() gives the block a preset file holds; the values change after saving so the load has
    // something to undo.
    const auto block = p->state();
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));

    p->gain->setValueNotifyingHost (0.8f);
    p->productValue = 1;
    p->editorSize.setInt ("GuiWidth", 900);

    EXPECT_TRUE (p->loadPresetFile (file));
    EXPECT_FLOAT_EQ (p->gain->get(), 0.2f);
    EXPECT_EQ (p->productValue, 4);
    // GuiWidth stays 900 because editorSize is permanent data that a preset load does not restore.
    EXPECT_EQ (p->editorSize.getInt ("GuiWidth", 0), 900);
    // The processor is not left suspended after the load.
    EXPECT_FALSE (p->isSuspended());

    // Paths that name no regular file leave the processor as it is (reading a FIFO would wait
    // for a writer for ever).
    p->productValue = 2;
    // restoreCount shows that no restore ran for any refused path, not merely that values came out
    // equal.
    const int restores = p->restoreCount;
    // An empty File, a directory and a missing file; off Windows also a FIFO made with mkfifo.
    juce::Array<juce::File> paths { juce::File(), folder, folder.getChildFile ("Missing.TestPreset") };
   #if ! JUCE_WINDOWS
    paths.add (folder.getChildFile ("Fifo.TestPreset"));
    ASSERT_EQ (mkfifo (paths.getLast().getFullPathName().toRawUTF8(), 0600), 0);
   #endif
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.getFullPathName());
        EXPECT_FALSE (p->loadPresetFile (path));
    }
    EXPECT_EQ (p->restoreCount, restores);
    EXPECT_EQ (p->productValue, 2);
}

TEST_F (PresetStoreTest, clearingTheFactoryFolderNeverFollowsALink)
{
    struct Link { const char* name; juce::String target; }; // both relative to the preset folder
    struct Case { const char* name; std::vector<Link> links; };

    const Case cases[] = {
        { "a link back up to the preset folder", { { "Factory Presets/up", "." } } },
        { "links that go round in circles", { { "Factory Presets/a", "Factory Presets" },
                                              { "Factory Presets/b", "Factory Presets" } } },
        { "a link named like a preset, to a user preset", { { "Factory Presets/Linked.TestPreset", "My Preset.TestPreset" } } },
        { "a link to a real sub-folder", { { "Factory Presets/Inside", "Factory Presets/Sub" } } },
    };

    // Snapshot of the two user presets outside the factory folder; equality before and after shows
    // clearing touched none of them, not even through a link.
    const auto userFiles = [this]
    {
        std::map<juce::String, juce::String> files;
        for (const auto* path : { "My Preset.TestPreset", "Mine/Other.TestPreset" })
            files[path] = folder.getChildFile (path).loadFileAsString();
        return files;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a deleted preset folder; the Hall list differs from the empty list
        // stored by the previous case, so Hall is installed.
        ASSERT_TRUE (folder.deleteRecursively());
        makeProcessor ({ { "Hall", bytesOf ("hall") } });

        // The user's presets beside the factory folder, a real sub-folder in it, and the links.
        ASSERT_TRUE (folder.getChildFile ("My Preset.TestPreset").replaceWithText ("my preset"));
        ASSERT_TRUE (folder.getChildFile ("Mine").getChildFile ("Other.TestPreset").create().wasOk());
        ASSERT_TRUE (folder.getChildFile ("Mine").getChildFile ("Other.TestPreset").replaceWithText ("other"));
        ASSERT_TRUE (factory.getChildFile ("Sub").getChildFile ("Deep.TestPreset").create().wasOk());

        // Each link is made at its name pointing to its target; where the file system cannot make
        // links the test is skipped.
        for (const auto& link : c.links)
            if (! folder.getChildFile (link.target).createSymbolicLink (folder.getChildFile (link.name), false))
                GTEST_SKIP() << "this file system makes no links";

        const auto before = userFiles();

        // A changed factory list clears the factory folder; this returns at once.
        makeProcessor();

        // The empty list changed the hash, so the factory folder was cleared, yet both user
        // presets read as before.
        EXPECT_EQ (userFiles(), before);
        EXPECT_FALSE (factory.getChildFile ("Hall.TestPreset").exists());
        EXPECT_FALSE (factory.getChildFile ("Sub").getChildFile ("Deep.TestPreset").exists());
        EXPECT_TRUE (factory.getChildFile ("Default.TestPreset").existsAsFile());

        // A link named like a preset goes itself (its target stays); links to folders stay.
        for (const auto& link : c.links)
            EXPECT_EQ (folder.getChildFile (link.name).isSymbolicLink(), ! juce::String (link.name).endsWith (".TestPreset"))
                << link.name;
    }
}

TEST_F (PresetStoreTest, aFactoryFolderThatIsALinkIsNotCleared)
{
    // Installs Hall so the stored hash differs from the empty list used below.
    makeProcessor ({ { "Hall", bytesOf ("hall") } });
    ASSERT_TRUE (factory.deleteRecursively());
    ASSERT_TRUE (folder.getChildFile ("My Preset.TestPreset").replaceWithText ("my preset"));

    // Replaces the factory folder with a link to the preset folder itself, so clearing through it
    // would reach the user's preset.
    if (! folder.createSymbolicLink (factory, false))
        GTEST_SKIP() << "this file system makes no links";

    // The empty list changes the hash, so clearing is attempted and must leave the preset beside
    // the link alone.
    makeProcessor();

    EXPECT_EQ (folder.getChildFile ("My Preset.TestPreset").loadFileAsString(), "my preset");
}

TEST_F (PresetStoreTest, aPresetFileLargerThanAnyStateBlockIsRefusedBeforeItIsRead)
{
    auto p = makeProcessor();
    p->productValue = 4;
    // The block holds productValue 4; it is then set to 2 so a load that went through would show.
    const auto block = p->state();
    p->productValue = 2;
    const int restores = p->restoreCount;

    // A real state block at the start, then nothing: sparse files cost no disk.
    struct Case { const char* name; std::uintmax_t size; };
    // The bound is 16777216 bytes, as the error message states; the cases are 16777217 bytes and 2
    // << 30 = 2147483648 bytes.
    const Case cases[] = {
        { "one byte over the bound", (std::uintmax_t) ZNAudioProcessor::maxPresetFileBytes + 1 },
        { "2 GiB", std::uintmax_t (2) << 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("Huge.TestPreset");
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        std::error_code error;
        // resize_file grows the file past the state block; the refusal rests on the size alone,
        // with nothing restored.
        std::filesystem::resize_file (std::filesystem::u8path (file.getFullPathName().toStdString()), c.size, error);
        ASSERT_FALSE (error) << error.message();

        const auto result = p->loadPresetFile (file);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "the preset file is larger than 16777216 bytes");
        EXPECT_EQ (p->productValue, 2);
        EXPECT_EQ (p->restoreCount, restores);
        EXPECT_FALSE (p->isSuspended());
    }

    // A file of exactly the bound is read (the bytes after a state block are not looked at).
    const auto file = folder.getChildFile ("Huge.TestPreset");
    // Shrinks the file to exactly 16777216 bytes; with no error_code passed, a failure throws and
    // fails the test.
    std::filesystem::resize_file (std::filesystem::u8path (file.getFullPathName().toStdString()),
                                  (std::uintmax_t) ZNAudioProcessor::maxPresetFileBytes);
    EXPECT_TRUE (p->loadPresetFile (file).wasOk());
    // The state block at the front is restored, so productValue is 4 again.
    EXPECT_EQ (p->productValue, 4);
}
