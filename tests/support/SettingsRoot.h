#pragma once

#include <juce_core/juce_core.h>

#include "TempFolder.h"
#include "processor/PluginProperties.h"

namespace TestSupport
{
/** A fresh temporary folder as the product's settings root while it lives; then the default root
    again and the folder deleted. Processors that use it must go first. */
class ScopedSettingsRoot
{
public:
    explicit ScopedSettingsRoot (const juce::String& name) : folder (name)
    {
        ZaVoz::PluginProperties::setDefaultRootFolder (folder.getFolder());
    }

    ~ScopedSettingsRoot() { ZaVoz::PluginProperties::setDefaultRootFolder ({}); }

    const juce::File& getFolder() const noexcept { return folder.getFolder(); }

private:
    const TempFolder folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsRoot)
};
} // namespace TestSupport
