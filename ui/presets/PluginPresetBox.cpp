#include "ui/presets/PluginPresetBox.h"

#include "impulses/FolderScan.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <system_error>

namespace ZaVoz
{
namespace
{
std::filesystem::path presetBoxNativePath (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

/** The file's folder relative to the preset folder; empty for the preset folder itself. */
juce::String presetBoxGroupOf (const juce::File& file, const juce::File& presetFolder)
{
    const auto parent = file.getParentDirectory();
    return parent == presetFolder ? juce::String() : parent.getRelativePathFrom (presetFolder);
}

bool presetBoxIsInFolderNamed (const juce::File& file, const juce::String& folderName)
{
    return file.getParentDirectory().getFileName() == folderName;
}

int presetBoxSign (int value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

/** The child of parent with exactly this one-component name, or an empty file when the name
    would put it anywhere else (separators, "." and "..", a hidden name) or make it hidden. */
juce::File presetBoxChildNamed (const juce::File& parent, const juce::String& name)
{
    if (parent.getFullPathName().isEmpty() || name.isEmpty() || name.startsWithChar ('.')
        || name.containsAnyOf ("/\\"))
        return {};

   #if JUCE_WINDOWS
    // Not file names there; "a:b" would even name a stream attached to a file "a".
    if (name.containsAnyOf (":*?\"<>|"))
        return {};
   #endif

    // Built from the full path: getChildFile would take a leading "~" as the home folder.
    const juce::File child (parent.getFullPathName() + juce::File::getSeparatorString() + name);

    if (child.getParentDirectory() != parent || child.getFileName() != name)
        return {};

    return child;
}

/** The bytes in a new hidden temporary file in folder (of another extension, so that no scan
    lists it; deleted when the object goes), or null when it cannot be written. */
std::unique_ptr<juce::TemporaryFile> presetBoxWriteTemporaryFile (const juce::File& folder, const juce::MemoryBlock& bytes)
{
    auto temp = std::make_unique<juce::TemporaryFile> (folder.getChildFile ("preset-save.tmp"),
                                                       juce::TemporaryFile::useHiddenFile);
    juce::FileOutputStream out (temp->getFile());

    if (! out.openedOk() || (bytes.getSize() > 0 && ! out.write (bytes.getData(), bytes.getSize())))
        return nullptr;

    out.flush();
    return out.getStatus().failed() ? nullptr : std::move (temp);
}

/** Whether a new file's link or rename failed because its name is too long. */
bool presetBoxNameTooLong (const juce::File& target, const std::error_code& linkError, const std::error_code& renameError)
{
   #if JUCE_WINDOWS
    // Windows refuses a name over 255 UTF-16 units (the limit of its file systems) with codes
    // that say nothing of the length, and MinGW's std::filesystem reports any failed rename as
    // EIO: the length tells.
    if (std::wcslen (target.getFileName().toWideCharPointer()) > 255)
        return true;
   #else
    juce::ignoreUnused (target);
   #endif

    return linkError == std::errc::filename_too_long || renameError == std::errc::filename_too_long;
}

/** A group's folder below the preset folder (each component checked), or an empty file. */
juce::File presetBoxGroupFolder (const juce::File& presetFolder, const juce::String& group)
{
    auto folder = presetFolder;

    for (const auto& component : juce::StringArray::fromTokens (group, "/\\", {}))
    {
        folder = presetBoxChildNamed (folder, component);

        if (folder == juce::File())
            return {};
    }

    return folder;
}
} // namespace

//==================================================================================================
PluginPresetBox::PluginPresetBox (ZNAudioProcessor& p)
    : PresetBox ({}),
      juce::Thread ("Preset setter"),
      processor (p),
      selfReference (this)
{
    addChildComponent (waitComponent);
    rescanPresetFolder();
}

PluginPresetBox::~PluginPresetBox()
{
    waitForThreadToExit (-1);
    PresetLoadSteps::queueOwedFadeIn (&processor, pendingFadeIns);
}

//==================================================================================================
int PluginPresetBox::comparePresetFiles (const juce::File& a, const juce::File& b, const juce::File& presetFolder)
{
    const bool snapshotA = presetBoxIsInFolderNamed (a, getSnapshotsGroupName());
    const bool snapshotB = presetBoxIsInFolderNamed (b, getSnapshotsGroupName());

    if (snapshotA != snapshotB)
        return snapshotA ? 1 : -1;

    const auto factoryFolderName = ZNAudioProcessor::factoryPresetFolderName();
    const bool factoryA = presetBoxIsInFolderNamed (a, factoryFolderName);
    const bool factoryB = presetBoxIsInFolderNamed (b, factoryFolderName);

    if (factoryA != factoryB)
        return factoryA ? 1 : -1;

    if (factoryA)
    {
        const bool defaultA = a.getFileName().startsWith ("Default.");
        const bool defaultB = b.getFileName().startsWith ("Default.");

        if (defaultA != defaultB)
            return defaultA ? -1 : 1;
    }

    const auto groupA = presetBoxGroupOf (a, presetFolder);
    const auto groupB = presetBoxGroupOf (b, presetFolder);

    if (groupA != groupB)
    {
        if (groupA.isEmpty() || groupB.isEmpty())
            return groupA.isEmpty() ? -1 : 1;

        // Groups that differ only in case or blanks still keep a fixed order between them.
        if (const int natural = groupA.compareNatural (groupB, false); natural != 0)
            return presetBoxSign (natural);

        return presetBoxSign (groupA.compare (groupB));
    }

    const auto nameA = a.getFileName(), nameB = b.getFileName();
    const auto stemA = a.getFileNameWithoutExtension(), stemB = b.getFileNameWithoutExtension();

    if (nameA.length() != nameB.length() && (stemA.startsWith (stemB) || stemB.startsWith (stemA)))
        return nameA.length() < nameB.length() ? -1 : 1;

    if (const int natural = stemA.compareNatural (stemB, false); natural != 0)
        return presetBoxSign (natural);

    // Names equal but for case (or blank runs): byte order, so that no two files compare equal.
    return presetBoxSign (a.getFullPathName().compare (b.getFullPathName()));
}

void PluginPresetBox::rescanPresetFolder()
{
    const juce::ScopedLock sl (listLock);

    presetFiles.clearQuick();
    presetNames.clearQuick();
    presetGroups.clearQuick();

    const auto folder = processor.getPresetFolder();

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    // JUCE's own recursive search compares a link's target as text, so an alias of the preset
    // folder would be entered again and again; regular files only, as a load must never open a
    // pipe or a device.
    auto files = findEachFileOnce (folder, processor.getPresetFilePattern());

    std::sort (files.begin(), files.end(),
               [&folder] (const juce::File& a, const juce::File& b) { return comparePresetFiles (a, b, folder) < 0; });

    for (const auto& file : files)
    {
        presetFiles.add (file);
        presetNames.add (file.getRelativePathFrom (folder));
        presetGroups.add (presetBoxGroupOf (file, folder));
    }
}

//==================================================================================================
juce::String PluginPresetBox::escapePresetName (const juce::String& name)
{
    return name.replace ("\\", "__backslash__").replace ("/", "__slash__");
}

juce::String PluginPresetBox::getDisplayName (const juce::String& fileName) const
{
    return fileName.replace ("__backslash__", "\\").replace ("__slash__", "/");
}

juce::File PluginPresetBox::makePresetChild (const juce::File& folder, const juce::String& name)
{
    return presetBoxChildNamed (folder, name);
}

juce::File PluginPresetBox::makePresetFileTarget (const juce::File& folder, const juce::String& stem,
                                                  const juce::String& extension)
{
    if (stem.isEmpty())
        return {};

    return presetBoxChildNamed (folder, stem + "." + extension);
}

NewPresetFile PluginPresetBox::writeNewPresetFile (const juce::File& folder, const juce::String& stem,
                                                   const juce::String& extension, const juce::MemoryBlock& bytes,
                                                   const NumberedNames& numbered)
{
    const auto failed = [] (const juce::String& reason) { return NewPresetFile { {}, reason }; };
    const auto numberedStem = [&] (int n) { return stem + numbered.separator + "(" + juce::String (n) + ")"; };

   #if JUCE_WINDOWS
    const juce::String refusedName ("The name cannot be a file name: it may not start with a dot or hold any of "
                                    ": * ? \" < > |.");
   #else
    const juce::String refusedName ("The name cannot be a file name: it may not start with a dot.");
   #endif

    if (makePresetFileTarget (folder, stem, extension) == juce::File())
        return failed (refusedName);

    if (! folder.isDirectory())
        return failed ("The folder \"" + folder.getFullPathName() + "\" does not exist.");

    const auto numberedFolder = numbered.folder == juce::File() ? folder : numbered.folder;

    // The bytes go to a temporary file beside the target first, which is then linked to the name.
    // A link fails on an existing name instead of replacing it, so no check-then-write race can
    // lose a file.
    std::unique_ptr<juce::TemporaryFile> temp;

    for (int n = 0; n <= numbered.maxNumber; ++n)
    {
        const auto target = n == 0 ? makePresetFileTarget (folder, stem, extension)
                                   : makePresetFileTarget (numberedFolder, numberedStem (n), extension);

        if (target == juce::File())
            return failed (refusedName);

        if (target.exists() || target.isSymbolicLink())
            continue;

        if (temp == nullptr || temp->getFile().getParentDirectory() != target.getParentDirectory())
        {
            temp = presetBoxWriteTemporaryFile (target.getParentDirectory(), bytes);

            if (temp == nullptr)
                return failed ("The folder \"" + target.getParentDirectory().getFullPathName()
                               + "\" cannot be written to.");
        }

        const auto tempPath = presetBoxNativePath (temp->getFile());
        std::error_code linkError, error;
        std::filesystem::create_hard_link (tempPath, presetBoxNativePath (target), linkError);

        if (! linkError)
            return { target, {} };

        if (linkError == std::errc::file_exists)
            continue;

        // A file system without links: rename, the name checked just before.
        if (target.exists() || target.isSymbolicLink())
            continue;

        std::filesystem::rename (tempPath, presetBoxNativePath (target), error);

        if (! error)
            return { target, {} };

        // A name is checked for its length only when it is written: a numbered name can pass
        // the limit that the name itself kept.
        if (presetBoxNameTooLong (target, linkError, error))
            return failed (n == 0 ? "The file name would be longer than the file system allows."
                                  : "The name is taken, and its numbered form would be longer than the file "
                                    "system allows.");

        return failed ("The file system refused the new file: " + juce::String (error.message()) + ".");
    }

    return failed ("The name \"" + stem + "\" and the numbered names \"" + numberedStem (1) + "\" to \""
                   + numberedStem (numbered.maxNumber) + "\" are all taken.");
}

NewPresetFile PluginPresetBox::writeStateAsNewPreset (ZNAudioProcessor& processor, juce::Thread& loader,
                                                      const juce::File& folder, const juce::String& stem,
                                                      const juce::String& extension, const NumberedNames& numbered)
{
    // A state written while a load restores could mix the old state with the new one.
    loader.waitForThreadToExit (-1);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return writeNewPresetFile (folder, stem, extension, block, numbered);
}

juce::File PluginPresetBox::getFileToReveal() const
{
    return getFileToReveal (processor.getPresetFolder());
}

juce::File PluginPresetBox::getFileToReveal (const juce::File& folder)
{
    const auto children = folder.isDirectory() ? folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*")
                                               : juce::Array<juce::File>();
    return children.isEmpty() ? folder : children.getFirst();
}

//==================================================================================================
int PluginPresetBox::getNumPresets() const
{
    const juce::ScopedLock sl (listLock);
    return presetFiles.size();
}

juce::String PluginPresetBox::getPresetName (int index) const
{
    const juce::ScopedLock sl (listLock);
    return presetNames[index];
}

juce::String PluginPresetBox::getPresetFileName (int index) const
{
    return getPresetFile (index).getFileNameWithoutExtension();
}

juce::File PluginPresetBox::getPresetFile (int index) const
{
    const juce::ScopedLock sl (listLock);
    return presetFiles[index];
}

bool PluginPresetBox::isFactoryPreset (int index) const
{
    return getPresetGroupName (index) == ZNAudioProcessor::factoryPresetFolderName();
}

juce::String PluginPresetBox::getActivePresetName() const
{
    return processor.getActivePreset();
}

void PluginPresetBox::setActivePresetName (const juce::String& name)
{
    processor.setActivePreset (name);
}

bool PluginPresetBox::isActivePresetModified() const
{
    return processor.isActivePresetModified();
}

void PluginPresetBox::setActivePresetModified (bool modified)
{
    processor.setActivePresetModified (modified);
}

bool PluginPresetBox::isNameAllowed (const juce::String& name) const
{
    return name != ZNAudioProcessor::factoryPresetFolderName();
}

juce::String PluginPresetBox::getPresetGroupName (int index) const
{
    const juce::ScopedLock sl (listLock);
    return presetGroups[index];
}

//==================================================================================================
bool PluginPresetBox::loadPreset (int index)
{
    const juce::ScopedLock sl (listLock);

    if (isThreadRunning() || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return false;

    PresetLoadSteps::startLoad (processor, presetFiles[index], processor.getPresetFileExtension(), waitComponent,
                                pendingPresetPath, pendingFadeIns, *this);
    return true;
}

void PluginPresetBox::run()
{
    PresetLoadSteps::runLoad (processor, pendingPresetPath, *this, waitComponent);
}

void PluginPresetBox::handleCommandMessage (int commandId)
{
    PresetBox::handleCommandMessage (commandId);

    if (commandId == presetLoadedCommand)
        PresetLoadSteps::fadeInAfterLoad (&processor, pendingFadeIns);
}

void PluginPresetBox::deletePreset (int index)
{
    {
        const juce::ScopedLock sl (listLock);

        if (juce::isPositiveAndBelow (index, presetFiles.size()))
            presetFiles.getReference (index).deleteFile();
    }

    rescanPresetFolder();
}

bool PluginPresetBox::savePreset (const juce::String& name, const juce::String& group)
{
    const auto stem = escapePresetName (name);
    const auto presetFolder = processor.getPresetFolder();

    if (stem.isEmpty() || presetFolder.getFullPathName().isEmpty())
        return false;

    auto folder = presetFolder;

    if (group.isNotEmpty())
    {
        folder = presetBoxGroupFolder (presetFolder, group);

        if (folder == juce::File() || (! folder.isDirectory() && ! folder.createDirectory()))
            return false;
    }
    else if (stem == getSnapshotsGroupName())
    {
        return false;
    }

    const auto extension = processor.getPresetFileExtension();

    if (makePresetFileTarget (folder, stem, extension) == juce::File())
        return false;

    const auto written = writeStateAsNewPreset (processor, *this, folder, stem, extension);
    rescanPresetFolder();
    return written.file != juce::File();
}

void PluginPresetBox::revealPresetFolder()
{
    revealFolderToUser (processor.getPresetFolder());
}

void PluginPresetBox::revealFolderToUser (const juce::File& presetFolder)
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE's revealToUser hands the path to /bin/sh here, where a folder or file name taken from
    // a preset pack could run commands; the file browser gets the folder as one argument instead.
    // It cannot select an entry, so it is shown the preset folder itself.
    juce::ChildProcess browser;
    browser.start (juce::StringArray { "xdg-open", presetFolder.getFullPathName() }, 0);
   #else
    getFileToReveal (presetFolder).revealToUser();
   #endif
}

void PluginPresetBox::resized()
{
    PresetBox::resized();
    waitComponent.setBounds (getLocalBounds());
}
} // namespace ZaVoz
