// The preset tree: typed names become presets and folders only inside the preset folder and never
// touch an existing file, deleting files and (after a question) folders, loading through the tree
// behind the wait overlay with the output's fades, a processor that has gone, and its looks.

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "tests/support/MessageLoop.h"
#include "tests/support/ModalAlert.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Screenshots.h"
#include "tests/ui/editor/FrameTestEditor.h"
#include "tests/ui/presets/PresetLoadTestSupport.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "ui/presets/PluginPresetTree.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/StandardSkin.h"

using namespace ZaVoz;
using TestSupport::GatedPresetProduct;
using TestSupport::PresetAudioFeeder;

namespace
{
/** No machine roots: only the preset folder the tree adds. */
struct PresetTreeNoRoots : FileTreeBrowser::RootProvider
{
    std::vector<FileTreeBrowser::Drive> getDrives() const override { return {}; }
    std::vector<FileTreeBrowser::NamedFolder> getSpecialFolders() const override { return {}; }
};

/** Sends its deletion message first thing, while all of it still works, and then records how
    many restores it has seen. */
struct PresetTreeAnnouncingProduct : public GatedPresetProduct
{
    using GatedPresetProduct::GatedPresetProduct;

    ~PresetTreeAnnouncingProduct() override
    {
        dying.signal();
        sendDeletionMessage();
        if (restoresWhenDeleted != nullptr)
            restoresWhenDeleted->store (restoreCount.load());
    }

    juce::WaitableEvent dying;
    std::atomic<int>* restoresWhenDeleted = nullptr;
};

struct PluginPresetTreeTest : public TestSupport::PresetLoaderTest
{
    PluginPresetTreeTest() : PresetLoaderTest ("preset-tree") {}

    static std::unique_ptr<PluginPresetTree> makeTree (ZNAudioProcessor& p)
    {
        auto tree = std::make_unique<PluginPresetTree> (p, std::make_unique<PresetTreeNoRoots>());
        tree->setBounds (0, 0, 300, 400);
        return tree;
    }

    /** Selects the file in the tree once the listing shows it (folders above it are opened). */
    static bool select (PluginPresetTree& tree, const juce::File& file)
    {
        auto& view = tree.getFileTree().getTree();
        return TestSupport::pumpUntil ([&] {
            if (view.getSelectedFile() != file)
                view.setSelectedFile (file);
            return view.getSelectedFile() == file;
        });
    }

    /** Runs down the ticks of the tree's last refresh, so that the next refresh is taken. */
    static void finishRefresh (PluginPresetTree& tree)
    {
        TestSupport::pumpUntil ([&] { return ! tree.getFileTree().getListing().isStillLoading(); });
        while (tree.getFileTree().getRestoreTicks() > 0)
            tree.getFileTree().timerCallback();
    }

    /** The path of a file below the folder, built without getChildFile ("~x" is a home folder to it). */
    juce::File inFolder (const juce::String& relativePath) const
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString()
                           + relativePath.replaceCharacter ('/', juce::File::getSeparatorChar()));
    }
};
} // namespace

