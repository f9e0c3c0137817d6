// The real-path lookup the folder scan and the file tree's cycle check name folders by, on each
// platform's own branch (under Wine for Windows, where no link can be made, but a folder has
// other names: its short name, its name in another case).

#include <gtest/gtest.h>

#include "impulses/FolderScan.h"
#include "tests/support/TempFolder.h"

#include <vector>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

using namespace ZaVoz;

TEST (RealPath, namesWhatTheFileNamesWithTheLinksOfEveryLevelResolved)
{
    const TestSupport::TempFolder temp ("real-path-test");
    const auto& root = temp.getFolder();
    ASSERT_TRUE (root.getChildFile ("A Long Folder Name/File.txt").create().wasOk());

    // The temporary folder may itself be named through a link or a short name.
    const auto realRoot = getRealPath (root);
    ASSERT_TRUE (realRoot.isNotEmpty());
    const auto real = [&realRoot] (const char* relative)
    {
        return juce::File (realRoot).getChildFile (relative).getFullPathName();
    };

    struct Case
    {
        juce::String path;
        juce::String expected; // empty: none
    };

    std::vector<Case> cases {
        { root.getChildFile ("A Long Folder Name").getFullPathName(), real ("A Long Folder Name") },
        { root.getChildFile ("A Long Folder Name/File.txt").getFullPathName(), real ("A Long Folder Name/File.txt") },
        { root.getChildFile ("Missing").getFullPathName(), {} },
        { root.getChildFile ("A Long Folder Name/Missing.txt").getFullPathName(), {} },
    };

   #if JUCE_WINDOWS
    // Other names of the same folder and file: another case, the short name.
    cases.push_back ({ root.getChildFile ("A LONG FOLDER NAME/file.TXT").getFullPathName(),
                       real ("A Long Folder Name/File.txt") });

    std::vector<wchar_t> shortName (32768);
    const auto longName = root.getChildFile ("A Long Folder Name").getFullPathName();
    const auto length = GetShortPathNameW (longName.toWideCharPointer(), shortName.data(), (DWORD) shortName.size());
    ASSERT_GT (length, 0u);
    ASSERT_LT (length, shortName.size());
    const juce::String shortPath (shortName.data(), (size_t) length);
    if (shortPath != longName) // a volume may keep no short names
        cases.push_back ({ shortPath + "\\File.txt", real ("A Long Folder Name/File.txt") });

    const auto drive = realRoot.substring (0, 3); // "C:\"
    cases.push_back ({ drive, drive });
   #else
    // Links at every level: to the folder, to the temporary folder above it, to a link, and one
    // that leads nowhere.
    const auto folder = root.getChildFile ("A Long Folder Name");
    ASSERT_TRUE (folder.createSymbolicLink (root.getChildFile ("link"), false));
    ASSERT_TRUE (root.createSymbolicLink (folder.getChildFile ("up"), false));
    ASSERT_TRUE (root.getChildFile ("link").createSymbolicLink (root.getChildFile ("link to link"), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("dangling"), "nowhere", false));

    cases.push_back ({ root.getChildFile ("link").getFullPathName(), real ("A Long Folder Name") });
    cases.push_back ({ root.getChildFile ("link/up/link/File.txt").getFullPathName(), real ("A Long Folder Name/File.txt") });
    cases.push_back ({ root.getChildFile ("link to link/up").getFullPathName(), realRoot });
    cases.push_back ({ root.getChildFile ("dangling").getFullPathName(), {} });
    cases.push_back ({ root.getChildFile ("A LONG FOLDER NAME").getFullPathName(), {} }); // another folder here
    cases.push_back ({ "/", "/" });
   #endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (getRealPath (juce::File (c.path)), c.expected);
    }
}
