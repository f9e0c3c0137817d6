#include "ui/presets/PluginPresetBox.h"

#include "impulses/FolderScan.h"
#include "ui/presets/NaturalOrder.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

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

int presetBoxSign (int value) noexcept
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

/** What the list order and the list's entries need of a preset file, worked out once from its
    path alone. */
struct PresetListKey
{
    juce::File file;
    juce::String relativePath;  // to the preset folder: the entry's name
    juce::String group;         // its folder relative to the preset folder; "" for the folder itself
    size_t stemStart = 0;       // of the file name without extension, in the list's stems text
    size_t stemBytes = 0;       // of that stem in UTF-8
    int nameLength = 0;         // characters of the file name, extension included
    int groupRank = -1;         // the group's place among the groups of one list; -1: not ranked
    bool inSnapshots = false;   // its own folder is named "Snapshots"
    bool inFactory = false;     // its own folder is named "Factory Presets"
    bool isDefault = false;     // its name starts with "Default."
};

/** A path's UTF-8 bytes. The separators are single bytes, so byte searches find them. */
std::string_view presetBoxBytesOf (const juce::String& text)
{
    return text.toRawUTF8();
}

juce::String presetBoxStringOf (std::string_view bytes)
{
    return bytes.empty() ? juce::String() : juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

/** Whether the last component of path is name. */
bool presetBoxEndsInComponent (std::string_view path, std::string_view name)
{
    if (path.size() < name.size() || path.substr (path.size() - name.size()) != name)
        return false;

    return path.size() == name.size() || path[path.size() - name.size() - 1] == (char) juce::File::getSeparatorChar();
}

/** The key of a file below presetFolder; its stem goes to the end of stems, followed by a 0
    (all stems of a list in one text: the sort reads them side by side in memory). A previous key
    whose group has the same text lends it its group (files of one folder then share one group
    text, which compares equal at once). */
PresetListKey makePresetListKey (const juce::File& file, const juce::File& presetFolder, std::string& stems,
                                 const PresetListKey* previous = nullptr)
{
    PresetListKey key;
    key.file = file;

    const auto& pathText = file.getFullPathName();
    const auto& folderText = presetFolder.getFullPathName();
    const auto path = presetBoxBytesOf (pathText);
    const auto folder = presetBoxBytesOf (folderText);
    const auto separator = (char) juce::File::getSeparatorChar();
    const auto lastSeparator = path.rfind (separator);
    const auto name = lastSeparator == std::string_view::npos ? path : path.substr (lastSeparator + 1);

    // The walk names every file below the folder through the folder's own path, so the relative
    // path is the rest of the file's path (what getRelativePathFrom gives, without its look at
    // the folder on disk) and the group the part of that before the name. Anything else (a root
    // folder, another spelling of the folder) goes the long way.
    if (! folder.empty() && folder.back() != separator && path.size() > folder.size() + 1
        && path.substr (0, folder.size()) == folder && path[folder.size()] == separator)
    {
        key.relativePath = presetBoxStringOf (path.substr (folder.size() + 1));

        const auto group = lastSeparator > folder.size() ? path.substr (folder.size() + 1, lastSeparator - folder.size() - 1)
                                                         : std::string_view();

        if (previous != nullptr && presetBoxBytesOf (previous->group) == group)
            key.group = previous->group;
        else
            key.group = presetBoxStringOf (group);
    }
    else
    {
        key.relativePath = file.getRelativePathFrom (presetFolder);
        key.group = presetBoxGroupOf (file, presetFolder);
    }

    // As getFileNameWithoutExtension: up to the last dot, unless the name starts with it.
    const auto dot = name.rfind ('.');
    const auto stem = dot != std::string_view::npos && dot > 0 ? name.substr (0, dot) : name;
    key.stemStart = stems.size();
    key.stemBytes = stem.size();
    stems.append (stem).push_back (0);
    key.nameLength = (int) std::count_if (name.begin(), name.end(), [] (char c) { return ((unsigned char) c & 0xc0) != 0x80; });

    static const juce::String snapshots (PresetBox::getSnapshotsGroupName()),
                              factory (ZNAudioProcessor::factoryPresetFolderName());
    const auto ownFolder = lastSeparator == std::string_view::npos ? std::string_view() : path.substr (0, lastSeparator);
    key.inSnapshots = presetBoxEndsInComponent (ownFolder, presetBoxBytesOf (snapshots));
    key.inFactory = presetBoxEndsInComponent (ownFolder, presetBoxBytesOf (factory));
    constexpr std::string_view defaultPrefix ("Default.");
    key.isDefault = name.substr (0, defaultPrefix.size()) == defaultPrefix;
    return key;
}

/** Rule 3 of the order: the groups of two files. */
int presetBoxCompareGroups (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return 0;

    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? -1 : 1;

    // Groups that differ only in case or blanks still keep a fixed order between them.
    if (const int natural = compareNaturally (a.toRawUTF8(), b.toRawUTF8()); natural != 0)
        return natural;

    return presetBoxSign (a.compare (b));
}

/** comparePresetFiles on the keys of two files. */
int presetListKeyCompare (const PresetListKey& a, const PresetListKey& b, const char* stems)
{
    if (a.inSnapshots != b.inSnapshots)
        return a.inSnapshots ? 1 : -1;

    if (a.inFactory != b.inFactory)
        return a.inFactory ? 1 : -1;

    if (a.inFactory && a.isDefault != b.isDefault)
        return a.isDefault ? -1 : 1;

    if (a.groupRank >= 0 && b.groupRank >= 0)
    {
        if (a.groupRank != b.groupRank)
            return a.groupRank < b.groupRank ? -1 : 1;
    }
    else if (a.group != b.group)
    {
        return presetBoxCompareGroups (a.group, b.group);
    }

    const auto* stemA = stems + a.stemStart;
    const auto* stemB = stems + b.stemStart;
    const auto shorter = std::min (a.stemBytes, b.stemBytes);
    const auto common = (size_t) (std::mismatch (stemA, stemA + shorter, stemB).first - stemA);

    // A stem starts with another exactly when its UTF-8 bytes start with the other's.
    if (a.nameLength != b.nameLength && common == shorter)
        return a.nameLength < b.nameLength ? -1 : 1;

    if (const int natural = compareNaturally (stemA, stemB); natural != 0)
        return natural;

    // Names equal but for case (or blank runs): byte order, so that no two files compare equal.
    return presetBoxSign (a.file.getFullPathName().compare (b.file.getFullPathName()));
}

/** Gives every key its group's place among the list's groups in the order of rule 3, so that the
    sort compares two numbers where it would compare two texts. */
void rankPresetListGroups (std::vector<PresetListKey>& keys)
{
    std::vector<juce::String> groups; // each once, then in the order of rule 3

    for (const auto& key : keys)
        if (groups.empty() || groups.back() != key.group)
            groups.push_back (key.group);

    std::sort (groups.begin(), groups.end());
    groups.erase (std::unique (groups.begin(), groups.end()), groups.end());
    std::sort (groups.begin(), groups.end(),
               [] (const juce::String& a, const juce::String& b) { return presetBoxCompareGroups (a, b) < 0; });

    const juce::String* last = nullptr;
    int lastRank = -1;

    for (auto& key : keys)
    {
        if (last == nullptr || *last != key.group)
        {
            last = &key.group;
            lastRank = (int) (std::lower_bound (groups.begin(), groups.end(), key.group,
                                                [] (const juce::String& a, const juce::String& b)
                                                { return presetBoxCompareGroups (a, b) < 0; })
                              - groups.begin());
        }

        key.groupRank = lastRank;
    }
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
    std::string stems;
    const auto keyA = makePresetListKey (a, presetFolder, stems);
    const auto keyB = makePresetListKey (b, presetFolder, stems);
    return presetListKeyCompare (keyA, keyB, stems.c_str());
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
    const auto files = findEachFileOnce (folder, processor.getPresetFilePattern());

    // Each file's part of the order is worked out once: comparing the files themselves would
    // work out both groups through the file system on every comparison of the sort.
    std::vector<PresetListKey> keys;
    keys.reserve ((size_t) files.size());
    std::string stems;

    // The walk lists a folder's files together, so each key can share its group text with the
    // one before.
    for (const auto& file : files)
        keys.push_back (makePresetListKey (file, folder, stems, keys.empty() ? nullptr : &keys.back()));

    rankPresetListGroups (keys);

    std::vector<PresetListKey*> order;
    order.reserve (keys.size());

    for (auto& key : keys)
        order.push_back (&key);

    std::sort (order.begin(), order.end(),
               [text = stems.c_str()] (const PresetListKey* a, const PresetListKey* b)
               { return presetListKeyCompare (*a, *b, text) < 0; });

    presetFiles.ensureStorageAllocated ((int) order.size());
    presetNames.ensureStorageAllocated ((int) order.size());
    presetGroups.ensureStorageAllocated ((int) order.size());

    for (auto* key : order) // the keys end with this loop
    {
        presetFiles.add (std::move (key->file));
        presetNames.add (std::move (key->relativePath));
        presetGroups.add (std::move (key->group));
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
