#pragma once

#include <juce_core/juce_core.h>

#include "processor/PluginProperties.h"

namespace TestSupport
{
/** A fresh temporary folder as the product's settings root while it lives; then the default root
    again and the folder deleted. Processors that use it must go first. */
class ScopedSettingsRoot
{
public:
    explicit ScopedSettingsRoot (const juce::String& name) : folder (juce::File::createTempFile (name))
    {
        folder.createDirectory();
        ZaVoz::PluginProperties::setDefaultRootFolder (folder);
    }

    ~ScopedSettingsRoot()
    {
        ZaVoz::PluginProperties::setDefaultRootFolder ({});
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsRoot)
};
} // namespace TestSupport
