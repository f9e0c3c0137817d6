#include "impulses/FolderScan.h"

#include "impulses/RegularFile.h"
#include "impulses/WellFormedUtf8.h"

#include <algorithm>
#include <set>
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
 #include <filesystem>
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
        enterRealFolders (folder);

        // The links wait until everything reachable without them is listed, so that a link into
        // the scanned folder never takes a file away from its real place. The list grows while
        // it is worked through: a linked folder's own links go to its end.
        for (size_t i = 0; i < links.size(); ++i)
        {
            const auto link = links[i];

            if (link.isDirectory())
                enterRealFolders (link);
            else
                list (link, getRealPath (link));
        }

        return found;
    }

private:
    /** Enters the folder and the folders below it that are no links, each real folder once;
        the links met on the way are kept for later. */
    void enterRealFolders (const juce::File& start)
    {
        std::vector<juce::File> folders { start };

        while (! folders.empty())
        {
            const auto folder = folders.back();
            folders.pop_back();

            auto realPath = getRealPath (folder);

            // Without links no walk goes round, so a real folder that cannot be resolved is still
            // entered, under its own path.
            if (realPath.isEmpty() && ! folder.isSymbolicLink())
                realPath = folder.getFullPathName();

            if (realPath.isEmpty() || ! enteredFolders.insert (realPath).second)
                continue;

            // In name order, so that of two links to one folder always the same one names it.
            std::vector<std::pair<juce::File, bool>> entries;
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                                    juce::File::findFilesAndDirectories
                                                                        | juce::File::ignoreHiddenFiles))
                entries.emplace_back (entry.getFile(), entry.isDirectory());

            std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

            const auto subFoldersStart = folders.size();

            for (const auto& [child, isDirectory] : entries)
            {
                if (child.isSymbolicLink())
                    links.push_back (child);
                else if (isDirectory)
                    folders.push_back (child);
                else
                    list (child, childPath (realPath, child.getFileName()));
            }

            // Taken from the back: reversed, the sub-folders are entered in name order.
            std::reverse (folders.begin() + (std::ptrdiff_t) subFoldersStart, folders.end());
        }
    }

    /** The real path of a child that is no link, from its folder's. */
    static juce::String childPath (const juce::String& folderPath, const juce::String& name)
    {
        const auto separator = juce::File::getSeparatorChar();
        return folderPath.endsWithChar (separator) ? folderPath + name : folderPath + separator + name;
    }

    /** Adds the file under this name unless its real file was listed already. */
    void list (const juce::File& file, const juce::String& realPath)
    {
        if (realPath.isNotEmpty() && matches (file.getFileName()) && isRegularFile (file)
            && listedFiles.insert (realPath).second)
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
    std::set<juce::String> enteredFolders, listedFiles; // real paths
    std::vector<juce::File> links;                       // met, not yet followed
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
