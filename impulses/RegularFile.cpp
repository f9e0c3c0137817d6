#include "impulses/RegularFile.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace ZaVoz
{

bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

   #if JUCE_WINDOWS
    // The device namespace (pipes, consoles, ports) never names a file on a disk.
    if (path.startsWith ("\\\\.\\") || path.startsWith ("//./"))
        return false;

    struct _stat64 info;
    return _wstat64 (path.toWideCharPointer(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
   #else
    struct stat info;
    return stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

} // namespace ZaVoz