//==================================================================================================
TEST_F (PluginPresetTreeTest, typedNamesBecomePresetsInsideTheFolderAndNeverTouchAnExistingFile)
{
    auto p = makeProcessor();
    p->productValue = 42;
    const auto state = p->state();

    ASSERT_TRUE (folder.getChildFile ("Piano.TestPreset").replaceWithText ("old piano"));
    ASSERT_TRUE (folder.getChildFile ("Sub/Piano.TestPreset").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Sub/Piano.TestPreset").replaceWithText ("old sub piano"));
    const auto outside = root.getChildFile ("Outside");
    ASSERT_TRUE (outside.getChildFile ("o.TestPreset").create().wasOk());
   #if ! JUCE_WINDOWS
    // A dangling link is a taken name: writing through it would create a file elsewhere.
    ASSERT_TRUE (root.getChildFile ("elsewhere").createSymbolicLink (folder.getChildFile ("Link.TestPreset"), false));
   #endif

    auto tree = makeTree (*p);
    tree->getFileTree().setRoot (root); // so that folders beside the preset folder can be selected
    const auto before = snapshot (root);

    struct Case
    {
        const char* name;
        juce::String selected; // relative to root; empty: no selection
        juce::String expected; // relative to the preset folder; empty: refused
    };

    const Case cases[] = {
        { "Organ", "", "Organ.TestPreset" },
        { "a/b", "", "a__slash__b.TestPreset" },
        { "a\\b", "", "a__backslash__b.TestPreset" },
        { "~x", "", "~x.TestPreset" },
        { "/etc/x", "", "__slash__etc__slash__x.TestPreset" },
        { "..", "", "" },
        { "../x", "", "" },
        { "..\\x", "", "" },
        { ".hidden", "", "" },
        { "", "", "" },
        { "Piano", "", "Piano(1).TestPreset" },                  // a taken name gets a number
        { "Piano", "Test Presets/Sub", "Piano(2).TestPreset" },  // in the preset folder itself
        { "Keys", "Test Presets/Sub", "Sub/Keys.TestPreset" },
        { "Keys", "Test Presets", "Keys.TestPreset" },
        { "Flute", "Test Presets/Sub/Piano.TestPreset", "Flute.TestPreset" }, // a selected file: the folder
        { "Harp", "Outside", "Harp.TestPreset" },                // a folder outside: the preset folder
       #if JUCE_WINDOWS
        { "C:\\x", "", "" },
        { "a:b", "", "" }, // a stream of a file "a" there
       #else
        { "C:\\x", "", "C:__backslash__x.TestPreset" },
        { "Link", "", "Link(1).TestPreset" },
       #endif
    };

    for (const auto& c : cases)
    {
        if (c.selected.isEmpty())
            tree->getFileTree().getTree().clearSelectedItems();
        else
            ASSERT_TRUE (select (*tree, root.getChildFile (c.selected))) << c.selected;

        const auto countBefore = root.findChildFiles (juce::File::findFiles, true, "*").size();
        const auto written = tree->addPreset (c.name);
        const auto countAfter = root.findChildFiles (juce::File::findFiles, true, "*").size();

        if (c.expected.isEmpty())
        {
            EXPECT_EQ (written, juce::File()) << c.name;
            EXPECT_EQ (countAfter, countBefore) << c.name;
            // A refused name says so; an empty field was no save at all.
            EXPECT_EQ (p->takeMessages().size(), juce::String (c.name).isEmpty() ? 0 : 1) << c.name;
            continue;
        }

        EXPECT_EQ (written, inFolder (c.expected)) << c.name;
        EXPECT_EQ (countAfter, countBefore + 1) << c.name;
        juce::MemoryBlock bytes;
        EXPECT_TRUE (inFolder (c.expected).loadFileAsData (bytes)) << c.name;
        EXPECT_EQ (bytes, state) << c.name;
        finishRefresh (*tree);
    }

    // No byte of a file that was there changed, nothing landed beside the folder, no temporary
    // file is left.
    const auto after = snapshot (root);
    for (const auto& [path, bytes] : before)
        EXPECT_EQ (after.at (path), bytes) << path;
    for (const auto& [path, bytes] : after)
        EXPECT_TRUE (before.count (path) > 0 || path.startsWith ("Test Presets")) << path;
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
   #if ! JUCE_WINDOWS
    EXPECT_FALSE (juce::File ("~x.TestPreset").exists()); // where getChildFile would have put "~x"
    EXPECT_FALSE (root.getChildFile ("elsewhere").exists());
   #endif
}

TEST_F (PluginPresetTreeTest, aTakenNameGoesToTheFirstFreeNumberedNameInThePresetFolderUpTo99)
{
    auto p = makeProcessor();
    const auto state = p->state();
    const auto sub = folder.getChildFile ("Sub");
    ASSERT_TRUE (sub.createDirectory());

    auto tree = makeTree (*p);

    const auto numbered = [] (int first, int last)
    {
        std::vector<juce::String> names;
        for (int n = first; n <= last; ++n)
            names.push_back ("Oboe(" + juce::String (n) + ").TestPreset");
        return names;
    };
    const auto with = [] (std::vector<juce::String> names, std::initializer_list<const char*> more)
    {
        names.insert (names.end(), more.begin(), more.end());
        return names;
    };

    struct Case
    {
        const char* name;
        bool subSelected;
        std::vector<juce::String> taken; // relative to the preset folder; a trailing "/" makes a folder
        juce::String expected;           // relative to the preset folder; empty: nothing written
    };

    const Case cases[] = {
        { "free in the selected folder", true, {}, "Sub/Oboe.TestPreset" },
        { "taken there: numbered in the preset folder", true, { "Sub/Oboe.TestPreset" }, "Oboe(1).TestPreset" },
        { "a blank before the number is another name", false,
          { "Oboe.TestPreset", "Oboe(1).TestPreset", "Oboe (2).TestPreset" }, "Oboe(2).TestPreset" },
        { "a folder takes a name too", false, { "Oboe.TestPreset", "Oboe(1).TestPreset/" }, "Oboe(2).TestPreset" },
        { "a numbered name in the selected folder does not count", true,
          { "Sub/Oboe.TestPreset", "Sub/Oboe(1).TestPreset" }, "Oboe(1).TestPreset" },
        { "the last number", false, with (numbered (1, 98), { "Oboe.TestPreset" }), "Oboe(99).TestPreset" },
        { "all 99 taken: nothing is written", false, with (numbered (1, 99), { "Oboe.TestPreset" }), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto& old : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "Oboe*"))
            old.deleteRecursively();

        for (const auto& name : c.taken)
        {
            const auto entry = inFolder (name.trimCharactersAtEnd ("/"));
            if (name.endsWith ("/"))
                ASSERT_TRUE (entry.createDirectory());
            else
                ASSERT_TRUE (entry.replaceWithText ("taken"));
        }

        if (c.subSelected)
            ASSERT_TRUE (select (*tree, sub));
        else
            tree->getFileTree().getTree().clearSelectedItems();

        const auto before = snapshot (folder);
        const auto written = tree->addPreset ("Oboe");
        const auto after = snapshot (folder);

        for (const auto& [path, bytes] : before)
            EXPECT_EQ (after.at (path), bytes) << path;

        if (c.expected.isEmpty())
        {
            EXPECT_EQ (written, juce::File());
            EXPECT_EQ (after.size(), before.size());
        }
        else
        {
            EXPECT_EQ (written, inFolder (c.expected));
            EXPECT_EQ (after.size(), before.size() + 1);
            juce::MemoryBlock bytes;
            EXPECT_TRUE (inFolder (c.expected).loadFileAsData (bytes));
            EXPECT_EQ (bytes, state);
        }

        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
        finishRefresh (*tree);
    }
}

