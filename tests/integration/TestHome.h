#pragma once

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include "support/TempFolder.h"

#include <cstdlib>

namespace Integration
{
/** For the test's life the modules keep their settings file in a folder of the test's own (on
    Linux, under a home folder of its own), never in the user's. */
class TestHome
{
public:
    TestHome()
    {
       #if JUCE_LINUX
        if (const char* home = std::getenv ("HOME"))
            previous = home;

        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
       #endif
    }

    ~TestHome()
    {
       #if JUCE_LINUX
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
       #endif
    }

    /** Stores the zoom in the modules' settings file (before an instance opens it). */
    void storeScaleFactor (double zoom)
    {
        const auto file = folder.getChildFile (".config/Velmora/ZEP2 Processor/ZEP2 Processor.settings");
        file.getParentDirectory().createDirectory();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (file, options);
        settings.setValue ("ScaleFactor", zoom);
        EXPECT_TRUE (settings.save());
    }

private:
    const TestSupport::TempFolder home { "zep2-home" };
    const juce::File folder = home.getFolder();
    juce::String previous;
};
} // namespace Integration
