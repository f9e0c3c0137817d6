/*
 * A file tree browser component: a combo box of roots above a tree view fed by a directory listing
 * that runs on its own low-priority thread. Roots come from a RootProvider (by default the
 * machine's drives and special folders) plus any extra roots added; choosing one, or typing an
 * absolute path, goes through setRoot, which points the listing there and records the folder in
 * the box. The listing filter admits only matching regular files and folders that do not lead back
 * into their own ancestry. The refresh button reloads the listing and, on a timer, reapplies the
 * tree's saved openness.
 */
#include "impulses/FileTreeBrowser.h"

#include "impulses/FolderScan.h"
#include "impulses/RegularFile.h"
#include "ui/skins/SkinColourIds.h"

namespace ZaVoz
{

namespace
{
juce::String fileTreeDriveName (const FileTreeBrowser::Drive& drive)
{
    switch (drive.kind)
    {
        case FileTreeBrowser::DriveKind::hardDisk:
            return drive.path + " [" + (drive.volumeLabel.isNotEmpty() ? drive.volumeLabel : juce::String ("Hard Drive"))
                 + "]";
        case FileTreeBrowser::DriveKind::cdRom:
            return drive.path + " [CD/DVD drive]";
        case FileTreeBrowser::DriveKind::other:
            break;
    }
    return drive.path;
}

/** The machine's roots, looked up on every call (drives come and go). */
class FileTreeSystemRootProvider : public FileTreeBrowser::RootProvider
{
public:
    std::vector<FileTreeBrowser::Drive> getDrives() const override
    {
        juce::Array<juce::File> roots;
        juce::File::findFileSystemRoots (roots);

        std::vector<FileTreeBrowser::Drive> drives;
        for (const auto& root : roots)
        {
            FileTreeBrowser::Drive drive;
            drive.path = root.getFullPathName();
           #if JUCE_WINDOWS
            // The kind is only set on Windows; elsewhere each drive keeps the Drive's default kind
            // and shows as its bare path.
            if (root.isOnHardDisk())
            {
                drive.kind = FileTreeBrowser::DriveKind::hardDisk;
                drive.volumeLabel = root.getVolumeLabel();
            }
            else if (root.isOnCDRomDrive())
            {
                drive.kind = FileTreeBrowser::DriveKind::cdRom;
            }
           #endif
            // Elsewhere the one root "/" is shown as it is: a volume label means nothing there.
            drives.push_back (drive);
        }
        return drives;
    }