TEST (PluginPresetTreeFailedSave, theEditorsMessageBoxSaysWhyNothingWasWrittenAndNoFileChanges)
{
    FrameTest::FrameFixture f;
    auto& editor = f.openEditor();
    f.frame().timerCallback(); // the start-up step: from now on the frame shows the processor's notices
    auto& box = f.frame().getMessageBox();
    const auto folder = f.presetFolder;

    // Every numbered name of "Oboe" taken; a name that just fits the file system's 255 bytes, taken,
    // so that its numbered form does not fit.
    ASSERT_TRUE (folder.getChildFile ("Oboe.TestPreset").replaceWithText ("taken"));
    for (int n = 1; n <= PluginPresetTree::maxNumberedPresetNames; ++n)
        ASSERT_TRUE (folder.getChildFile ("Oboe(" + juce::String (n) + ").TestPreset").replaceWithText ("taken " + juce::String (n)));
    const auto longName = juce::String::repeatedString ("x", 255 - juce::String (".TestPreset").length());
    ASSERT_TRUE (folder.getChildFile (longName + ".TestPreset").appendText ("long")); // no temporary file, whose name would not fit

    PluginPresetTree tree (*f.processor, std::make_unique<PresetTreeNoRoots>());
    const auto before = TestSupport::PresetLoaderTest::snapshot (folder);

    struct Case
    {
        juce::String typed;
        juce::String message;
        const char* screenshot;
    };
    const Case cases[] = {
        { "Oboe",
          "The preset \"Oboe\" was not saved. The name \"Oboe\" and the numbered names \"Oboe(1)\" to \"Oboe(99)\" "
          "are all taken.",
          "PluginPresetTree_saveFailed_allTaken" },
        { longName, // quoted cut short: the box wraps only at blanks
          "The preset \"" + longName.substring (0, 40) + juce::String::fromUTF8 ("\xe2\x80\xa6") + "\" was not saved. "
          "The name is taken, and its numbered form would be longer than the file system allows.",
          "PluginPresetTree_saveFailed_tooLong" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screenshot);
        EXPECT_EQ (tree.addPreset (c.typed), juce::File());
        EXPECT_EQ (box.getCurrentMessage(), ""); // asynchronous: shown on a later turn of the loop

        ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getCurrentMessage().isNotEmpty(); }));
        EXPECT_EQ (box.getCurrentMessage(), c.message);
        f.frame().getSwitcher().timerCallback();
        EXPECT_TRUE (f.frame().getSwitcher().isPageShown (&box) && box.isVisible());
        TestSupport::saveScreenshot (editor, c.screenshot);

        EXPECT_EQ (TestSupport::PresetLoaderTest::snapshot (folder), before);

        box.buttonClicked (&box.getOkButton());
        f.frame().getSwitcher().timerCallback();
    }
}

