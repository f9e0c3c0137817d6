// The file tree browser: its roots (from an injected provider, and the machine's own), the roots
// box, what the listing shows, the refresh that keeps open folders open, and what it looks like.

#include <gtest/gtest.h>

#include "impulses/FileTreeBrowser.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "ui/skins/FlatLookAndFeel.h"
#include "ui/skins/SkinColourIds.h"
#include "ui/skins/StandardSkin.h"

#if ! JUCE_WINDOWS
 #include <cstdlib>
 #include <sys/stat.h>
#endif

using namespace ZaVoz;
using Drive = FileTreeBrowser::Drive;
using DriveKind = FileTreeBrowser::DriveKind;
using NamedFolder = FileTreeBrowser::NamedFolder;

namespace
{
/** Roots fixed by the test, so nothing depends on the machine's drives or folders. */
struct FileTreeTestRoots : FileTreeBrowser::RootProvider
{
    // Each call returns a copy of the vectors fixed at construction.
    FileTreeTestRoots (std::vector<Drive> d, std::vector<NamedFolder> f) : drives (std::move (d)), folders (std::move (f)) {}
    std::vector<Drive> getDrives() const override { return drives; }
    std::vector<NamedFolder> getSpecialFolders() const override { return folders; }

    std::vector<Drive> drives;
    std::vector<NamedFolder> folders;
};

// Wraps the fixed roots in the unique_ptr that the browser's constructor takes.
std::unique_ptr<FileTreeBrowser::RootProvider> fileTreeRoots (std::vector<Drive> drives,
                                                              std::vector<NamedFolder> folders = {})
{
    return std::make_unique<FileTreeTestRoots> (std::move (drives), std::move (folders));
}

/** A fresh folder of the test's own, with helpers that fill it. */
struct FileTreeTempFolder
{
    // Creates missing parent folders, then writes "x" so the file exists with content.
    juce::File file (const juce::String& relativePath) const
    {
        auto f = root.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
        return f;
    }

    juce::File folder (const juce::String& relativePath) const
    {
        auto f = root.getChildFile (relativePath);
        f.createDirectory();
        return f;
    }

    // temp is declared before root, so it is built first and root can read its folder.
    const TestSupport::TempFolder temp { "file-tree-test" };
    const juce::File root = temp.getFolder();
};

// Names in the listing's own order, which is the order the tests compare.
juce::StringArray fileTreeListedNames (const juce::DirectoryContentsList& list)
{
    juce::StringArray names;
    for (int i = 0; i < list.getNumFiles(); ++i)
        names.add (list.getFile (i).getFileName());
    return names;
}

// A depth-first search matching each row's unique name against the full path; only rows already
// built are visited, so children of a closed folder are not found.
juce::TreeViewItem* fileTreeFindItem (juce::TreeViewItem* parent, const juce::File& file)
{
    if (parent == nullptr)
        return nullptr;
    for (int i = 0; i < parent->getNumSubItems(); ++i)
    {
        auto* item = parent->getSubItem (i);
        if (item->getUniqueName() == file.getFullPathName())
            return item;
        if (auto* found = fileTreeFindItem (item, file))
            return found;
    }
    return nullptr;
}

// Starts from the tree's root item, which is null until the browser has a root to show.
juce::TreeViewItem* fileTreeFindItem (FileTreeBrowser& browser, const juce::File& file)
{
    return fileTreeFindItem (browser.getTree().getRootItem(), file);
}

/** Waits until the top level shows the expected number of rows and the scan is over. */
bool fileTreeWaitForTopLevel (FileTreeBrowser& browser, int rows)
{
    // Complete means the scan has ended, a root row exists and it has exactly the expected number
    // of children.
    const auto complete = [&] {
        auto* root = browser.getTree().getRootItem();
        return ! browser.getListing().isStillLoading() && root != nullptr && root->getNumSubItems() == rows;
    };
    // the listing thread may wait long for a core on a busy machine
    if (! TestSupport::pumpUntil (complete, 20000))
        return false;
    // A listing coalesces its change messages: one posted while the previous rebuild ran arrives
    // after the rows look complete, and its rebuild replaces every row. It was posted before
    // the scan ended, so it is in the queue now.
    TestSupport::deliverQueuedMessages();
    // The check is run again because the rebuild delivered above may have replaced the rows.
    return complete();
}

/** Opens a folder row and waits until it shows the expected number of rows. The folder's own
    listing cannot be asked whether it is done, so its late change messages are given a while to
    arrive and the row is looked up again afterwards. */
juce::TreeViewItem* fileTreeOpen (FileTreeBrowser& browser, const juce::File& folder, int rows)
{
    // Finds the row afresh on every poll and opens it again if it is closed, because a rebuild can
    // swap in a new, closed row.
    const auto opened = [&] {
        auto* item = fileTreeFindItem (browser, folder);
        if (item != nullptr && ! item->isOpen())
            item->setOpen (true);
        return item != nullptr && item->getNumSubItems() == rows;
    };
    if (! TestSupport::pumpUntil (opened, 20000))
        return nullptr;
    TestSupport::pumpMessages (100);
    TestSupport::deliverQueuedMessages();
    // Returns the row looked up once more, since a late rebuild may have replaced the one found
    // during polling.
    return opened() ? fileTreeFindItem (browser, folder) : nullptr;
}

// False when the row is not built at all.
bool fileTreeIsOpen (FileTreeBrowser& browser, const juce::File& folder)
{
    auto* item = fileTreeFindItem (browser, folder);
    return item != nullptr && item->isOpen();
}
} // namespace

