#include <gtest/gtest.h>
#include <string>

#include "processor/PluginProperties.h"

using namespace ZaVoz;

namespace
{
/** A fresh folder standing in for the user's application-data folder. */
struct TempRoot
{
    TempRoot()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zep2-properties-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TempRoot() { folder.deleteRecursively(); }

    juce::File nested() const { return folder.getChildFile ("Velmora/ZEP2 Processor/ZEP2 Processor.settings"); }
    juce::File joined() const { return folder.getChildFile ("Velmora ZEP2 Processor/ZEP2 Processor.settings"); }

    juce::File folder;
};

struct TestProperties : PluginProperties
{
    TestProperties() : PluginProperties ("ZEP2 Processor", "Velmora") {}
};

const char* validFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<PROPERTIES>\n  <VALUE name=\"ScaleFactor\" val=\"1.5\"/>\n"
                        "  <VALUE name=\"Appearance\"><SKIN a=\"&lt;x&gt;\"><!-- <<< --><C/></SKIN></VALUE>\n"
                        "</PROPERTIES>\n";
} // namespace

TEST (PluginProperties, prefersAnExistingFileInTheJoinedFolderElseTheNestedOne)
{
    TempRoot root;
    {
        PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
        EXPECT_EQ (props.getSettingsFile(), root.nested());
        props.setValue ("ScaleFactor", "2");
    }
    EXPECT_TRUE (root.nested().existsAsFile());    // saved on deletion, folders created

    ASSERT_TRUE (root.joined().create().wasOk());
    ASSERT_TRUE (root.joined().replaceWithText (validFile));
    PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
    EXPECT_EQ (props.getSettingsFile(), root.joined());
    EXPECT_EQ (props.getValue ("ScaleFactor", {}), "1.5");
    EXPECT_TRUE (props.getLoadError().isEmpty());
}

TEST (PluginProperties, keysDifferingOnlyInCaseNameTheSameEntry)
{
    TempRoot root;
    PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
    props.setValue ("OpenGLEnabled", "1");
    props.setValue ("openglenabled", "0");
    EXPECT_EQ (props.getValue ("OPENGLENABLED", "x"), "0");
    EXPECT_EQ (props.getPropertiesFile().getAllProperties().size(), 1);
}

TEST (PluginProperties, processWideInstanceIsSharedAndSavedByTheLastUser)
{
    TempRoot root;
    PluginProperties::setDefaultRootFolder (root.folder);
    using Shared = SharedPluginProperties<TestProperties>;

    auto* first = Shared::acquire();
    auto* second = Shared::acquire();
    EXPECT_EQ (first, second);
    EXPECT_EQ (Shared::getUseCount(), 2);

    first->setValue ("FactoryPresetHash", "abc");
    Shared::release();
    EXPECT_EQ (Shared::getUseCount(), 1);
    EXPECT_EQ (second->getValue ("FactoryPresetHash", {}), "abc");    // still alive

    Shared::release();
    EXPECT_EQ (Shared::getUseCount(), 0);
    ASSERT_TRUE (root.nested().existsAsFile());
    EXPECT_TRUE (root.nested().loadFileAsString().contains ("abc"));

    // A new first user reads what the last one saved.
    auto* again = Shared::acquire();
    EXPECT_EQ (again->getValue ("FactoryPresetHash", {}), "abc");
    Shared::release();
    PluginProperties::setDefaultRootFolder ({});
}

TEST (PluginProperties, unreadableFilesStartEmptyAndAreNeverOverwritten)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    juce::MemoryOutputStream binary;
    binary.write ("PROP", 4);
    binary.writeInt (0x7fffffff);    // a count the binary reader would loop over

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "deep nesting", juce::MemoryBlock (deep.data(), deep.size()) },
        { "binary form", binary.getMemoryBlock() },
        { "not XML", juce::MemoryBlock ("ScaleFactor=2", 13) },
        { "unterminated tag", juce::MemoryBlock ("<PROPERTIES><VALUE name=\"x", 26) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempRoot root;
        ASSERT_TRUE (root.nested().create().wasOk());
        ASSERT_TRUE (root.nested().replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        {
            PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
            EXPECT_TRUE (props.getLoadError().isNotEmpty());
            EXPECT_EQ (props.getPropertiesFile().getAllProperties().size(), 0);

            // Works in memory for this session.
            props.setValue ("ScaleFactor", "2");
            EXPECT_EQ (props.getValue ("ScaleFactor", {}), "2");
        }
        juce::MemoryBlock after;
        ASSERT_TRUE (root.nested().loadFileAsData (after));
        EXPECT_EQ (after, c.bytes);
    }
}