TEST_F (PluginPresetTreeTest, theNamingDialogsConfirmWithReturnAndMakeAPresetOrAFolder)
{
    auto p = makeProcessor();
    auto tree = makeTree (*p);
    const auto state = p->state();

    // Add preset: a fresh field in a dialog titled and confirmed "Add Preset"; Return confirms.
    tree->getNameField().setText ("left over");
    tree->getAddPresetButton().triggerClick();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return tree->getDialog() != nullptr && tree->getDialog()->isVisible(); }));
    auto* dialog = tree->getDialog();
    EXPECT_EQ (dialog->getTitle(), "Add Preset");
    EXPECT_EQ (dialog->getLeftButton().getButtonText(), "Add Preset");
    EXPECT_EQ (dialog->getRightButton().getButtonText(), "Cancel");
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xffd3d3d3));
    EXPECT_EQ (tree->getNameField().getText(), "");

    tree->getNameField().setText ("Hall/Large");
    tree->textEditorReturnKeyPressed (tree->getNameField());
    EXPECT_FALSE (dialog->isVisible());
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return folder.getChildFile ("Hall__slash__Large.TestPreset").existsAsFile(); }));
    juce::MemoryBlock bytes;
    folder.getChildFile ("Hall__slash__Large.TestPreset").loadFileAsData (bytes);
    EXPECT_EQ (bytes, state);
    finishRefresh (*tree);

    // Cancel writes nothing.
    tree->getAddPresetButton().triggerClick();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return tree->getDialog() != nullptr && tree->getDialog()->isVisible(); }));
    tree->getNameField().setText ("Cancelled");
    tree->getDialog()->getRightButton().triggerClick();
    TestSupport::pumpMessages (50);
    EXPECT_FALSE (folder.getChildFile ("Cancelled.TestPreset").exists());

    // Add folder from the menu: escaped and kept inside like a preset name; a taken name is not
    // made again and the tree is not refreshed then.
    tree->handleMenuResult (PluginPresetTree::addFolderMenuId);
    ASSERT_NE (tree->getDialog(), nullptr);
    EXPECT_EQ (tree->getDialog()->getTitle(), "Add Folder");
    EXPECT_EQ (tree->getDialog()->getLeftButton().getButtonText(), "Add Folder");
    tree->getNameField().setText ("Drums");
    tree->textEditorReturnKeyPressed (tree->getNameField());
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return folder.getChildFile ("Drums").isDirectory(); }));
    EXPECT_GT (tree->getFileTree().getRestoreTicks(), 0);
    finishRefresh (*tree);

    EXPECT_EQ (tree->addFolder ("Drums"), juce::File());
    EXPECT_EQ (tree->getFileTree().getRestoreTicks(), 0);
    EXPECT_EQ (tree->addFolder ("a/b"), folder.getChildFile ("a__slash__b"));
    for (const char* refused : { "", "..", "../Escaped", ".hidden" })
        EXPECT_EQ (tree->addFolder (refused), juce::File()) << refused;
    EXPECT_FALSE (root.getChildFile ("Escaped").exists());
    EXPECT_FALSE (root.getChildFile ("Test Presets__slash__Escaped").exists());
}

