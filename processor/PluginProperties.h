#pragma once

#include <atomic>
#include <juce_data_structures/juce_data_structures.h>

namespace ZaVoz
{
/** The per-user XML settings file shared by every processor of the process.

    It lies in the user's application-data folder (the XDG config folder on Linux): in
    "<folder> <application>/" when a settings file already exists there, otherwise in
    "<folder>/<application>/", named "<application>.settings". Keys are compared without regard
    to case; changes are saved 100 ms after they are made and when the object is deleted.

    The file comes from outside: one that is not a regular file, too large, not plain
    well-formed XML (UntrustedXml), not a PROPERTIES document, or holding a value that JUCE would
    re-parse as XML when saving and that is not plain well-formed XML either, is not handed to
    JUCE at all. The object then starts empty, keeps its changes in memory only and never
    overwrites the file it could not read (getLoadError says why). */
class PluginProperties
{
public:
    /** Opens the file for the application and folder names under rootFolder, by default the
        user's application-data folder (or the one set by setDefaultRootFolder). */
    PluginProperties (juce::String applicationName, juce::String folderName, juce::File rootFolder = {});

    /** Saves pending changes. */
    virtual ~PluginProperties();

    juce::String getValue (juce::String key, juce::String defaultValue) const;
    void setValue (juce::String key, juce::String value);

    /** The file object itself, for JUCE's typed accessors; it guards its values with its own lock. */
    juce::PropertiesFile& getPropertiesFile() noexcept { return *file; }

    /** Where the settings are kept; the preset folder lies next to it. */
    juce::File getSettingsFile() const { return location; }

    /** Empty when the file was read (or did not exist); otherwise why it was left alone. */
    juce::String getLoadError() const { return loadError; }

    /** Tests only: the folder that stands in for the user's application-data folder when no root
        is given (an empty file restores the real one), so that processors made in tests never
        touch the user's settings. Set it before any PluginProperties is opened. */
    static void setDefaultRootFolder (const juce::File& root);

    /** The options every settings file of the library is opened with. */
    static juce::PropertiesFile::Options makeOptions (const juce::String& applicationName,
                                                      const juce::String& folderName);

    /** The two-candidate location rule, under root. */
    static juce::File findSettingsFile (const juce::File& root, const juce::String& applicationName,
                                        const juce::String& folderName);

    /** Empty when the file may be handed to JUCE's properties reader (or does not exist);
        otherwise the reason it may not. */
    static juce::String checkSettingsFile (const juce::File& settingsFile);

private:
    juce::File location;                     // the settings file
    juce::String loadError;                  // why the file was not read, empty when it was
    std::unique_ptr<juce::PropertiesFile> file;

    JUCE_DECLARE_NON_COPYABLE (PluginProperties)
};

/** Keeps one process-wide PluginProperties: the first user creates it, the last one deletes it
    (which saves it). The use count is guarded by a spin lock on one atomic word, so any thread
    may acquire and release. */
class PluginPropertiesHolder
{
public:
    using Factory = PluginProperties* (*)();

    /** Use count + 1; the first user creates the instance with the factory. */
    PluginProperties* acquire (Factory factory);

    /** Use count - 1; the last user deletes the instance. */
    void release();

    int getUseCount();

private:
    struct SpinLock
    {
        explicit SpinLock (std::atomic<int>& w);
        ~SpinLock();
        std::atomic<int>& word;
    };

    std::atomic<int> spinWord { 0 };    // 1 while a thread holds the lock
    int useCount = 0;                   // users of the instance
    PluginProperties* instance = nullptr;
};

/** The process-wide instance of one properties type (default-constructible, derived from
    PluginProperties), e.g. the product's settings file. */
template <typename Properties>
class SharedPluginProperties
{
public:
    static Properties* acquire()
    {
        return static_cast<Properties*> (holder().acquire ([]() -> PluginProperties* { return new Properties(); }));
    }

    static void release() { holder().release(); }

    static int getUseCount() { return holder().getUseCount(); }

private:
    static PluginPropertiesHolder& holder()
    {
        static PluginPropertiesHolder h;
        return h;
    }
};
} // namespace ZaVoz