//==================================================================================================
TEST (FileTreeBrowserRoots, drivesByKindThenSpecialFoldersThenExtraRootsWithTheSeparatorBit)
{
    // Paths are plain strings here; the fixed provider never touches the disk.
    const std::vector<NamedFolder> userFolders { { "Documents", "C:\\Users\\u\\Documents" },
                                                 { "Desktop", "C:\\Users\\u\\Desktop" },
                                                 { "Music", "C:\\Users\\u\\Music" } };
    struct Case
    {
        const char* what;
        std::vector<Drive> drives;
        std::vector<NamedFolder> folders;
        std::vector<NamedFolder> extras;
        juce::StringArray names;
        int specialFoldersStart;
    };
    // Expected names: a labelled hard disk shows its label in brackets, a hard disk without a
    // label shows "[Hard Drive]", a CD drive shows "[CD/DVD drive]", and any other drive shows
    // just its path; specialFoldersStart equals the number of drives (3, 1, 1, 0).
    const Case cases[] = {
        { "hard disk, CD drive and removable drive",
          { { "C:\\", DriveKind::hardDisk, "System" }, { "D:\\", DriveKind::cdRom, {} }, { "E:\\", DriveKind::other, {} } },
          userFolders,
          { { "Presets", "C:\\Presets" } },
          { "C:\\ [System]", "D:\\ [CD/DVD drive]", "E:\\", "Documents", "Desktop", "Music", "Presets" },
          3 },
        { "hard disk without a label",
          { { "C:\\", DriveKind::hardDisk, {} } }, {}, {},
          { "C:\\ [Hard Drive]" },
          1 },
        { "one file-system root and XDG folders",
          { { "/", DriveKind::other, {} } },
          { { "Home", "/home/u" }, { "Documents", "/home/u/Documents" }, { "Music", "/home/u/Music" } },
          { { "Presets", "/home/u/Presets" }, { "Impulses", "/home/u/Impulses" } },
          { "/", "Home", "Documents", "Music", "Presets", "Impulses" },
          1 },
        { "no drives", {}, { { "Home", "/home/u" } }, {}, { "Home" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new browser for each case, so extra roots from one case never reach the next.
        FileTreeBrowser browser ("*", fileTreeRoots (c.drives, c.folders));
        for (const auto& extra : c.extras)
            EXPECT_TRUE (browser.addExtraRoot (extra.name, extra.path));

        // Prefilled with "stale" to show that getRoots replaces the arrays' contents rather than
        // appending to them.
        juce::StringArray names { "stale" }, paths { "stale" };
        const auto bits = browser.getRoots (names, paths);
        EXPECT_EQ (names.joinIntoString ("|"), c.names.joinIntoString ("|"));
        // The returned bits mark exactly one index, the position where special folders begin.
        EXPECT_EQ (bits.countNumberOfSetBits(), 1);
        EXPECT_EQ (bits.findNextSetBit (0), c.specialFoldersStart);

        // Paths follow the same order as the names: drives, then special folders, then extra
        // roots.
        juce::StringArray expectedPaths;
        for (const auto& d : c.drives)
            expectedPaths.add (d.path);
        for (const auto& f : c.folders)
            expectedPaths.add (f.path);
        for (const auto& e : c.extras)
            expectedPaths.add (e.path);
        EXPECT_EQ (paths.joinIntoString ("|"), expectedPaths.joinIntoString ("|"));

        // The box offers every root, item id = index + 1.
        auto& box = browser.getRootsBox();
        ASSERT_EQ (box.getNumItems(), names.size());
        for (int i = 0; i < names.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), names[i]);
            EXPECT_EQ (box.getItemId (i), i + 1);
        }
    }

    // An empty name or an empty path is refused, and the box stays empty.
    FileTreeBrowser browser ("*", fileTreeRoots ({}));
    EXPECT_FALSE (browser.addExtraRoot ({}, "/x"));
    EXPECT_FALSE (browser.addExtraRoot ("X", {}));
    EXPECT_EQ (browser.getRootsBox().getNumItems(), 0);
}