//==================================================================================================
TEST (PluginPresetTreeQuestion, theDeleteQuestionNamesTheFolderAndListsWhatGoesWithIt)
{
    juce::TemporaryFile temp ("preset-tree-question");
    const auto folder = temp.getFile().getChildFile ("Drums");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    EXPECT_EQ (PluginPresetTree::makeDeleteFolderQuestion (folder), "Delete folder \"Drums\" and its content?");

    ASSERT_TRUE (folder.getChildFile ("Snare.TestPreset").create().wasOk());
    EXPECT_EQ (PluginPresetTree::makeDeleteFolderQuestion (folder),
               "Delete folder \"Drums\" and its content?\n\nThis preset will be deleted:\nSnare  ");

    ASSERT_TRUE (folder.getChildFile ("Kick.TestPreset").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Toms").createDirectory().wasOk());
    EXPECT_EQ (PluginPresetTree::makeDeleteFolderQuestion (folder),
               "Delete folder \"Drums\" and its content?\n\nThese presets will be deleted:\nKick  Snare  Toms  ");

    temp.getFile().deleteRecursively();
}

TEST_F (PluginPresetTreeTest, aSelectedFileIsDeletedAtOnceAndAFolderOnlyAfterTheQuestion)
{
    auto p = makeProcessor();
    const auto single = folder.getChildFile ("Single.TestPreset");
    const auto drums = folder.getChildFile ("Drums");
    ASSERT_TRUE (single.create().wasOk());
    ASSERT_TRUE (drums.getChildFile ("Snare.TestPreset").create().wasOk());
    ASSERT_TRUE (drums.getChildFile ("Kick.TestPreset").create().wasOk());
    auto tree = makeTree (*p);

    // Nothing selected: nothing goes, the tree refreshes all the same.
    tree->getDeleteButton().triggerClick();
    TestSupport::pumpMessages (20);
    EXPECT_TRUE (single.existsAsFile());
    EXPECT_EQ (TestSupport::modalAlert(), nullptr);
    finishRefresh (*tree);

    ASSERT_TRUE (select (*tree, single));
    tree->deleteSelected();
    EXPECT_FALSE (single.exists());
    EXPECT_EQ (TestSupport::modalAlert(), nullptr);
    finishRefresh (*tree);

    // A folder: the question first; "Cancel" keeps it, "Delete" removes it with its content.
    for (const int answer : { 0, 1 })
    {
        ASSERT_TRUE (select (*tree, drums));
        tree->deleteSelected();
        auto* alert = TestSupport::modalAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Delete");
        EXPECT_EQ (alert->getNumButtons(), 2);
        EXPECT_TRUE (drums.isDirectory()); // nothing goes before the answer

        alert->exitModalState (answer);
        ASSERT_TRUE (TestSupport::pumpUntil ([] { return TestSupport::modalAlert() == nullptr; }));
        TestSupport::pumpMessages (20);
        EXPECT_EQ (drums.exists(), answer == 0) << answer;
        // Answered at once, and still the listing lets the deleted folder go.
        EXPECT_TRUE (TestSupport::pumpUntil ([&] {
            const auto& listing = tree->getFileTree().getListing();
            return ! listing.isStillLoading() && listing.contains (drums) == (answer == 0);
        })) << answer;
        finishRefresh (*tree);
    }
    EXPECT_TRUE (folder.getChildFile ("Factory Presets/Default.TestPreset").existsAsFile());

    // A tree that goes while it asks closes its question unanswered.
    const auto other = folder.getChildFile ("Other");
    ASSERT_TRUE (other.getChildFile ("x.TestPreset").create().wasOk());
    tree->getFileTree().refreshKeepingOpenness();
    ASSERT_TRUE (select (*tree, other));
    tree->deleteSelected();
    ASSERT_NE (TestSupport::modalAlert(), nullptr);
    tree.reset();
    ASSERT_TRUE (TestSupport::pumpUntil ([] { return TestSupport::modalAlert() == nullptr; }));
    TestSupport::pumpMessages (20);
    EXPECT_TRUE (other.isDirectory());
}

//==================================================================================================
TEST_F (PluginPresetTreeTest, aClickedPresetLoadsBehindTheOverlayWithFadesAndTheLevelComesBack)
{
    auto p = makeProcessor();
    const auto first = writePreset (*p, folder.getChildFile ("First.TestPreset"), 0.9f, 7);
    const auto second = writePreset (*p, folder.getChildFile ("Sub/Second.TestPreset"), 0.1f, 3);
    p->prepare (48000.0, 256);
    PresetAudioFeeder audio (*p);
    auto tree = makeTree (*p);
    tree->setVisible (true);

    // A folder is no preset: no overlay, no thread, and the output never dips.
    tree->fileClicked (folder.getChildFile ("Sub"), TestSupport::mouseEvent (*tree, {}));
    EXPECT_FALSE (tree->isThreadRunning());
    EXPECT_FALSE (tree->getWaitComponent().isVisible());
    TestSupport::pumpMessages (30);
    EXPECT_FALSE (audio.sawSilenceWhileRunning.load());

    p->gate.reset();
    tree->fileClicked (first, TestSupport::mouseEvent (*tree, {}));
    ASSERT_TRUE (p->restoring.wait (5000));

    // Loading: faded to silence before the suspension; the overlay covers the whole tree.
    EXPECT_TRUE (audio.sawSilenceWhileRunning.load());
    EXPECT_TRUE (p->isSuspended());
    EXPECT_TRUE (tree->isThreadRunning());
    EXPECT_EQ (tree->getThreadName(), "Preset setter");
    EXPECT_TRUE (tree->getWaitComponent().isVisible());
    EXPECT_TRUE (tree->getWaitComponent().getSpinner().isSpinning());
    EXPECT_EQ (tree->getWaitComponent().getBounds(), tree->getLocalBounds());
    EXPECT_EQ (tree->getComponentAt (20, 100), &tree->getWaitComponent()); // clicks do not reach the tree

    // A second click while the first loads is dropped.
    EXPECT_FALSE (tree->loadPreset (second));

    p->gate.signal();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! tree->getWaitComponent().isVisible(); }));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return tree->getPendingFadeIns() == 0; }));
    EXPECT_FALSE (tree->getWaitComponent().getSpinner().isSpinning());
    EXPECT_FLOAT_EQ (p->gain->get(), 0.9f);
    EXPECT_EQ (p->productValue.load(), 7);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return audio.outputAtFullLevel(); }));

    // Once the load has ended the next one is taken. Its overlay is hidden asynchronously, after
    // the fade-in (or with it, as the messages fall).
    EXPECT_TRUE (tree->loadPreset (second));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return tree->getPendingFadeIns() == 0 && ! tree->isThreadRunning()
                                                      && ! tree->getWaitComponent().isVisible(); }));
    EXPECT_EQ (p->productValue.load(), 3);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return audio.outputAtFullLevel(); }));

    // An empty "Default." file restores the defaults at once, without thread or overlay.
    p->storeDefaultState();
    p->productValue = 11;
    EXPECT_TRUE (tree->loadPreset (folder.getChildFile ("Factory Presets/Default.TestPreset")));
    EXPECT_EQ (p->productValue.load(), 3);
    EXPECT_FALSE (tree->isThreadRunning());
    EXPECT_FALSE (tree->getWaitComponent().isVisible());
    EXPECT_EQ (tree->getPendingFadeIns(), 0);
}