    std::vector<FileTreeBrowser::NamedFolder> getSpecialFolders() const override
    {
        struct Location
        {
            const char* name;
            juce::File::SpecialLocationType type;
        };
        // A static table, built once; the home folder is listed only outside Windows.
        static const Location locations[] = {
           #if ! JUCE_WINDOWS
            { "Home", juce::File::userHomeDirectory },
           #endif
            { "Documents", juce::File::userDocumentsDirectory },
            { "Desktop", juce::File::userDesktopDirectory },
            { "Music", juce::File::userMusicDirectory },
        };

        std::vector<FileTreeBrowser::NamedFolder> folders;
        juce::Array<juce::File> shown;
        for (const auto& location : locations)
        {
            // JUCE falls back to ~/Documents and the like when no XDG folder is set, whether or
            // not it exists; and an XDG folder set to the home folder would show it twice.
            const auto folder = juce::File::getSpecialLocation (location.type);
            if (! folder.isDirectory() || shown.contains (folder))
                continue;

            shown.add (folder);
            folders.push_back ({ location.name, folder.getFullPathName() });
        }
        return folders;
    }
};
} // namespace

//==================================================================================================
FileTreeListingFilter::FileTreeListingFilter (const juce::String& fileWildcardPatterns)
    : juce::WildcardFileFilter (fileWildcardPatterns, "*", "Files")
{
}

bool FileTreeListingFilter::isFileSuitable (const juce::File& file) const
{
    // Only regular files (links followed): a listed pipe or device would block whoever opens it.
    return juce::WildcardFileFilter::isFileSuitable (file) && isRegularFile (file);
}

bool FileTreeListingFilter::isDirectorySuitable (const juce::File& file) const
{
    // Rejecting cycle links stops the tree from opening the same folders again without end.
    return juce::WildcardFileFilter::isDirectorySuitable (file) && ! leadsIntoCycle (file);
}

bool FileTreeListingFilter::leadsIntoCycle (const juce::File& directory)
{
    // Only a symbolic link can lead back into an ancestor; a plain folder always lies below its
    // parent.
    if (! directory.isSymbolicLink())
        return false;

    const auto targetPath = getRealPath (directory);
    if (targetPath.isEmpty())
        return false; // dangling: not a folder at all

    const juce::File target (targetPath);
    // Walks up from the link's parent. Example: /a/b/link pointing at /a: the resolved /a/b is a
    // child of /a, so it is a cycle.
    for (auto folder = directory.getParentDirectory();;)
    {
        const auto folderPath = getRealPath (folder);
        if (folderPath.isNotEmpty())
        {
            const juce::File resolvedFolder (folderPath);
            if (resolvedFolder == target || resolvedFolder.isAChildOf (target))
                return true;
        }

        const auto parent = folder.getParentDirectory();
        // A root is its own parent, which ends the walk.
        if (parent == folder)
            return false;
        folder = parent;
    }
}

//==================================================================================================
const juce::Identifier FileTreeBrowser::audioFileTreeId ("AudioFileTree");
const juce::Identifier FileTreeBrowser::currentRootId ("CurrentRoot");

std::unique_ptr<FileTreeBrowser::RootProvider> FileTreeBrowser::createSystemRootProvider()
{
    return std::make_unique<FileTreeSystemRootProvider>();
}

FileTreeBrowser::FileTreeBrowser (const juce::String& fileWildcardPatterns, std::unique_ptr<RootProvider> provider)
    : textColour (SkinColourIds::FlatDesign_File_Tree_Text, juce::Colours::black),
      linesColour (SkinColourIds::FlatDesign_File_Tree_Lines, juce::Colours::black),
      fileFilter (fileWildcardPatterns),
      rootProvider (provider != nullptr ? std::move (provider) : createSystemRootProvider()),
      listingThread ("File tree listing"),
      listing (&fileFilter, listingThread),
      tree (listing)
{
    listing.setIgnoresHiddenFiles (true);
    listingThread.startThread (juce::Thread::Priority::low);

    rootsBox.setEditableText (true); // a typed path becomes the root
    rootsBox.addListener (this);
    refreshButton.addListener (this);

    addAndMakeVisible (rootsBox);
    addAndMakeVisible (refreshButton);
    addAndMakeVisible (tree);

    fillRootsBox();
    skinListener.addCallback (&skinDb.get(), [this] { applySkinColours(); });
}

FileTreeBrowser::~FileTreeBrowser()
{
    // Skin callbacks go first, so that none reaches a component being torn down; the listing
    // thread gets up to 10 s to stop.
    skinListener.clear();
    stopTimer();
    listingThread.stopThread (10000);
}

//==================================================================================================
juce::BigInteger FileTreeBrowser::getRoots (juce::StringArray& names, juce::StringArray& paths) const
{
    names.clear();
    paths.clear();

    for (const auto& drive : rootProvider->getDrives())
    {
        paths.add (drive.path);
        names.add (fileTreeDriveName (drive));
    }

    // One bit marks where the special folders start; fillRootsBox puts a separator there. With two
    // drives, bit 2 is set.
    juce::BigInteger specialFoldersStart;
    specialFoldersStart.setBit (names.size());

    for (const auto& folder : rootProvider->getSpecialFolders())
    {
        paths.add (folder.path);
        names.add (folder.name);
    }

    for (const auto& extra : extraRoots)
    {
        paths.add (extra.path);
        names.add (extra.name);
    }

    return specialFoldersStart;
}

bool FileTreeBrowser::addExtraRoot (const juce::String& name, const juce::String& path)
{
    if (name.isEmpty() || path.isEmpty())
        return false;

    // Duplicates are not checked; the same name and path may be added twice.
    extraRoots.push_back ({ name, path });
    fillRootsBox();
    return true;
}

void FileTreeBrowser::fillRootsBox()
{
    // Folders visited before have ids above the roots (see setRoot); they stay.
    juce::StringArray visited;
    // Item IDs above numRootItems belong to visited folders, which survive the rebuild by their
    // text.
    for (int i = 0; i < rootsBox.getNumItems(); ++i)
        if (rootsBox.getItemId (i) > numRootItems)
            visited.add (rootsBox.getItemText (i));

    rootsBox.clear (juce::dontSendNotification);

    juce::StringArray names, paths;
    const auto separators = getRoots (names, paths);
    for (int i = 0; i < names.size(); ++i)
    {
        if (separators[i] && i > 0)
            rootsBox.addSeparator();
        // IDs are index + 1 so that comboBoxChanged can map a selected ID back to paths[id - 1].
        rootsBox.addItem (names[i], i + 1);
    }
    numRootItems = names.size();

    for (const auto& path : visited)
        if (! paths.contains (path))
            rootsBox.addItem (path, rootsBox.getNumItems() + 2);

    if (currentRoot.isNotEmpty())
        showCurrentRootInBox (names, paths);
}

bool FileTreeBrowser::boxHasItemText (const juce::String& text) const
{
    for (int i = rootsBox.getNumItems(); --i >= 0;)
        if (rootsBox.getItemText (i) == text)
            return true;
    return false;
}

void FileTreeBrowser::showCurrentRootInBox (const juce::StringArray& names, const juce::StringArray& paths)
{
    juce::String text;
    // Searched from the end, so a later entry with the same path (an extra root) gives the name
    // shown.
    for (int i = paths.size(); --i >= 0;)
    {
        if (paths[i] == currentRoot)
        {
            text = names[i];
            break;
        }
    }

    if (text.isEmpty())
        text = currentRoot.isNotEmpty() ? currentRoot : juce::String (juce::File::getSeparatorString());

    rootsBox.setText (text, juce::dontSendNotification);
}

void FileTreeBrowser::setRoot (const juce::File& directory)
{
    juce::StringArray names, paths;
    getRoots (names, paths);

    const auto path = directory.getFullPathName();
    // Even an unchanged path lists its folder again below.
    const bool changed = path != currentRoot;
    if (changed)
    {
        const auto shown = path.isNotEmpty() ? path : juce::String (juce::File::getSeparatorString());
        if (! paths.contains (shown) && ! boxHasItemText (shown))
            rootsBox.addItem (shown, rootsBox.getNumItems() + 2);
    }

    currentRoot = path;
    // Lists both folders and files of the new root.
    listing.setDirectory (directory, true, true);
    if (changed)
        tree.refresh(); // a new top item, so that the tree's own idea of its folder follows

    showCurrentRootInBox (names, paths);
}

void FileTreeBrowser::refreshKeepingOpenness()
{
    // While a restore is still running a second refresh is ignored, so the saved openness is not
    // replaced by that of a half-filled tree.
    if (restoreTicks > 0)
        return;

    savedOpenness = tree.getOpennessState (true);
    listing.refresh();
    // Ten ticks of 100 ms: the openness is reapplied for about one second.
    restoreTicks = 10;
    startTimer (100);
}

void FileTreeBrowser::addListener (juce::FileBrowserListener* listener)
{
    tree.addListener (listener);
}

void FileTreeBrowser::removeListener (juce::FileBrowserListener* listener)
{
    tree.removeListener (listener);
}

int FileTreeBrowser::getNumSelectedFiles() const
{
    return tree.getNumSelectedFiles();
}

juce::File FileTreeBrowser::getSelectedFile (int index) const
{
    return tree.getSelectedFile (index);
}

//==================================================================================================
void FileTreeBrowser::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &rootsBox)
        return;

    const auto text = rootsBox.getText();
    if (text.isEmpty())
        return;

    juce::StringArray names, paths;
    getRoots (names, paths);

    // StringArray gives an empty string out of range: a visited folder's ID points past the roots,
    // and typed text leaves the selected ID at 0, so index -1.
    const auto rootPath = paths[rootsBox.getSelectedId() - 1]; // empty for a visited or typed path
    if (rootPath.isNotEmpty())
    {
        setRoot (juce::File (rootPath));
        return;
    }

    // A typed path that is not absolute names no folder (JUCE would take it from the working
    // folder of whatever process hosts us); the box goes back to the current root.
    if (juce::File::isAbsolutePath (text))
    {
        juce::File folder (text);
        // Climbs to the nearest existing folder: a typed path whose last parts do not exist opens
        // the deepest ancestor that does.
        while (! folder.isDirectory())
        {
            const auto parent = folder.getParentDirectory();
            if (parent == folder)
                break;
            folder = parent;
        }

        if (folder.isDirectory())
        {
            setRoot (folder);
            return;
        }
    }

    // Nothing usable was chosen: the box text goes back to what the root shows.
    if (currentRoot.isNotEmpty())
        showCurrentRootInBox (names, paths);
    else
        rootsBox.setText ({}, juce::dontSendNotification);
}

