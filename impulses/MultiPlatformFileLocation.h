#pragma once

#include "processor/FileAccessCallback.h"

#include <juce_data_structures/juce_data_structures.h>

namespace ZaVoz
{
/** Where one audio file of an impulse arrangement lives, stored so that it survives moving a
    library folder: the absolute path as last saved, and a path relative to the folder that a
    file access callback names.

    Stored paths come from state blocks and presets, so they are not trusted: the absolute path
    is used only when it is absolute on this platform (a path saved on another system is kept
    for saving again, never resolved), and the relative path only against a non-empty, absolute
    reference folder, and only when the result stays inside that folder ("../" cannot escape).

    A plain value; the reference callback is not owned and must outlive the location. */
class MultiPlatformFileLocation
{
public:
    MultiPlatformFileLocation() = default;

    /** Reads a "MultiPlatformFileLocation" node. The reference is the first callback whose
        reference kind equals "ReferencePathType", else the first callback; with no callbacks
        there is no reference and the paths are not read. A node saved on Windows has its
        backslashes turned into forward slashes. */
    MultiPlatformFileLocation (const juce::ValueTree& tree, const juce::Array<FileAccessCallback*>& callbacks);

    /** A location made in code (used by tests and file pickers). */
    MultiPlatformFileLocation (juce::String absolutePath, juce::String relativePath, FileAccessCallback* reference);

    /** "SavedOnWindows" false, the two paths as stored, and "ReferencePathType" when there is a
        reference. */
    juce::ValueTree toValueTree() const;

    /** The absolute file when the stored path is absolute on this platform, else an empty file. */
    juce::File getAbsoluteFile() const;

    /** The relative path hung from the reference folder, or an empty file when there is no
        reference, the folder is empty or not absolute, or the result leaves the folder. */
    juce::File getRelativeFile() const;

    /** The absolute path, a line break and the relative file's path; empty without a reference. */
    juce::String describeLocations() const;

    /** The path to read: the absolute file when it exists and is not a folder, else the relative
        file under the same rule. Without a reference: empty, errorText untouched. When neither
        is usable, errorText becomes "No files found at:\n" and describeLocations(). */
    juce::String resolveFile (juce::String& errorText) const;

    /** The absolute path, ";" and the relative path: what the content hash is made from. */
    juce::String getHashKey() const;

    const juce::String& getAbsolutePath() const noexcept { return absolutePath; }
    const juce::String& getRelativePath() const noexcept { return relativePath; }
    FileAccessCallback* getReference() const noexcept    { return reference; }

    static const juce::Identifier& getStateType();   // "MultiPlatformFileLocation"

private:
    juce::String absolutePath;             // as stored; may be a path of another platform
    juce::String relativePath;             // relative to the reference folder, as stored
    FileAccessCallback* reference = nullptr;   // not owned; null when none
};
}
