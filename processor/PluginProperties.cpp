#include "processor/PluginProperties.h"

#include "impulses/RegularFile.h"
#include "impulses/UntrustedXml.h"

#include <thread>

namespace ZaVoz
{
namespace
{
constexpr juce::int64 maxSettingsFileBytes = 4 * 1024 * 1024;

// JUCE reads the settings file's document element from the first 8 KiB before it reads the
// whole file.
constexpr size_t juceXmlFilePrefixBytes = 8192;

XmlTextLimits settingsFileLimits()
{
    XmlTextLimits limits;
    limits.maxBytes = (size_t) maxSettingsFileBytes;
    limits.rootStartTagWithinBytes = juceXmlFilePrefixBytes;
    return limits;
}

// A stored value as JUCE re-serialises it can be longer than its text in the file (characters
// outside ASCII become character references).
XmlTextLimits settingsValueLimits()
{
    XmlTextLimits limits;
    limits.maxBytes = 4 * (size_t) maxSettingsFileBytes;
    return limits;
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
    if (! isRegularFile (settingsFile))
        return "the settings path is not a regular file";
    if (settingsFile.getSize() > maxSettingsFileBytes)
        return "the settings file is larger than " + juce::String (maxSettingsFileBytes) + " bytes";

    juce::MemoryBlock bytes;
    if (! settingsFile.loadFileAsData (bytes))
        return "the settings file cannot be read";

    juce::String reason;
    const auto xml = UntrustedXml::parse (bytes.getData(), bytes.getSize(), settingsFileLimits(), &reason);
    if (xml == nullptr)
        return "the settings file is not plain well-formed XML: " + (reason.isNotEmpty() ? reason : "no document element");

    // Anything else JUCE would load as no settings at all and then overwrite.
    if (! xml->hasTagName ("PROPERTIES"))
        return "the settings file's document element is not PROPERTIES";

    // When it saves, JUCE parses every value again to see whether it holds XML, so a value that
    // could send its parser astray would hang or crash the save. Each value is taken as JUCE's
    // loader takes it; one that JUCE's parser would look into must pass as XML too.
    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (e->getStringAttribute ("name").isEmpty())
            continue;

        const auto value = e->getFirstChildElement() != nullptr
                               ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                               : e->getStringAttribute ("val");

        if (value.trimStart().startsWithChar ('<'))
        {
            const auto valueReason = UntrustedXml::check (value, settingsValueLimits());
            if (valueReason.isNotEmpty())
                return "the settings value \"" + e->getStringAttribute ("name") + "\" is not plain well-formed XML: " + valueReason;
        }
    }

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