void FileTreeBrowser::buttonClicked (juce::Button* button)
{
    if (button == &refreshButton)
        refreshKeepingOpenness();
}

void FileTreeBrowser::timerCallback()
{
    // The listing fills in over a while, and every folder reopened lists its own content only
    // then: so the state is reapplied on every tick, each reaching one level further down.
    if (savedOpenness != nullptr)
        tree.restoreOpennessState (*savedOpenness, true);

    // When the ticks run out the timer stops and the counter rests at zero, so that
    // refreshKeepingOpenness works again.
    if (--restoreTicks <= 0)
    {
        restoreTicks = 0;
        stopTimer();
    }
}

void FileTreeBrowser::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The box leaves 25 px on the right, where the 20 px square button sits; the tree fills
    // everything below the 20 px strip.
    rootsBox.setBounds (0, 0, w - 25, 20);
    refreshButton.setBounds (w - 20, 0, 20, 20);
    tree.setBounds (0, 20, w, h - 20);
}

void FileTreeBrowser::applySkinColours()
{
    tree.setColour (juce::DirectoryContentsDisplayComponent::textColourId, textColour);
    tree.setColour (juce::TreeView::linesColourId, linesColour);
    rootsBox.setColour (juce::ComboBox::textColourId, textColour);
    refreshButton.setColour (juce::TextButton::textColourOffId, textColour);
    repaint();
}

} // namespace ZaVoz
