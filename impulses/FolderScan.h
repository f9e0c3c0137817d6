#pragma once

// A folder reached through a symbolic link (or a junction) can be reached again under another
// name: through a link to an alias of a folder above it, or through a second link to it. A link's
// one-level target compared as text never sees that, so a scan that follows links names every
// folder by its real path instead.

#include <juce_core/juce_core.h>

namespace ZaVoz
{

/** The path of what the file names with the links of every level resolved; empty when that
    cannot be found (nothing there, a dangling link, no access) or is not well-formed UTF-8. Any
    thread. */
juce::String getRealPath (const juce::File& file);

/** Every regular file matching the patterns (as juce::File::findChildFiles takes them) in the
    folder and its sub-folders at any depth, hidden entries left out. Links to folders and to
    files are followed, but each real folder is entered once and each real file listed once, so
    an alias or a circle of links adds nothing. What is reached without links comes first, named
    where it lies; a link then adds only what was not reached before, named through the link. A
    link to the folder itself or to a folder above it (the home folder, the file system's root)
    is not followed: it would list what lies outside the folder. Only the folder's and the
    links' real paths are looked up, so the cost grows with the number of entries alone. Any
    thread; the order of the result is unspecified. */
juce::Array<juce::File> findEachFileOnce (const juce::File& folder, const juce::String& wildcardPatterns);

} // namespace ZaVoz
