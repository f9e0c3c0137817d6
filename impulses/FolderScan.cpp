#include "impulses/FolderScan.h"

#include "impulses/RegularFile.h"
#include "impulses/WellFormedUtf8.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #include <windows.h>
#else
 #include <dirent.h>
 #include <fcntl.h>
 #include <filesystem>
 #include <sys/stat.h>
 #include <system_error>
#endif

namespace ZaVoz
{

juce::String getRealPath (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

   #if JUCE_WINDOWS
    // MinGW's std::filesystem::canonical resolves no links at all, and JUCE's getLinkedTarget at
    // most the last one: the final path of an open handle has the links of every level resolved.
    const auto handle = CreateFileW (path.toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return {};

    constexpr DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::vector<wchar_t> buffer (MAX_PATH + 1);
    auto length = GetFinalPathNameByHandleW (handle, buffer.data(), (DWORD) buffer.size(), flags);

    if (length >= buffer.size()) // too small: length is the size needed, the terminator counted
    {
        buffer.resize (length + 1);
        length = GetFinalPathNameByHandleW (handle, buffer.data(), (DWORD) buffer.size(), flags);
    }

    CloseHandle (handle);

    if (length == 0 || length >= buffer.size())
        return {};

    const juce::String real (buffer.data(), (size_t) length);

    // The final path comes in the long form, "\\?\C:\..." or "\\?\UNC\server\share\...".
    if (real.startsWith ("\\\\?\\UNC\\"))
        return "\\\\" + real.substring (8);

    return real.startsWith ("\\\\?\\") ? real.substring (4) : real;
   #else
    std::error_code error;
    const auto real = std::filesystem::canonical (std::filesystem::u8path (path.toStdString()), error);
    const auto bytes = real.u8string();

    // A link may lead to a path whose bytes are no text (see WellFormedUtf8.h): none to give.
    if (error || ! isWellFormedUtf8 (bytes.c_str()))
        return {};

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
   #endif
}

namespace
{
/** What a listing says an entry is, without following a link. */
enum class FolderScanEntry
{
    regularFile,
    uncheckedFile, // not a folder; whether it is a regular file is asked only when its name matches
    folder,
    link
};

/** Calls back (name, file, kind) for every entry of the folder that is not hidden, and not a
    pipe, socket or device where the listing tells that at no cost. */
template <typename Callback>
void listFolderEntries (const juce::File& folder, Callback&& callback)
{
   #if JUCE_WINDOWS
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findFilesAndDirectories
                                                                | juce::File::ignoreHiddenFiles))
    {
        const auto& file = entry.getFile();
        const auto kind = file.isSymbolicLink() ? FolderScanEntry::link
                        : entry.isDirectory()   ? FolderScanEntry::folder
                                                : FolderScanEntry::uncheckedFile;
        callback (file.getFileName(), file, kind);
    }
   #else
    // JUCE's listing asks the file system about every entry (stat, access), and whether an
    // entry is a link would take one more call each: in a deep or wide folder those calls are
    // most of the scan. The folder's own listing tells the kind of nearly every entry for free.
    const auto folderPath = juce::File::addTrailingSeparator (folder.getFullPathName());
    DIR* const dir = opendir (folderPath.toRawUTF8());

    if (dir == nullptr)
        return;

    while (const dirent* const entry = readdir (dir))
    {
        const char* const name = entry->d_name;

        // Hidden as JUCE takes it here, "." and ".." among them; a name that is no text could
        // not be named by a String (see WellFormedUtf8.h), so it is skipped like JUCE's listing.
        if (name[0] == '.' || ! isWellFormedUtf8 (name))
            continue;

        auto type = entry->d_type;

        if (type == DT_UNKNOWN) // file systems that keep no type in their folders
        {
            struct stat info;
            if (fstatat (dirfd (dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;

            type = S_ISLNK (info.st_mode) ? DT_LNK : S_ISDIR (info.st_mode) ? DT_DIR : S_ISREG (info.st_mode) ? DT_REG : DT_FIFO;
        }

        FolderScanEntry kind;

        switch (type)
        {
            case DT_REG: kind = FolderScanEntry::regularFile; break;
            case DT_DIR: kind = FolderScanEntry::folder; break;
            case DT_LNK: kind = FolderScanEntry::link; break;
            default: continue; // a pipe, socket or device
        }

        const auto nameText = juce::String::fromUTF8 (name);
        callback (nameText, juce::File::createFileWithoutCheckingPath (folderPath + nameText), kind);
    }

    closedir (dir);
   #endif
}

class FolderScanner
{
public:
    explicit FolderScanner (const juce::String& wildcardPatterns)
        : wildcards (juce::StringArray::fromTokens (wildcardPatterns, ";,", "\"'"))
    {
        wildcards.trim();
        wildcards.removeEmptyStrings();
    }

    juce::Array<juce::File> scan (const juce::File& folder)
    {
        scannedRealPath = getRealPath (folder);

        // Without links no walk goes round, so a real folder that cannot be resolved is still
        // entered, under its own path.
        if (scannedRealPath.isEmpty() && ! folder.isSymbolicLink())
            scannedRealPath = folder.getFullPathName();

        if (scannedRealPath.isEmpty())
            return {};

        enterRealFolders (folder, scannedRealPath);

        // The links wait until everything reachable without them is listed, so that a link into
        // the scanned folder never takes a file away from its real place. The list grows while
        // it is worked through: a linked folder's own links go to its end.
        for (size_t i = 0; i < links.size(); ++i)
        {
            const auto link = links[i];

            if (link.isDirectory())
            {
                // A folder that holds the scanned one would list what lies outside it, or, for
                // the file system's root, walk the whole disk.
                const auto realPath = getRealPath (link);

                if (realPath.isNotEmpty() && ! holdsScannedFolder (realPath))
                    enterRealFolders (link, realPath);
            }
            else if (matches (link.getFileName()) && isRegularFile (link))
            {
                list (link, getRealPath (link));
            }
        }

        return found;
    }

private:
    /** Enters the folder and the folders below it that are no links, each real folder once;
        the links met on the way are kept for later. Only the start's real path is looked up: a
        folder that is no link lies, really, where its parent really lies. */
    void enterRealFolders (const juce::File& start, const juce::String& startRealPath)
    {
        struct Folder
        {
            juce::File file;
            juce::String realPath;
        };

        std::vector<Folder> folders { { start, startRealPath } };
        std::vector<juce::File> subFolders, folderLinks;

        while (! folders.empty())
        {
            const auto folder = std::move (folders.back());
            folders.pop_back();

            if (! enteredFolders.insert (folder.realPath).second)
                continue;

            // Where the folder is named by its real path (no link on the way), so are its entries.
            const bool namedByRealPath = folder.file.getFullPathName() == folder.realPath;
            const auto realChildPath = [&] (const juce::File& child, const juce::String& name)
            {
                return namedByRealPath ? child.getFullPathName() : childPath (folder.realPath, name);
            };

            subFolders.clear();
            folderLinks.clear();

            listFolderEntries (folder.file, [&] (const juce::String& name, const juce::File& child, FolderScanEntry kind)
            {
                switch (kind)
                {
                    case FolderScanEntry::folder:
                        subFolders.push_back (child);
                        break;
                    case FolderScanEntry::link:
                        folderLinks.push_back (child);
                        break;
                    case FolderScanEntry::regularFile:
                    case FolderScanEntry::uncheckedFile:
                        if (matches (name) && (kind == FolderScanEntry::regularFile || isRegularFile (child)))
                            list (child, realChildPath (child, name));
                        break;
                }
            });

            // In name order, so that of two links to one folder always the same one names it;
            // the sub-folders are pushed in reverse, to be taken from the back in name order.
            std::sort (folderLinks.begin(), folderLinks.end());
            links.insert (links.end(), folderLinks.begin(), folderLinks.end());

            std::sort (subFolders.begin(), subFolders.end());
            for (auto child = subFolders.rbegin(); child != subFolders.rend(); ++child)
                folders.push_back ({ *child, realChildPath (*child, child->getFileName()) });
        }
    }

    /** The real path of a child that is no link, from its folder's. */
    static juce::String childPath (const juce::String& folderPath, const juce::String& name)
    {
        return juce::File::addTrailingSeparator (folderPath) + name;
    }

    /** True when the folder with this real path is the scanned folder or a folder above it. */
    bool holdsScannedFolder (const juce::String& realPath) const
    {
        return scannedRealPath == realPath || scannedRealPath.startsWith (juce::File::addTrailingSeparator (realPath));
    }

    /** Adds the file under this name unless its real file was listed already. */
    void list (const juce::File& file, const juce::String& realPath)
    {
        if (realPath.isNotEmpty() && listedFiles.insert (realPath).second)
            found.add (file);
    }

    bool matches (const juce::String& name) const
    {
        const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();

        for (const auto& wildcard : wildcards)
            if (name.matchesWildcard (wildcard, ignoreCase))
                return true;

        return false;
    }

    juce::StringArray wildcards;
    juce::String scannedRealPath;
    std::unordered_set<juce::String> enteredFolders, listedFiles; // real paths
    std::vector<juce::File> links;                                // met, not yet followed
    juce::Array<juce::File> found;
};
} // namespace

juce::Array<juce::File> findEachFileOnce (const juce::File& folder, const juce::String& wildcardPatterns)
{
    if (! folder.isDirectory())
        return {};

    return FolderScanner (wildcardPatterns).scan (folder);
}

} // namespace ZaVoz
