#include "TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#if JUCE_WINDOWS
 #include <direct.h>
#else
 #include <sys/stat.h>
#endif

namespace TestSupport
{
namespace
{
    /** Makes the folder only where nothing has the name; false if something has. */
    bool makeNewFolder (const juce::File& folder)
    {
       #if JUCE_WINDOWS
        if (_wmkdir (folder.getFullPathName().toWideCharPointer()) == 0)
            return true;
       #else
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return true;
       #endif

        if (errno != EEXIST)
            throw std::runtime_error (("cannot make a temporary folder: " + folder.getFullPathName()).toStdString());

        return false;
    }
} // namespace

TempFolder::TempFolder (const juce::String& prefix)
{
    const auto parent = juce::File::getSpecialLocation (juce::File::tempDirectory);

    do
        folder = parent.getChildFile (prefix + "-" + juce::Uuid().toString());
    while (! makeNewFolder (folder));
}

TempFolder::~TempFolder()
{
    // Not juce's deleteRecursively: tests leave names no juce::String can hold (raw bytes that are
    // not UTF-8), which it cannot delete. The folder's own path is plain.
   #if JUCE_WINDOWS
    const std::filesystem::path path (folder.getFullPathName().toWideCharPointer());
   #else
    const std::filesystem::path path (folder.getFullPathName().toStdString());
   #endif
    std::error_code ignored;
    std::filesystem::remove_all (path, ignored);
}
} // namespace TestSupport