#if ! JUCE_WINDOWS
TEST (FileTreeBrowserRoots, systemRootsAreSlashThenTheExistingXdgFoldersEachOnce)
{
    // The fake home holds Documents and Sounds, plus a user-dirs.dirs that points Desktop at home
    // itself and Music at Sounds.
    FileTreeTempFolder home;
    home.folder ("Documents");
    home.folder ("Sounds");
    // Desktop set to the home folder itself; Music moved; no folder for the default ~/Desktop.
    home.file (".config/user-dirs.dirs")
        .replaceWithText ("XDG_DESKTOP_DIR=\"$HOME\"\nXDG_MUSIC_DIR=\"$HOME/Sounds\"\n");

    // HOME is saved so it can be put back once the provider has been asked.
    const juce::String oldHome (std::getenv ("HOME"));
    ::setenv ("HOME", home.root.getFullPathName().toRawUTF8(), 1);
    const auto provider = FileTreeBrowser::createSystemRootProvider();
    const auto drives = provider->getDrives();
    const auto folders = provider->getSpecialFolders();
    ::setenv ("HOME", oldHome.toRawUTF8(), 1);

    ASSERT_EQ (drives.size(), 1u);
    EXPECT_EQ (drives[0].path, "/");
    EXPECT_EQ (drives[0].kind, DriveKind::other);

    juce::StringArray names, paths;
    for (const auto& f : folders)
    {
        names.add (f.name);
        paths.add (f.path);
    }
    // Desktop is absent because it repeats Home, and Music keeps its name while pointing at
    // Sounds.
    EXPECT_EQ (names.joinIntoString ("|"), "Home|Documents|Music");
    EXPECT_EQ (paths.joinIntoString ("|"), home.root.getFullPathName() + "|" + home.root.getChildFile ("Documents").getFullPathName()
                                               + "|" + home.root.getChildFile ("Sounds").getFullPathName());
}
#endif

