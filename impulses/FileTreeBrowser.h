#pragma once

// A component for choosing files: a combo box of roots (file-system roots, then the user's
// special folders, then roots its owner adds) above a tree of the chosen root's folder, and a
// refresh button that reloads the listing without losing which folders were open. The library's
// preset tree holds one; the product itself creates none.

#include "ui/skins/SkinColourReference.h"
#include "ui/skins/SkinDb.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ScopedListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ZaVoz
{

/** Which entries a file tree lists, on top of its wildcard patterns: only regular files (a link
    counts by its target, so pipes, sockets, devices and dangling links stay out) and only
    folders that do not lead round in a circle through a symbolic link. Hidden entries are left
    out by the listing itself. Called on the listing thread; holds no state besides the
    patterns. */
class FileTreeListingFilter : public juce::WildcardFileFilter
{
public:
    /** Patterns as for juce::WildcardFileFilter, e.g. "*.wav;*.aif"; folders match "*". */
    explicit FileTreeListingFilter (const juce::String& fileWildcardPatterns);

    bool isFileSuitable (const juce::File& file) const override;
    bool isDirectorySuitable (const juce::File& file) const override;

    /** True when the folder is a symbolic link whose target holds (or is) a folder on the link's
        own path: its parent, that one's parent and so on up to the file-system root, each taken
        with the links of every level resolved (getRealPath), so that an alias of a folder on the
        path counts as that folder. Opening such a folder would show the same folders again and
        again. */
    static bool leadsIntoCycle (const juce::File& directory);
};

//==================================================================================================
/** The file tree browser. Message thread only; folders are scanned on the browser's own listing
    thread, which the destructor stops before the listing goes. Nothing of it is saved. */
class FileTreeBrowser : public juce::Component,
                        public juce::ComboBox::Listener,
                        public juce::Button::Listener,
                        public juce::Timer
{
public:
    /** Identifiers for a saved browser state; nothing reads or writes one yet. */
    static const juce::Identifier audioFileTreeId; // "AudioFileTree"
    static const juce::Identifier currentRootId;   // "CurrentRoot"

    /** How a file-system root is named in the roots box. */
    enum class DriveKind
    {
        hardDisk, // "<path> [<volume label>]", "<path> [Hard Drive]" without a label
        cdRom,    // "<path> [CD/DVD drive]"
        other     // the bare path
    };

    struct Drive
    {
        juce::String path;
        DriveKind kind = DriveKind::other;
        juce::String volumeLabel;
    };

    struct NamedFolder
    {
        juce::String name;
        juce::String path;
    };

    /** Where the roots come from; asked again whenever the browser needs its roots. Tests give
        the browser one of their own, so nothing depends on the machine's folders. */
    class RootProvider
    {
    public:
        virtual ~RootProvider() = default;
        /** The file-system roots in the order shown. */
        virtual std::vector<Drive> getDrives() const = 0;
        /** The user's special folders in the order shown. */
        virtual std::vector<NamedFolder> getSpecialFolders() const = 0;
    };

    /** This machine's roots. Windows: the drives (JUCE's findFileSystemRoots) named by kind and
        volume label; then "Documents", "Desktop" and "Music". Elsewhere: "/" (bare); then "Home",
        "Documents", "Desktop" and "Music" (the XDG folders as JUCE resolves them). A special
        folder that is not an existing folder, or is the same folder as one before it (an XDG
        folder set to the home folder), is left out. */
    static std::unique_ptr<RootProvider> createSystemRootProvider();

    /** Lists files matching the patterns (see FileTreeListingFilter) and every folder. Without a
        provider the machine's roots are used. The tree shows nothing until setRoot. */
    explicit FileTreeBrowser (const juce::String& fileWildcardPatterns = "*",
                              std::unique_ptr<RootProvider> rootProvider = nullptr);
    /** Stops the listing thread (allowing it 10 s) before the listing goes. */
    ~FileTreeBrowser() override;

    /** Fills both lists (cleared first): the drives, then the special folders, then the extra
        roots, in this order. Returns a bit set with the bit at the index where the special
        folders begin. */
    juce::BigInteger getRoots (juce::StringArray& names, juce::StringArray& paths) const;

    /** Adds a root shown after the special folders and refills the roots box (paths visited
        before are kept). Refuses (returns false) an empty name or path. */
    bool addExtraRoot (const juce::String& name, const juce::String& path);

    /** Shows the folder. A path not yet in the box (as a root or as a folder visited before) is
        added to it; the box shows the root's name when the folder is a root, else its path. */
    void setRoot (const juce::File& directory);

    /** Full path of the folder shown (empty before the first setRoot). */
    const juce::String& getCurrentRoot() const noexcept { return currentRoot; }

    /** Reloads the listing and, over the next second (ten ticks of 100 ms, while the folders
        fill in again), reapplies the folders that were open, the selection and the scroll
        position. Ignored while the ticks of the previous refresh run. */
    void refreshKeepingOpenness();

    /** Ticks of the running refresh left in which the openness is reapplied (0: none runs). */
    int getRestoreTicks() const noexcept { return restoreTicks; }

    // The tree's clicks and selection, for an owner such as the preset tree -------------------
    void addListener (juce::FileBrowserListener* listener);
    void removeListener (juce::FileBrowserListener* listener);
    int getNumSelectedFiles() const;
    /** The selected file at the index (0: the first selected); a default File when none. */
    juce::File getSelectedFile (int index = 0) const;

    juce::FileTreeComponent& getTree() noexcept { return tree; }
    juce::ComboBox& getRootsBox() noexcept { return rootsBox; }
    juce::Button& getRefreshButton() noexcept { return refreshButton; }
    const juce::DirectoryContentsList& getListing() const noexcept { return listing; }

    //==============================================================================================
    /** A root chosen in the box (by item), or a path typed into it: a path is walked up to the
        nearest existing folder, which becomes the root. */
    void comboBoxChanged (juce::ComboBox* box) override;
    /** The refresh button: refreshKeepingOpenness. */
    void buttonClicked (juce::Button* button) override;
    /** One restore tick (the 100 ms timer's, callable directly). */
    void timerCallback() override;
    /** Roots box (0, 0, W - 25, 20), refresh button (W - 20, 0, 20, 20), tree below from y = 20. */
    void resized() override;

private:
    void fillRootsBox();
    void showCurrentRootInBox (const juce::StringArray& names, const juce::StringArray& paths);
    bool boxHasItemText (const juce::String& text) const;
    void applySkinColours();

    // Declared in the reverse of the order they go in: the colours and the filter last, the
    // skin registration first (the destructor also clears it before anything else).
    SkinColourReference textColour;      // file names, the refresh symbol and the box text
    SkinColourReference linesColour;     // the tree's connecting lines
    FileTreeListingFilter fileFilter;    // shared by the listings of every opened folder
    std::unique_ptr<RootProvider> rootProvider;
    juce::TimeSliceThread listingThread; // scans folders for the listings
    juce::DirectoryContentsList listing; // the current root's contents
    juce::ComboBox rootsBox;             // roots (item id = index in getRoots + 1), then paths visited
    juce::FileTreeComponent tree;
    RefreshButton refreshButton;
    juce::String currentRoot;            // full path of the folder shown
    std::unique_ptr<juce::XmlElement> savedOpenness; // taken before a refresh; may be null
    int restoreTicks = 0;                // timer ticks left in which savedOpenness is reapplied
    int numRootItems = 0;                // roots in the box when it was last filled
    std::vector<NamedFolder> extraRoots; // added by the owner, shown after the special folders
    SkinDb skinDb;                       // held while the browser lives
    ScopedChangeListener skinListener;   // the skin database's changes recolour the browser

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTreeBrowser)
};

} // namespace ZaVoz
