#include "processor/PluginProperties.h"

#include <string_view>
#include <thread>

namespace ZaVoz
{
namespace
{
constexpr juce::int64 maxSettingsFileBytes = 4 * 1024 * 1024;
constexpr int maxXmlDepth = 200;    // far above what the file holds, far below the parser's stack use

/** Nesting depth of XML text, or -1 when it is not well-formed enough to tell. Works on the
    raw bytes (markup is ASCII; UTF-8 never hides a '<' in a multi-byte character) and skips
    comments, CDATA, processing instructions, declarations and quoted attribute values. */
int measureXmlDepth (std::string_view text, int limit)
{
    size_t i = 0;
    int depth = 0, deepest = 0;

    auto skipPast = [&] (std::string_view terminator) {
        const auto end = text.find (terminator, i);
        if (end == std::string_view::npos)
            return false;
        i = end + terminator.size();
        return true;
    };

    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = text.substr (i);
        if (rest.compare (0, 4, "<!--") == 0 || rest.compare (0, 9, "<![CDATA[") == 0
            || rest.compare (0, 2, "<?") == 0 || rest.compare (0, 2, "<!") == 0)
        {
            const bool ok = rest.compare (0, 4, "<!--") == 0 ? skipPast ("-->")
                          : rest.compare (0, 9, "<![CDATA[") == 0 ? skipPast ("]]>")
                          : skipPast (">");
            if (! ok)
                return -1;
            continue;
        }

        const bool closing = rest.size() > 1 && rest[1] == '/';
        char previous = 0;
        for (++i; i < text.size() && text[i] != '>'; ++i)
        {
            if (text[i] == '"' || text[i] == '\'')
            {
                const auto close = text.find (text[i], i + 1);
                if (close == std::string_view::npos)
                    return -1;
                i = close;
            }
            previous = text[i];
        }
        if (i >= text.size())
            return -1;
        ++i;

        if (closing)
            --depth;
        else if (previous != '/')
            deepest = juce::jmax (deepest, ++depth);

        if (depth < 0)
            return -1;
        if (deepest > limit)
            return deepest;
    }

    return deepest;
}

juce::SpinLock defaultRootLock;
juce::File defaultRootOverride;    // empty: the user's application-data folder
} // namespace

void PluginProperties::setDefaultRootFolder (const juce::File& root)
{
    const juce::SpinLock::ScopedLockType sl (defaultRootLock);
    defaultRootOverride = root;
}

juce::PropertiesFile::Options PluginProperties::makeOptions (const juce::String& applicationName,
                                                             const juce::String& folderName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.folderName = folderName;
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = 100;
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    return options;
}

juce::File PluginProperties::findSettingsFile (const juce::File& root, const juce::String& applicationName,
                                               const juce::String& folderName)
{
    const auto fileName = applicationName + ".settings";
    const auto joined = root.getChildFile (folderName + " " + applicationName).getChildFile (fileName);
    if (joined.existsAsFile())
        return joined;
    return root.getChildFile (folderName).getChildFile (applicationName).getChildFile (fileName);
}

juce::String PluginProperties::checkSettingsFile (const juce::File& settingsFile)
{
    if (! settingsFile.exists())
        return {};
    if (! settingsFile.existsAsFile())
        return "the settings path is not a file";
    if (settingsFile.getSize() > maxSettingsFileBytes)
        return "the settings file is larger than " + juce::String (maxSettingsFileBytes) + " bytes";

    juce::MemoryBlock bytes;
    if (! settingsFile.loadFileAsData (bytes))
        return "the settings file cannot be read";

    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto firstMark = text.find_first_not_of (" \t\r\n\xEF\xBB\xBF");    // white space, UTF-8 mark
    if (firstMark == std::string_view::npos || text[firstMark] != '<')
        return "the settings file is not XML";

    const int depth = measureXmlDepth (text, maxXmlDepth);
    if (depth < 0)
        return "the settings file is not well-formed XML";
    if (depth > maxXmlDepth)
        return "the settings file is nested more than " + juce::String (maxXmlDepth) + " levels deep";
    return {};
}

PluginProperties::PluginProperties (juce::String applicationName, juce::String folderName, juce::File rootFolder)
{
    if (rootFolder == juce::File())
    {
        const juce::SpinLock::ScopedLockType sl (defaultRootLock);
        rootFolder = defaultRootOverride;
    }
    if (rootFolder == juce::File())
        rootFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    location = findSettingsFile (rootFolder, applicationName, folderName);
    // The options name the folder the way the file was found (as JUCE's own default file would).
    const bool joinedFolder = location.getParentDirectory() == rootFolder.getChildFile (folderName + " " + applicationName);
    auto options = makeOptions (applicationName, joinedFolder ? folderName + " " + applicationName
                                                              : folderName + "/" + applicationName);

    loadError = checkSettingsFile (location);
    if (loadError.isEmpty())
    {
        file = std::make_unique<juce::PropertiesFile> (location, options);
    }
    else
    {
        // Never parse or overwrite what could not be checked: keep the values in memory only.
        DBG ("Settings file " << location.getFullPathName() << " left alone: " << loadError);
        options.doNotSave = true;
        file = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }
}

PluginProperties::~PluginProperties() = default;

juce::String PluginProperties::getValue (juce::String key, juce::String defaultValue) const
{
    return file->getValue (key, defaultValue);
}

void PluginProperties::setValue (juce::String key, juce::String value)
{
    file->setValue (key, juce::var (value));
}

//==============================================================================
PluginPropertiesHolder::SpinLock::SpinLock (std::atomic<int>& w) : word (w)
{
    for (int attempt = 0;; ++attempt)
    {
        int expected = 0;
        if (word.compare_exchange_strong (expected, 1, std::memory_order_acquire))
            return;
        if (attempt >= 20)
            std::this_thread::yield();
    }
}

PluginPropertiesHolder::SpinLock::~SpinLock()
{
    word.exchange (0, std::memory_order_release);
}

PluginProperties* PluginPropertiesHolder::acquire (Factory factory)
{
    const SpinLock sl (spinWord);
    if (useCount++ == 0)
        instance = factory();
    return instance;
}

void PluginPropertiesHolder::release()
{
    const SpinLock sl (spinWord);
    jassert (useCount > 0);
    if (useCount <= 0)
        return;

    // Deleted under the lock, so that a new first user cannot read the file before it is saved.
    if (--useCount == 0)
    {
        delete instance;
        instance = nullptr;
    }
}

int PluginPropertiesHolder::getUseCount()
{
    const SpinLock sl (spinWord);
    return useCount;
}
} // namespace ZaVoz
