#include <gtest/gtest.h>
#include <string>

#include "processor/PluginProperties.h"
#include "tests/support/TempFolder.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace ZaVoz;

namespace
{
/** A fresh folder standing in for the user's application-data folder. */
struct TempRoot
{
    juce::File nested() const { return folder.getChildFile ("Velmora/ZEP2 Processor/ZEP2 Processor.settings"); }
    juce::File joined() const { return folder.getChildFile ("Velmora ZEP2 Processor/ZEP2 Processor.settings"); }

    const TestSupport::TempFolder temp { "zep2-properties" };
    const juce::File folder = temp.getFolder();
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

    auto text = [] (const std::string& s) { return juce::MemoryBlock (s.data(), s.size()); };

    // JUCE reads the document element from the file's first 8 KiB first: a character cut there
    // inside a comment it walks through would take it past the end of what it read.
    const auto cutCharacter = "<!--" + std::string (8187, 'x') + "\xe2\x82\xac--><PROPERTIES/>";

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "deep nesting", juce::MemoryBlock (deep.data(), deep.size()) },
        { "binary form", binary.getMemoryBlock() },
        { "not XML", juce::MemoryBlock ("ScaleFactor=2", 13) },
        { "unterminated tag", juce::MemoryBlock ("<PROPERTIES><VALUE name=\"x", 26) },
        // Damaged files that hung or crashed JUCE's parser while the plug-in was created.
        { "processing instruction in content (endless loop)", text ("<PROPERTIES>=<?-\"?>=\n") },
        { "invalid UTF-8 lead byte (over-read)", text ("<PROPERTIES>E\xff") },
        { "invalid UTF-8 after a bare declaration (over-read)", text ("<?<?xml>\xff") },
        { "recursive entity (stack overflow)",
          text ("<!DOCTYPE x [<!ENTITY a \"&xa;\">]><PROPERTIES><VALUE name=\"k\" val=\"&a;\"/></PROPERTIES>") },
        { "character cut at 8 KiB", text (cutCharacter) },
        // JUCE parses every value again when it saves: these would hang or crash the save.
        { "looping value", text ("<PROPERTIES><VALUE name=\"ScaleFactor\" val=\"&lt;PROPERTIES&gt;=&lt;?-&quot;?&gt;=&#10;\"/></PROPERTIES>") },
        { "recursive appearance value",
          text ("<PROPERTIES><VALUE name=\"Appearance\" val=\"&lt;!DOCTYPE x [&lt;!ENTITY a &quot;&amp;xa;&quot;&gt;]&gt;"
                "&lt;CurrentState a=&quot;&amp;a;&quot;/&gt;\"/></PROPERTIES>") },
        // JUCE's loader writes each stored XML value out on one line, through a null line ending
        // when an element follows text (found by fuzzing).
        { "text before an element in a stored value",
          text ("<PROPERTIES><VALUE name=\"Appearance\"><CurrentState><Skin>t<c/></Skin></CurrentState></VALUE></PROPERTIES>") },
        // JUCE would load nothing from it and then write over it.
        { "other document element", text ("<SETTINGS><VALUE name=\"ScaleFactor\" val=\"2\"/></SETTINGS>") },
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

TEST (PluginProperties, whatItWritesItReadsAgain)
{
    const juce::String values[] = {
        "1.5", "a & b < c > \"d\" 'e'", juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x98\x80") + juce::String::charToString (1),
        "<CurrentState><Presets lastPresetSelected=\"&lt;x&gt;\"><Skin name=\"A &amp; B\"/></Presets></CurrentState>",
        "x<y", "  spaced  ",
    };

    TempRoot root;
    {
        PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
        for (int i = 0; i < juce::numElementsInArray (values); ++i)
            props.setValue ("Key" + juce::String (i), values[i]);
    }

    PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
    EXPECT_EQ (props.getLoadError(), "");
    for (int i = 0; i < juce::numElementsInArray (values); ++i)
        EXPECT_EQ (props.getValue ("Key" + juce::String (i), {}), values[i]) << i;
}

#if ! JUCE_WINDOWS
TEST (PluginProperties, aFifoInPlaceOfTheFileIsNeverOpened)
{
    TempRoot root;
    ASSERT_TRUE (root.nested().getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (mkfifo (root.nested().getFullPathName().toRawUTF8(), 0600), 0);

    // Opening it for reading would wait for a writer for ever.
    PluginProperties props ("ZEP2 Processor", "Velmora", root.folder);
    EXPECT_EQ (props.getLoadError(), "the settings path is not a regular file");
}
#endif
