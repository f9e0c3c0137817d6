/*
 * Turns a stored file location into a readable path and back. A node is read against the given
 * file access callbacks, one of which is picked as the reference folder, and is written back
 * marked as not saved on Windows. resolveFile tries the absolute path first and the relative one
 * second. Both paths go through guards that turn anything not absolute, escaping or oddly rooted
 * into an empty juce::File, which isReadableFile then rejects. describeLocations and resolveFile
 * need a reference and return nothing without one.
 */
#include "impulses/MultiPlatformFileLocation.h"

#include "processor/StoredNumbers.h"

namespace ZaVoz
{
namespace
{
    const juce::Identifier& savedOnWindowsId()    { static const juce::Identifier id ("SavedOnWindows"); return id; }
    const juce::Identifier& absolutePathId()      { static const juce::Identifier id ("AbsolutePath"); return id; }
    const juce::Identifier& relativePathId()      { static const juce::Identifier id ("RelativePath"); return id; }
    const juce::Identifier& referencePathTypeId() { static const juce::Identifier id ("ReferencePathType"); return id; }

    /** A usable file for reading: it exists and is not a folder. */
    bool isReadableFile (const juce::File& f)
    {
        // Comparing with the empty juce::File lets the empty results of the two path getters count
        // as unreadable.
        return f != juce::File() && f.existsAsFile();
    }
}

const juce::Identifier& MultiPlatformFileLocation::getStateType()
{
    static const juce::Identifier id ("MultiPlatformFileLocation");
    return id;
}

MultiPlatformFileLocation::MultiPlatformFileLocation (const juce::ValueTree& tree,
                                                      const juce::Array<FileAccessCallback*>& callbacks)
{
    // With no callbacks, the paths stay empty and the reference stays null, so resolveFile later
    // returns nothing and writes no error.
    if (callbacks.isEmpty())
        return;

    const auto kind = tree.getProperty (referencePathTypeId()).toString();
    // The first callback is the fallback when no kind matches; the loop only replaces it.
    reference = callbacks.getFirst();

    for (auto* c : callbacks)
    {
        if (c != nullptr && c->getReferencePathType().toString() == kind)
        {
            reference = c;
            break;
        }
    }

    absolutePath = tree.getProperty (absolutePathId()).toString();
    relativePath = tree.getProperty (relativePathId()).toString();

    if (StoredNumbers::toBool (tree.getProperty (savedOnWindowsId(), false)))
    {
        // Only a node saved on Windows is translated: "IR\\Hall.wav" becomes "IR/Hall.wav", which
        // getRelativeFile splits on '/' on every platform.
        absolutePath = absolutePath.replaceCharacter ('\\', '/');
        relativePath = relativePath.replaceCharacter ('\\', '/');
    }
}

MultiPlatformFileLocation::MultiPlatformFileLocation (juce::String absolute, juce::String relative,
                                                      FileAccessCallback* ref)
    : absolutePath (std::move (absolute)), relativePath (std::move (relative)), reference (ref)
{
}

juce::ValueTree MultiPlatformFileLocation::toValueTree() const
{
    juce::ValueTree tree (getStateType());
    // Paths written here use this platform's separator, so a reader must not translate them.
    tree.setProperty (savedOnWindowsId(), false, nullptr);
    tree.setProperty (absolutePathId(), absolutePath, nullptr);
    tree.setProperty (relativePathId(), relativePath, nullptr);

    // Without a reference no kind is written, so a later read of this node falls back to the first
    // callback.
    if (reference != nullptr)
        tree.setProperty (referencePathTypeId(), reference->getReferencePathType().toString(), nullptr);

    return tree;
}

juce::File MultiPlatformFileLocation::getAbsoluteFile() const
{
    // juce::File of a non-absolute text would silently hang it from the working folder.
    if (absolutePath.isEmpty() || ! juce::File::isAbsolutePath (absolutePath) || absolutePath.startsWithChar ('~'))
        return {};

    return juce::File (absolutePath);
}

juce::File MultiPlatformFileLocation::getRelativeFile() const
{
    if (reference == nullptr || relativePath.isEmpty())
        return {};

    const auto folderText = reference->getReferencePath();

    if (folderText.isEmpty() || ! juce::File::isAbsolutePath (folderText) || folderText.startsWithChar ('~'))
        return {};

    if (juce::File::isAbsolutePath (relativePath) || relativePath.startsWithChar ('/')
        || relativePath.startsWithChar (juce::File::getSeparatorChar()))
        return {};

    // Walk the components ourselves: ".." may climb only as far as the folder, and no component
    // gets the special meanings juce::File::getChildFile gives to "~" or a drive name.
    juce::StringArray parts;
    // Splits on '/' and on the native separator, so on Windows "a\\b/c" gives a, b and c.
    parts.addTokens (relativePath, juce::String ("/") + juce::File::getSeparatorString(), {});
    juce::StringArray kept;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
        {
            // A ".." with nothing kept would climb above the folder, so "../x.wav" fails, while
            // "a/../x.wav" keeps only x.wav.
            if (kept.isEmpty())
                return {};

            kept.remove (kept.size() - 1);
            continue;
        }

        if (part.containsChar (':'))
            return {};

        kept.add (part);
    }

    // Paths such as "." or "a/.." name the folder itself rather than a file, and give an empty
    // file.
    if (kept.isEmpty())
        return {};

    const juce::File folder (folderText);
    // Built by joining text rather than with getChildFile, so the checked components are used
    // exactly as they are.
    const juce::File candidate (folder.getFullPathName() + juce::File::getSeparatorString()
                                + kept.joinIntoString (juce::File::getSeparatorString()));

    // A second guard, on the resolved path.
    if (! candidate.isAChildOf (folder))
        return {};

    return candidate;
}

juce::String MultiPlatformFileLocation::describeLocations() const
{
    if (reference == nullptr)
        return {};

    const auto relativeFile = getRelativeFile();
    // When the relative file does not resolve, the stored relative text is shown as it is, so the
    // user still sees what was saved.
    return absolutePath + "\n" + (relativeFile != juce::File() ? relativeFile.getFullPathName() : relativePath);
}

juce::String MultiPlatformFileLocation::resolveFile (juce::String& errorText) const
{
    if (reference == nullptr)
        return {};

    const auto absoluteFile = getAbsoluteFile();

    // When both files exist, the absolute path wins.
    if (isReadableFile (absoluteFile))
        return absoluteFile.getFullPathName();

    const auto relativeFile = getRelativeFile();

    if (isReadableFile (relativeFile))
        return relativeFile.getFullPathName();

    errorText = "No files found at:\n" + describeLocations();
    return {};
}

juce::String MultiPlatformFileLocation::getHashKey() const
{
    // Two locations with equal paths but different references give the same key.
    return absolutePath + ";" + relativePath;
}
}