//==================================================================================================
TEST (FileTreeBrowserRootsBox, chosenRootShowsItsNameAndVisitedFoldersAreAddedOnce)
{
    FileTreeTempFolder temp;
    const auto home = temp.folder ("home");
    const auto other = temp.folder ("other");
    // The box holds "/" as id 1 and Home as id 2.
    FileTreeBrowser browser ("*", fileTreeRoots ({ { "/", DriveKind::other, {} } }, { { "Home", home.getFullPathName() } }));
    auto& box = browser.getRootsBox();

    // A synchronous notification makes the browser act on the choice before the next line runs.
    box.setSelectedId (2, juce::sendNotificationSync); // "Home"
    EXPECT_EQ (browser.getCurrentRoot(), home.getFullPathName());
    EXPECT_EQ (box.getText(), "Home");
    EXPECT_EQ (box.getNumItems(), 2); // a root adds no item

    browser.setRoot (other);
    browser.setRoot (other);
    browser.setRoot (home);
    browser.setRoot (other);
    // Of the four calls, only the first to the unlisted folder adds an item; the repeat and the
    // return to Home add nothing.
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (2), other.getFullPathName());
    EXPECT_EQ (box.getText(), other.getFullPathName());

    // Choosing the visited item goes through its text.
    browser.setRoot (home);
    // Choosing the visited item sets the root from its text, the full path, even though the
    // current root is Home.
    box.setSelectedId (box.getItemId (2), juce::sendNotificationSync);
    EXPECT_EQ (browser.getCurrentRoot(), other.getFullPathName());

    // An extra root added later refills the box; the visited folder stays, after the roots.
    EXPECT_TRUE (browser.addExtraRoot ("Presets", temp.folder ("presets").getFullPathName()));
    // The refilled box puts Presets among the roots at index 2 and moves the visited folder to
    // index 3.
    EXPECT_EQ (box.getNumItems(), 4);
    EXPECT_EQ (box.getItemText (2), "Presets");
    EXPECT_EQ (box.getItemText (3), other.getFullPathName());
    EXPECT_EQ (box.getText(), other.getFullPathName());
}

TEST (FileTreeBrowserRootsBox, typedPathBecomesTheNearestExistingFolder)
{
    FileTreeTempFolder temp;
    const auto impulses = temp.folder ("Impulses");
    const auto start = temp.folder ("start");
    struct Case
    {
        juce::String typed;
        juce::File expectedRoot;
    };
    // A missing file or missing folders inside Impulses fall back to Impulses, an existing file
    // gives its folder, and relative text leaves the root at start.
    const Case cases[] = {
        { impulses.getFullPathName(), impulses },
        { impulses.getChildFile ("missing.wav").getFullPathName(), impulses },
        { impulses.getChildFile ("no/such/folder/hall.wav").getFullPathName(), impulses },
        { temp.file ("Impulses/hall.wav").getFullPathName(), impulses }, // a file: its folder
        { "Impulses", start },                                            // not absolute: ignored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        FileTreeBrowser browser ("*", fileTreeRoots ({}));
        // A known starting root, so the ignored case has something to stay at.
        browser.setRoot (start);
        browser.getRootsBox().setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (browser.getCurrentRoot(), c.expectedRoot.getFullPathName());
        // The box text then shows the full path of the root that was taken.
        EXPECT_EQ (browser.getRootsBox().getText(), c.expectedRoot.getFullPathName());
    }
}

