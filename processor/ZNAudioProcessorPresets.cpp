// The processor side of presets: the preset folder, factory preset installation, preset loads.

#include "processor/ZNAudioProcessor.h"

#include <juce_cryptography/juce_cryptography.h>

#include "impulses/RegularFile.h"
#include "processor/PluginProperties.h"
#include "processor/ZNAudioProcessorStateKeys.h"

namespace ZaVoz
{
namespace
{
/** Deletes every file matching pattern in factoryFolder and its real sub-folders. Links are never
    followed: a link to a folder may lead back up into the user's presets (or round in a circle),
    so it is left as it is; a link named like a preset is removed itself, its target never
    touched. A factory folder that is itself a link is not cleared at all. */
void clearFactoryPresetFolder (const juce::File& factoryFolder, const juce::String& pattern)
{
    if (factoryFolder.isSymbolicLink() || ! factoryFolder.isDirectory())
        return;

    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    juce::Array<juce::File> folders { factoryFolder };

    while (! folders.isEmpty())
    {
        const auto folder = folders.removeAndReturn (folders.size() - 1);

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                                 juce::File::FollowSymlinks::no))
        {
            const auto& child = entry.getFile();
            const bool isLink = child.isSymbolicLink();

            if (entry.isDirectory() && ! isLink)
                folders.add (child);
            else if (! entry.isDirectory() && child.getFileName().matchesWildcard (pattern, ignoreCase))
                child.deleteFile(); // a link goes itself; its target stays
        }
    }
}
} // namespace

void ZNAudioProcessor::setPresetFolder (juce::File folder, juce::String extension)
{
    {
        const juce::ScopedLock sl (presetLock);
        presetFileExtension = extension;
    }

    auto* properties = getPluginProperties();

    if (properties == nullptr)
        return;

    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        folder.createDirectory();

    {
        const juce::ScopedLock sl (presetLock);
        presetFolder = folder;
    }

    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return;

    const auto factoryFolder = folder.getChildFile (factoryPresetFolderName());

    if (! factoryFolder.exists())
        factoryFolder.createDirectory();

    const auto list = getFactoryPresets();
    juce::String hash;

    for (int i = 0; i < list.size(); ++i)
    {
        // An empty block has no data pointer, and MD5 would copy from it; the digest of no bytes
        // does not depend on where they are.
        const auto bytes = list.getData (i);
        static const char noBytes = 0;
        const void* data = bytes.getSize() > 0 ? bytes.getData() : &noBytes;
        hash << juce::MD5 (data, bytes.getSize()).toHexString();
    }

    const auto pattern = "*." + extension;

    if (hash != properties->getValue (ZNAudioProcessorStateKeys::factoryPresetHash.toString(), {}))
    {
        clearFactoryPresetFolder (factoryFolder, pattern);
        properties->setValue (ZNAudioProcessorStateKeys::factoryPresetHash.toString(), hash);
    }

    for (int i = 0; i < list.size(); ++i)
    {
        const auto name = list.getName (i);

        // Counted in the hash, so that dropping a preset from the product replaces the set.
        if (name.startsWith ("remove__"))
            continue;

        const auto file = factoryFolder.getChildFile (name + "." + extension);

        if (file.existsAsFile())
            continue;

        if (file.create().wasOk())
        {
            const auto bytes = list.getData (i);

            if (bytes.getSize() > 0)
                file.appendData (bytes.getData(), bytes.getSize());
        }
    }

    const auto defaultFile = factoryFolder.getChildFile ("Default." + extension);

    if (! defaultFile.existsAsFile())
        defaultFile.create();
}

juce::File ZNAudioProcessor::getPresetFolder() const
{
    const juce::ScopedLock sl (presetLock);
    return presetFolder;
}

juce::String ZNAudioProcessor::getPresetFileExtension() const
{
    const juce::ScopedLock sl (presetLock);
    return presetFileExtension;
}

juce::String ZNAudioProcessor::getPresetFilePattern() const
{
    return "*." + getPresetFileExtension();
}

juce::Result ZNAudioProcessor::loadPresetFile (juce::File file)
{
    if (file.getFullPathName().isEmpty() || ! isRegularFile (file))
        return juce::Result::fail ("no preset file at \"" + file.getFullPathName() + "\"");

    // Refused before a byte is read: a huge file would otherwise be read whole only to fail.
    if (file.getSize() > maxPresetFileBytes)
        return juce::Result::fail ("the preset file is larger than " + juce::String (maxPresetFileBytes) + " bytes");

    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return juce::Result::fail ("the preset file cannot be read");

        // At most one byte more than the bound, so a file that grew since the check still fails.
        in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxPresetFileBytes + 1);

        if (in.getStatus().failed())
            return juce::Result::fail ("the preset file cannot be read");
    }

    if ((juce::int64) bytes.getSize() > maxPresetFileBytes)
        return juce::Result::fail ("the preset file is larger than " + juce::String (maxPresetFileBytes) + " bytes");

    if (! usesValueTreeState())
    {
        const ScopedSuspend suspension (*this, true);
        setLegacyState (bytes.getData(), (int) bytes.getSize());
        return juce::Result::ok();
    }

    // Checked before the fade, so that a file that holds no state block changes nothing at all.
    const auto tree = parseStateBlock (bytes.getData(), (int) bytes.getSize());

    if (! tree.isValid())
        return juce::Result::fail ("the preset file holds no state of this plug-in");

    const ScopedSuspend suspension (*this, true);
    restoreStateTree (tree, false);
    return juce::Result::ok();
}
}