TEST_F (PluginPresetTreeTest, closingTheTreeDuringALoadWaitsForItAndBringsTheOutputBack)
{
    /** Opens the gate only once the tree's destruction has begun. */
    struct ClosingTree : public PluginPresetTree
    {
        ClosingTree (ZNAudioProcessor& p, juce::WaitableEvent& e)
            : PluginPresetTree (p, std::make_unique<PresetTreeNoRoots>()), closing (e) {}
        ~ClosingTree() override { closing.signal(); }
        juce::WaitableEvent& closing;
    };

    for (const auto when : { TestSupport::LoaderClosed::stillLoading, TestSupport::LoaderClosed::loadedButCommandNotDelivered })
    {
        SCOPED_TRACE (when == TestSupport::LoaderClosed::stillLoading ? "still loading" : "command not delivered");
        auto p = makeProcessor();
        const auto preset = writePreset (*p, folder.getChildFile ("Preset.TestPreset"), 0.9f, 7);
        p->prepare (48000.0, 256);

        juce::WaitableEvent closing;
        TestSupport::closeLoaderDuringALoad<ClosingTree> (*p, std::make_unique<ClosingTree> (*p, closing), closing,
            [&] (ClosingTree& tree) { return tree.loadPreset (preset); }, when);
    }
}