//==================================================================================================
#if ! JUCE_WINDOWS
TEST (FileTreeListingFilter, onlyRegularFilesMatchingThePatternsAndNoFolderLinksThatCircle)
{
    FileTreeTempFolder temp;
    const auto& root = temp.root;
    const auto song = temp.file ("song.wav");
    temp.file ("notes.txt");
    // A named pipe whose name matches *.wav, so only its file type can exclude it.
    ASSERT_EQ (::mkfifo (root.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // A link to song.wav, which counts as listed because its target does.
    song.createSymbolicLink (root.getChildFile ("linked.wav"), true);
    // A link whose relative target does not exist.
    juce::File::createSymbolicLink (root.getChildFile ("dangling.wav"), "nowhere.wav", true);

    const auto a = temp.folder ("a");
    const auto b = temp.folder ("b");
    const auto elsewhere = temp.folder ("elsewhere");
    // The links in a and b cover four loops: to a itself, to its parent, to the file-system root,
    // and a pair pointing at each other; b/elsewhere points outside them.
    juce::File::createSymbolicLink (a.getChildFile ("self"), ".", true);
    juce::File::createSymbolicLink (a.getChildFile ("up"), "..", true);
    juce::File::createSymbolicLink (a.getChildFile ("toB"), "../b", true);
    juce::File::createSymbolicLink (b.getChildFile ("toA"), "../a", true);
    juce::File::createSymbolicLink (a.getChildFile ("slash"), "/", true);
    elsewhere.createSymbolicLink (b.getChildFile ("elsewhere"), true);

    const FileTreeListingFilter filter ("*.wav");
    struct Case
    {
        const char* path; // below the temporary folder
        bool isFolder;
        bool listed;
    };
    const Case cases[] = {
        { "song.wav", false, true },
        { "notes.txt", false, false },     // pattern
        { "pipe.wav", false, false },      // not a regular file
        { "linked.wav", false, true },     // a link counts by its target
        { "dangling.wav", false, false },
        { "a", true, true },
        { "a/self", true, false },         // its own folder
        { "a/up", true, false },           // the folder above
        { "a/slash", true, false },        // holds everything
        { "a/toB", true, true },           // a folder beside it...
        { "a/toB/toA", true, false },      // ...whose link back leads to a folder on the path
        { "b/elsewhere", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto file = root.getChildFile (c.path);
        // Folders go through isDirectorySuitable and files through isFileSuitable, as the listing
        // would ask.
        EXPECT_EQ (c.isFolder ? filter.isDirectorySuitable (file) : filter.isFileSuitable (file), c.listed);
    }
}
#endif

TEST (FileTreeBrowserListing, showsMatchingFilesAndFoldersWithoutHiddenOnesAlsoInOpenedFolders)
{
    FileTreeTempFolder temp;
    temp.file ("Kick.wav");
    // The upper-case .WAV is expected in the listing, so matching ignores case.
    temp.file ("Snare.WAV");
    temp.file ("readme.txt");
    // The dot-file and the .git folder are both left out, the latter even though it holds a .wav.
    temp.file (".hidden.wav");
    temp.file (".git/config.wav");
    const auto rooms = temp.folder ("Rooms");
    temp.file ("Rooms/Hall.wav");
    temp.file ("Rooms/hall notes.txt");
   #if ! JUCE_WINDOWS
    ASSERT_EQ (::mkfifo (temp.root.getChildFile ("Pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // A link back to the parent inside Rooms, expected not to appear, so Rooms shows one row.
    juce::File::createSymbolicLink (rooms.getChildFile ("Again"), "..", true);
   #endif

    FileTreeBrowser browser ("*.wav", fileTreeRoots ({}));
    browser.setRoot (temp.root);
    // Three rows: Kick.wav, Rooms and Snare.WAV; the text file, hidden entries and the pipe are
    // absent.
    ASSERT_TRUE (fileTreeWaitForTopLevel (browser, 3));
    // In natural order of names, with folders first on Windows, as its own file browser shows
    // them (JUCE's listing orders them so there).
   #if JUCE_WINDOWS
    EXPECT_EQ (fileTreeListedNames (browser.getListing()).joinIntoString ("|"), "Rooms|Kick.wav|Snare.WAV");
   #else
    EXPECT_EQ (fileTreeListedNames (browser.getListing()).joinIntoString ("|"), "Kick.wav|Rooms|Snare.WAV");
   #endif

    auto* roomsItem = fileTreeOpen (browser, rooms, 1);
    ASSERT_NE (roomsItem, nullptr);
    // The single row in Rooms is Hall.wav; the text file and the looping link are not shown.
    EXPECT_EQ (roomsItem->getSubItem (0)->getUniqueName(), rooms.getChildFile ("Hall.wav").getFullPathName());
}

//==================================================================================================
TEST (FileTreeBrowserRefresh, reloadsTheListingAndReopensNestedFoldersAndTheSelection)
{
    FileTreeTempFolder temp;
    const auto halls = temp.folder ("Halls");
    const auto large = temp.folder ("Halls/Large");
    const auto concert = temp.file ("Halls/Large/Concert.wav");
    temp.folder ("Plates");

    FileTreeBrowser browser ("*.wav", fileTreeRoots ({}));
    browser.setBounds (0, 0, 300, 300);
    browser.setRoot (temp.root);
    ASSERT_TRUE (fileTreeWaitForTopLevel (browser, 2));
    ASSERT_NE (fileTreeOpen (browser, halls, 1), nullptr);
    ASSERT_NE (fileTreeOpen (browser, large, 1), nullptr);
    // The selection the refresh must restore, two levels down.
    fileTreeFindItem (browser, concert)->setSelected (true, true);

    temp.file ("Cathedral.wav");
    // Cathedral.wav is added first, so the rebuilt top level must show three rows.
    browser.getRefreshButton().triggerClick();
    // A positive tick count means the restore phase has started.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return browser.getRestoreTicks() > 0; }));
    EXPECT_TRUE (browser.isTimerRunning());

    // The listing is rebuilt (which closes every folder), then the saved state is reapplied
    // level by level as the folders fill in.
    ASSERT_TRUE (fileTreeWaitForTopLevel (browser, 3));
    EXPECT_TRUE (TestSupport::pumpUntil ([&] {
        return fileTreeIsOpen (browser, halls) && fileTreeIsOpen (browser, large)
            && browser.getSelectedFile() == concert;
    }, 3000));
    // Restoring selects that one file and nothing else.
    EXPECT_EQ (browser.getNumSelectedFiles(), 1);

    // The ticks count down to zero, and the timer then stops.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return browser.getRestoreTicks() == 0; }, 3000));
    EXPECT_FALSE (browser.isTimerRunning());
}

TEST (FileTreeBrowserRefresh, aSecondRefreshWhileTheTicksRunIsIgnored)
{
    FileTreeTempFolder temp;
    temp.file ("Kick.wav");
    FileTreeBrowser browser ("*.wav", fileTreeRoots ({}));
    browser.setRoot (temp.root);
    ASSERT_TRUE (fileTreeWaitForTopLevel (browser, 1));

    // The first refresh starts the ticks.
    browser.refreshKeepingOpenness();
    ASSERT_TRUE (fileTreeWaitForTopLevel (browser, 1));
    // Calling the timer callback directly stands for one tick; the count falls from 10 to 9.
    browser.timerCallback(); // a tick passes
    EXPECT_EQ (browser.getRestoreTicks(), 9);

    temp.file ("Snare.wav");
    // While ticks remain, a refresh does nothing: the count stays at 9 and Snare.wav never
    // appears.
    browser.refreshKeepingOpenness();
    EXPECT_EQ (browser.getRestoreTicks(), 9);
    TestSupport::pumpMessages (100);
    EXPECT_EQ (fileTreeListedNames (browser.getListing()).joinIntoString ("|"), "Kick.wav");

    // Once the ticks have run out, a refresh goes through.
    for (int i = 0; i < 9; ++i)
        browser.timerCallback();
    EXPECT_EQ (browser.getRestoreTicks(), 0);
    EXPECT_FALSE (browser.isTimerRunning());
    // With the count at zero the refresh runs, and the listing shows both files.
    browser.refreshKeepingOpenness();
    EXPECT_TRUE (fileTreeWaitForTopLevel (browser, 2));
}

//==================================================================================================
TEST (FileTreeBrowserLooks, followsTheSkinsFileTreeColours)
{
    SkinDb db;
    FileTreeBrowser browser ("*", fileTreeRoots ({}));
    // Before any skin colour is set, the tree's text colour is black.
    EXPECT_EQ (browser.getTree().findColour (juce::DirectoryContentsDisplayComponent::textColourId), juce::Colours::black);

    db->setColour (SkinColourIds::FlatDesign_File_Tree_Text, juce::Colours::red);
    db->setColour (SkinColourIds::FlatDesign_File_Tree_Lines, juce::Colours::blue);
    // Skin colours arrive asynchronously, so the test waits for the line colour before checking
    // the rest.
    EXPECT_TRUE (TestSupport::pumpUntil ([&] {
        return browser.getTree().findColour (juce::TreeView::linesColourId) == juce::Colours::blue;
    }));
    EXPECT_EQ (browser.getTree().findColour (juce::DirectoryContentsDisplayComponent::textColourId), juce::Colours::red);
    // The roots box and the refresh button take the same file-tree text colour as the tree.
    EXPECT_EQ (browser.getRootsBox().findColour (juce::ComboBox::textColourId), juce::Colours::red);
    EXPECT_EQ (browser.getRefreshButton().findColour (juce::TextButton::textColourOffId), juce::Colours::red);
}

TEST (FileTreeBrowserLooks, screenshotOfAnImpulseFolder)
{
    SharedFlatLookAndFeel lookAndFeel;
    SkinDb db;
    db->installStandardSkin (SkinTest::productDescriptor(), StandardSkin::getText());

    FileTreeTempFolder temp;
    const auto impulses = temp.folder ("Impulses");
    const auto halls = temp.folder ("Impulses/Halls");
    temp.file ("Impulses/Halls/Concert Hall.wav");
    const auto small = temp.file ("Impulses/Halls/Small Hall.aif");
    temp.file ("Impulses/Halls/Chamber.flac");
    temp.file ("Impulses/Halls/notes.txt");
    temp.folder ("Impulses/Plates");
    temp.file ("Impulses/Plates/Bright Plate.wav");
    temp.folder ("Impulses/Rooms");
    temp.file ("Impulses/Cathedral.wav");
    temp.file ("Impulses/Spring Reverb.ogg");

    // A parent that fills itself with the skin's default background, so the margin and empty rows
    // can be checked against it.
    struct Surface : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (background); }
        SkinColourReference background { SkinColourIds::FlatDesign_Default_Background };
    } surface;
    // notes.txt matches none of the patterns, so Halls opens to three rows.
    FileTreeBrowser browser ("*.wav;*.aif;*.aiff;*.flac;*.ogg", fileTreeRoots ({ { "/", DriveKind::other, {} } }));
    surface.setBounds (0, 0, 320, 240);
    surface.addAndMakeVisible (browser);
    browser.setBounds (surface.getLocalBounds().reduced (4));
    TestSupport::pumpMessages (20); // the skin's change message

    browser.setRoot (impulses);
    // Five rows: Halls, Plates, Rooms, Cathedral.wav and Spring Reverb.ogg.
    ASSERT_TRUE (fileTreeWaitForTopLevel (browser, 5));
    ASSERT_NE (fileTreeOpen (browser, halls, 3), nullptr);
    fileTreeFindItem (browser, small)->setSelected (true, true);
    TestSupport::pumpMessages (20);

    TestSupport::saveScreenshot (surface, "file-tree-browser");
    // Only the 1.5-scale screenshot is checked, so pixel positions below are 1.5 times the
    // component coordinates.
    const auto image = TestSupport::saveScreenshot (surface, "file-tree-browser-1.5", 1.5f);

    // The surface shows around the browser, and below the last row the tree draws nothing of
    // its own: both show the skin's background.
    const auto background = db->getColour (SkinColourIds::FlatDesign_Default_Background, juce::Colours::green);
    // (2, 200) lies in the 4-pixel margin around the browser; (240, 340) is about (160, 227) in
    // the surface, below the tree's last row.
    EXPECT_EQ (image.getPixelAt (2, 200), background);
    EXPECT_EQ (image.getPixelAt (240, 340), background);
}
