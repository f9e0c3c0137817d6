#include "TempFolder.h"

#include <cerrno>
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
    folder.deleteRecursively();
}
} // namespace TestSupport