//==================================================================================================
TEST_F (PluginPresetTreeTest, withItsProcessorGoneTheTreeDoesNothing)
{
    auto p = makeProcessor();
    const auto preset = writePreset (*p, folder.getChildFile ("Preset.TestPreset"), 0.9f, 7);
    auto tree = makeTree (*p);
    ASSERT_TRUE (select (*tree, preset));
    const auto before = snapshot (root);

    p.reset();
    EXPECT_EQ (tree->getProcessor(), nullptr);

    tree->getNameField().setText ("After");
    tree->handleCommandMessage (PluginPresetTree::presetNameEntered);
    tree->handleCommandMessage (PluginPresetTree::folderNameEntered);
    tree->handleCommandMessage (PluginPresetTree::presetLoadedCommand);
    EXPECT_EQ (tree->addPreset ("After"), juce::File());
    EXPECT_FALSE (tree->loadPreset (preset));
    tree->fileClicked (preset, TestSupport::mouseEvent (*tree, {}));
    EXPECT_FALSE (tree->isThreadRunning());
    EXPECT_FALSE (tree->getWaitComponent().isVisible());

    tree->getDeleteButton().triggerClick(); // the selected preset stays
    tree->getAddPresetButton().triggerClick();
    tree->handleMenuResult (PluginPresetTree::addFolderMenuId);
    tree->handleMenuResult (PluginPresetTree::manageFoldersMenuId);
    TestSupport::pumpMessages (30);
    EXPECT_EQ (tree->getDialog(), nullptr);
    EXPECT_EQ (TestSupport::modalAlert(), nullptr);
    EXPECT_EQ (snapshot (root), before);
    EXPECT_FALSE (folder.getChildFile ("After").exists());
}

TEST_F (PluginPresetTreeTest, aProcessorThatAnnouncesItsEndWaitsForARunningLoad)
{
    auto p = makeProcessor<PresetTreeAnnouncingProduct>();
    std::atomic<int> restoresWhenDeleted { -1 };
    p->restoresWhenDeleted = &restoresWhenDeleted;
    const auto preset = writePreset (*p, folder.getChildFile ("Preset.TestPreset"), 0.9f, 7);
    auto tree = makeTree (*p);

    p->gate.reset();
    ASSERT_TRUE (tree->loadPreset (preset));
    ASSERT_TRUE (p->restoring.wait (5000));

    // unique_ptr::reset clears the pointer before the destructor runs: the opener keeps its own.
    std::thread opener ([product = p.get()]
    {
        product->dying.wait (-1);
        product->gate.signal();
    });

    const int restoresBefore = p->restoreCount.load();
    p.reset(); // held in its deletion message until the load has ended
    opener.join();

    EXPECT_EQ (restoresWhenDeleted.load(), restoresBefore + 1);
    EXPECT_FALSE (tree->isThreadRunning());
    EXPECT_EQ (tree->getProcessor(), nullptr);
    EXPECT_EQ (tree->getPendingFadeIns(), 0);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! tree->getWaitComponent().isVisible(); }));
}

//==================================================================================================
TEST_F (PluginPresetTreeTest, layoutAndScreenshotOfASmallPresetFolder)
{
    SharedFlatLookAndFeel lookAndFeel;
    SkinDb skin;
    skin->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());

    auto p = makeProcessor();
    for (const char* name : { "Bright Hall", "Dark Room", "Vocal Plate", "Drums/Snare Room", "Drums/Kick Room",
                              "Strings/Cello Hall" })
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".TestPreset").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").create().wasOk()); // not a preset: not listed

    PluginPresetTree tree (*p, std::make_unique<PresetTreeNoRoots>());
    tree.setBounds (0, 0, 300, 360);
    TestSupport::pumpMessages (20); // the skin's change message

    EXPECT_EQ (tree.getAddPresetButton().getBounds(), juce::Rectangle<int> (0, 0, 135, 25));
    EXPECT_EQ (tree.getDeleteButton().getBounds(), juce::Rectangle<int> (135, 0, 135, 25));
    EXPECT_EQ (tree.getMenuButton().getBounds(), juce::Rectangle<int> (270, 0, 30, 25));
    EXPECT_EQ (tree.getFileTree().getBounds(), juce::Rectangle<int> (0, 26, 300, 334));
    EXPECT_EQ (tree.getFileTree().getCurrentRoot(), folder.getFullPathName());
    EXPECT_EQ (tree.getFileTree().getRootsBox().getText(), "Presets");

    ASSERT_TRUE (TestSupport::pumpUntil ([&] {
        auto* top = tree.getFileTree().getTree().getRootItem();
        return ! tree.getFileTree().getListing().isStillLoading() && top != nullptr && top->getNumSubItems() == 6;
    }));
    ASSERT_TRUE (select (tree, folder.getChildFile ("Drums/Kick Room.TestPreset")));
    TestSupport::pumpMessages (50);

    TestSupport::saveScreenshot (tree, "PluginPresetTree");
    const auto image = TestSupport::saveScreenshot (tree, "PluginPresetTree-1.5", 1.5f);

    // The skin's background shows in the gap between the buttons and the tree and below the rows.
    const auto background = skin->getColour (SkinColourIds::FlatDesign_Default_Background, juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (225, 38), background); // the row of pixels 38 lies in the gap (25 to 26)
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (150 * 1.5f), juce::roundToInt (340 * 1.5f)), background);

    // The naming dialog as it appears over the tree.
    tree.getAddPresetButton().triggerClick();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return tree.getDialog() != nullptr; }));
    tree.getNameField().setText ("Large Hall");
    TestSupport::saveScreenshot (*tree.getDialog(), "PluginPresetTree_addPreset");
    tree.getDialog()->setVisible (false);
}
